// Inputs far beyond real files, timed: MuseData parts of 100,000 measures and
// of one measure holding 100,000 notes, scores of the same two shapes
// imported into a new document and the document exported again, a score of
// thousands of segno and coda targets with a jump to each, and documents
// whose text is mostly entity references. Each should scale
// linearly (the reported complexity).
#include <benchmark/benchmark.h>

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

const std::string kScoreHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE score-partwise PUBLIC \"-//Velorin//DTD Quavrel 1.0 Partwise//EN\" "
    "\"http://www.velorin.example/dtds/partwise.dtd\">\n"
    "<score-partwise version=\"1.0\"><part-list><score-part id=\"P1\"><part-name>Violin</part-name>"
    "</score-part></part-list>\n<part id=\"P1\">\n";
const std::string kAttributes =
    "<attributes><divisions>4</divisions><key><fifths>0</fifths></key><time><beats>4</beats>"
    "<beat-type>4</beat-type></time><clef><sign>G</sign><line>2</line></clef></attributes>\n";

std::string Note(const char* duration, const char* type) {
  return std::string("<note><pitch><step>C</step><octave>5</octave></pitch><duration>") + duration +
         "</duration><voice>1</voice><type>" + type + "</type><stem>down</stem></note>\n";
}

// n measures of one whole note each.
std::string manyMeasuresScore(int n) {
  const std::string path = scratch("extremes_measures_" + std::to_string(n) + ".xml");
  if (rt::fs::FileExists(path)) return path;
  std::string s = kScoreHead;
  const std::string whole = Note("16", "whole");
  for (int m = 1; m <= n; ++m)
    s += "<measure number=\"" + std::to_string(m) + "\">" + (m == 1 ? kAttributes : "") + whole + "</measure>\n";
  rt::fs::WriteAllBytes(path, s + "</part>\n</score-partwise>\n");
  return path;
}

// One measure of n sixteenth notes.
std::string longMeasureScore(int n) {
  const std::string path = scratch("extremes_notes_" + std::to_string(n) + ".xml");
  if (rt::fs::FileExists(path)) return path;
  std::string s = kScoreHead + "<measure number=\"1\">" + kAttributes;
  const std::string sixteenth = Note("1", "16th");
  for (int i = 0; i < n; ++i) s += sixteenth;
  rt::fs::WriteAllBytes(path, s + "</measure>\n</part>\n</score-partwise>\n");
  return path;
}

// n segno and coda targets, each of its own name, and a jump to each: a
// segno in measure 2k-1 with its D.S. in measure 2k, or a coda with its To
// Coda, alternately. Each jump finds its target by kind and name.
std::string jumpsScore(int n) {
  const std::string path = scratch("extremes_jumps_" + std::to_string(n) + ".xml");
  if (rt::fs::FileExists(path)) return path;
  auto direction = [](const std::string& shown, const std::string& sound) {
    return "<direction placement=\"above\"><direction-type>" + shown + "</direction-type><sound " + sound +
           "/></direction>\n";
  };
  std::string s = kScoreHead;
  const std::string whole = Note("16", "whole");
  for (int k = 1; k <= n; ++k) {
    const bool segno = k % 2 == 1;
    const std::string name = "=\"" + std::to_string(k) + "\"";
    s += "<measure number=\"" + std::to_string(2 * k - 1) + "\">" + (k == 1 ? kAttributes : "") +
         direction(segno ? "<segno/>" : "<coda/>", (segno ? "segno" : "coda") + name) + whole + "</measure>\n";
    s += "<measure number=\"" + std::to_string(2 * k) + "\">" + whole +
         direction(segno ? "<words>D.S.</words>" : "<words>To Coda</words>", (segno ? "dalsegno" : "tocoda") + name) +
         "</measure>\n";
  }
  rt::fs::WriteAllBytes(path, s + "</part>\n</score-partwise>\n");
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

// Imports `path` into a new document; false (with the reason given to the
// state) when the import fails.
bool ImportScore(const std::string& path, host::Document& doc, benchmark::State& state) {
  doc = host::newDocument();
  doc.setVersion(2004);
  Host h(doc);
  try {
    trelmont::FromXml converter;
    converter.FileName(path);
    converter.SystemIdentifier(kDtdDir);
    if (converter.Invoke(0, 0)) return true;
    state.SkipWithError("the import answered false");
  } catch (const rt::Error& e) {
    state.SkipWithError(e.description().c_str());
  }
  return false;
}

void ImportScoreBench(benchmark::State& state, std::string (*make)(int)) {
  const int n = static_cast<int>(state.range(0));
  const std::string path = make(n);
  for (auto _ : state) {
    host::Document doc;
    if (!ImportScore(path, doc, state)) break;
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

// Smaller than the MuseData sizes: a host document holds at most 32,767
// measures (docs/TESTING.md has the figures).
BENCHMARK(ImportManyMeasures)->Arg(4000)->Arg(8000)->Arg(16000)->Arg(32000)->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN)->Iterations(1);
BENCHMARK(ImportOneLongMeasure)->Arg(1000)->Arg(4000)->Arg(10000)->Arg(16000)->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN)->Iterations(1);
// Twice as many measures as jumps: at most 16,383 jumps.
BENCHMARK(ImportJumps)->Arg(2000)->Arg(4000)->Arg(8000)->Arg(16000)->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN)->Iterations(1);
BENCHMARK(ExportManyMeasures)->Arg(4000)->Arg(8000)->Arg(16000)->Arg(32000)->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN)->Iterations(1);
BENCHMARK(ExportOneLongMeasure)->Arg(1000)->Arg(4000)->Arg(10000)->Arg(16000)->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN)->Iterations(1);

}  // namespace
