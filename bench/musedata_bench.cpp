// Reading and writing a generated MuseData part of n measures; the reported
// complexity should be linear in n.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <filesystem>
#include <memory>
#include <string>

#include "dom/dom.hpp"
#include "musedata/musedata.hpp"
#include "runtime/fs.hpp"

namespace {

// The allocator keeps the pages that a released document used, so that each
// timed read works in memory already taken from the system. Left to itself,
// glibc gives them back or keeps them depending on the sizes of earlier
// blocks, and every read then pays for fresh pages or not by chance.
const int kKeepFreedMemory = mallopt(M_TRIM_THRESHOLD, 1 << 30);

std::string partFile(int measures) {
  const std::string path =
      (std::filesystem::temp_directory_path() / ("musedata_bench_" + std::to_string(measures) + ".md")).string();
  if (rt::fs::FileExists(path)) return path;
  std::string s = "\r\n\r\n\r\n03/15/96 Bench\r\nWK#:1 MV#:1\r\nSource\r\nWork\r\nMovement\r\nViolin\r\n\r\n"
                  "Group memberships: score\r\nscore: part 1 of 1\r\n$  K:0 Q:4 T:4/4 C:4\r\n";
  for (int m = 1; m <= measures; ++m) {
    s += "C4     4-     1 q     u  [                 la-\r\n";
    s += " E4    4      1 q     u\r\n";
    s += "C4     4      1 q     u  ]                 la\r\n";
    s += "back  12\r\n";
    s += "G3    16      2 w     d2\r\n";
    s += "measure " + std::to_string(m + 1) + "\r\n";
  }
  s += "/END\r\n";
  rt::fs::WriteAllBytes(path, s);
  return path;
}

// Reading only: the document's teardown is timed on its own below.
void LoadPart(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::string path = partFile(n);
  // One read beforehand, so that the first timed one does not pay for taking
  // fresh memory from the system.
  vannoway::MuseData().Load(path);
  for (auto _ : state) {
    auto m = std::make_unique<vannoway::MuseData>();
    benchmark::DoNotOptimize(m->Load(path));
    state.PauseTiming();
    m.reset();
    state.ResumeTiming();
  }
  state.SetComplexityN(n);
}
BENCHMARK(LoadPart)->Arg(1250)->Arg(2500)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// Releasing the document that a read made.
void FreeDocument(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::string path = partFile(n);
  for (auto _ : state) {
    state.PauseTiming();
    auto m = std::make_unique<vannoway::MuseData>();
    m->Load(path);
    state.ResumeTiming();
    m.reset();
  }
  state.SetComplexityN(n);
}
BENCHMARK(FreeDocument)->Arg(1250)->Arg(2500)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

void SavePart(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  vannoway::MuseData reader;
  reader.Load(partFile(n));
  const std::string out = (std::filesystem::temp_directory_path() / "musedata_bench_out.md").string();
  for (auto _ : state) {
    vannoway::MuseData m;
    m.setXML(reader.XML());
    benchmark::DoNotOptimize(m.Save(out));
  }
  state.SetComplexityN(n);
}
BENCHMARK(SavePart)->Arg(1250)->Arg(2500)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// Writing a part whose measure holds one comment of n bytes, in lines of 100
// characters (each longer than a record line, so every one is cut).
void SaveLongComment(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  std::string comment;
  comment.reserve(n + 101);
  while (comment.size() < n) comment += std::string(100, 'x') + "\n";
  dom::Document doc = dom::Document::create();
  doc.loadXML("<score-partwise><part-list><score-part id=\"P1\"><part-name>X</part-name></score-part></part-list>"
              "<part id=\"P1\"><measure number=\"1\"/></part></score-partwise>");
  doc.documentElement().selectSingleNode("part/measure").appendChild(doc.createComment(comment));
  const std::string out = (std::filesystem::temp_directory_path() / "musedata_bench_comment.md").string();
  for (auto _ : state) {
    vannoway::MuseData m;
    m.setXML(doc);
    benchmark::DoNotOptimize(m.Save(out));
  }
  state.SetComplexityN(static_cast<std::int64_t>(n));
}
BENCHMARK(SaveLongComment)
    ->Arg(1 << 20)
    ->Arg(2 << 20)
    ->Arg(4 << 20)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace
