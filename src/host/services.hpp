#pragma once
// The host's services on the module: frames of entries, layout metrics, and
// the `Fx...`/`Ftx...` functions and their kin (version, edit blocks, fonts,
// staff slots, measure durations, MIDI keys, raw and lyric texts, the caret
// reader, paths, counts, layout, the progress job). They are defined on a
// DocumentModule and work on its Document, which holds all the content
// (records, saved frames, texts); what is kept here (working frames, metrics
// handles, the progress job, the host's surroundings) is not document content.
#include <cstdint>
#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/document_module.hpp"
#include "host/frames.hpp"
#include "host/lyrics.hpp"
#include "host/metrics.hpp"

namespace host {

// Hears the host's progress job. `Report` answers false to stop the job.
class ProgressListener {
 public:
  virtual ~ProgressListener() = default;
  virtual void Started(std::int32_t size) { (void)size; }
  virtual bool Report(std::int32_t done, std::int32_t size, std::int16_t inst, std::int16_t meas) = 0;
  virtual void Ended(bool cancelled) { (void)cancelled; }
};

// Keeps every report and stops each job at its k-th report (never when 0).
class ScriptedProgress : public ProgressListener {
 public:
  explicit ScriptedProgress(int stopAt = 0) : stopAt_(stopAt) {}
  void Started(std::int32_t size) override;
  bool Report(std::int32_t done, std::int32_t size, std::int16_t inst, std::int16_t meas) override;
  void Ended(bool cancelled) override;
  struct Line {
    std::int32_t done, size;
    std::int16_t inst, meas;
  };
  std::vector<Line> reports;
  std::vector<std::int32_t> starts;
  std::vector<bool> ends;  // the cancel flag of each end

 private:
  int stopAt_;
  int jobReports_ = 0;  // of the job running
};

// Draws the job as a bar on a terminal line from its start, redrawn only
// when the bar or its percentage changes; never stops it.
class TerminalProgress : public ProgressListener {
 public:
  explicit TerminalProgress(std::ostream& out, int width = 40) : out_(out), width_(width) {}
  void Started(std::int32_t size) override;
  bool Report(std::int32_t done, std::int32_t size, std::int16_t inst, std::int16_t meas) override;
  void Ended(bool cancelled) override;

 private:
  void draw(int filled, int percent);
  std::ostream& out_;
  int width_;
  std::optional<std::pair<int, int>> shown_;  // the bar's filled width and percentage on the line
};

// What the host knows of its surroundings (UTF-8 texts).
struct HostSettings {
  std::int16_t DocumentNumber = 1;
  std::string DocumentPath;  // empty: the host has no path for the document
  std::map<std::int16_t, std::string> FinalePaths;  // kind 3: the music folder
  // Unset: the host cannot tell its INI file; set but empty: it answers an
  // empty name.
  std::optional<std::string> IniFileName;
  std::int16_t ExtractedPartIsUsed = 0;
  std::int32_t MaxLayers = 4;
};

class Services : private FrameContext {
 public:
  // Defines every service function on the module.
  explicit Services(DocumentModule& module);
  ~Services() override;
  Services(const Services&) = delete;
  Services& operator=(const Services&) = delete;

  HostSettings settings;

  Document& document() { return module_.document(); }
  FrameWorkspace& workspace() { return workspace_; }
  const FrameWorkspace& workspace() const { return workspace_; }
  MetricsStore& metrics() { return metrics_; }

  void setProgressListener(std::shared_ptr<ProgressListener> listener) { progress_ = std::move(listener); }
  int layoutUpdates() const { return layoutUpdates_; }
  bool editOpen() const { return editOpen_; }
  const std::string& editName() const { return editName_; }

  // The MIDI key of a note of staff `inst` in measure `meas` (see
  // docs/ARCHITECTURE.md, Host).
  std::int16_t MidiKey(const NoteData& note, std::int16_t inst, std::int16_t meas) const;
  std::int32_t MeasureDuration(std::int16_t inst, std::int16_t meas) const;
  // The key in force on a staff in a measure: its tonic in diatonic steps
  // from C (0 to 6) and its number of sharps (negative: flats).
  struct KeyInForce {
    int tonic = 0;
    int fifths = 0;
  };
  KeyInForce KeyAt(std::int16_t inst, std::int16_t meas) const;
  // The number of a font name, adding the name when the document lacks it;
  // -1 for an empty name or a full table. Font 0 is a font like any other.
  std::int16_t FontNameToNum(const std::string& ansiName);
  // The number of a font name the document has (the lowest when two fonts
  // share it); -1 for none.
  std::int16_t FindFont(const std::string& ansiName) const;

  // FrameContext, public for tests.
  std::int16_t SlotToInst(std::int16_t iuList, std::int16_t slot) const override;
  std::int16_t CellFrame(std::int16_t inst, std::int16_t meas, std::int16_t layer) const override;
  bool SetCellFrame(std::int16_t inst, std::int16_t meas, std::int16_t layer, std::int16_t frame) override;
  bool CellTakesLayer(std::int16_t layer) const override;
  std::int16_t ClefAt(std::int16_t inst, std::int16_t meas, std::int32_t edu) const override;
  std::optional<TupletRatio> TupletAt(std::int32_t entnum) const override;
  std::uint64_t RecordsStamp() const override;
  const FrameData* SavedFrame(std::int16_t number) const override;
  std::int16_t StoreFrame(std::int16_t number, const FrameData& data) override;
  std::optional<std::int32_t> TupletChangedSince(std::uint64_t since, std::uint64_t now) const override;
  std::uint64_t PatchFrame(std::int16_t number, std::uint64_t version, const FrameData& data, std::size_t from,
                           std::span<const std::size_t> changed) override;
  void RestoreFrame(std::int16_t number, std::optional<FrameData> data) override;
  std::int32_t NewEntnum() override;

 private:
  void defineFrames();
  void defineMetrics();
  void defineServices();
  void defineTexts();
  std::optional<EntryMetricsData> entryMetrics(std::int16_t inst, std::int16_t meas, std::int32_t entnum) const;

  DocumentModule& module_;
  FrameWorkspace workspace_;
  MetricsStore metrics_;
  // The syllables of each lyric text, split once for the text they were
  // split from: a text changed by any means (a cancelled block, a file
  // loaded) is split again. The text is compared only where the document's
  // lyric texts changed since (`revision`), so that asking for each syllable
  // of a long text does not read the whole text each time.
  struct SplitText {
    std::string source;
    std::uint64_t revision = 0;
    std::vector<Syllable> syllables;
  };
  std::map<std::pair<int, std::int16_t>, SplitText> syllables_;
  std::shared_ptr<ProgressListener> progress_;
  std::int32_t jobHandle_ = 0;
  std::int32_t jobSize_ = 0;
  std::int64_t jobDone_ = 0;
  std::int32_t nextJob_ = 0x00700000;
  int layoutUpdates_ = 0;
  bool editOpen_ = false;
  std::string editName_;
};

}  // namespace host
