// The main jobs on one generated score at three sizes (1, 5 and 25 times a
// four-part score of 200 measures), beside the XML floor: libxml2's own
// parse, validation and serialisation of the same documents in the same run.
//
//   MuseDataLoad    four MuseData part files -> score document
//   MuseDataSave    score document -> four MuseData part files
//   Import          score file -> host document (FromXml)
//   Export          host document -> score file (ToXml)
//   DocFileSave/Load  the host document file
//   FloorParse / FloorParseValidate / FloorSerialise  libxml2 alone
//
// Counters: `bytes` (the input or output the ratio is taken on) and `peak`,
// the most heap held at once during the step above what was held before it
// (C++ and libxml2 allocations both counted).
//
// Figures are taken on warm memory: `main` tells glibc to keep what is freed
// (no trimming of the heap's top, large blocks from the heap rather than
// fresh mappings, the heap grown in large steps), so a tree freed after one
// iteration is reused by the next instead of being handed back and faulted
// in again page by page. Repetitions report their minimum beside the mean,
// median and deviation: on a shared machine it is the least disturbed figure.
#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/valid.h>
#include <libxml/xmlmemory.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <stdexcept>
#include <vector>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <thread>

#include "common/errors.hpp"
#include "dom/dom.hpp"
#include "export/to_xml.hpp"
#include "host/current.hpp"
#include "host/document_file.hpp"
#include "host/document_module.hpp"
#include "host/new_document.hpp"
#include "host/services.hpp"
#include "import/from_xml.hpp"
#include "musedata/musedata.hpp"
#include "runtime/fs.hpp"
#include "runtime/msgbox.hpp"
#include "score_gen.hpp"

// ---- heap accounting -------------------------------------------------------

namespace {

std::atomic<long long> gHeld{0};
std::atomic<long long> gPeak{0};

void* Counted(void* p) {
  if (p) {
    long long now = gHeld += static_cast<long long>(malloc_usable_size(p));
    long long peak = gPeak.load();
    while (now > peak && !gPeak.compare_exchange_weak(peak, now)) {
    }
  }
  return p;
}
void Uncount(void* p) {
  if (p) gHeld -= static_cast<long long>(malloc_usable_size(p));
}

void* XmlMalloc(size_t n) { return Counted(std::malloc(n)); }
void XmlFree(void* p) {
  Uncount(p);
  std::free(p);
}
void* XmlRealloc(void* p, size_t n) {
  Uncount(p);
  void* q = std::realloc(p, n);
  if (!q && p) Counted(p);
  return Counted(q);
}
char* XmlStrdup(const char* s) {
  const size_t n = std::strlen(s) + 1;
  char* p = static_cast<char*>(XmlMalloc(n));
  if (p) std::memcpy(p, s, n);
  return p;
}
// libxml2 allocates through these from the first call on.
const int kXmlMem = xmlMemSetup(XmlFree, XmlMalloc, XmlRealloc, XmlStrdup);

// Peak heap above the level at construction.
class PeakScope {
 public:
  PeakScope() : base_(gHeld.load()) { gPeak = base_; }
  long long peak() const { return gPeak.load() - base_; }
  long long held() const { return gHeld.load() - base_; }

 private:
  long long base_;
};

}  // namespace

// The replaced operators pair malloc with free themselves.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
  if (void* p = Counted(std::malloc(n ? n : 1))) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  Uncount(p);
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

// ---- the scores ------------------------------------------------------------

namespace {

const std::string kDtdDir = KESTRIN_DTD_DIR;

struct Score {
  std::filesystem::path dir;
  std::string parts[4];      // MuseData part files
  std::string scoreFile;     // the score the parts make, DOCTYPE of the format
  std::string floorText;     // the same text, DOCTYPE naming the local file
  std::string exportText;    // what the export writes of the imported score
  host::Document imported;   // the score imported into a new document
  std::uint64_t museDataBytes = 0;
};

void Quiet() {
  static bool done = [] {
    rt::setMessageBoxService(std::make_shared<rt::RecordingMessageBoxes>());
    dom::setDtdFolder(kDtdDir);
    return true;
  }();
  (void)done;
}

std::string LocalDoctype(std::string text) {
  const std::size_t start = text.find("<!DOCTYPE");
  const std::size_t end = text.find('>', start);
  return text.replace(start, end - start + 1,
                      "<!DOCTYPE score-partwise SYSTEM \"" + kDtdDir + "/partwise.dtd\">");
}

// A score of the directions shape (`bench::DirectionsScore`), `measures` long:
// the file as a user has it and the same text naming the local definitions.
struct DirectionsShape {
  std::string file;
  std::string floorText;
};

const DirectionsShape& DirectionsOf(int measures) {
  static std::map<int, DirectionsShape> made;
  DirectionsShape& s = made[measures];
  if (!s.file.empty()) return s;
  Quiet();
  const auto dir = std::filesystem::temp_directory_path() / "kestrin_score_bench_directions";
  std::filesystem::create_directories(dir);
  trelmont::Errors().LogFilePath = (dir / "KestrinError.log").string();
  const std::string text = bench::DirectionsScore(measures);
  s.file = (dir / ("directions" + std::to_string(measures) + ".xml")).string();
  rt::fs::WriteAllBytes(s.file, text);
  s.floorText = LocalDoctype(text);
  return s;
}

// Host and module around one document, with the module in force.
struct Host {
  explicit Host(host::Document& d) : module(d), services(module) {
    services.settings.IniFileName = (std::filesystem::temp_directory_path() / "score_bench.ini").string();
    host::SetCurrentModule(&module);
  }
  ~Host() { host::SetCurrentModule(nullptr); }
  host::DocumentModule module;
  host::Services services;
};

// The converter is handed back with its last run (and the score document the
// run holds), so that a benchmark can leave its release out of the time, as
// the floor leaves out freeing its tree.
std::unique_ptr<trelmont::FromXml> ImportInto(host::Document& doc, const std::string& file, bool& ok) {
  doc = host::newDocument({});
  doc.setVersion(2004);
  Host h(doc);
  auto converter = std::make_unique<trelmont::FromXml>();
  converter->FileName(file);
  converter->SystemIdentifier(kDtdDir);
  ok = converter->Invoke(0, 0);
  return converter;
}

std::unique_ptr<trelmont::ToXml> ExportTo(host::Document& doc, const std::string& file) {
  Host h(doc);
  auto converter = std::make_unique<trelmont::ToXml>();
  converter->FileName(file);
  converter->SystemIdentifier(kDtdDir);
  converter->Invoke(0, 0);
  return converter;
}

std::unique_ptr<Score> MakeScore(int times) {
  Quiet();
  auto made = std::make_unique<Score>();
  Score& s = *made;
  s.dir = std::filesystem::temp_directory_path() / ("kestrin_score_bench_x" + std::to_string(times));
  std::filesystem::create_directories(s.dir);
  trelmont::Errors().LogFilePath = (s.dir / "KestrinError.log").string();
  vannoway::MuseData reader;
  for (int p = 1; p <= 4; ++p) {
    s.parts[p - 1] = (s.dir / ("part" + std::to_string(p) + ".md")).string();
    const std::string text = bench::MuseDataPart(p, 200 * times);
    s.museDataBytes += text.size();
    rt::fs::WriteAllBytes(s.parts[p - 1], text);
    reader.Load(s.parts[p - 1]);
  }
  s.scoreFile = (s.dir / "score.xml").string();
  reader.XML()->save(s.scoreFile);
  s.floorText = LocalDoctype(rt::fs::ReadAllBytes(s.scoreFile));
  bool ok = false;
  ImportInto(s.imported, s.scoreFile, ok);
  if (!ok) throw std::runtime_error("the generated score does not import");
  const std::string out = (s.dir / "export.xml").string();
  ExportTo(s.imported, out);
  s.exportText = rt::fs::ReadAllBytes(out);
  return made;
}

// The score is made on a thread of its own: what it keeps (the imported
// document, the texts) then lives in another malloc arena than the jobs'
// trees, and making it leaves no holes among them. Every job finds its
// heap as the one before it left it, whatever sizes were made in between.
const Score& ScoreOf(int times) {
  static std::map<int, std::unique_ptr<Score>> made;
  auto& slot = made[times];
  if (slot) return *slot;
  std::exception_ptr failed;
  std::thread([&] {
    try {
      slot = MakeScore(times);
    } catch (...) {
      failed = std::current_exception();
    }
  }).join();
  if (failed) std::rethrow_exception(failed);
  return *slot;
}

int Times(const benchmark::State& state) { return static_cast<int>(state.range(0)); }

void Finish(benchmark::State& state, double bytes, long long peak) {
  state.counters["bytes"] = bytes;
  state.counters["peak"] = static_cast<double>(peak);
  state.SetComplexityN(state.range(0));
}

// ---- the jobs --------------------------------------------------------------

// `held`: what the loaded document still holds when the reading is done.
void MuseDataLoad(benchmark::State& state) {
  const Score& s = ScoreOf(Times(state));
  long long peak = 0;
  long long held = 0;
  for (auto _ : state) {
    auto m = std::make_unique<vannoway::MuseData>();
    PeakScope scope;
    for (const std::string& part : s.parts) m->Load(part);
    peak = scope.peak();
    held = scope.held();
    state.PauseTiming();
    m.reset();
    state.ResumeTiming();
  }
  Finish(state, static_cast<double>(s.museDataBytes), peak);
  state.counters["held"] = static_cast<double>(held);
}

// One part whose only measure is as long as the whole part of MuseDataLoad.
void MuseDataLoadLongMeasure(benchmark::State& state) {
  const Score& s = ScoreOf(Times(state));
  const std::string path = (s.dir / "long.md").string();
  const std::string text = bench::MuseDataPart(1, 1, 200 * Times(state));
  rt::fs::WriteAllBytes(path, text);
  long long peak = 0;
  for (auto _ : state) {
    auto m = std::make_unique<vannoway::MuseData>();
    PeakScope scope;
    m->Load(path);
    peak = scope.peak();
    state.PauseTiming();
    m.reset();
    state.ResumeTiming();
  }
  Finish(state, static_cast<double>(text.size()), peak);
}

void MuseDataSave(benchmark::State& state) {
  const Score& s = ScoreOf(Times(state));
  vannoway::MuseData reader;
  for (const std::string& part : s.parts) reader.Load(part);
  long long peak = 0;
  for (auto _ : state) {
    PeakScope scope;
    for (int p = 1; p <= 4; ++p) {
      vannoway::MuseData writer;
      writer.setXML(reader.XML());
      writer.setPartNumber(p);
      writer.Save((s.dir / ("out" + std::to_string(p) + ".md")).string());
    }
    peak = scope.peak();
  }
  Finish(state, static_cast<double>(s.museDataBytes), peak);
}

// Imports `file` into a new document at each step; `bytes` is its floor's text.
void ImportFile(benchmark::State& state, const std::string& file, std::size_t bytes) {
  long long peak = 0;
  host::Document doc;
  for (auto _ : state) {
    PeakScope scope;
    bool ok = false;
    auto converter = ImportInto(doc, file, ok);
    if (!ok) state.SkipWithError("import failed");
    peak = scope.peak();
    state.PauseTiming();
    converter.reset();
    state.ResumeTiming();
  }
  Finish(state, static_cast<double>(bytes), peak);
}

void Import(benchmark::State& state) {
  const Score& s = ScoreOf(Times(state));
  ImportFile(state, s.scoreFile, s.floorText.size());
}

// The directions shape; the argument is its number of measures.
void ImportDirections(benchmark::State& state) {
  const DirectionsShape& s = DirectionsOf(static_cast<int>(state.range(0)));
  ImportFile(state, s.file, s.floorText.size());
}

void Export(benchmark::State& state) {
  const Score& s = ScoreOf(Times(state));
  host::Document doc = s.imported;
  const std::string out = (s.dir / "export.xml").string();
  long long peak = 0;
  for (auto _ : state) {
    PeakScope scope;
    auto converter = ExportTo(doc, out);
    peak = scope.peak();
    state.PauseTiming();
    converter.reset();
    state.ResumeTiming();
  }
  Finish(state, static_cast<double>(s.exportText.size()), peak);
}

void DocFileSave(benchmark::State& state) {
  const Score& s = ScoreOf(Times(state));
  const std::string path = (s.dir / "score.kdoc").string();
  long long peak = 0;
  for (auto _ : state) {
    PeakScope scope;
    host::saveDocument(s.imported, path);
    peak = scope.peak();
  }
  Finish(state, static_cast<double>(std::filesystem::file_size(path)), peak);
}

void DocFileLoad(benchmark::State& state) {
  const Score& s = ScoreOf(Times(state));
  const std::string path = (s.dir / "score.kdoc").string();
  host::saveDocument(s.imported, path);
  long long peak = 0;
  for (auto _ : state) {
    host::Document doc;
    PeakScope scope;
    host::loadDocument(path, doc);
    peak = scope.peak();
    state.PauseTiming();
    doc = host::Document();
    state.ResumeTiming();
  }
  Finish(state, static_cast<double>(std::filesystem::file_size(path)), peak);
}

// The DOM's validating load of the score (the import's reading), beside
// FloorParseValidate; `undeclared`: the root carries one attribute the
// definitions do not declare, so the load checks a pruned copy.
void DomValidatingLoad(benchmark::State& state, bool undeclared) {
  const Score& s = ScoreOf(Times(state));
  std::string text = s.floorText;
  if (undeclared) text.replace(text.find("<score-partwise") + 15, 0, " data-bench=\"1\"");
  long long peak = 0;
  for (auto _ : state) {
    auto d = std::make_unique<dom::Document>(dom::Document::create());
    d->validateOnParse = true;
    PeakScope scope;
    if (!d->loadXML(text)) state.SkipWithError(d->parseError().reason.c_str());
    peak = scope.peak();
    state.PauseTiming();
    d.reset();
    state.ResumeTiming();
  }
  Finish(state, static_cast<double>(s.floorText.size()), peak);
}

// ---- the floor -------------------------------------------------------------

xmlDocPtr FloorRead(const std::string& text, int options) {
  xmlDocPtr d = xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, "UTF-8", options | XML_PARSE_NONET);
  if (!d) throw std::runtime_error("the floor cannot parse the score");
  return d;
}

// Parse alone: the score that MuseDataLoad makes or the one the export writes.
void FloorParse(benchmark::State& state, bool exported) {
  const Score& s = ScoreOf(Times(state));
  const std::string& text = exported ? s.exportText : s.floorText;
  long long peak = 0;
  for (auto _ : state) {
    PeakScope scope;
    xmlDocPtr d = FloorRead(text, 0);
    peak = scope.peak();
    state.PauseTiming();
    xmlFreeDoc(d);
    state.ResumeTiming();
  }
  Finish(state, static_cast<double>(text.size()), peak);
}

void FloorParseValidate(benchmark::State& state, bool directions) {
  const std::string& text =
      directions ? DirectionsOf(static_cast<int>(state.range(0))).floorText : ScoreOf(Times(state)).floorText;
  long long peak = 0;
  for (auto _ : state) {
    PeakScope scope;
    xmlDocPtr d = FloorRead(text, XML_PARSE_DTDLOAD | XML_PARSE_DTDATTR);
    xmlValidCtxtPtr v = xmlNewValidCtxt();
    if (!xmlValidateDocument(v, d)) state.SkipWithError("the floor finds the score invalid");
    xmlFreeValidCtxt(v);
    peak = scope.peak();
    state.PauseTiming();
    xmlFreeDoc(d);
    state.ResumeTiming();
  }
  Finish(state, static_cast<double>(text.size()), peak);
}

// Serialising the export's output.
void FloorSerialise(benchmark::State& state) {
  const Score& s = ScoreOf(Times(state));
  xmlDocPtr d = FloorRead(s.exportText, 0);
  long long peak = 0;
  for (auto _ : state) {
    PeakScope scope;
    xmlChar* mem = nullptr;
    int size = 0;
    xmlDocDumpFormatMemoryEnc(d, &mem, &size, "UTF-8", 0);
    rt::fs::WriteAllBytes((s.dir / "floor.xml").string(),
                          std::string_view(reinterpret_cast<const char*>(mem), static_cast<std::size_t>(size)));
    xmlFree(mem);
    peak = scope.peak();
  }
  xmlFreeDoc(d);
  Finish(state, static_cast<double>(s.exportText.size()), peak);
}

// For whole-process runs (bench/whole_process.sh): writes into `dir` the
// bench score at size 1 (`score.xml`) and the directions shape of 8,000
// measures (`directions.xml`) as a user has them, each beside a twin
// (`*.local.xml`) whose DOCTYPE names the definitions copied beside it, which
// is what a validating parser is given.
void WriteScores(const std::filesystem::path& dir) {
  Quiet();
  std::filesystem::create_directories(dir);
  for (const auto& entry : std::filesystem::directory_iterator(kDtdDir))
    std::filesystem::copy_file(entry.path(), dir / entry.path().filename(),
                               std::filesystem::copy_options::overwrite_existing);
  vannoway::MuseData reader;
  for (int p = 1; p <= 4; ++p) {
    const std::string part = (dir / ("part" + std::to_string(p) + ".md")).string();
    rt::fs::WriteAllBytes(part, bench::MuseDataPart(p, 200));
    reader.Load(part);
    std::filesystem::remove(part);
  }
  reader.XML()->save((dir / "score.xml").string());
  rt::fs::WriteAllBytes((dir / "directions.xml").string(), bench::DirectionsScore(8000));
  for (const char* name : {"score", "directions"}) {
    std::string text = rt::fs::ReadAllBytes((dir / (std::string(name) + ".xml")).string());
    const std::size_t start = text.find("<!DOCTYPE");
    text.replace(start, text.find('>', start) - start + 1, "<!DOCTYPE score-partwise SYSTEM \"partwise.dtd\">");
    rt::fs::WriteAllBytes((dir / (std::string(name) + ".local.xml")).string(), text);
  }
}

// Sizes: KESTRIN_BENCH_SIZES="1,5,25" (the default) or any list of factors.
std::vector<int> Sizes() {
  std::vector<int> out;
  const char* env = std::getenv("KESTRIN_BENCH_SIZES");
  std::string list = env && *env ? env : "1,5,25";
  for (std::size_t at = 0; at < list.size();) {
    std::size_t comma = list.find(',', at);
    if (comma == std::string::npos) comma = list.size();
    out.push_back(std::stoi(list.substr(at, comma - at)));
    at = comma + 1;
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string_view(argv[1]) == "--write-scores") {
    WriteScores(argv[2]);
    return 0;
  }
  // Keep freed memory in the process (see the top of the file); the same as
  // GLIBC_TUNABLES=glibc.malloc.trim_threshold=...:mmap_threshold=33554432:
  // top_pad=67108864, with the trim threshold at the most an int holds.
  mallopt(M_TRIM_THRESHOLD, INT_MAX);
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
  mallopt(M_TOP_PAD, 64 * 1024 * 1024);
  struct Job {
    const char* name;
    void (*fn)(benchmark::State&);
  };
  const Job jobs[] = {{"MuseDataLoad", MuseDataLoad},
                      {"FloorParse/score", [](benchmark::State& s) { FloorParse(s, false); }},
                      {"MuseDataLoadLongMeasure", MuseDataLoadLongMeasure},
                      {"MuseDataSave", MuseDataSave},
                      {"Import", Import},
                      {"DomValidatingLoad", [](benchmark::State& s) { DomValidatingLoad(s, false); }},
                      {"DomValidatingLoad/undeclared", [](benchmark::State& s) { DomValidatingLoad(s, true); }},
                      {"FloorParseValidate", [](benchmark::State& s) { FloorParseValidate(s, false); }},
                      {"Export", Export},
                      {"FloorSerialise", FloorSerialise},
                      {"FloorParse/export", [](benchmark::State& s) { FloorParse(s, true); }},
                      {"DocFileSave", DocFileSave},
                      {"DocFileLoad", DocFileLoad}};
  for (const Job& job : jobs) {
    auto* b = benchmark::RegisterBenchmark(job.name, job.fn)
                  ->Unit(benchmark::kMillisecond)
                  ->Complexity(benchmark::oN)
                  ->MinTime(0.2)
                  ->ComputeStatistics("min", [](const std::vector<double>& v) {
                    return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end());
                  });
    for (int n : Sizes()) b->Arg(n);
  }
  // The directions shape at its own sizes, in measures (a host document
  // holds at most 32,767).
  for (const Job& job :
       {Job{"ImportDirections", ImportDirections},
        Job{"FloorParseValidate/directions", [](benchmark::State& s) { FloorParseValidate(s, true); }}})
    benchmark::RegisterBenchmark(job.name, job.fn)
        ->Unit(benchmark::kMillisecond)
        ->Complexity(benchmark::oN)
        ->MinTime(0.2)
        ->ComputeStatistics(
            "min", [](const std::vector<double>& v) { return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end()); })
        ->Arg(2000)
        ->Arg(8000)
        ->Arg(32000);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
