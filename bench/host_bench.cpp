// A document of a million records: how long it takes to save, load, walk
// with Next and look records up through the module.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>

#include "host/document_file.hpp"
#include "host/document_module.hpp"
#include "host/new_document.hpp"

namespace {

using namespace host;

constexpr int kOwners = 1000;
constexpr int kPerOwner = 1000;  // a million records

// Frozen-measure records (1000 x 1000 keys) with two fields each, plus the
// template; the walk goes over the frozen measures.
const Document& bigDocument() {
  // Built once, on the first call, and then shared by the benchmarks as const. Those that need a
  // module around a document copy it first.
  static const Document doc = [] {
    Document d = newDocument();
    const KindSpec& kind = *findKind("FreezeMeasures");
    Record r = d.blank(kind);
    for (int c = 1; c <= kOwners; ++c)
      for (int i = 0; i < kPerOwner; ++i) {
        // The fields vary with the key: c = 3, i = 10 stores 4 and 2, since 10 & 7 is 2.
        r.nums[0] = c + 1;
        r.nums[1] = i & 7;
        d.put(kind, Key{{c, i, 0}}, r);
      }
    return d;
  }();
  return doc;
}

std::string benchFile() { return (std::filesystem::temp_directory_path() / "host_bench_document.txt").string(); }

void SaveMillion(benchmark::State& state) {
  // Fetched before the loop, so that building the million records is not timed.
  const Document& doc = bigDocument();
  for (auto _ : state) saveDocument(doc, benchFile());
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(benchFile()));
}
BENCHMARK(SaveMillion)->Unit(benchmark::kMillisecond)->Iterations(3);

void LoadMillion(benchmark::State& state) {
  // Writes its own input, so loading does not depend on SaveMillion having run first.
  saveDocument(bigDocument(), benchFile());
  for (auto _ : state) {
    // Declared inside the loop, so the time includes releasing the loaded document as well as
    // reading it.
    Document doc;
    loadDocument(benchFile(), doc);
    benchmark::DoNotOptimize(doc.size());
  }
}
BENCHMARK(LoadMillion)->Unit(benchmark::kMillisecond)->Iterations(3);

void WalkMillion(benchmark::State& state) {
  Document doc = bigDocument();
  DocumentModule m(doc);
  for (auto _ : state) {
    // Zeros start the walk before owner 1. The call updates these variables through the
    // references, so each result is the position the next call continues from.
    std::int16_t c = 0, i = 0, next = 0, flag = 0;
    Arg args[] = {ref16(c), ref16(i), ref16(next), ref16(flag)};
    long n = 0;
    while (m.call("NextFreezeMeasures", args) == 1) ++n;
    if (n != static_cast<long>(kOwners) * kPerOwner) state.SkipWithError("walk missed records");
  }
}
BENCHMARK(WalkMillion)->Unit(benchmark::kMillisecond)->Iterations(3);

void RandomLoads(benchmark::State& state) {
  Document doc = bigDocument();
  DocumentModule m(doc);
  // The fixed seed gives the same sequence of keys on every run.
  std::mt19937 rng(1);
  // Both bounds are inclusive, so the draws cover exactly the stored keys, 1 to 1000 and 0 to 999.
  std::uniform_int_distribution<int> owner(1, kOwners), inci(0, kPerOwner - 1);
  std::int16_t next = 0, flag = 0;
  for (auto _ : state) {
    Arg args[] = {val16(static_cast<std::int16_t>(owner(rng))), val16(static_cast<std::int16_t>(inci(rng))),
                  ref16(next), ref16(flag)};
    benchmark::DoNotOptimize(m.call("LoadFreezeMeasures", args));
  }
}
BENCHMARK(RandomLoads);

void EditBlockCancel(benchmark::State& state) {
  Document doc = bigDocument();
  DocumentModule m(doc);
  for (auto _ : state) {
    doc.beginEdit();
    // Every iteration deletes the same 100 keys, so iterations are comparable only if the cancel
    // brings those records back.
    for (std::int16_t c = 1; c <= 100; ++c) {
      Arg args[] = {val16(c), val16(0)};
      m.call("DeleteFreezeMeasures", args);
    }
    doc.cancelEdit();
  }
}
BENCHMARK(EditBlockCancel);

}  // namespace

BENCHMARK_MAIN();
