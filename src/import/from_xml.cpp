// The import converter's run: the steps of `Invoke` in order, and the one
// handler that turns whatever reaches it into what the user sees. The host's
// edit block is ended on every way out, never cancelled: the document keeps
// what the run wrote.
#include "import/from_xml.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <ctime>
#include <limits>
#include <string>

#include "common/errors.hpp"
#include "common/finale_com.hpp"
#include "common/format.hpp"
#include "common/text_commands.hpp"
#include "common/win_api.hpp"
#include "import/loading_support.hpp"
#include "import/procedures.hpp"
#include "import/steps.hpp"
#include "model/document_defaults.hpp"
#include "model/element_access.hpp"
#include "records/answers.hpp"
#include "runtime/error.hpp"
#include "runtime/msgbox.hpp"
#include "runtime/numbers.hpp"

namespace trelmont {

namespace {

using importing::Run;

importing::CalendarDate SystemToday() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm local{};
  localtime_r(&now, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

// Runs `f` and drops what it raises: every way out must run, and the error
// being handled is the one to report.
template <class F>
void tidy(F&& f) {
  try {
    f();
  } catch (...) {
  }
}

void endEditBlock(Run& run) {
  if (!run.EditBlockOpen) return;
  run.EditBlockOpen = false;
  tidy([] { FxEndFinaleEdit(); });
}

void endJob(Run& run, bool cancel) {
  if (run.ProgressJob.Started()) tidy([&] { run.ProgressJob.EndEdit(cancel); });
}

// A document holds at most 32,767 measures: a longer part refuses the score
// with a message that names the limit.
std::int16_t measureCount(const dom::Node& part, std::int16_t place) {
  const auto count = part.selectNodes("measure").length();
  if (count > std::numeric_limits<std::int16_t>::max()) {
    const std::string cause = "Part " + std::to_string(place) + " has " + std::to_string(count) +
                              " measures, and a document holds at most 32,767";
    LogError(cause);
    importing::RaiseOwn(importing::kImportFailed, LoadResString(160), cause);
  }
  return static_cast<std::int16_t>(count);
}

}  // namespace

namespace importing {

void RaiseOwn(std::int32_t code, const std::string& description) {
  throw rt::Error(code, std::string(kSource), description);
}

void RaiseOwn(std::int32_t code, const std::string& message, const std::string& cause) {
  if (cause.empty()) RaiseOwn(code, message);
  const bool sentence = !message.empty() && message.back() == '.';
  throw rt::Error(code, std::string(kSource), message + (sentence ? "\r\n" : ":\r\n") + cause, cause);
}

void ApplyNoteSpacing(Run& run) {
  Guard("FromXml ApplyNoteSpacing error ", answers::Code(0x8004053F), [&] {
    // The host's menu commands that respace the notes, by host version.
    struct Commands {
      std::int32_t FirstYear, LastYear;
      std::array<std::int32_t, 6> Numbers;
    };
    static constexpr Commands kCommands[] = {
        {2000, 2000, {33000, 33018, 10515, 16027, 33052, 33018}},
        {2001, 2001, {33000, 33016, 10515, 16527, 33062, 33016}},
        {2002, 2005, {33000, 33017, 10515, 16028, 33000, 33017}},
    };
    constexpr std::int32_t kCommandMessage = 273;
    for (const Commands& c : kCommands) {
      if (run.FinaleVersion < c.FirstYear || run.FinaleVersion > c.LastYear) continue;
      for (std::int32_t number : c.Numbers) SendMessage(run.settings.hwnd, kCommandMessage, number, 0);
    }
  });
}

}  // namespace importing

FromXml::FromXml() : FromXml(std::make_unique<importing::Steps>()) {}

FromXml::FromXml(std::unique_ptr<importing::Steps> steps, std::function<importing::CalendarDate()> today)
    : steps_(std::move(steps)), today_(today ? std::move(today) : SystemToday) {}

FromXml::~FromXml() = default;

bool FromXml::Invoke(std::int32_t, std::int32_t) {
  run_ = std::make_unique<Run>(settings_);
  Run& run = *run_;
  run.Today = today_();
  run.Stems.UseMetrics(false);
  bool result = false;
  try {
    RunSteps(run, result);
    SayPartLines();
    return result;
  } catch (...) {
    const rt::Error e = rt::currentError();
    SaveError(e);
    // What was left out before the run ended is in the document's parts.
    SayPartLines();
    if (IsCode(e, importing::kUserCancel)) {
      endJob(run, true);
      endEditBlock(run);
      return result;
    }
    endJob(run, false);
    endEditBlock(run);
    if (IsCode(e, importing::kQuavrelFileMissing) || IsCode(e, importing::kMuseDataFileMissing)) {
      rt::msgBox(e.description(), rt::mb::OKOnly);
      return false;
    }
    if (e.source() != kSource) importing::RaiseOwn(importing::kImportFailed, LoadResString(160), e.description());
    if (e.description() == kInternalError) importing::RaiseOwn(e.number(), LoadResString(160), e.cause());
    throw e;
  }
}

void FromXml::RunSteps(Run& run, bool& result) {
  run.LayerWarningShown = run.ShapeWarningShown = run.ChordWarningShown = false;
  run.FinaleVersion = FtxFinaleVersion();
  // Caret texts read it; no value may survive from an earlier document.
  SetEngraverFontNumber(FindFont("EngraverFontSet"));
  // A block that the host refuses to open is not ours to end.
  if (run.FinaleVersion >= 2003) run.EditBlockOpen = FxStartFinaleEdit(LoadResString(142)) != 0;

  if (run.settings.FileType == 1)
    importing::InitializeFromMuseData(run);
  else
    importing::InitializeFromXml(run);
  importing::InitializeHeader(run);
  importing::InitializeParts(run);
  importing::DropUnreadableKeys(run);
  result = true;

  dom::Node supports;
  for (const dom::Node& identification : run.Identifications) {
    supports = model::findPath(identification, {"encoding", "supports"},
                               [](const dom::Node& s) { return model::attributeIs(s, "element", "beam"); });
    if (supports) break;
  }
  if (supports)
    run.UseBeams = supports.getAttribute("type").value_or("") == "yes";
  else if (run.Software.find("Finale") != std::string::npos)
    run.UseBeams = true;
  else
    run.UseBeams = static_cast<bool>(model::firstDescendant(run.Root, "beam"));
  run.NoAccidentals =
      run.Software.find("Sibelius") != std::string::npos && !model::firstDescendant(run.Root, "accidental");

  for (std::int16_t p = 1; p <= run.Parts && run.FirstPart == 0; ++p)
    if (run.Part(p).Part()) run.FirstPart = p;
  if (run.FirstPart == 0) importing::RaiseOwn(importing::kNoMatchingPart, LoadResString(194));
  importing::LogPartsLeftOut(run);

  run.Measures = measureCount(run.Part(run.FirstPart).Part(), run.FirstPart);
  run.MaxMeasures = run.Measures;
  for (std::int16_t p = run.FirstPart; p <= run.Parts; ++p)
    if (dom::Node part = run.Part(p).Part()) run.MaxMeasures = std::max(run.MaxMeasures, measureCount(part, p));
  run.SlotMeasures = std::int32_t{run.Staves} * run.Measures;
  run.MeasureDone.assign(static_cast<std::size_t>(run.MaxMeasures), false);

  run.ProgressJob.StartEdit(0, rt::checked32(std::int64_t{run.Measures} + run.SlotMeasures + run.Staves));
  for (std::int16_t layer = 0; layer < 4; ++layer) {
    auto prefs = std::make_unique<LayerPrefs>();
    prefs->Load(layer);
    run.LayerPreferences[static_cast<std::size_t>(layer)] = std::move(prefs);
  }
  importing::InitializeFontPrefs(run);
  run.TupletSettings = std::make_unique<Settings56>();
  run.TupletSettings->Load(-2, 0);
  run.WedgeSpread = DefaultWedgeSpread();
  run.EnclosureLineWidth = DefaultEnclosureLineWidth();

  importing::DeleteGroups(run);
  for (std::int16_t p = 1; p <= run.Parts; ++p) {
    XmlPart& part = run.Part(p);
    steps_->InitializeStaffSpecs(run, part);
    if (!run.ProgressJob.Progress(part.Staves(), 0, 0, -1)) {
      run.ProgressJob.EndEdit(true);
      endEditBlock(run);
      return;
    }
  }
  importing::DeleteExtraSlots(run);
  importing::InitializeGroups(run);
  importing::InitializeOrchestra(run);
  DefaultClefChange(run.ClefChangePercent, run.ClefChangeOffset);

  run.StructurePart = run.FirstPart;
  for (std::int16_t p = run.FirstPart; p <= run.Parts; ++p) {
    // A part without measures cannot give the measure records.
    if (run.Part(p).Part() && run.Part(p).NonTransposing()) {
      run.StructurePart = p;
      break;
    }
  }
  XmlPart& structure = run.Part(run.StructurePart);
  steps_->InitializeMeasures(run, structure.Part().selectNodes("measure"), FtxCountItems(1), structure);
  steps_->InitializeCatalogues(run);
  steps_->InitializeLyrics(run);
  for (std::int16_t p = 1; p <= run.Parts; ++p) steps_->LoadPart(run, p);

  run.ProgressJob.EndEdit(false);
  importing::ApplyNoteSpacing(run);
  FxUpdateLayout(0, false);
  // Ending the block is the run's last step, not a tidy-up: a host that
  // fails it has failed the import, and the user is told so.
  if (run.EditBlockOpen) {
    run.EditBlockOpen = false;
    FxEndFinaleEdit();
  }
}

}  // namespace trelmont
