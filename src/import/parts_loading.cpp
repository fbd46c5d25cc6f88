// Loading the parts: each part measure by measure, and each measure's
// events into frames of entries, chord notes and the measure's other
// children, then the part's own keys and times and the measure's length.
#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/clefs.hpp"
#include "common/durations.hpp"
#include "common/errors.hpp"
#include "common/finale_com.hpp"
#include "common/format.hpp"
#include "import/catalogues.hpp"
#include "import/loading_support.hpp"
#include "import/measure_pass.hpp"
#include "import/part_loading.hpp"
#include "import/procedures.hpp"
#include "import/run.hpp"
#include "import/spanners.hpp"
#include "model/element_access.hpp"
#include "model/text_expressions.hpp"
#include "model/xml_events.hpp"
#include "model/xml_part.hpp"
#include "records/answers.hpp"
#include "records/clefs.hpp"
#include "records/frames.hpp"
#include "records/measure.hpp"
#include "records/staff_spec.hpp"
#include "runtime/msgbox.hpp"
#include "runtime/numbers.hpp"
#include "runtime/strings.hpp"

namespace trelmont::importing {

using namespace loading;

namespace {

// Two elements with the same child elements, names and texts, in order.
bool SameChildren(const dom::Node& a, const dom::Node& b) {
  const dom::NodeList x = a.selectNodes("*"), y = b.selectNodes("*");
  if (x.length() != y.length()) return false;
  for (long i = 0; i < x.length(); ++i)
    if (x.item(i).nodeName() != y.item(i).nodeName() || x.item(i).text() != y.item(i).text()) return false;
  return true;
}

// The part's divisions set to those a direction's offset counts in while
// the direction is loaded, and set back after it.
class CountedIn {
 public:
  CountedIn(XmlPart& part, std::int32_t divisions) : part_(part), kept_(part.Divisions()) { part.Divisions(divisions); }
  ~CountedIn() { part_.Divisions(kept_); }
  CountedIn(const CountedIn&) = delete;
  CountedIn& operator=(const CountedIn&) = delete;

 private:
  XmlPart& part_;
  std::int32_t kept_;
};

// The host's playback tempo is a whole number: a tempo with a fraction
// plays at the nearest one, which the log says once for the sound. (A tempo
// past 16 bits is clamped, and logged, where the expression is made.)
void NoteTempoFraction(const dom::Node& sound, const XmlPart& part) {
  if (!sound) return;
  const std::optional<std::string> tempo = sound.getAttribute("tempo");
  if (!tempo || !rt::isNumeric(*tempo)) return;
  const double value = rt::toDouble(*tempo);
  if (std::abs(value) > 32767 || value == std::nearbyint(value)) return;
  const std::string written = rt::trim(*tempo, rt::kWhiteSpace);
  const std::string held = std::to_string(rt::toInt16(value));
  HoldMark(MarkAt(part, {}), "the tempo " + written + " is held as " + held,
           Many(
               [](long n) {
                 return "the part's " + std::to_string(n) +
                        " tempos with a fraction are held as the nearest whole numbers";
               },
               "\"" + written + "\" held as " + held, "tempo with a fraction"));
}

// A metronome mark beside no playback of its sound plays the tempo it shows
// (its expression is made so): a range or a fraction plays in the nearest
// form the host holds, a number it cannot play gives no tempo; the log says
// either at the mark's place.
void NoteMetronomeTempo(const dom::Node& metronome, const dom::Node& sound, const XmlPart& part) {
  if (SoundPlays(sound)) return;
  std::string held, why, value;
  TempoOfMetronome(metronome, &held, &why, &value);
  // A part's ranges, and its fractions, are a line each, with every mark's
  // number and the one it plays at.
  const bool range = held.find(" range ") != std::string::npos;
  if (!held.empty())
    HoldMark(MarkAt(part, {}), held,
             Many(
                 [range](long n) {
                   return "the part's " + std::to_string(n) +
                          (range ? " metronome marks of a range play at their first numbers"
                                 : " metronome marks of a fraction play at the nearest whole numbers");
                 },
                 value, range ? "metronome range" : "metronome fraction"));
  if (!why.empty()) SkipMark(MarkAt(part, "tempo of metronome"), why + ": the tempo before it plays on");
}

// A host time as a score writes it ("19/8"; a compound beat in thirds, 2
// beats of a dotted quarter "6/8").
std::string TimeText(std::int16_t beats, std::int16_t divbeat) {
  std::int32_t count = beats;
  std::int32_t unit = divbeat;
  if (unit % 3 == 0) {
    count *= 3;
    unit /= 3;
  }
  if (unit <= 0 || unit > 4096 || (unit & (unit - 1)) != 0)
    return std::to_string(beats) + " beats of " + std::to_string(divbeat) + " EDU";
  return std::to_string(count) + "/" + std::to_string(4096 / unit);
}

constexpr const char* kPedalSigns =
    " as the host's pedal signs (its \"Ped.\" where a line begins, its release sign where one ends)";
constexpr const char* kReleaseShown = " the host's release sign, where the score shows none";

// A metronome mark written as notes that the host cannot hold is left out,
// costing only itself; one it holds in a nearer form is named.
bool KeepsMetronome(const dom::Node& metronome, const XmlPart& part) {
  const MetronomeLoss loss = LossOfMetronome(metronome);
  if (!loss.leftOut.empty()) {
    SkipMark(MarkAt(part, "metronome"),
             "the host shows no metronome mark of notes with " + loss.leftOut + "; the rest of its direction is kept");
    return false;
  }
  if (!loss.nearer.empty()) HoldMark(MarkAt(part, {}), "the metronome mark is held without " + loss.nearer);
  return true;
}

// A pedal line the host draws as its signs: named once a part, counted at
// the line's first mark so drawn, each later one (`again`) adding its
// measure.
void NamePedalLine(const XmlPart& part, bool again) {
  ManyMarks many = Many([](long count) {
    return "the part's " + Counted(count, "pedal line is", "pedal lines are") + " drawn" + kPedalSigns;
  });
  many.Again = again;
  HoldMark(MarkAt(part, "pedal"), std::string("a pedal line is drawn") + kPedalSigns, many);
}

// A discontinue that ends a pedal no line draws: the host shows its release
// sign there, where the score shows none. Named once a part, counted.
void NameReleaseShown(const XmlPart& part) {
  HoldMark(MarkAt(part, "pedal"), std::string("a discontinue that ends a pedal shows") + kReleaseShown,
           Many([](long count) {
             return "the part's " +
                    Counted(count, "discontinue that ends a pedal shows", "discontinues that end a pedal show") +
                    kReleaseShown;
           }));
}

// A staff number as written; 0 where it is no number, or one past 16 bits
// (no part has that staff either).
std::int16_t StaffNumber(const std::string& text) {
  if (!rt::isNumeric(text)) return 0;
  try {
    return rt::toInt16(text);
  } catch (const rt::Error&) {
    return 0;
  }
}

// A valid score can give a measure child a `staff` the part lacks, which the
// event assignment refuses. Such a number is logged and dropped before the
// assignment, so the element goes where it would go without one and its
// notes and time are kept.
void DropForeignStaffNumbers(const dom::Node& measure, std::int16_t staves, const XmlPart& part) {
  for (dom::Node e = measure.firstChild(); e; e = e.nextSibling()) {
    if (e.nodeType() != dom::NodeType::Element) continue;
    const dom::Node staff = model::childElement(e, "staff");
    if (!staff) continue;
    const std::string text = staff.text();
    if (!rt::isNumeric(text)) continue;
    const std::int16_t value = StaffNumber(text);
    if (value >= 1 && value <= staves) continue;
    const std::string named = rt::trim(text, rt::kWhiteSpace);
    SkipMark(MarkAt(part, "staff of " + e.tagName()),
             "cannot use staff " + named + " on " + std::to_string(staves) + " staff part: staff ignored",
             Many(
                 [staves](long n) {
                   return "the part's " + std::to_string(n) + " staff numbers past its " + std::to_string(staves) +
                          " staves are ignored";
                 },
                 "staff " + named, "staff number past the part's staves"));
    e.removeChild(staff);
  }
}

// A measure's first note cannot join a chord: no note stands before it in
// the measure. It is held as a note of its own (at the measure's start,
// where the chord would have stood).
void DropLeadingChord(const dom::Node& measure, const XmlPart& part) {
  for (dom::Node e = measure.firstChild(); e; e = e.nextSibling()) {
    if (e.isElement("forward")) return;
    if (!e.isElement("note")) continue;
    if (const dom::Node chord = childElement(e, "chord")) {
      HoldMark(MarkAt(part, {}),
               "the measure's first note is a chord note with no note to join; it is held as a note of its own");
      e.removeChild(chord);
    }
    return;
  }
}

// A chord note after the first carries something of its own that the entry
// details load (a size, a notehead, a note-attached shape or mark, a shaped
// tie, an articulation, ornament, fermata, arpeggio, dynamic or bracket
// against one, which the notation loader keeps or names once per entry; a
// symbol or tie left to ring, which it names): one walk over the note's
// children and their notations.
bool MarksOfItsOwn(const dom::Node& note) {
  for (dom::Node c = note.firstChild(); c; c = c.nextSibling()) {
    if (c.isElement("cue") || c.isElement("notehead") || (c.isElement("type") && c.hasAttribute("size"))) return true;
    if (!c.isElement("notations")) continue;
    for (dom::Node n = c.firstChild(); n; n = n.nextSibling()) {
      if (n.isElement("slur") || n.isElement("glissando") || n.isElement("slide")) return true;
      if (n.isElement("fermata") || n.isElement("arpeggiate") || n.isElement("non-arpeggiate") ||
          n.isElement("dynamics") || n.isElement("other-notation"))
        return true;
      if (n.isElement("tied") && model::attributeIs(n, "type", "let-ring")) return true;
      if ((n.isElement("articulations") || n.isElement("ornaments")) && n.firstChild()) return true;
      if (n.isElement("tied") && model::attributeIs(n, "type", "start") && n.hasAttribute("orientation")) return true;
      if (!n.isElement("technical")) continue;
      for (dom::Node t = n.firstChild(); t; t = t.nextSibling())
        if (t.nodeType() == dom::NodeType::Element && !t.isElement("fret")) return true;
    }
  }
  return false;
}

// The state of one call of LoadMeasure.
class MeasureLoad {
 public:
  MeasureLoad(Run& run, XmlPart& part) : run_(run), part_(part), staves_(part.Staves()) {
    const auto n = static_cast<std::size_t>(staves_);
    frames_.resize(n);
    entryCounts_.assign(n, {});
    entryTimes_.resize(n);
    frameHolds_.resize(n);
    measureFloats_.resize(n);
  }

  void Load(const dom::Node& measure);
  // After an error: every loaded frame freed without saving.
  void FreeFrames();
  std::int16_t instrument = 0;  // of the event in hand (for the log line)
  std::string tag;              // of the event in hand

 private:
  std::int16_t Slot(std::int16_t staff) const { return rt::checked16(part_.StartSlot() + staff - 1); }
  std::unique_ptr<Tgf>& Frame(std::int16_t staff, std::int16_t layer) {
    return frames_[static_cast<std::size_t>(staff - 1)][static_cast<std::size_t>(layer)];
  }
  Tgf& Reload(std::int16_t staff, std::int16_t layer, std::int16_t slot);
  void EntryStep(XmlEvent& event);
  void NewEntry(XmlEvent& event, Tgf& frame);
  void ChordNote(XmlEvent& event, Tgf& frame);
  void ChildStep(XmlEvent& event);
  void Attributes(XmlEvent& event);
  void StaffSize(const dom::Node& details);
  void HiddenStaff(const dom::Node& details);
  std::int16_t DirectiveStaff(const dom::Node& directive, const XmlEvent& event) const;
  void BeforeNotes(const XmlEvents& events);
  void SettleShiftEnds();
  void Direction(XmlEvent& event);
  void SystemPlacement(const dom::Node& direction, std::int16_t staff);
  std::int32_t Offset(const dom::Node& direction, bool log);
  std::int32_t OffsetDivisions(const dom::Node& direction, std::int32_t offset, bool log);
  void HeldKey(const dom::Node& measure);
  void ReadKeyState(const dom::Node& measure);
  void OtherKey(const dom::Node& key);
  void KeyTimeAndLength(const XmlEvents& events);
  bool ShowOwnLength(std::int32_t length);
  void NoteUnmetered();
  void MeasureRests();
  MeasureSpec& Record();

  Run& run_;
  XmlPart& part_;
  std::int16_t staves_;
  std::vector<std::array<std::unique_ptr<Tgf>, 4>> frames_;
  std::vector<std::array<std::int16_t, 4>> entryCounts_;
  // The file's time of each entry put in a frame, in the frame's order.
  std::vector<std::array<std::vector<std::int32_t>, 4>> entryTimes_;
  // The measure's directions start or stop octave shifts.
  bool shiftsRead_ = false;
  std::vector<std::unique_ptr<Gfhold>> frameHolds_;
  std::vector<std::unique_ptr<MeasureFloat>> measureFloats_;
  std::unique_ptr<MeasureSpec> measureRecord_;
  std::shared_ptr<Entry> currentEntry_;
  std::int16_t currentEntryIndex_ = 0;
  std::shared_ptr<Note> currentNote_;
  std::int16_t chordNotes_ = 0;
  std::int16_t chordNotesLeftOut_ = 0;  // past what a chord holds
  std::int32_t chordDuration_ = 0;  // the XML duration of the entry's first note
  // The chord symbols written since the last entry, for the next one.
  std::vector<dom::Node> pendingHarmonies_;
  bool crossStaffEvent_ = false;
  std::int16_t crossStaffInstrument_ = 0;
  bool keyElementSeen_ = false;
  bool timeElementSeen_ = false;
  // The measure's time of senza-misura, held in another form.
  dom::Node senzaMisura_;
  // The barlines with marks (fermatas, signs), which stand at the measure's
  // end once its length is settled.
  std::vector<dom::Node> markedBarlines_;
  // The rests that may be the measure's (each layer's first entry, and any
  // the file marks so), settled once the measure's length is.
  struct RestEntry {
    std::int16_t staff = 0, layer = 0, index = 0;
    dom::Node element;
  };
  std::vector<RestEntry> rests_;
  // The measure's keys as the host holds them.
  dom::Node measure_;
  MeasureKeys keys_;
  // Each staff's last note, for a clef at the measure's end; the place of
  // the event in hand among the measure's events.
  LastNotes lastNotes_;
  std::size_t eventOrder_ = 0;
};

void MeasureLoad::Load(const dom::Node& measure) {
  run_.Tuplets.assign(static_cast<std::size_t>(staves_), {});
  run_.StemsLeftToLayer.assign(static_cast<std::size_t>(staves_), {});
  for (std::int16_t s = 1; s <= staves_; ++s) part_.Layers(s, 0);
  run_.CrossStaffEntry = 0;
  run_.BeamStart = 0;
  run_.BeamCount = 0;

  DropForeignStaffNumbers(measure, staves_, part_);
  DropLeadingChord(measure, part_);
  HeldKey(measure);
  XmlEvents events;
  try {
    events.Assign(measure, part_);
  } catch (const rt::Error& e) {
    if (!IsCode(e, kLayerOverflow)) throw;
    SaveError(e);
    if (!run_.LayerWarningShown) {
      rt::msgBox(e.description(), rt::mb::OKOnly);
      run_.LayerWarningShown = true;
    }
  }

  run_.EntryStarts.clear();
  for (const auto& item : events)
    if (item->NewEntry() && item->Layer() <= 3 && !(item->Element() && hasChild(item->Element(), "grace")))
      run_.EntryStarts.push_back(item->Start());
  std::sort(run_.EntryStarts.begin(), run_.EntryStarts.end());
  lastNotes_.Reset(staves_, events);

  run_.StaffLayers.assign(static_cast<std::size_t>(staves_), 0);
  run_.StaffVisibleLayers.assign(static_cast<std::size_t>(staves_), 0);
  for (std::int16_t s = 1; s <= staves_; ++s) {
    run_.StaffLayers[static_cast<std::size_t>(s - 1)] = events.Layers(s);
    run_.StaffVisibleLayers[static_cast<std::size_t>(s - 1)] = events.VisibleLayers(s);
    instrument = FxSlotToInst(Slot(s), 0);
    for (std::int16_t layer = 0; layer <= 3; ++layer) {
      if (events.Entries(s, layer) <= 0) continue;
      auto frame = std::make_unique<Tgf>();
      Frame(s, layer) = std::move(frame);
      Frame(s, layer)->Load(0, Slot(s), part_.Measure(), layer, false);
    }
  }

  BeforeNotes(events);
  run_.Later->PairLineHalves(run_);
  eventOrder_ = 0;
  for (const auto& item : events) {
    XmlEvent& event = *item;
    tag = event.Element() ? event.Element().tagName() : std::string("forward");
    instrument = FxSlotToInst(event.Slot(), 0);
    // Past the four layers of a staff a note has no place (the box above
    // says so once): each is named.
    if (tag == "note" && event.Layer() > 3) {
      SkipMark(MarkAt(part_, hasChild(event.Element(), "rest") ? "rest" : "note"),
               "a staff holds four layers; this one would need a fifth");
      for (const dom::Node& lyric : childElements(event.Element(), "lyric")) PassLyric(run_, lyric, part_);
    }
    if (!event.NoOutput()) EntryStep(event);
    ChildStep(event);
    ++eventOrder_;
  }
  run_.Later->PairLineHalves(run_);

  SkipChords(pendingHarmonies_, part_, false);
  pendingHarmonies_.clear();
  KeyTimeAndLength(events);
  MeasureRests();
  if (keys_.Change) {
    part_.Key(keys_.Change);
    run_.KeyCarried = true;
  }

  for (std::int16_t s = 1; s <= staves_; ++s) {
    auto& hold = frameHolds_[static_cast<std::size_t>(s - 1)];
    // The clefs the measure's clef changes wrote since the cell was read.
    if (hold) hold->Load(FxSlotToInst(Slot(s), 0), part_.Measure());
    for (std::int16_t layer = 0; layer <= 3; ++layer) {
      if (auto& frame = Frame(s, layer)) {
        if (hold) KeepGivenStems(run_, *frame, *hold, part_, s);
        frame->Save();
        frame->Free();
        frame.reset();
      }
      if (TupletOf(run_, s, layer).Total > 0) EndTuplet(run_, s, layer);
    }
  }
  if (shiftsRead_) SettleShiftEnds();
  for (const dom::Node& barline : markedBarlines_)
    LoadBarlineMarks(run_, barline, part_, FxGetMeasureDuration(FxSlotToInst(Slot(1), 0), part_.Measure()));
}

void MeasureLoad::FreeFrames() {
  for (auto& layers : frames_)
    for (auto& frame : layers) {
      if (frame && frame->Handle() != 0) {
        try {
          frame->Free();
        } catch (...) {
        }
      }
      frame.reset();
    }
}

// The frame is stored and opened again after every entry, so that what the
// host derives (positions, tuplet times) is current for the entry details.
// Its entries are read as they are asked for: a measure's reloads then cost
// the entries added and read, not the square of the measure's length.
Tgf& MeasureLoad::Reload(std::int16_t staff, std::int16_t layer, std::int16_t slot) {
  auto& frame = Frame(staff, layer);
  frame->Save();
  frame->Free();
  frame = std::make_unique<Tgf>();
  frame->LoadOnDemand(0, slot, part_.Measure(), layer, false);
  return *frame;
}

void MeasureLoad::EntryStep(XmlEvent& event) {
  if ((tag == "note" || tag == "forward") && event.DisplayStaff() != event.Staff()) {
    crossStaffEvent_ = true;
    crossStaffInstrument_ = FxSlotToInst(Slot(event.DisplayStaff()), 0);
    run_.BeamDirection = event.DisplayStaff() > event.Staff() ? "down" : "up";
  } else {
    crossStaffEvent_ = false;
  }
  if (event.Layer() < 0 || event.Layer() > 3) return;  // the overflow layer writes nothing
  if (!event.NewEntry() && !event.NewNote()) return;
  if (event.Staff() < 1 || event.Staff() > staves_) rt::raiseRuntime(rt::err::Subscript);
  auto& frame = Frame(event.Staff(), event.Layer());
  if (!frame)
    Fail(answers::Code(0x800404FE), "No TGF loaded for staff " + std::to_string(event.Staff()) + ", layer " +
                                        std::to_string(event.Layer()) + " in measure " +
                                        std::to_string(part_.Measure()) + ", " + tag + " element");
  if (event.NewEntry())
    NewEntry(event, *frame);
  else
    ChordNote(event, *frame);
}

void MeasureLoad::NewEntry(XmlEvent& event, Tgf& loaded) {
  const std::int16_t staff = event.Staff();
  const std::int16_t layer = event.Layer();
  if (loaded.StaffSlot() != event.Slot())
    Fail(answers::Code(0x800404FE), "TGF staff slot mismatch: " + std::to_string(loaded.StaffSlot()) + ", " +
                                        std::to_string(event.Slot()) + " for staff " + std::to_string(staff) +
                                        ", layer " + std::to_string(layer) + " in measure " +
                                        std::to_string(part_.Measure()) + ", " + tag + " element");
  std::int16_t& count = entryCounts_[static_cast<std::size_t>(staff - 1)][static_cast<std::size_t>(layer)];
  loaded.InsertEntry(count, 1);
  ++count;
  entryTimes_[static_cast<std::size_t>(staff - 1)][static_cast<std::size_t>(layer)].push_back(event.Start());
  currentEntryIndex_ = count;
  currentEntry_ = loaded.Entries(currentEntryIndex_);
  chordNotes_ = 0;
  chordNotesLeftOut_ = 0;
  chordDuration_ = event.XmlDuration();
  if (tag == "forward" || tag == "backup") {
    currentEntry_->Dura(event.Duration());
    currentEntry_->Ef(ef::Base | ef::Hidden);
    currentEntry_->Xef(xef::Base);
    TimeHiddenRest(run_, *currentEntry_, currentEntryIndex_, event, part_);
    return;
  }

  // A duration without a note value shorter than the host's unit of time
  // (1/1024 of a quarter) leaves the entry without time, which the host
  // keeps but no export writes.
  if (event.Duration() == 0 && event.XmlDuration() > 0)
    HoldMark(MarkAt(part_, {}),
             std::string(hasChild(event.Element(), "rest") ? "a rest" : "a note") + " of duration " +
                 std::to_string(event.XmlDuration()) + " at " + std::to_string(part_.Divisions()) +
                 " divisions a quarter is shorter than the host's unit of time (1/1024 of a quarter) and is held "
                 "without time");
  if (crossStaffEvent_) run_.CrossStaffEntry = currentEntryIndex_;
  if (const dom::Node rest = tag == "note" ? childElement(event.Element(), "rest") : dom::Node();
      rest && (count == 1 || attributeIs(rest, "measure", "yes")))
    rests_.push_back({staff, layer, count, event.Element()});
  LoadEntry(run_, currentEntry_.get(), &part_, &event, loaded, currentEntryIndex_,
            run_.StaffLayers[static_cast<std::size_t>(staff - 1)],
            run_.StaffVisibleLayers[static_cast<std::size_t>(staff - 1)]);
  Tgf& frame = Reload(staff, layer, event.Slot());
  currentEntry_ = frame.Entries(currentEntryIndex_);
  Entry& entry = *currentEntry_;
  if (entry.NumNotes() == 1) {
    currentNote_ = entry.Notes(1);
    chordNotes_ = 1;
  } else {
    currentNote_.reset();
  }
  auto& hold = frameHolds_[static_cast<std::size_t>(staff - 1)];
  if (!hold) {
    hold = std::make_unique<Gfhold>();
    hold->Load(instrument, part_.Measure());
  }
  if (run_.StealTimeFollowing > 0) {
    if (run_.StealTimeDone)
      run_.StealTimeFollowing = 0;
    else
      run_.StealTimeDone = true;
  }
  LoadEntryDetails(run_, frame, currentEntryIndex_, *hold, entry.NumNotes(), event, part_);
  run_.Later->LoadAcciAlterations(run_, entry, entry.Notes(entry.NumNotes()).get(), event.Element());
  if (const dom::Node harmony = ChordOfEntry(pendingHarmonies_, part_))
    run_.Later->LoadChord(run_, entry, harmony, part_, staff);
  pendingHarmonies_.clear();
  if (run_.BeamBreakLevel > 0) LoadSecondaryBeamBreakMods(entry, run_.BeamBreakLevel);
  if (crossStaffEvent_) LoadCrossStaff(entry, crossStaffInstrument_);
}

void MeasureLoad::ChordNote(XmlEvent& event, Tgf& loaded) {
  const std::int16_t staff = event.Staff();
  const std::int16_t layer = event.Layer();
  if (!currentEntry_) Fail(answers::Code(0x8004030F), "Chord note found before Finale entry initialized");
  // The host holds one duration for a chord: a note of another length
  // sounds as long as the chord.
  if (event.XmlDuration() != chordDuration_)
    HoldMark(MarkAt(part_, {}),
             "a chord note of duration " + std::to_string(event.XmlDuration()) + " takes the chord's " +
                 std::to_string(chordDuration_),
             Many(
                 [](long n) {
                   return "the part's " + std::to_string(n) + " chord notes of another duration take their chord's";
                 },
                 std::to_string(event.XmlDuration()) + " in a chord of " + std::to_string(chordDuration_),
                 "chord note of another duration"));
  if (chordNotes_ >= 24) {
    ++chordNotesLeftOut_;
    SkipMark(MarkAt(part_, "note"),
             "a chord holds at most 24 notes; note " + std::to_string(24 + chordNotesLeftOut_) +
                 " of the chord is left out",
             Many([](long n) {
               return "a chord holds at most 24 notes; the part's " + std::to_string(n) +
                      " notes past the 24th of their chords are left out";
             },
                  {}, "chord note past the 24th"));
    if (!run_.ChordWarningShown) {
      rt::msgBox(FormatResString(214, {"24", std::to_string(instrument), part_.MeasureNumber()}) + "\r\n" +
                     LoadResString(188),
                 rt::mb::OKOnly);
      run_.ChordWarningShown = true;
    }
    currentNote_.reset();
    return;
  }
  // A note that joins a rest (or the hidden rest of a gap): the host shows
  // no notes on a rest, so the entry becomes the note's, at the rest's place
  // and for its time.
  if (!(currentEntry_->Ef() & ef::Note)) {
    SkipMark(MarkAt(part_, "rest"), "a note joins it as a chord; the note takes its place");
    Entry& rest = *currentEntry_;
    rest.NumNotes(0);  // a placed rest's one note holds only the place
    rest.Ef((rest.Ef() | ef::Note) & ~ef::FloatingRest);
    chordNotes_ = 0;
  }
  Tgf* frame = &loaded;
  if (chordNotes_ == 12) {
    // The entry is full: the chord goes on in a second entry at the same place.
    Entry& full = *currentEntry_;
    full.Ef(full.Ef() | ef::LaunchesVoice2);
    std::int16_t& count = entryCounts_[static_cast<std::size_t>(staff - 1)][static_cast<std::size_t>(layer)];
    loaded.InsertEntry(count, 1);
    ++count;
    entryTimes_[static_cast<std::size_t>(staff - 1)][static_cast<std::size_t>(layer)].push_back(event.Start());
    currentEntryIndex_ = count;
    auto next = loaded.Entries(currentEntryIndex_);
    next->Dura(full.Dura());
    next->Xef(full.Xef());
    next->Ef((full.Ef() & ~ef::LaunchesVoice2) | ef::Voice2);
    // The chord's stem left to its layer is the second entry's too.
    auto& left = StemsLeftToLayerOf(run_, staff, layer);
    if (!left.empty() && left.back().Entry == currentEntryIndex_ - 1)
      left.push_back({currentEntryIndex_, left.back().Stem});
    frame = &Reload(staff, layer, event.Slot());
    currentEntry_ = frame->Entries(currentEntryIndex_);
  }
  Entry& entry = *currentEntry_;
  currentNote_ = entry.Notes(static_cast<std::int16_t>(entry.NumNotes() + 1));
  if (currentNote_ && LoadNote(run_, *currentNote_, entry, part_, event)) {
    entry.NumNotes(static_cast<std::int16_t>(entry.NumNotes() + 1));
    ++chordNotes_;
    currentNote_->NoteID(entry.NumNotes());
    const dom::Node element = event.Element();
    if (run_.StealTimeFollowing > 0 || run_.GraceTimed || MarksOfItsOwn(element)) {
      auto& hold = frameHolds_[static_cast<std::size_t>(staff - 1)];
      if (!hold) {
        hold = std::make_unique<Gfhold>();
        hold->Load(instrument, part_.Measure());
      }
      LoadEntryDetails(run_, *frame, currentEntryIndex_, *hold, currentNote_->NoteID(), event, part_);
    } else {
      // Its syllables are in their verse's block: under the chord they keep
      // every later syllable of the verse under its own note.
      for (const dom::Node& lyric : childElements(element, "lyric"))
        run_.Later->LoadLyric(run_, entry, lyric, part_);
    }
    run_.Later->LoadAcciAlterations(run_, entry, currentNote_.get(), element);
  }
  if (crossStaffEvent_) LoadCrossStaff(entry, crossStaffInstrument_);
}

void MeasureLoad::ChildStep(XmlEvent& event) {
  const dom::Node element = event.Element();
  const std::int16_t staff = event.Staff();
  if (tag == "note") {
    NameUnheldOfNote(run_, element, part_);
    if (run_.Later->TrillLineOpen(run_, staff) && !findPath(element, {"notations", "ornaments", "wavy-line"}))
      run_.Later->PassTrillLine(run_, element, part_, staff, event.Start());
    // A whole-measure rest alone on its staff makes no entry: its marks are
    // the measure's.
    if (!event.NewEntry() && !event.NewNote() && !event.NoOutput() && event.Layer() >= 0 && event.Layer() <= 3 &&
        hasChild(element, "notations"))
      LoadNotationsWithoutEntry(run_, element, part_, staff, event.Start());
  } else if (tag == "barline") {
    NameBarlineInsideMeasure(run_, element, part_);
    if (hasChild(element, "fermata") || hasChild(element, "segno") || hasChild(element, "coda") ||
        hasChild(element, "wavy-line"))
      markedBarlines_.push_back(element);
  } else if (tag == "attributes") {
    Attributes(event);
  } else if (tag == "backup") {
    crossStaffEvent_ = false;
    run_.BeamDirectionSet = false;
    run_.BeamCount = 0;
    SkipChords(pendingHarmonies_, part_, true);
    pendingHarmonies_.clear();
  } else if (tag == "forward") {
    if (!pendingHarmonies_.empty() && element && event.Layer() >= 0 && event.Layer() <= 3 && staff >= 1 &&
        staff <= staves_ && Frame(staff, event.Layer())) {
      Tgf& frame = Reload(staff, event.Layer(), event.Slot());
      currentEntry_ = frame.Entries(currentEntryIndex_);
      const dom::Node harmony = ChordOfEntry(pendingHarmonies_, part_);
      if (currentEntry_)
        run_.Later->LoadChord(run_, *currentEntry_, harmony, part_, staff);
      else
        SkipChords({harmony}, part_, true);
      pendingHarmonies_.clear();
    }
  } else if (tag == "direction") {
    if (!event.NoOutput()) Direction(event);
  } else if (tag == "harmony") {
    pendingHarmonies_.push_back(element);
  } else if (tag == "figured-bass") {
    NameFiguredBass(element, part_);
  } else if (tag == "sound") {
    if (!event.NoOutput()) {
      NoteTempoFraction(element, part_);
      run_.Later->LoadScoreExpression(run_, dom::Node(), element, staff, event.Start(), "", 0, part_);
    }
  }
}

void MeasureLoad::Attributes(XmlEvent& event) {
  const dom::Node element = event.Element();
  if (dom::Node divisions = childElement(element, "divisions")) {
    const std::string text = divisions.text();
    if (!rt::isNumeric(text))
      Fail(answers::Code(0x80040501), "Non-numeric divisions value \"" + text + "\" in staff slot " +
                                          std::to_string(event.Slot()) + ", measure " + part_.MeasureNumber());
    part_.Divisions(rt::toInt32(text));
  }
  for (const dom::Node& key : childElements(element, "key")) OtherKey(key);
  if (dom::Node time = childElement(element, "time")) {
    if (hasChild(time, "senza-misura")) senzaMisura_ = time;
    TimeValues values;
    if (TimeValue(run_, time, values)) {
      NameCompositeTime(run_, time, values, MarkAt(part_, {}), part_.Measure());
      // The host shows a measure's time from its start: a change written
      // after notes of the measure shows there, its notes keeping their time.
      if (event.Start() > 0 && (values.FinaleBeats != part_.FinaleBeats() ||
                                values.FinaleDivbeat != part_.FinaleDivbeat()))
        HoldMark(MarkAt(part_, {}),
                 "the change of time to " + rt::trim(MeterText(time), " ") +
                     " written after the measure's start shows from its start",
                 Many(
                     [](long n) {
                       return "the part's " + std::to_string(n) +
                              " changes of time written after their measure's start show from its start";
                     },
                     rt::trim(MeterText(time), " "), "time change after the measure's start"));
      part_.XmlBeats(values.XmlBeats);
      part_.XmlBeatType(values.XmlBeatType);
      part_.FinaleBeats(values.FinaleBeats);
      part_.FinaleDivbeat(values.FinaleDivbeat);
      part_.UseDisplayTimeSig(values.UseDisplayTimeSig);
      part_.AbbreviateTime(values.AbbreviateTime);
      timeElementSeen_ = true;
    }
    // The part holds one time a measure: another of the same attributes
    // that says otherwise (senza-misura after 4/4) is left out.
    for (const dom::Node& other : childElements(element, "time")) {
      if (other == time || SameChildren(other, time)) continue;
      const std::string staff = Attribute(other, "number");
      SkipMark(MarkAt(part_, "time"), (staff.empty() ? std::string("a second one") : "staff " + staff + "'s") +
                                          " differs from the first, which the part holds for all its staves");
    }
  }
  if (dom::Node transpose = childElement(element, "transpose")) {
    // The host's transposition has no doubling an octave below.
    if (hasChild(transpose, "double"))
      SkipMark(MarkAt(part_, "double"), "a transposition doubled an octave below has no place in the host");
    run_.Later->LoadTranspose(run_, transpose, part_);
    keyElementSeen_ = true;
    // The part holds one transposition for all its staves: another staff's
    // that says otherwise (an organ's pedal an octave down) is left out.
    for (const dom::Node& other : childElements(element, "transpose")) {
      if (other == transpose || SameChildren(other, transpose)) continue;
      const std::string staff = Attribute(other, "number");
      SkipMark(MarkAt(part_, "transpose"), (staff.empty() ? std::string("a second one") : "staff " + staff + "'s") +
                                               " differs from the first, which the part holds for all its staves");
    }
  }
  for (const dom::Node& details : childElements(element, "staff-details")) {
    StaffSize(details);
    HiddenStaff(details);
  }
  const dom::NodeList clefs = element.selectNodes("clef");
  if (clefs.length() > 0) LoadClefs(run_, clefs, event, part_, lastNotes_, eventOrder_);
  for (const dom::Node& directive : element.selectNodes("directive"))
    run_.Later->LoadScoreExpression(run_, directive, dom::Node(), DirectiveStaff(directive, event), event.Start(),
                                    "above", 0, part_);
  for (const dom::Node& style : element.selectNodes("measure-style"))
    run_.Later->LoadMeasureStyle(run_, style, part_, event.Start());
}

// A directive numbered for a staff (a MuseData part's "D2:") stands over
// that staff; one numbered for a staff the part lacks stands over the
// attributes' own staff, which the log names.
std::int16_t MeasureLoad::DirectiveStaff(const dom::Node& directive, const XmlEvent& event) const {
  const std::optional<std::string> number = directive.getAttribute("number");
  if (!number) return event.Staff();
  const std::string text = rt::trim(*number, rt::kWhiteSpace);
  const std::int16_t staff = StaffNumber(text);
  if (staff >= 1 && staff <= staves_) return staff;
  HoldMark(MarkAt(part_, {}),
           "the part has no staff " + text + ": the directive numbered for it stands over staff " +
               std::to_string(event.Staff()),
           Many(
               [](long n) {
                 return "the part's " + std::to_string(n) +
                        " directives numbered for a staff the part does not have stand over another of its staves";
               },
               "staff " + text + " over staff " + std::to_string(event.Staff()), "directive of a staff not held"));
  return event.Staff();
}

// A staff drawn smaller or larger than full size: the host's staves have
// no size of their own, so the staff is drawn at full size, and the log
// names it once a part.
void MeasureLoad::StaffSize(const dom::Node& details) {
  const dom::Node size = childElement(details, "staff-size");
  if (!size) return;
  const std::string text = rt::trim(size.text(), rt::kWhiteSpace);
  if (rt::isNumeric(text) && rt::toDouble(text) == 100) return;
  SkipMark(MarkAt(part_, "staff-size"),
           "the host draws every staff at full size; the staff's " + text +
               " percent is left out",
           Many(
               [](long n) {
                 return "the host draws every staff at full size; the part's " + std::to_string(n) +
                        " staff sizes are left out";
               },
               text + " percent"));
}

// A staff the score hides (a singer's staff while they rest): the staves
// are held shown throughout; the log names it once a part, with the part's
// count.
void MeasureLoad::HiddenStaff(const dom::Node& details) {
  if (!model::attributeIs(details, "print-object", "no")) return;
  SkipCountedInPart(part_, "staff-details print-object", [](long n) {
                      return "the staves are held shown throughout; the part's " +
                             Counted(n, "staff-details that hides a staff is", "staff-details that hide a staff are") +
                             " left out";
                    });
}

// The octave shifts of the measure, read before its notes: a staff's notes
// take the shift of their time, and the direction that starts or stops a
// shift may stand in a later voice than notes it reaches (a hidden rest of
// voice 2 carrying the start, the stop written after voice 1's last note).
// They are read with the divisions in force where each stands, and paired
// in time order before the notes are read. So are the measure's pedal
// marks, which are loaded with their directions as the pairing tells
// (`HoldPedalHalves`): their expressions are made in the file's order.
void MeasureLoad::BeforeNotes(const XmlEvents& events) {
  const std::int32_t divisions = part_.Divisions();
  std::vector<PedalRead> pedalMarks;
  for (const auto& item : events) {
    const XmlEvent& event = *item;
    const dom::Node element = event.Element();
    if (!element) continue;
    if (element.isElement("attributes")) {
      const std::string text = childText(element, "divisions");
      if (rt::isNumeric(text)) part_.Divisions(rt::int32Of(text).value_or(part_.Divisions()));
      continue;
    }
    if (!element.isElement("direction") || event.NoOutput()) continue;
    // One walk of the direction finds both (a pedal as the direction step
    // reads it, in one of the direction's own types).
    std::vector<dom::Node> shifts, pedals;
    for (const dom::Node& n : model::descendantsNamed(element, {"octave-shift", "pedal"})) {
      if (n.isElement("octave-shift"))
        shifts.push_back(n);
      else if (const dom::Node type = n.parentNode(); type.isElement("direction-type") && type.parentNode() == element)
        pedals.push_back(n);
    }
    if (shifts.empty() && pedals.empty()) continue;
    shiftsRead_ = shiftsRead_ || !shifts.empty();
    tag = "direction";
    instrument = FxSlotToInst(event.Slot(), 0);
    const std::int32_t offset = Offset(element, false);
    // The direction's other marks, read with the notes, log its offset.
    const CountedIn counted(part_, OffsetDivisions(element, offset, false));
    for (const dom::Node& n : shifts)
      run_.Later->LoadShapeDataMeasure(run_, n, dom::Node(), part_, event.Staff(), event.Start(),
                                       Attribute(element, "placement"), offset);
    for (const dom::Node& n : pedals)
      pedalMarks.push_back({n, instrument, OffsetTime(event.Start(), offset, part_.Divisions())});
  }
  part_.Divisions(divisions);
  HoldPedalHalves(run_, pedalMarks);
}

// The octave shifts' ends of the measure stand where the file's times put
// them among its notes; the host holds those notes at the times their
// tuplets round them to, read here from the saved frames.
void MeasureLoad::SettleShiftEnds() {
  std::vector<HeldTimes> staves(static_cast<std::size_t>(staves_));
  for (std::int16_t s = 1; s <= staves_; ++s) {
    HeldTimes& times = staves[static_cast<std::size_t>(s - 1)];
    for (std::int16_t layer = 0; layer <= 3; ++layer) {
      const std::vector<std::int32_t>& written =
          entryTimes_[static_cast<std::size_t>(s - 1)][static_cast<std::size_t>(layer)];
      if (written.empty()) continue;
      // Held where an error frees it (`FreeFrames`).
      std::unique_ptr<Tgf>& frame = Frame(s, layer);
      frame = std::make_unique<Tgf>();
      frame->Load(0, Slot(s), part_.Measure(), layer, false);
      const auto entries = std::min<std::size_t>(written.size(), static_cast<std::size_t>(frame->NumEntries()));
      for (std::size_t e = 0; e < entries; ++e)
        if (const std::shared_ptr<Entry> entry = frame->Entries(static_cast<std::int16_t>(e + 1)))
          times.Add(written[e], entry->Elldur());
      frame->Free();
      frame.reset();
    }
    times.Sort();
  }
  run_.Later->SettleShiftEnds(run_, part_, staves);
}

// The divisions the offset of `direction` counts in: the part's; before
// the part gives any (a direction written before the first measure's
// `attributes`), the first the measure gives after it, or, where none
// follows, none, with a log line when `log`: the direction stands where it
// is written.
std::int32_t MeasureLoad::OffsetDivisions(const dom::Node& direction, std::int32_t offset, bool log) {
  if (offset == 0 || part_.Divisions() > 0) return part_.Divisions();
  for (dom::Node n = direction.nextSibling(); n; n = n.nextSibling()) {
    if (!n.isElement("attributes")) continue;
    const std::optional<std::int32_t> divisions = rt::int32Of(childText(n, "divisions"));
    if (divisions && *divisions > 0) return *divisions;
  }
  if (log)
    HoldMark(MarkAt(part_, {}), "the offset of the direction counts in no divisions (the part gives none before it "
                                "or after it in the measure); the direction is placed where it is written");
  return part_.Divisions();
}

// The direction's `offset` in divisions, 0 for none or for one past what
// the host holds (skipped, with a log line when `log`).
std::int32_t MeasureLoad::Offset(const dom::Node& direction, bool log) {
  const std::string offsetText = childText(direction, "offset");
  if (!rt::isNumeric(offsetText)) return 0;
  const double value = rt::toDouble(offsetText);
  if (std::abs(value) <= INT32_MAX) return rt::toInt32(value);
  if (log) SkipMark(MarkAt(part_, "offset"), "an offset past what the host holds; the direction stands at its time");
  return 0;
}

void MeasureLoad::Direction(XmlEvent& event) {
  const dom::Node element = event.Element();
  const std::int16_t staff = event.Staff();
  const std::int32_t start = event.Start();
  const std::string placement = Attribute(element, "placement");
  const dom::Node sound = childElement(element, "sound");
  const std::int32_t offset = Offset(element, true);
  const CountedIn counted(part_, OffsetDivisions(element, offset, true));
  Handoffs& later = *run_.Later;
  NoteTempoFraction(sound, part_);
  SystemPlacement(element, staff);

  const std::vector<dom::Node> types = childElements(element, "direction-type");
  if (types.size() == 2 && !sound) {
    const std::vector<dom::Node> first = model::elementChildren(types[0]);
    const std::vector<dom::Node> second = model::elementChildren(types[1]);
    if (first.size() == 1 && second.size() == 1 && first[0].tagName() == "words" &&
        (second[0].tagName() == "dashes" || second[0].tagName() == "bracket")) {
      later.LoadShapeDataMeasure(run_, second[0], first[0], part_, staff, start, placement, offset);
      return;
    }
  }
  std::vector<dom::Node> texts = model::descendantsNamed(element, {"words", "rehearsal", "dynamics", "metronome"});
  const auto unheld = std::remove_if(texts.begin(), texts.end(), [&](const dom::Node& n) {
    return n.isElement("metronome") && !KeepsMetronome(n, part_);
  });
  const bool metronomeLeftOut = unheld != texts.end();
  texts.erase(unheld, texts.end());
  // A metronome mark without a number and its words are one text, in their
  // order; before 2004 the host holds one font an expression, and they are
  // held each on its own.
  const bool oneText = !MarksOfOneText(element).empty();
  if (oneText && run_.FinaleVersion >= 2004) {
    later.LoadScoreExpression(run_, element, sound, staff, start, placement, offset, part_);
  } else {
    if (oneText)
      HoldMark(MarkAt(part_, {}),
               "a metronome mark without a number and its words are held as expressions of their own: the host "
               "version holds one font an expression");
    for (const dom::Node& n : texts) {
      if (n.isElement("metronome")) NoteMetronomeTempo(n, sound, part_);
      later.LoadScoreExpression(run_, n, sound, staff, start, placement, offset, part_);
    }
  }
  // A sign whose direction jumps is the structure pass's text repeat and
  // never reaches here; a sign beside no sound or another one (a tempo) is
  // the music font's sign, which carries the sound where no text did.
  dom::Node signSound = texts.empty() ? sound : dom::Node();
  for (const dom::Node& n : model::descendantsNamed(element, {"coda", "segno"})) {
    later.LoadScoreExpression(run_, n, signSound, staff, start, placement, offset, part_);
    signSound = {};
  }
  // A pedal's marks as the measure's pairing settled them. The host draws
  // pedals as signs, "Ped." and the release sign; the stop of a pedal whose
  // start has no expression (a sostenuto pedal, left out where it starts)
  // would be a release sign ending no pedal shown, and goes with it. A
  // pedal line begun by a resume or ended by a discontinue, which the score
  // draws without a sign there, shows the host's.
  bool soundCarried = false, stopLeftOut = false;
  for (const dom::Node& n : model::elementsAtPath(element, {"direction-type", "pedal"})) {
    const PedalMark mark = PedalMarkOf(run_, n);
    if (mark.Sign == PedalMark::LeftOut) {
      SkipMark(MarkAt(part_, "pedal"), "the stop of a sostenuto pedal is left out with its start",
               Many([](long count) {
                 return "the part's " + std::to_string(count) +
                        " stops of sostenuto pedals are left out with their starts";
               }));
      stopLeftOut = true;
      continue;
    }
    if (mark.Sign == PedalMark::AsWritten) {
      later.LoadScoreExpression(run_, n, sound, staff, start, placement, offset, part_);
    } else {
      dom::Node sign = n.cloneNode(false);
      sign.setAttribute("type", mark.Sign == PedalMark::Down ? "start" : "stop");
      later.LoadScoreExpression(run_, sign, sound, staff, start, placement, offset, part_);
    }
    if (mark.BeforePress) PutReleaseBeforePress(run_, part_.Measure());
    soundCarried = true;
    if (mark.Line == PedalMark::Release)
      NameReleaseShown(part_);
    else if (mark.Line != PedalMark::NotNamed)
      NamePedalLine(part_, mark.Line == PedalMark::Place);
  }
  for (const dom::Node& n : model::elementsAtPath(element, {"direction-type", "eyeglasses"})) {
    later.LoadScoreExpression(run_, n, sound, staff, start, placement, offset, part_);
    soundCarried = true;
  }
  // A text of another kind: one the score does not print stays hidden (with
  // the sound no text or sign carried: a playback tempo); a printed one is
  // held as words.
  for (const dom::Node& n : model::elementsAtPath(element, {"direction-type", "other-direction"})) {
    // One without text and without a sound to carry shows and plays nothing.
    if (!signSound && rt::trim(n.text(), rt::kWhiteSpace).empty()) {
      SkipMark(MarkAt(part_, "other-direction"), "it holds no text, and no sound to play");
      continue;
    }
    if (!HiddenText(n))
      HoldMark(MarkAt(part_, {}),
               "a text of another kind (other-direction) is held as words",
               Many([](long count) {
                 return "the part's " + std::to_string(count) +
                        " texts of another kind (other-direction) are held as words";
               }));
    later.LoadScoreExpression(run_, n, signSound, staff, start, placement, offset, part_);
    signSound = {};
  }
  // The sound of a metronome mark left out plays on its own, and so does
  // that of a pedal stop left out that no other mark carries.
  if (signSound && (metronomeLeftOut || (stopLeftOut && !soundCarried)))
    later.LoadScoreExpression(run_, dom::Node(), signSound, staff, start, placement, offset, part_);
  // The octave shifts were read before the measure's notes.
  for (const dom::Node& n : model::descendantsNamed(element, {"wedge", "dashes", "bracket"}))
    later.LoadShapeDataMeasure(run_, n, dom::Node(), part_, staff, start, placement, offset);
  NameUnreadDirections(element, part_);
}

// A direction the score draws on the system's top staff as well
// (`system` "also-top") or there alone ("only-top"): a direction is held on
// its own staff, so the copy on top is left out and one shown only on top
// is held on its own staff, each named once a part with the part's count.
// On the score's top staff (the first part's first) either shows where it
// is held, and says nothing.
void MeasureLoad::SystemPlacement(const dom::Node& direction, std::int16_t staff) {
  const std::string system = Attribute(direction, "system");
  if ((system != "also-top" && system != "only-top") || (part_.Number() == 1 && staff == 1)) return;
  if (system == "also-top")
    SkipCountedInPart(part_, "system also-top", [](long n) {
      return "a direction is held on its own staff alone: of the part's " +
             Counted(n, "direction", "directions") +
             " the score shows on the top staff as well (system \"also-top\"), the copy on top is left out";
    });
  else
    HoldCountedInPart("system only-top", part_, [](long n) {
      return "the part's " +
             Counted(n, "direction the score shows only on the top staff (system \"only-top\") is held on its own staff",
                     "directions the score shows only on the top staff (system \"only-top\") are held on their own "
                     "staff") +
             ", as the host shows a direction";
    });
}

// The host holds one key per measure and staff, and the export writes one
// per part: the measure's key at its start for the first staff (or for every
// staff) is the part's key from the start of the measure, and every note of
// the measure is spelled in it, with its accidental, whatever the score's
// other keys in the measure say (`KeysOfMeasure`, the measure pass's rule
// too). Pitches in the score are absolute, so no note changes.
void MeasureLoad::HeldKey(const dom::Node& measure) {
  measure_ = measure;
  keys_ = KeysOfMeasure(measure, part_.Key(), part_.Staves(), run_.WrittenKey, part_.Measure() == 1);
  // A change of key the page hides, for the whole part, is left out where
  // the host would draw it: the part keeps the key in force and every note
  // keeps its pitch, spelled in that key with its accidental; an ornament
  // keeps its upper and lower notes by accidental marks (`LoadOrnaments`).
  if (!keys_.Hidden.empty())
    Tally(run_, "hidden key", part_, "key", static_cast<long>(keys_.Hidden.size()), true, [](long count) {
      return "the part's " +
             Counted(count, "hidden key change is left out", "hidden key changes are left out, the first here") +
             ": the part keeps the key in force; notes spelled in that key, an ornament's upper or lower note "
             "that would read otherwise in it held by an accidental mark";
    });
  if (keys_.Start) {
    part_.Key(keys_.Start);
    keyElementSeen_ = true;
  }
  // Only a measure with keys, or one the score reads in another key, asks.
  if (run_.ReadKeysDiffer || run_.ReadKeyNotes || !keys_.ScoreKeys.empty())
    ReadKeyState(measure);
  else
    run_.WrittenKey = keys_.Written;
}

// Where the score reads a note in another key than the part holds in the
// measure (a staff's own key, a change the page hides, a change after the
// measure's start), an ornament's upper or lower note may read otherwise in
// the part's key (`LoadOrnaments` asks `Run::ReadKeyNotes`). The next
// measure is read so while a staff's key in the score differs from the key
// the part then holds.
void MeasureLoad::ReadKeyState(const dom::Node& measure) {
  run_.ReadKeyNotes.reset();
  const dom::Node held = part_.Key();
  if (run_.ReadKeysDiffer || std::any_of(keys_.ScoreKeys.begin(), keys_.ScoreKeys.end(),
                                         [&](const MeasureKeys::ScoreKey& k) { return !SameSignature(held, k.key); }))
    run_.ReadKeyNotes =
        std::make_shared<ReadKeyOrnaments>(measure, held, run_.WrittenKey, run_.StaffWrittenKeys, keys_.ScoreKeys);
  run_.WrittenKey = keys_.Written;
  std::vector<dom::Node>& staffKeys = run_.StaffWrittenKeys;
  // A key for every staff ends the staves' own keys before it, but not one
  // beside it in the same `attributes` (a part's first keys, one a staff).
  const auto beside = [&](const MeasureKeys::ScoreKey& whole, std::size_t staff) {
    return std::any_of(keys_.ScoreKeys.begin(), keys_.ScoreKeys.end(), [&](const MeasureKeys::ScoreKey& k) {
      return static_cast<std::size_t>(k.staff) == staff && k.key.parentNode() == whole.key.parentNode();
    });
  };
  for (const MeasureKeys::ScoreKey& k : keys_.ScoreKeys) {
    if (k.staff == 0) {
      for (std::size_t s = 0; s < staffKeys.size(); ++s)
        if (!beside(k, s + 1)) staffKeys[s] = {};
    } else if (k.staff > 0 && static_cast<std::size_t>(k.staff) <= staffKeys.size()) {
      staffKeys[static_cast<std::size_t>(k.staff - 1)] = k.key;
    }
  }
  const dom::Node next = keys_.Change ? keys_.Change : held;
  run_.ReadKeysDiffer =
      !SameSignature(next, run_.WrittenKey) || std::any_of(staffKeys.begin(), staffKeys.end(), [&](const dom::Node& k) {
        return k && !SameSignature(next, k);
      });
}

// A key the host cannot place here. The measure's last change of the whole
// part after its start is held: it shows from the next measure, unless the
// part ends there or the next measure opens with another key. An earlier
// change, and another staff's own key, are skipped.
void MeasureLoad::OtherKey(const dom::Node& key) {
  const std::string spelled =
      "notes spelled in the measure's key, an ornament's upper or lower note that would read otherwise in it held by "
      "an accidental mark";
  if (key == keys_.Change) {
    const dom::Node next = model::nextElement(measure_, "measure");
    if (next && KeepsKey(next, key, part_.Staves()))
      HoldMark(MarkAt(part_, {}), "the key change within the measure shows from the next measure; " + spelled);
    else
      SkipMark(MarkAt(part_, "key"), std::string(next ? "the next measure opens with another key"
                                                      : "a change within the part's last measure") +
                                         "; " + spelled);
  } else if (std::find(keys_.Changes.begin(), keys_.Changes.end(), key) != keys_.Changes.end()) {
    SkipMark(MarkAt(part_, "key"), "a later change within the measure takes its place; " + spelled);
  } else if (std::find(keys_.StaffKeys.begin(), keys_.StaffKeys.end(), key) != keys_.StaffKeys.end()) {
    SkipMark(MarkAt(part_, "key of staff " + rt::trim(Attribute(key, "number"), rt::kWhiteSpace)),
             "a part holds one key per measure; " + spelled);
  }
}

MeasureSpec& MeasureLoad::Record() {
  if (!measureRecord_) {
    measureRecord_ = std::make_unique<MeasureSpec>();
    measureRecord_->Load(part_.Measure(), 0);
  }
  return *measureRecord_;
}

void MeasureLoad::KeyTimeAndLength(const XmlEvents& events) {
  const std::int16_t measure = part_.Measure();
  if (measure < 1 || static_cast<std::size_t>(measure) > run_.MeasureDone.size())
    rt::raiseRuntime(rt::err::Subscript);
  auto instrumentOf = [&](std::int16_t s) { return FxSlotToInst(Slot(s), 0); };
  auto floatOf = [&](std::int16_t s) -> std::unique_ptr<MeasureFloat>& {
    return measureFloats_[static_cast<std::size_t>(s - 1)];
  };
  auto markStaves = [&](std::int16_t bit) {
    for (std::int16_t s = 1; s <= staves_; ++s) {
      auto spec = part_.StaffSpecs(s);
      if (!spec) continue;
      spec->Instflag(static_cast<std::int16_t>(spec->Instflag() | bit));
      spec->Save();
    }
  };

  if (part_.FloatKeys() || keyElementSeen_ || run_.KeyCarried || run_.KeyChangedAt(measure)) {
    run_.KeyCarried = false;
    const std::int16_t key = KeyValue(run_, part_.Key(), part_.TransposeKeyOptKeySig());
    if (key != Record().Key()) {
      if (!part_.FloatKeys()) {
        markStaves(StaffSpec::kFloatingKeys);
        part_.FloatKeys(true);
      }
      for (std::int16_t s = 1; s <= staves_; ++s) {
        auto& f = floatOf(s);
        f = std::make_unique<MeasureFloat>();
        f->Create(instrumentOf(s), measure);
        f->Key(key);
        f->Flag(MeasureFloat::kOwnKey);
      }
    }
  }

  // A measure without meter shows no time of a part's own.
  const bool unmetered = run_.UnmeteredAt(measure);
  if (!unmetered && (part_.FloatTime() || timeElementSeen_ || run_.TimeChangedAt(measure))) {
    MeasureSpec& record = Record();
    const bool abbreviated = (record.Newflag() & MeasureSpec::kAbbreviatedTime) != 0;
    // Whether the measure shows its meter in a form of its own, as the
    // measure pass wrote it: a pickup that an earlier part settled carries
    // the same bit for its length, which says nothing about the meter.
    const bool display = run_.ShowsDisplayTimeAt(measure);
    const bool same = part_.FinaleBeats() == record.DispBeats() && part_.FinaleDivbeat() == record.DispDivbeat() &&
                      part_.AbbreviateTime() == abbreviated && part_.UseDisplayTimeSig() == display;
    if (!same) {
      if (!part_.FloatTime()) {
        markStaves(StaffSpec::kFloatingTime);
        part_.FloatTime(true);
      }
      for (std::int16_t s = 1; s <= staves_; ++s) {
        auto& f = floatOf(s);
        if (!f) {
          f = std::make_unique<MeasureFloat>();
          f->Create(instrumentOf(s), measure);
        }
        f->Bts(part_.FinaleBeats());
        f->DispBeats(part_.FinaleBeats());
        f->Div(part_.FinaleDivbeat());
        f->DispDivbeat(part_.FinaleDivbeat());
        std::int16_t flag = static_cast<std::int16_t>(f->Flag() | MeasureFloat::kOwnTime);
        if (part_.UseDisplayTimeSig()) flag = static_cast<std::int16_t>(flag | MeasureFloat::kShowsDisplayTime);
        if (part_.AbbreviateTime()) flag = static_cast<std::int16_t>(flag | MeasureFloat::kAbbreviatedTime);
        f->Flag(flag);
      }
    }
  }
  for (std::int16_t s = 1; s <= staves_; ++s)
    if (auto& f = floatOf(s)) f->Save();

  const auto done = static_cast<std::size_t>(measure - 1);
  if (!run_.MeasureDone[done] && events.MaxDivisions() > 0) {
    std::int16_t beats = 0, divbeat = 0;
    MeasureSpec& record = Record();
    const bool ownLength = unmetered && ShowOwnLength(events.MaxDivisions());
    if (!ownLength && part_.ActualTimeSignature(events.MaxDivisions(), beats, divbeat)) {
      record.Beats(beats);
      record.DivBeat(divbeat);
      record.Newflag(static_cast<std::int16_t>(record.Newflag() | MeasureSpec::kIrregularLength));
      record.Save();
      for (std::int16_t s = 1; s <= staves_; ++s) {
        auto& f = floatOf(s);
        if (!f || !(f->Flag() & MeasureFloat::kOwnTime)) continue;
        f->Bts(beats);
        f->Div(divbeat);
        f->Flag(static_cast<std::int16_t>(f->Flag() | MeasureFloat::kIrregularLength));
        f->Save();
      }
    } else if (!ownLength && (record.Newflag() & MeasureSpec::kIrregularLength)) {
      record.Beats(part_.FinaleBeats());
      record.DivBeat(part_.FinaleDivbeat());
      if (!part_.UseDisplayTimeSig())
        record.Newflag(static_cast<std::int16_t>(record.Newflag() & ~MeasureSpec::kIrregularLength));
      record.Save();
    }
    run_.MeasureDone[done] = true;
  }
  NoteUnmetered();
}

// A measure without meter (a time of senza-misura, and each measure after
// it until the part's next time) holds the time of its own length, which it
// hides: its notes fill it whatever the time before, and a time the score
// shows after it is a change. The length is counted in the largest value up
// to a quarter that fills it (19 eighths: 19/8); where none of whole EDU
// does, or the beats pass a measure record's, the measure is counted as
// any other.
bool MeasureLoad::ShowOwnLength(std::int32_t length) {
  const std::int64_t scaled = std::int64_t{length} * 1024;
  const std::int32_t divisions = part_.Divisions();
  if (divisions <= 0 || scaled % divisions != 0) return false;
  const std::int64_t edu = scaled / divisions;
  std::int32_t beat = 1024;
  while (edu % beat != 0) beat /= 2;
  if (edu / beat > INT16_MAX) return false;
  MeasureSpec& record = Record();
  record.Beats(static_cast<std::int16_t>(edu / beat));
  record.DispBeats(record.Beats());
  record.DivBeat(static_cast<std::int16_t>(beat));
  record.DispDivbeat(record.DivBeat());
  record.Newflag(static_cast<std::int16_t>(record.Newflag() &
                                           ~(MeasureSpec::kIrregularLength | MeasureSpec::kAbbreviatedTime)));
  record.Save();
  return true;
}

// The log names what holds a part's time of senza-misura, and a time shown
// after measures without meter that the host cannot show: the last of them
// is as long.
void MeasureLoad::NoteUnmetered() {
  const std::int16_t measure = part_.Measure();
  const bool afterUnmetered =
      timeElementSeen_ && measure > 1 && !run_.UnmeteredAt(measure) && run_.UnmeteredAt(measure - 1);
  if (!senzaMisura_ && !afterUnmetered) return;
  MeasureSpec& record = Record();
  const std::string time = TimeText(record.DispBeats(), record.DispDivbeat());
  if (senzaMisura_ && WithoutMeter(senzaMisura_)) {
    HoldMark(MarkAt(part_, {}), run_.UnmeteredAt(measure)
                                    ? "the time senza-misura is held as " + time +
                                          ", the measure's length, which the measure hides; each measure after it "
                                          "until the part's next time holds its own length so"
                                    : "the time senza-misura is held as " + time +
                                          ", the time in force, shown as another part shows its change of time "
                                          "there");
  } else if (senzaMisura_) {
    HoldMark(MarkAt(part_, {}), "the time senza-misura that gives beats too is held as " + time + ", hidden");
  }
  if (!afterUnmetered || (record.Auxflag() & MeasureSpec::kTimeHidden)) return;
  MeasureSpec before;
  before.Load(static_cast<std::int16_t>(measure - 1), 0);
  if (before.DispBeats() == record.DispBeats() && before.DispDivbeat() == record.DispDivbeat())
    HoldOnce(run_, "time after measures without meter " + std::to_string(measure), MarkAt(part_, {}),
             "the time " + time + " does not show: the measure without meter before it is as long, and the host "
             "shows a time where it changes");
}

// The host holds a rest of the whole measure as a whole rest alone in its
// layer: it fills a measure of any length, shown as the measure's rest.
// Another program writes one as a rest lasting the measure (three quarters
// in 3/4) that it marks as the measure's (`measure="yes"`), types whole or
// leaves without a type; held at its duration it would come back as a
// shorter rest (a dotted half). Such a rest alone in its layer for the
// whole measure, as the host counts the measure now that its length is
// settled, becomes the host's measure rest, the mark deciding over the
// type (a dotted half rest marked so in 3/4 too); an unmarked rest of
// another value (a dotted half rest in 3/4) keeps the value the page
// shows. A whole rest
// alone in a longer measure (a voice of 6/4 that rests four quarters and
// ends) would fill it: the rest of its measure is a hidden rest after it.
// A rest marked as the measure's that cannot be the host's keeps its value,
// and the log names it.
void MeasureLoad::MeasureRests() {
  for (const RestEntry& rest : rests_) {
    std::unique_ptr<Tgf>& frame = Frame(rest.staff, rest.layer);
    std::shared_ptr<Entry> entry = frame ? frame->Entries(rest.index) : nullptr;
    // A note that joined the rest made the entry its own.
    if (!entry || (entry->Ef() & (ef::Note | ef::Grace))) continue;
    const dom::Node restElement = childElement(rest.element, "rest");
    const bool marked = attributeIs(restElement, "measure", "yes");
    const std::string type = rt::trim(childText(rest.element, "type"), rt::kWhiteSpace);
    const bool wholeShown = !hasChild(rest.element, "type") || (type == "whole" && !hasChild(rest.element, "dot"));
    std::int16_t& count = entryCounts_[static_cast<std::size_t>(rest.staff - 1)][static_cast<std::size_t>(rest.layer)];
    const bool alone = count == 1;
    const bool tuplet = (entry->Ef() & ef::TupletStart) || (entry->Xef() & xef::InTuplet);
    const std::int32_t length = FxGetMeasureDuration(FxSlotToInst(Slot(rest.staff), 0), part_.Measure());
    const std::int16_t duration = entry->Dura();
    if (alone && !tuplet && length > 0 && duration == length && (marked || wholeShown)) {
      entry->Dura(kWholeEdu);
      continue;
    }
    if (alone && !tuplet && duration == kWholeEdu && length > kWholeEdu && length - kWholeEdu <= INT16_MAX) {
      frame->InsertEntry(count, 1);
      ++count;
      const std::shared_ptr<Entry> after = frame->Entries(count);
      after->Dura(static_cast<std::int16_t>(length - kWholeEdu));
      after->Ef(ef::Base | ef::Hidden);
      after->Xef(xef::Base);
    }
    if (!marked) continue;
    const std::string why = tuplet   ? "it stands in a tuplet"
                            : !alone ? "its voice holds more than the rest"
                                     : "it lasts " + std::to_string(duration) + " of the measure's " +
                                           std::to_string(length) + " (1024 a quarter)";
    HoldMark(MarkAt(part_, {}), "the rest marked as the measure's is held as a rest of its own value: " + why);
  }
}

}  // namespace

void LoadMeasure(Run& run, const dom::Node& measure, XmlPart* part) {
  if (!measure) Fail(answers::Code(0x80040310), "No XML measure to load");
  if (!part) Fail(answers::Code(0x80040311), "No part to load XML measure from");
  MeasureLoad load(run, *part);
  try {
    load.Load(measure);
  } catch (...) {
    const rt::Error e = rt::currentError();
    SaveError(e);
    if (e.source() == kSource) {
      if (e.number() == answers::MeasureSpecAbsent)
        LogError("Error loading Finale measure " + std::to_string(part->Measure()) + ", XML measure " +
                 part->MeasureNumber() + ", total measures loaded = " + std::to_string(run.Measures));
      load.FreeFrames();
      throw e;
    }
    load.FreeFrames();
    Fail(kLoadMeasureFailed, "FromXml LoadMeasure error " + std::to_string(e.number()) + " in instrument " +
                                 std::to_string(load.instrument) + ", measure " + part->MeasureNumber() + " in " +
                                 load.tag + " element: \r\n" + e.description());
  }
}

void LoadPart(Run& run, std::int16_t partIndex) {
  std::string measureNumber = "1";
  try {
    XmlPart& part = run.Part(partIndex);
    // The part's lines, said when its loading ends, each kind once.
    PartLines lines(std::to_string(part.Number()));
    if (!part.Part()) {
      if (!run.ProgressJob.Progress(run.Measures, part.StartStaff(), run.Measures, -1))
        RaiseOwn(kUserCancel, "User cancelled");
      return;
    }
    const dom::NodeList measures = part.Part().selectNodes("measure");
    const std::int16_t staves = part.Staves();
    part.Measure(0);
    const auto n = static_cast<std::size_t>(staves);
    run.OctaveShift.assign(n, {});
    run.KeyCarried = false;
    run.WrittenKey = {};
    run.StaffWrittenKeys.assign(n, {});
    run.ReadKeysDiffer = false;
    run.ReadKeyNotes.reset();
    run.TremoloStartsOpen = 0;
    run.FeatheredGroup = false;
    run.BeyondNumberStarts.clear();
    run.StaffLayers.assign(n, 0);
    run.StaffVisibleLayers.assign(n, 0);
    run.ClefOpenings.assign(n, 0);
    run.Later->BeginPart(run, part, partIndex);

    // Every part starts without accidentals until its first key.
    dom::Node key = run.Document->createElement("key");
    dom::Node fifths = run.Document->createElement("fifths");
    fifths.setText("0");
    key.appendChild(fifths);
    part.Key(key);
    part.AssignVoices();

    for (const dom::Node& measure : measures) {
      part.Measure(rt::checked16(part.Measure() + 1));
      measureNumber = measure.getAttribute("number").value_or("");
      part.MeasureNumber(measureNumber);
      lines.At(part.Measure());
      LoadMeasure(run, measure, &part);
      if (!run.ProgressJob.Progress(staves, part.StartStaff(), part.Measure(), -1))
        RaiseOwn(kUserCancel, LoadResString(211));
    }
    run.Later->EndPart(run, part);
    std::fill(run.OctaveShift.begin(), run.OctaveShift.end(), StaffOctaveShift{});
  } catch (...) {
    const rt::Error e = rt::currentError();
    SaveError(e);
    // A part cut short by an error or a cancel keeps what was loaded of it:
    // what it left out so far is said (its lines' end), with the count so far.
    const std::string message = FormatResString(158, {std::to_string(partIndex), measureNumber});
    if (e.source() == kSource) {
      if (e.description() == kInternalError) RaiseOwn(e.number(), message, e.cause());
      throw e;
    }
    const std::string cause = "FromXml LoadPart error " + std::to_string(e.number()) + ": " + e.description();
    LogError(cause);
    RaiseOwn(kLoadPartFailed, message, cause);
  }
}

}  // namespace trelmont::importing
