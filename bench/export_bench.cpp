// The export of a generated score of 20 staves: every measure of every staff
// holds a chord, a second voice, eighths and a tie. The document is made at
// two lengths; the time per measure should stay the same.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "export/to_xml.hpp"
#include "host/current.hpp"
#include "host/document_file.hpp"
#include "host/document_module.hpp"
#include "host/new_document.hpp"
#include "host/services.hpp"
#include "runtime/msgbox.hpp"

namespace {

constexpr int kStaves = 20;

// One frame a staff and measure: a quarter launching a voice-2 pair of
// eighths, a three-note chord, two eighths, a half tied on to the next
// measure.
host::Document Score(int measures) {
  host::Document doc = host::newDocument({measures, kStaves});
  doc.setVersion(2003);
  std::string text = "KestrinHostDocument 1\nversion 2003\n";
  for (int layer = 0; layer < 4; ++layer) text += "LayerPrefs " + std::to_string(layer) + " Flag=12288\n";
  for (int s = 1; s <= kStaves; ++s)
    text += "StaffSpec " + std::to_string(s) + " 0 StaffID=" + std::to_string(s) +
            " TopLines=2 AltFlag=512 MoreFlags=1054\n";
  std::string frames;
  int frame = 0;
  int entnum = 0;
  const std::string note = std::to_string(0x40000000);
  auto entry = [&](int dura, std::int64_t ef, const std::string& notes) {
    frames += "  entry " + std::to_string(++entnum) + " Dura=" + std::to_string(dura) + " Ef=" + std::to_string(ef) +
              " NumNotes=" + std::to_string(notes.empty() ? 0 : std::count(notes.begin(), notes.end(), '\n')) + "\n" +
              notes;
  };
  for (int m = 1; m <= measures; ++m)
    for (int s = 1; s <= kStaves; ++s) {
      ++frame;
      text += "Gfhold " + std::to_string(s) + " " + std::to_string(m) + " Frame=[" + std::to_string(frame) + "]\n";
      frames += "frame " + std::to_string(frame) + "\n";
      const std::string tieEnd = m > 1 ? " Flag=" + std::to_string(0x20000000) : "";
      entry(1024, 0x40000000 | 0x20000000, "    note Tcd=7 NoteID=1" + tieEnd + "\n");
      entry(512, 0x40000000 | 0x10000000, "    note Tcd=5 NoteID=1\n");
      entry(512, 0x40000000 | 0x10000000, "    note Tcd=6 NoteID=1\n");
      entry(1024, 0x40000000, "    note Tcd=0 NoteID=1\n    note Tcd=2 NoteID=2\n    note Tcd=4 NoteID=3\n");
      entry(512, 0x40000000, "    note Tcd=1 NoteID=1\n");
      entry(512, 0x40000000, "    note Tcd=3 NoteID=1\n");
      entry(1024, 0x40000000, "    note Tcd=7 NoteID=1 Flag=" + std::to_string(0x40000000) + "\n");
    }
  host::Document extra;
  host::readDocumentText(text + frames, extra);
  for (const host::KindSpec& kind : host::recordKinds())
    for (const auto& [key, record] : extra.records(kind)) doc.put(kind, key, record);
  for (const auto& [number, data] : extra.frames().All()) doc.storeFrame(number, data);
  doc.setNextEntnum(entnum + 1);
  return doc;
}

void ExportScore(benchmark::State& state) {
  host::Document doc = Score(static_cast<int>(state.range(0)));
  host::DocumentModule module(doc);
  host::Services services(module);
  services.settings.IniFileName = (std::filesystem::temp_directory_path() / "export_bench.ini").string();
  host::SetCurrentModule(&module);
  auto boxes = std::make_shared<rt::RecordingMessageBoxes>();
  rt::setMessageBoxService(boxes);
  const std::string out = (std::filesystem::temp_directory_path() / "export_bench.xml").string();
  for (auto _ : state) {
    boxes->queueAnswer(rt::mb::Yes);  // go on with a document never saved
    trelmont::ToXml converter;
    converter.FileName(out);
    converter.Invoke(0, 0);
  }
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(out));
  state.SetComplexityN(state.range(0));
  rt::setMessageBoxService(nullptr);
  host::SetCurrentModule(nullptr);
}
BENCHMARK(ExportScore)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1)->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
