// The export converter's run: the steps of `Invoke` in order, and the one
// handler that maps whatever reaches it to the user's messages. On every way
// out the progress job is ended and the edit block cancelled, so the host
// document is left exactly as it was.
#include "export/to_xml.hpp"

#include <algorithm>
#include <string>

#include "common/errors.hpp"
#include "common/finale_com.hpp"
#include "common/format.hpp"
#include "common/text_commands.hpp"
#include "export/procedures.hpp"
#include "export/run.hpp"
#include "export/steps.hpp"
#include "model/document_defaults.hpp"
#include "records/answers.hpp"
#include "runtime/error.hpp"
#include "runtime/numbers.hpp"

namespace trelmont {

namespace {

using answers::Code;

constexpr std::int32_t kUserCancel = Code(0x80040343);
constexpr std::string_view kMuseDataSource = "MuseDataQuavrel";
constexpr std::int32_t kMuseDataSaveFailed = Code(0x800417A5);
constexpr std::int32_t kMuseDataNoPart = Code(0x800417B2);

[[noreturn]] void raiseOwn(std::int32_t code, const std::string& description) {
  throw rt::Error(code, std::string(kSource), description);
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

void cancelEditBlock(exporting::Run& run) {
  if (!run.EditBlockOpen) return;
  run.EditBlockOpen = false;
  tidy([] { FxCancelFinaleEdit(); });
}

// Ends the job and cancels the edit block, whatever either of them meets.
void endRun(exporting::Run& run, bool cancel, bool onlyStarted) {
  if (!onlyStarted || run.MassEdit.Started()) tidy([&] { run.MassEdit.EndEdit(cancel); });
  cancelEditBlock(run);
}

// The error as the user sees it.
[[noreturn]] void raiseForUser(const rt::Error& e) {
  if (e.source() == kSource) {
    const std::string description = e.description() == kInternalError ? LoadResString(159) : e.description();
    raiseOwn(e.number(), description);
  }
  if (e.source() == rt::kRuntimeSource && e.number() == rt::err::PermissionDenied)
    raiseOwn(Code(0x8004058A), LoadResString(163));
  if (e.source() == kMuseDataSource) {
    if (e.number() == kMuseDataSaveFailed) raiseOwn(Code(0x8004058B), LoadResString(164));
    const std::string number = std::to_string(static_cast<std::int64_t>(e.number()) - Code(0x80040000));
    LogError("Error " + number + " saving to MuseData: " + e.description());
    // A part number beyond the score is the person's choice to mend: the
    // converter's description names the parts there are.
    const std::string more = e.number() == kMuseDataNoPart ? "\r\n" + e.description() : std::string();
    raiseOwn(Code(0x800405B5), FormatResString(165, {number}) + more);
  }
  raiseOwn(Code(0x8004031B), LoadResString(159));
}

}  // namespace

ToXml::ToXml() : ToXml(std::make_unique<exporting::Steps>()) {}

ToXml::ToXml(std::unique_ptr<exporting::Steps> steps) : steps_(std::move(steps)) {}

ToXml::~ToXml() = default;

bool ToXml::Invoke(std::int32_t, std::int32_t) {
  run_ = std::make_unique<exporting::Run>(
      exporting::Settings{fileName_, fileType_, museDataPartNumber_, output06c_, systemIdentifier_});
  exporting::Run& run = *run_;
  try {
    RunSteps(run);
    return false;
  } catch (...) {
    const rt::Error e = rt::currentError();
    ErrorsState& saved = Errors();
    saved.ErrNumber = e.number();
    saved.ErrSource = e.source();
    saved.ErrDescription = e.description();
    if (e.source() == kSource && e.number() == kUserCancel) {
      endRun(run, true, false);
      return false;
    }
    endRun(run, false, true);
    raiseForUser(e);
  }
}

void ToXml::RunSteps(exporting::Run& run) {
  run.WarningShown = false;
  run.FinaleVersion = FtxFinaleVersion();
  // Caret texts read it; no value may survive from an earlier document.
  SetEngraverFontNumber(FindFont("EngraverFontSet"));
  exporting::InitializeXml(run, true);
  // A block that the host refuses to open is not ours to cancel.
  if (run.FinaleVersion >= 2003) run.EditBlockOpen = FxStartFinaleEdit("Update Layout") != 0;

  run.SlotCount = FtxCountInstruments(0, true);
  const auto slotCount = static_cast<std::size_t>(std::max<std::int16_t>(run.SlotCount, 0));
  run.MeasureItems.clear();
  for (std::size_t i = 0; i < slotCount; ++i) run.MeasureItems.push_back(std::make_unique<MeasureItems>());
  run.ItemCursor.assign(slotCount, 0);
  run.MeasureCount = FtxCountItems(1);
  run.FrozenMeasures.assign(static_cast<std::size_t>(std::max<std::int16_t>(run.MeasureCount, 0)), false);
  const std::int32_t measures = run.MeasureCount, slots = run.SlotCount;
  run.MassEdit.StartEdit(0, rt::checked32(static_cast<std::int64_t>(measures) + std::int64_t{measures} * slots + slots));
  run.FinaleChannels.Initialize();

  exporting::LoadLayerPreferences(run);
  run.DefaultWedgeSpread = rt::toInt16(DefaultWedgeSpread() / 2.4);
  run.DefaultTempo = DefaultTempo();
  run.OnlyLyricType = exporting::FindOnlyLyricType();
  run.ExtractedPart = FtxExtractedPartIsUsed() != 0;
  exporting::LoadBeamingOptions(run);
  exporting::LoadDocumentOptions(run);
  run.StemsFromMetrics = run.FinaleVersion >= 2004 && run.DisplayTransposed;
  exporting::InitializeHeader(run);
  steps_->InitializeParts(run);

  // The first point at which the user can stop the export: nothing is written.
  if (!run.MassEdit.Progress(run.SlotCount, 0, 0, -1)) {
    cancelEditBlock(run);
    run.MassEdit.EndEdit(true);
    return;
  }

  exporting::InitializeFreezeMusic(run);
  steps_->InitializeMeasures(run);
  steps_->InitializeMeasureItems(run);
  exporting::InitializeLocales(run);
  for (std::int16_t p = 1; p <= run.PartCount; ++p) steps_->LoadPart(run, p);
  exporting::CleanupInitialTempo(run);

  exporting::WriteOutput(run);
  endRun(run, false, false);
}

}  // namespace trelmont
