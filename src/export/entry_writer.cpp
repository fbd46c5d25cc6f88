// The entry writer: one entry of a frame into the measure's stream. A note
// or chord is one `note` a note, a rest one `note` with `rest`, and an
// entry that is neither seen nor heard a `forward`. It numbers voices and
// staves and writes every child of `note` up to `staff`; the marks after
// `staff` are the notations stage's.
#include <string>
#include <vector>

#include "common/durations.hpp"
#include "common/finale_com.hpp"
#include "common/pitches.hpp"
#include "export/elements.hpp"
#include "export/note_stream.hpp"
#include "export/procedures.hpp"
#include "export/run.hpp"
#include "model/answered.hpp"
#include "model/element_access.hpp"
#include "model/xml_part.hpp"
#include "model/xml_percussion.hpp"
#include "records/answers.hpp"
#include "records/tuplets.hpp"
#include "runtime/numbers.hpp"

namespace trelmont::exporting {

using answers::Code;

namespace {

constexpr std::int32_t kEntryCode = Code(0x80040353);

struct CrossNote {
  std::int16_t noteId;
  std::int16_t instrument;
};

class EntryWriter {
 public:
  EntryWriter(Run& run, Entry& entry, Tgf& frame, dom::Node measure, XmlPart& part, std::int16_t staff,
              std::int16_t index, std::int32_t position, bool marked)
      : run_(run), entry_(entry), frame_(frame), measure_(measure), part_(part), staff_(staff), index_(index),
        position_(position), marked_(marked) {}

  dom::Node Write() {
    flags_ = entry_.Ef();
    xef_ = entry_.Xef();
    const bool note = (flags_ & ef::Note) != 0;
    // A hidden rest that fills the measure takes the measure's time too: its
    // `forward` keeps the stream in step with the position the measure
    // writer counts.
    duration_ = WrittenDuration(entry_, frame_, part_);
    layer_ = part_.Layers(staff_);
    voice_ = VoiceNumber(layer_, (flags_ & ef::Voice2) != 0, staff_);
    several_ = part_.Staves() > 1;
    staffNumber_ = several_ ? staff_ : std::int16_t{0};
    part_.UseVoice(voice_);
    print_ = FindPrintObject(layer_, staff_, part_);
    grace_ = (flags_ & ef::Grace) != 0;
    display_ = run_.DisplayOf(staff_);

    // A hidden rest is time passing, except inside a tuplet, under a
    // syllable or under marks: there it is a rest not printed, which carries
    // the tuplet's ratio and bracket ends, the syllable, its fermata and
    // breath mark, a slur's end, or the notations of lines that start or
    // stop there (a `forward` can carry none, and they would move to another
    // note). A tuplet of its own value changes no time and carries nothing.
    // The hidden rest of a whole layer, where the file wrote a rest (not a
    // `forward`), is a rest not printed too: the rest of a voice hidden for
    // the measure, as the file wrote it.
    const bool hiddenRest = (flags_ & ef::Hidden) && !note;
    const bool inTuplet =
        (xef_ & xef::InTuplet) || ((flags_ & ef::TupletStart) && (!hiddenRest || TupletChangesTime(entry_)));
    const bool wholeLayer =
        frame_.NumEntries() == 1 && ((flags_ & ef::FloatingRest) || entry_.NumNotes() >= 1);
    const bool carries = inTuplet || (flags_ & (ef::Lyric | ef::Articulations)) || (xef_ & xef::SmartShapes) ||
                         marked_ || wholeLayer;
    dom::Node result;
    if ((hiddenRest && !carries) || (note && entry_.NumNotes() == 0)) {
      result = Forward();
    } else if (note) {
      result = Notes();
    } else {
      if (hiddenRest) print_ = "no";
      result = Rest();
    }

    if (index_ == run_.TupletEndEntry) run_.TupletEndEntry = 0;
    if (result && (flags_ & ef::ChordSymbol))
      if (dom::Node harmony = LoadChord(run_, entry_.Entnum(), part_)) measure_.insertBefore(harmony, result);
    return result;
  }

 private:
  dom::Node Forward() {
    dom::Node forward = NewElement(run_.Score(), "forward");
    AppendElement(forward, "duration", std::to_string(duration_));
    AppendElement(forward, "voice", std::to_string(voice_));
    if (several_) AppendElement(forward, "staff", std::to_string(staff_));
    measure_.appendChild(forward);
    return forward;
  }

  bool Shows(bool Run::StaffDisplay::*flag) const { return !display_ || display_->*flag; }

  void ReadCrossStaff() {
    if (!(flags_ & ef::CrossStaff)) return;
    for (std::int16_t i = 0;; ++i) {
      CrossStaff record;
      if (!model::Answered({answers::CrossStaffAbsent}, [&] { record.Load(entry_.Entnum(), i); })) break;
      cross_.push_back({record.NoteID(), record.Instrument()});
    }
  }

  // The staff a note is written on: its own, or the staff of the part it is
  // crossed to. A crossing to a staff outside the part keeps the note on its
  // own staff.
  std::int16_t StaffOf(const Note& note) const {
    if (!(note.Flag() & nf::Crossed)) return staff_;
    for (const CrossNote& c : cross_) {
      if (c.noteId != note.NoteID()) continue;
      const std::int32_t target = std::int32_t{FxInstToSlot(c.instrument, 0)} - part_.StartSlot() + 1;
      if (target >= 1 && target <= part_.Staves()) return static_cast<std::int16_t>(target);
      return staff_;
    }
    return staff_;
  }

  dom::Node Notes() {
    ReadCrossStaff();
    const std::int16_t relativeX = rt::toInt16(entry_.Orgposi() / 2.4);
    dom::Node first;
    const std::int16_t count = entry_.NumNotes();
    for (std::int16_t i = 1; i <= count; ++i) {
      std::shared_ptr<Note> note = entry_.Notes(i);
      if (!note) break;
      dom::Node element = OneNote(*note, i, relativeX);
      if (!first) first = element;
    }
    return first;
  }

  dom::Node OneNote(Note& note, std::int16_t i, std::int16_t relativeX) {
    const std::int32_t nflags = note.Flag();
    dom::Node element = NoteElement(nflags, relativeX);
    const bool cue = GraceOrCue(element, nflags);
    if (i > 1) AppendElement(element, "chord");
    NotePitch pitch = AppendPitch(element, note);
    if (!grace_) AppendElement(element, "duration", std::to_string(duration_));

    // Ties: a tie's end stays only where its start is found, which the
    // measure's end settles (a start may be written after its stop, in a
    // later voice). A cue note does not play: the definitions give it no
    // `tie`, and its ties are the `tied` of its notations alone. An unpitched
    // note has ties (a tied roll, a cymbal let ring), its start found by
    // display position.
    const std::int16_t writtenStaff = StaffOf(note);
    const bool tieEnd = (nflags & nf::TieEnd) != 0;
    if (tieEnd && !cue) AppendElement(element, "tie").setAttribute("type", "stop");
    const bool tieStart = (nflags & nf::TieStart) != 0;
    if (tieStart && !cue) AppendElement(element, "tie").setAttribute("type", "start");
    if (tieStart || tieEnd)
      NoteTie(run_, element, several_ ? writtenStaff : std::int16_t{0}, position_, grace_, tieStart, tieEnd);

    bool instrument = false;
    if (pitch.unpitched)
      if (dom::Node e = CreatePercussionInstrument(run_, pitch.key, part_)) {
        element.appendChild(e);
        instrument = true;
      }
    if (!instrument) LayerInstrument(element);

    AppendElement(element, "voice", std::to_string(voice_));
    AppendTypeAndDots(element, note, cue, pitch.notehead);
    AppendAccidental(element, note, pitch.alter);

    LoadTimeModification(run_, element, entry_, (flags_ & ef::TupletStart) != 0, (xef_ & xef::InTuplet) != 0, index_,
                         part_);

    AppendStem(element, nflags);
    if (pitch.notehead && !pitch.notehead.text().empty()) element.appendChild(pitch.notehead);
    if (several_) AppendElement(element, "staff", std::to_string(writtenStaff));

    NoteContext context{run_, part_, frame_, entry_, &note, element, staff_, staffNumber_, index_, i, tieStart, tieEnd};
    LoadNoteNotations(context);
    return element;
  }

  // The `note` element with its printing and spacing attributes, appended to
  // the measure.
  dom::Node NoteElement(std::int32_t nflags, std::int16_t relativeX) {
    const bool v2002 = run_.FinaleVersion >= 2002;
    dom::Node element = NewElement(run_.Score(), "note");
    bool hidden = false;
    if (flags_ & ef::Hidden) {
      element.setAttribute("print-object", "no");
      hidden = true;
    } else if (!print_.empty()) {
      element.setAttribute("print-object", print_);
      hidden = print_ == "no";
    }
    if (run_.NoSpacingLayers[static_cast<std::size_t>(layer_ & 3)] ||
        (v2002 && ((xef_ & xef::NoSpacing) || (nflags & nf::NoSpace))))
      element.setAttribute("print-spacing", "no");
    if (!hidden && !grace_ && relativeX != 0) element.setAttribute("relative-x", std::to_string(relativeX));
    measure_.appendChild(element);
    return element;
  }

  // The `grace` or `cue` child; true for a cue note.
  bool GraceOrCue(dom::Node element, std::int32_t nflags) {
    const bool v2002 = run_.FinaleVersion >= 2002;
    if (grace_) {
      dom::Node grace = AppendElement(element, "grace");
      if (xef_ & xef::GraceSlash) grace.setAttribute("slash", "yes");
      if (flags_ & ef::PerformanceData) {
        const std::int16_t steal = CheckAppoggiatura(&frame_, index_);
        if (steal > 0) grace.setAttribute("steal-time-following", std::to_string(steal));
      }
      return false;
    }
    if (run_.CueLayers[static_cast<std::size_t>(layer_ & 3)] ||
        (v2002 ? (xef_ & xef::Cue) != 0 : (flags_ & ef::Hidden) != 0) || (v2002 && (nflags & nf::Cue))) {
      AppendElement(element, "cue");
      return true;
    }
    return false;
  }

  // What the pitch leaves for the rest of the note: the percussion
  // notehead and key of an unpitched note, the alteration of a pitched one.
  struct NotePitch {
    dom::Node notehead;
    bool unpitched = false;
    std::int16_t key = 0;
    std::int16_t alter = 0;
  };

  NotePitch AppendPitch(dom::Node element, const Note& note) {
    NotePitch result;
    if (part_.PercussionStaff()) {
      result.key = static_cast<std::int16_t>(FxNoteToMidi(note.Exnote(), 0) + 1);
      element.appendChild(CreateUnpitched(run_, result.key, note.Tcd(), staff_, part_));
      const auto percussion = part_.Percussion(std::to_string(result.key));
      if (percussion && percussion->Active())
        result.notehead =
            CreateNotehead(run_, entry_.Dura() >= 2048 ? percussion->OpenNotehead() : percussion->ClosedNotehead(),
                           part_.NoteheadFont(staff_), entry_.Dura(), false);
      result.unpitched = true;
      return result;
    }
    dom::Node pitch;
    if (!part_.TransposeChromatic()) {
      pitch = CreatePitch(run_, note.Tcd(), note.Alteration(), part_);
    } else {
      const std::int16_t concert = MidiNote(CreatePitch(run_, note.Tcd(), note.Alteration(), part_));
      const auto shifted = rt::checked16(std::int32_t{note.Tcd()} + part_.TransposeChromaticInterval());
      pitch = CreatePitch(run_, shifted, note.Alteration(), part_);
      const std::int32_t difference = std::int32_t{MidiNote(pitch)} - concert;
      if (difference != part_.TransposeChromaticSteps())
        pitch = CreatePitch(
            run_, shifted,
            rt::checked16(std::int32_t{note.Alteration()} + part_.TransposeChromaticSteps() - difference), part_);
    }
    const std::string alterText = model::childText(pitch, "alter");
    result.alter = alterText.empty() ? std::int16_t{0} : rt::toInt16(alterText);
    if (const std::int16_t shift = run_.ShiftOf(staff_, part_.Measure(), position_); shift != 0) {
      dom::Node octave = model::childElement(pitch, "octave");
      dom::Node moved =
          NewElement(run_.Score(), "octave", std::to_string(std::int32_t{rt::toInt16(octave.text())} + shift));
      pitch.replaceChild(moved, octave);
    }
    element.appendChild(pitch);
    return result;
  }

  // The `type` with its size, and the dots. The note's own notehead record,
  // where it has one, replaces `notehead`.
  void AppendTypeAndDots(dom::Node element, const Note& note, bool cue, dom::Node& notehead) {
    std::string typeName;
    std::int16_t dots = 0;
    if (ParseDuration(entry_.Dura(), typeName, dots)) {
      dom::Node type = NewElement(run_.Score(), "type", typeName);
      if (flags_ & ef::NoteDetails) {
        std::int16_t size = 100;
        if (dom::Node details = LoadNoteheadDetails(run_, entry_.Entnum(), note.NoteID(), part_.NoteheadFont(staff_),
                                                    entry_.Dura(), false, size))
          notehead = details;
        // A grace note at 100 percent (a notehead of its own) is at a grace
        // note's own size, which its type does not name.
        const bool small = size >= 1 && size <= 99;
        if (small && !cue) type.setAttribute("size", SmallSize());
        if (!small && cue) type.setAttribute("size", "full");
      } else if (cue) {
        type.setAttribute("size", "full");
      }
      element.appendChild(type);
    }
    Dots(element, dots);
  }

  void AppendAccidental(dom::Node element, const Note& note, std::int16_t alter) {
    const std::int32_t nflags = note.Flag();
    if (nflags & nf::Accidental) {
      bool quarterTone = false;
      if (dom::Node accidental =
              CreateAccidental(run_, alter, entry_.Entnum(), note.NoteID(), part_.AccidentalFont(staff_), quarterTone)) {
        if (nflags & nf::Editorial) accidental.setAttribute("editorial", "yes");
        element.appendChild(accidental);
        if (quarterTone) QuarterToneAlter(element, accidental.text());
      }
    } else if (flags_ & ef::NoteDetails) {
      // A quarter tone whose accidental is not shown keeps its character in
      // the note's accidental record all the same.
      bool quarterTone = false;
      if (dom::Node accidental =
              CreateAccidental(run_, alter, entry_.Entnum(), note.NoteID(), part_.AccidentalFont(staff_), quarterTone);
          accidental && quarterTone)
        QuarterToneAlter(element, accidental.text());
    }
  }

  void AppendStem(dom::Node element, std::int32_t nflags) {
    if (!Shows(&Run::StaffDisplay::StemsShown) || entry_.Dura() >= kWholeEdu) return;
    std::string stem = run_.StemText;
    if (flags_ & ef::SplitStem) stem = entry_.NumNotes() == 1 ? "double" : (nflags & nf::UpStem) ? "up" : "down";
    if (!stem.empty()) AppendElement(element, "stem", stem);
  }

  void LayerInstrument(dom::Node element) {
    if (part_.Instruments() < 2) return;
    const std::string id = part_.LayerInstruments(layer_, staff_);
    if (!id.empty()) AppendElement(element, "instrument").setAttribute("id", id);
  }

  void Dots(dom::Node element, std::int16_t dots) {
    for (std::int16_t d = 0; d < dots; ++d) AppendElement(element, "dot");
    if (dots == 0) return;
    if (!Shows(&Run::StaffDisplay::DotsShown))
      element.setAttribute("print-dot", "no");
    else if (auto printObject = element.getAttribute("print-object"))
      element.setAttribute("print-dot", *printObject);
  }

  // The `alter` of a quarter-tone accidental. A quarter tone either side of
  // the natural step (held as the natural) had no `alter` to rewrite, so it
  // gets one; three quarters of a tone are never held as the natural.
  void QuarterToneAlter(dom::Node element, const std::string& accidental) const {
    const char* value = accidental == "quarter-flat"           ? "-0.5"
                        : accidental == "quarter-sharp"        ? "0.5"
                        : accidental == "three-quarters-flat"  ? "-1.5"
                        : accidental == "three-quarters-sharp" ? "1.5"
                                                               : nullptr;
    dom::Node pitch = model::childElement(element, "pitch");
    if (!value || !pitch) return;
    if (dom::Node alter = model::childElement(pitch, "alter"))
      alter.setText(value);
    else if (accidental.rfind("quarter-", 0) == 0)
      pitch.insertBefore(NewElement(run_.Score(), "alter", value), model::childElement(pitch, "octave"));
  }

  // The size of a note or rest drawn small: a grace note's own size is
  // already a cue note's, so one drawn smaller is a grace note's in a cue
  // passage.
  const char* SmallSize() const { return grace_ ? "grace-cue" : "cue"; }

  // A rest drawn small: its entry's size, or its note's where it has a
  // place.
  bool SmallRest(const Note* note) {
    if (!(flags_ & ef::NoteDetails)) return false;
    std::int16_t size = 100;
    LoadNoteheadDetails(run_, entry_.Entnum(), note ? note->NoteID() : std::int16_t{0}, part_.NoteheadFont(staff_),
                        entry_.Dura(), false, size);
    return size >= 1 && size <= 99;
  }

  dom::Node Rest() {
    dom::Node element = NewElement(run_.Score(), "note");
    dom::Node rest = NewElement(run_.Score(), "rest");
    bool hidden = false;
    if (!Shows(&Run::StaffDisplay::RestsShown)) {
      element.setAttribute("print-object", "no");
      hidden = true;
    } else if (!print_.empty()) {
      element.setAttribute("print-object", print_);
      hidden = print_ == "no";
    }
    if (!hidden && !grace_ && entry_.Dura() < kWholeEdu) {
      const std::int16_t relativeX = rt::toInt16(entry_.Orgposi() / 2.4);
      if (relativeX != 0) element.setAttribute("relative-x", std::to_string(relativeX));
    }
    run_.ResolvedStem.clear();
    if (grace_) AppendElement(element, "grace");

    // A whole rest alone in its frame is the measure's rest, whatever the
    // measure's length.
    if (!grace_ && FillsMeasure(entry_, frame_)) rest.setAttribute("measure", "yes");
    std::shared_ptr<Note> first = entry_.NumNotes() >= 1 ? entry_.Notes(1) : nullptr;
    const bool placed = !(flags_ & ef::FloatingRest) && first;
    if (placed) {
      std::string step;
      std::int16_t octave = 0;
      PitchAndOctave(part_.Tonic(), part_.Octave(), first->Tcd(), step, octave);
      AppendElement(rest, "display-step", step);
      AppendElement(rest, "display-octave",
                    std::to_string(std::int32_t{octave} + run_.ShiftOf(staff_, part_.Measure(), position_)));
    }
    element.appendChild(rest);
    if (!grace_) AppendElement(element, "duration", std::to_string(duration_));
    measure_.appendChild(element);

    if (!part_.PercussionStaff()) {
      LayerInstrument(element);
    } else if (placed) {
      if (dom::Node e = CreatePercussionInstrument(
              run_, static_cast<std::int16_t>(FxNoteToMidi(first->Exnote(), 0) + 1), part_))
        element.appendChild(e);
    }
    AppendElement(element, "voice", std::to_string(voice_));
    std::string typeName;
    std::int16_t dots = 0;
    if (ParseDuration(entry_.Dura(), typeName, dots)) {
      dom::Node type = AppendElement(element, "type", typeName);
      if (SmallRest(first.get())) type.setAttribute("size", SmallSize());
    }
    for (std::int16_t d = 0; d < dots; ++d) AppendElement(element, "dot");
    if (dots > 0 && !Shows(&Run::StaffDisplay::DotsShown)) element.setAttribute("print-dot", "no");
    LoadTimeModification(run_, element, entry_, (flags_ & ef::TupletStart) != 0, (xef_ & xef::InTuplet) != 0, index_,
                         part_);
    if (several_) AppendElement(element, "staff", std::to_string(staff_));

    NoteContext context{run_, part_, frame_, entry_, nullptr, element, staff_, staffNumber_, index_, 1, false, false};
    LoadNoteNotations(context);
    return element;
  }

  Run& run_;
  Entry& entry_;
  Tgf& frame_;
  dom::Node measure_;
  XmlPart& part_;
  std::int16_t staff_;
  std::int16_t index_;
  std::int32_t position_;  // the entry's time in the measure
  bool marked_;            // notations of measure items are due at its start

  std::int32_t flags_ = 0;
  std::int16_t xef_ = 0;
  std::int32_t duration_ = 0;
  std::int16_t layer_ = 0;
  std::int16_t voice_ = 0;
  bool several_ = false;
  std::int16_t staffNumber_ = 0;
  std::string print_;
  bool grace_ = false;
  Run::StaffDisplay* display_ = nullptr;
  std::vector<CrossNote> cross_;
};

}  // namespace

bool FillsMeasure(const Entry& entry, const Tgf& frame) {
  return !(entry.Ef() & ef::Note) && entry.Dura() == kWholeEdu && frame.NumEntries() == 1;
}

std::int32_t WrittenDuration(const Entry& entry, const Tgf& frame, const XmlPart& part) {
  return FillsMeasure(entry, frame) ? FxGetMeasureDuration(frame.Inst(), part.Measure()) : entry.Actdur();
}

std::int16_t VoiceNumber(std::int16_t layer, bool secondVoice, std::int16_t staff) {
  std::int32_t voice = layer + (secondVoice ? 5 : 1);
  if (staff > 1) voice += 8 * (staff - 1);
  return static_cast<std::int16_t>(voice);
}

dom::Node LoadEntry(Run& run, Entry& entry, Tgf& frame, dom::Node measure, XmlPart& part, std::int16_t staff,
                    std::int16_t entryIndex, std::int32_t position, bool marked) {
  return GuardLogging(
      "ToXml LoadEntry error ", kEntryCode,
      [&](const rt::Error& e) {
        return "ToXml LoadEntry error " + std::to_string(e.number()) + " in instrument " +
               std::to_string(frame.Inst()) + ", measure " + std::to_string(frame.Meas()) + ", entry " +
               std::to_string(entryIndex) + ": \r\n" + e.description();
      },
      [&] { return EntryWriter(run, entry, frame, measure, part, staff, entryIndex, position, marked).Write(); });
}

}  // namespace trelmont::exporting
