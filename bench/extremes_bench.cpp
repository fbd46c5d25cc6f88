// Inputs far beyond real files, timed: MuseData parts of 100,000 measures and
// of one measure holding 100,000 notes, scores of the same two shapes
// imported into a new document and the document exported again, a score of
// thousands of segno and coda targets with a jump to each, and documents
// whose text is mostly entity references; scores whose every measure holds a
// mark of its own text (each a text expression of its own), scores of many
// parts, and a MuseData part of dynamics of their own text imported. Each
// should scale linearly (the reported complexity).
//
//   extremes_bench --write SHAPE N PATH   writes one shape's input (for
//                                         bench/growth.sh)
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "common/errors.hpp"
#include "dom/dom.hpp"
#include "export/to_xml.hpp"
#include "host/current.hpp"
#include "host/document.hpp"
#include "host/document_module.hpp"
#include "host/new_document.hpp"
#include "host/services.hpp"
#include "import/from_xml.hpp"
#include "musedata/musedata.hpp"
#include "runtime/error.hpp"
#include "runtime/fs.hpp"
#include "runtime/msgbox.hpp"
#include "score_gen.hpp"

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

// ---- the converters on scores of the same shapes ---------------------------

const std::string kDtdDir = KESTRIN_DTD_DIR;

// The score of a shape, written once into the scratch folder.
std::string scoreFile(const std::string& name, int n, std::string (*make)(int)) {
  const std::string path = scratch("extremes_" + name + "_" + std::to_string(n) + ".xml");
  if (!rt::fs::FileExists(path)) rt::fs::WriteAllBytes(path, make(n));
  return path;
}

std::string manyMeasuresScore(int n) { return scoreFile("score_measures", n, bench::ManyMeasuresScore); }
std::string longMeasureScore(int n) { return scoreFile("score_notes", n, bench::LongMeasureScore); }
std::string manyPartsScore(int n) { return scoreFile("score_parts", n, bench::ManyPartsScore); }
std::string jumpsScore(int n) { return scoreFile("score_jumps", n, bench::JumpsScore); }
std::string wordsScore(int n) {
  return scoreFile("score_words", n, [](int m) { return bench::OwnTextScore(bench::OwnText::Words, m); });
}
std::string rehearsalScore(int n) {
  return scoreFile("score_rehearsal", n, [](int m) { return bench::OwnTextScore(bench::OwnText::Rehearsal, m); });
}
std::string dynamicsScore(int n) {
  return scoreFile("score_dynamics", n, [](int m) { return bench::OwnTextScore(bench::OwnText::Dynamics, m); });
}
std::string dynamicsMuseData(int n) {
  const std::string path = scratch("extremes_md_dynamics_" + std::to_string(n) + ".md");
  if (!rt::fs::FileExists(path)) rt::fs::WriteAllBytes(path, bench::OwnTextMuseData(bench::OwnText::Dynamics, n));
  return path;
}

// The module and services around one document, in force while alive.
struct Host {
  explicit Host(host::Document& d) : module(d), services(module) {
    static const bool quiet = [] {
      rt::setMessageBoxService(std::make_shared<rt::RecordingMessageBoxes>());
      trelmont::Errors().LogFilePath = scratch("extremes_bench.log");
      return true;
    }();
    (void)quiet;
    services.settings.IniFileName = scratch("extremes_bench.ini");
    host::SetCurrentModule(&module);
  }
  ~Host() { host::SetCurrentModule(nullptr); }
  host::DocumentModule module;
  host::Services services;
};

// Imports `path` (a score, or with `museData` a MuseData part) into a new
// document; false (with the reason given to the state) when the import
// fails.
bool ImportScore(const std::string& path, host::Document& doc, benchmark::State& state, bool museData = false) {
  doc = host::newDocument();
  doc.setVersion(2004);
  Host h(doc);
  try {
    trelmont::FromXml converter;
    converter.FileName(path);
    converter.SystemIdentifier(kDtdDir);
    if (museData) converter.FileType(1);
    if (converter.Invoke(0, 0)) return true;
    state.SkipWithError("the import answered false");
  } catch (const rt::Error& e) {
    state.SkipWithError(e.description().c_str());
  }
  return false;
}

void ImportScoreBench(benchmark::State& state, std::string (*make)(int), bool museData = false) {
  const int n = static_cast<int>(state.range(0));
  const std::string path = make(n);
  for (auto _ : state) {
    host::Document doc;
    if (!ImportScore(path, doc, state, museData)) break;
    state.PauseTiming();
    doc = host::Document();
    state.ResumeTiming();
  }
  state.SetComplexityN(n);
}

void ExportScoreBench(benchmark::State& state, std::string (*make)(int)) {
  const int n = static_cast<int>(state.range(0));
  host::Document doc;
  if (!ImportScore(make(n), doc, state)) return;
  const std::string out = scratch("extremes_export.xml");
  Host h(doc);
  for (auto _ : state) {
    try {
      trelmont::ToXml converter;
      converter.FileName(out);
      converter.SystemIdentifier(kDtdDir);
      converter.Invoke(0, 0);
    } catch (const rt::Error& e) {
      state.SkipWithError(e.description().c_str());
      break;
    }
  }
  state.SetComplexityN(n);
}

void ImportManyMeasures(benchmark::State& state) { ImportScoreBench(state, manyMeasuresScore); }
void ImportOneLongMeasure(benchmark::State& state) { ImportScoreBench(state, longMeasureScore); }
void ImportJumps(benchmark::State& state) { ImportScoreBench(state, jumpsScore); }
void ExportManyMeasures(benchmark::State& state) { ExportScoreBench(state, manyMeasuresScore); }
void ExportOneLongMeasure(benchmark::State& state) { ExportScoreBench(state, longMeasureScore); }
// Every measure a text expression of its own: each new one asks the host for
// a text number.
void ImportOwnWords(benchmark::State& state) { ImportScoreBench(state, wordsScore); }
void ImportOwnRehearsals(benchmark::State& state) { ImportScoreBench(state, rehearsalScore); }
void ImportOwnDynamics(benchmark::State& state) { ImportScoreBench(state, dynamicsScore); }
void ImportOwnDynamicsMuseData(benchmark::State& state) { ImportScoreBench(state, dynamicsMuseData, true); }
// Every part links its `part` and `score-part` by id.
void ImportManyParts(benchmark::State& state) { ImportScoreBench(state, manyPartsScore); }
void ExportManyParts(benchmark::State& state) { ExportScoreBench(state, manyPartsScore); }

// One timed run at each size, fitted to linear growth.
template <int... Sizes>
void OnceAt(benchmark::internal::Benchmark* b) {
  (b->Arg(Sizes), ...);
  b->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN)->Iterations(1);
}

// Smaller than the MuseData sizes: a host document holds at most 32,767
// measures (docs/TESTING.md has the figures).
BENCHMARK(ImportManyMeasures)->Apply(OnceAt<4000, 8000, 16000, 32000>);
BENCHMARK(ImportOneLongMeasure)->Apply(OnceAt<1000, 4000, 10000, 16000>);
// Twice as many measures as jumps: at most 16,383 jumps.
BENCHMARK(ImportJumps)->Apply(OnceAt<2000, 4000, 8000, 16000>);
BENCHMARK(ExportManyMeasures)->Apply(OnceAt<4000, 8000, 16000, 32000>);
BENCHMARK(ExportOneLongMeasure)->Apply(OnceAt<1000, 4000, 10000, 16000>);
BENCHMARK(ImportOwnWords)->Apply(OnceAt<4000, 8000, 16000>);
BENCHMARK(ImportOwnRehearsals)->Apply(OnceAt<4000, 8000, 16000>);
BENCHMARK(ImportOwnDynamics)->Apply(OnceAt<4000, 8000, 16000>);
BENCHMARK(ImportOwnDynamicsMuseData)->Apply(OnceAt<4000, 8000, 16000>);
BENCHMARK(ImportManyParts)->Apply(OnceAt<2000, 4000, 8000>);
BENCHMARK(ExportManyParts)->Apply(OnceAt<2000, 4000, 8000>);

// For whole-process runs (bench/growth.sh): writes the input of one shape.
int WriteShape(const std::string& shape, int n, const std::string& path) {
  using bench::OwnText;
  using bench::Suggestion;
  std::string text;
  if (shape == "words") text = bench::OwnTextScore(OwnText::Words, n);
  else if (shape == "rehearsal") text = bench::OwnTextScore(OwnText::Rehearsal, n);
  else if (shape == "dynamics") text = bench::OwnTextScore(OwnText::Dynamics, n);
  else if (shape == "dynamics-musedata") text = bench::OwnTextMuseData(OwnText::Dynamics, n);
  else if (shape == "words-musedata") text = bench::OwnTextMuseData(OwnText::Words, n);
  else if (shape == "parts") text = bench::ManyPartsScore(n);
  else if (shape == "jumps") text = bench::JumpsScore(n);
  else if (shape == "long-measure") text = bench::LongMeasureScore(n);
  else if (shape == "measures") text = bench::ManyMeasuresScore(n);
  // One long value, n units of it, in an input small otherwise.
  else if (shape == "ending-blanks") text = bench::EndingBlanksScore(n);
  else if (shape == "name-carets") text = bench::NameCaretsScore(n);
  else if (shape == "name-carets-musedata") text = bench::NameCaretsMuseData(n);
  else if (shape == "words-carets") text = bench::WordsCaretsScore(8, n);
  else if (shape == "print-suggestion-musedata") text = bench::LongSuggestionMuseData(Suggestion::Print, n);
  else if (shape == "sound-suggestion-musedata") text = bench::LongSuggestionMuseData(Suggestion::Sound, n);
  else if (shape == "direction-suggestion-musedata") text = bench::LongSuggestionMuseData(Suggestion::Direction, n);
  else if (shape == "directive-fonts-musedata") text = bench::DirectionFontsMuseData(n);
  else if (shape == "quartet") {
    // The bench score's four MuseData parts, n times 200 measures each,
    // into the folder `path`, with the first header lines that files of
    // the repertoire carry (which the converter keeps as comments).
    std::filesystem::create_directories(path);
    for (int p = 1; p <= 4; ++p) {
      std::string part = bench::MuseDataPart(p, 200 * n);
      part.replace(0, 4, "(C) 2026 Bench\r\nQuartet\r\n");  // the first two of its three empty lines
      rt::fs::WriteAllBytes((std::filesystem::path(path) / ("part" + std::to_string(p) + ".msd")).string(), part);
    }
    return 0;
  } else {
    std::fprintf(stderr, "unknown shape %s\n", shape.c_str());
    return 2;
  }
  rt::fs::WriteAllBytes(path, text);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::string_view(argv[1]) == "--write") return WriteShape(argv[2], std::atoi(argv[3]), argv[4]);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
