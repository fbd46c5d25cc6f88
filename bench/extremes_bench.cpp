// Inputs far beyond real files, timed: MuseData parts of 100,000 measures and
// of one measure holding 100,000 notes, and documents whose text is mostly
// entity references. Each should scale linearly (the reported complexity).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "dom/dom.hpp"
#include "musedata/musedata.hpp"
#include "runtime/fs.hpp"

namespace {

const std::string kHeader =
    "\r\n\r\n\r\n03/15/96 Bench\r\nWK#:1 MV#:1\r\nSource\r\nWork\r\nMovement\r\nViolin\r\n\r\n"
    "Group memberships: score\r\nscore: part 1 of 1\r\n$  K:0 Q:4 T:4/4 C:4\r\n";

std::string scratch(const std::string& name) { return (std::filesystem::temp_directory_path() / name).string(); }

// n measures of one whole note each.
std::string manyMeasures(int n) {
  const std::string path = scratch("extremes_measures_" + std::to_string(n) + ".md");
  if (rt::fs::FileExists(path)) return path;
  std::string s = kHeader;
  for (int m = 1; m <= n; ++m) s += "C4    16        w     u\r\nmeasure " + std::to_string(m + 1) + "\r\n";
  rt::fs::WriteAllBytes(path, s + "/END\r\n");
  return path;
}

// One measure of n sixteenth notes.
std::string longMeasure(int n) {
  const std::string path = scratch("extremes_notes_" + std::to_string(n) + ".md");
  if (rt::fs::FileExists(path)) return path;
  std::string s = kHeader;
  for (int i = 0; i < n; ++i) s += "C4     1        s     u\r\n";
  rt::fs::WriteAllBytes(path, s + "/END\r\n");
  return path;
}

void LoadManyMeasures(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::string path = manyMeasures(n);
  for (auto _ : state) {
    vannoway::MuseData m;
    benchmark::DoNotOptimize(m.Load(path));
  }
  state.SetComplexityN(n);
}
BENCHMARK(LoadManyMeasures)->Arg(12500)->Arg(25000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

void LoadOneLongMeasure(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::string path = longMeasure(n);
  for (auto _ : state) {
    vannoway::MuseData m;
    benchmark::DoNotOptimize(m.Load(path));
  }
  state.SetComplexityN(n);
}
BENCHMARK(LoadOneLongMeasure)->Arg(12500)->Arg(25000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// A document whose element text and one attribute are n references to a
// small internal entity, loaded without validation (the references stay
// nodes) and read whole.
void ReadEntityReferences(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::string refs;
  for (int i = 0; i < n; ++i) refs += "&e;";
  const std::string text = "<!DOCTYPE s [<!ENTITY e \"lol\">]><s a=\"" + refs + "\">" + refs + "</s>";
  dom::Document d = dom::Document::create();
  if (!d.loadXML(text)) state.SkipWithError("not loaded");
  for (auto _ : state) {
    benchmark::DoNotOptimize(d.text());
    benchmark::DoNotOptimize(d.documentElement().getAttribute("a"));
  }
  state.SetComplexityN(n);
}
BENCHMARK(ReadEntityReferences)->Arg(12500)->Arg(25000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// Ten thousand nested elements, built by hand (a load refuses such depth),
// then read and written whole.
void NestedElements(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  dom::Document d = dom::Document::create();
  if (!d.loadXML("<a/>")) state.SkipWithError("not loaded");
  dom::Node at = d.documentElement();
  for (int i = 0; i < n; ++i) at = at.appendChild(d.createElement("a"));
  at.appendChild(d.createTextNode("deep"));
  for (auto _ : state) {
    benchmark::DoNotOptimize(d.text());
    benchmark::DoNotOptimize(d.xml());
  }
  state.SetComplexityN(n);
}
BENCHMARK(NestedElements)->Arg(2500)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

}  // namespace
