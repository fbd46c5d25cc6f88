// The measure writer: one measure of one part, staff after staff into the
// one measure element. Per staff it follows staff styles, keys and
// transpositions, reads the staff's cell (its frames and clef list), writes
// the start clef and then either a whole-measure rest or the layers entry by
// entry, keeping the stream in time order with `backup` and `forward`. At
// the measure's end it settles the spanner numbers, puts the right barline
// last and ends the staff styles whose range ends here.
#include <algorithm>
#include <string>
#include <vector>

#include "common/errors.hpp"
#include "common/finale_com.hpp"
#include "common/skipped_marks.hpp"
#include "export/elements.hpp"
#include "export/note_stream.hpp"
#include "export/procedures.hpp"
#include "export/run.hpp"
#include "model/answered.hpp"
#include "model/xml_part.hpp"
#include "records/answers.hpp"
#include "records/fonts.hpp"
#include "records/shapes.hpp"
#include "records/tuplets.hpp"
#include "model/element_access.hpp"

namespace trelmont::exporting {

using answers::Code;

namespace {

constexpr std::int32_t kMissingMeasure = Code(0x80040495);
constexpr std::int32_t kMeasureEnd = 0x7FFFFFFF;

void AppendDuration(Run& run, dom::Node measure, std::string_view name, std::int32_t duration) {
  dom::Node e = NewElement(run.Score(), name);
  AppendElement(e, "duration", std::to_string(duration));
  measure.appendChild(e);
}

// Puts `notations` into `note`: into the note's own `notations` where it
// has one, else before its first `lyric` child.
void PutNotations(dom::Node note, const dom::Node& notations) {
  if (dom::Node own = model::childElement(note, "notations")) {
    MergeNotations(own, notations);
    return;
  }
  for (dom::Node n = note.firstChild(); n; n = n.nextSibling())
    if (model::isNamed(n, "lyric")) {
      note.insertBefore(notations, n);
      return;
    }
  note.appendChild(notations);
}

class MeasureWriter {
 public:
  MeasureWriter(Run& run, XmlPart& part, dom::Node measure) : s_(run, part), run_(run), part_(part) {
    s_.m = part.Measure();
    s_.measure = measure;
  }

  void Write() {
    run_.BarlineFermatas.clear();
    const std::int16_t staves = part_.Staves();
    for (std::int16_t staff = 1; staff <= staves; ++staff) Staff(staff, staves);
    MeasureEnd(staves);
  }

  // The frame in use, freed when a failure interrupts a layer.
  void FreeFrame() {
    if (s_.frame && s_.frame->Handle() != 0) s_.frame->Free();
  }
  std::int16_t Instrument() const { return s_.instrument; }

 private:
  void Staff(std::int16_t staff, std::int16_t staves) {
    s_.staff = staff;
    s_.firstNote = dom::Node();
    s_.carried = s_.staffNote = dom::Node();
    if (!s_.measure)
      Fail(kMissingMeasure, "Cannot find XML measure " + std::to_string(s_.m) + " in staff " + std::to_string(staff));
    run_.BeamGroupStems = {};
    s_.previousClef = part_.Clefs(staff);
    if (s_.m == 1)
      SwitchStaffStyle(run_, s_.measure, part_, staff, 0, true);
    else if (part_.StyleChangeMeasure(staff) == s_.m && part_.StyleChangeEdu(staff) == 0)
      SwitchStaffStyle(run_, s_.measure, part_, staff, 0, false);
    if (dom::Node key = model::findPath(s_.measure, {"attributes", "key"})) part_.Key(key);
    if (dom::Node transpose = model::findPath(s_.measure, {"attributes", "transpose"})) part_.Transpose(transpose);

    s_.slot = static_cast<std::int16_t>(part_.StartSlot() + staff - 1);
    if (auto waiting = run_.CarriedNotations.extract(s_.slot)) s_.carried = waiting.mapped();
    s_.instrument = FxSlotToInst(s_.slot, 0);
    const bool noFrame = !model::Answered({answers::GfholdAbsent}, [&] { s_.holder.Load(s_.instrument, s_.m); });
    s_.staffNumber = staves > 1 ? staff : 0;
    // A staff starts with voice 1: a voice-2 run left open by the staff
    // before must not move this staff's stream.
    s_.voice2Mode = false;
    s_.voice2Time = 0;
    s_.launchSpan = 0;
    if (noFrame) {
      EmptyStaff(staves);
      return;
    }

    StartClef();
    CountLayers();
    s_.wroteEntry = false;
    std::int16_t firstLayer = -1;
    for (std::int16_t layer = 0; layer <= 3; ++layer) {
      if (s_.holder.Frame(layer) <= 0) continue;
      if (firstLayer < 0) firstLayer = layer;
      Layer(layer);
    }
    s_.layer = -1;
    // The staff's voice from here on (its rests where it has no entries) is
    // the first layer it wrote, not the last: a measure whose second voice
    // ends it must not push the next measure's rest into that voice.
    if (firstLayer >= 0) part_.Layers(s_.staff, firstLayer);
    // Frames that hold no entry leave the staff as empty as no frame: it
    // gets the measure rest, which also holds the items' notations.
    if (s_.layersWithFrames == 0 || !s_.wroteEntry) {
      BackupToStart();
      StyleCheck(s_.position);
      Items(s_.position, FxGetMeasureDuration(s_.instrument, part_.Measure()), false);
      PlaceDirections();
      WholeRest();
      StyleCheck(s_.position);
      Mark(s_.lastNote, s_.items.notations);
    }
    Items(s_.position, 0, true);
    Mark(s_.lastNote, s_.items.notations);
    PlaceDirections();
    Mark(s_.staffNote, s_.carried);
    if (s_.carried) run_.CarriedNotations[s_.slot] = s_.carried;
  }

  void EmptyStaff(std::int16_t staves) {
    if (!part_.ClefChange() && part_.Clefs(s_.staff) != s_.previousClef) {
      dom::Node clef = CreateClef(run_, part_.Clefs(s_.staff));
      if (staves > 1) clef.setAttribute("number", std::to_string(s_.staff));
      AddClef(run_, s_.measure, clef, s_.staffNumber);
    }
    BackupToStart();
    StyleCheck(s_.position);
    Items(0, FxGetMeasureDuration(s_.instrument, part_.Measure()), false);
    PlaceDirections();
    WholeRest();
    s_.firstNote = s_.lastNote;
    StyleCheck(s_.position);
    Mark(s_.lastNote, s_.items.notations);
    Items(s_.position, 0, true);
    Mark(s_.lastNote, s_.items.notations);
    PlaceDirections();
  }

  // Puts item notations into `target` when it is a note; else they wait
  // for the next note (`carried`).
  void Mark(const dom::Node& target, dom::Node notations) {
    if (!notations) return;
    const bool waiting = notations == s_.carried;
    if (!model::isNamed(target, "note")) {
      if (waiting) return;
      if (!s_.carried)
        s_.carried = notations;
      else
        MergeNotations(s_.carried, notations);
      return;
    }
    if (waiting) s_.carried = dom::Node();
    PutNotations(target, notations);
    RemoveDuplicateWavyLine(run_, target);
  }

  void WholeRest() {
    std::int32_t duration = 0;
    s_.lastNote = LoadEmptyMeasure(run_, s_.measure, part_, s_.staff, duration);
    s_.staffNote = s_.lastNote;
    Mark(s_.lastNote, s_.carried);
    s_.voice2Mode = false;
    s_.position = s_.voice1Time = duration;
  }

  void BackupToStart() {
    if (s_.position > 0) {
      AppendDuration(run_, s_.measure, "backup", s_.position);
      s_.position = 0;
      s_.voice1Time = 0;
    }
  }

  // `span`: the time of the entry about to be written at `position`;
  // `layerEnd`: the layer being written ends at `position`; `gracesToNote`:
  // that entry is a grace note this many grace notes before its note.
  void Items(std::int32_t position, std::int32_t span, bool flush, bool layerEnd = false,
             std::int16_t gracesToNote = 0) {
    s_.items = ItemOutputs{};
    ItemLayers layers;
    layers.current = s_.layer;
    layers.layerEnd = layerEnd;
    layers.gracesToNote = gracesToNote;
    for (std::int16_t l = static_cast<std::int16_t>(s_.layer + 1); s_.layer >= 0 && l <= 3; ++l)
      layers.later[static_cast<std::size_t>(l)] = s_.holder.Frame(l) > 0;
    layers.onsets = &s_.onsets;
    LoadMeasureItems(run_, s_.m, position, span, part_, s_.slot, s_.staffNumber, s_.items, flush, layers);
  }

  // The directions of the last items go here in their order, one whose
  // playback starts with the measure before the staff's first note.
  void PlaceDirections() {
    for (const PlacedDirection& d : s_.items.directions) {
      if (!d.element) continue;
      if (d.atMeasureStart && s_.firstNote)
        s_.measure.insertBefore(d.element, s_.firstNote);
      else
        s_.measure.appendChild(d.element);
    }
  }

  void StyleCheck(std::int32_t position) {
    if (part_.StyleChangeMeasure(s_.staff) == s_.m && part_.OutOfRange(s_.staff, position))
      SwitchStaffStyle(run_, s_.measure, part_, s_.staff, position, false);
  }

  dom::Node NewClef(std::int16_t clef) {
    dom::Node element = CreateClef(run_, clef);
    if (part_.Staves() > 1) element.setAttribute("number", std::to_string(s_.staff));
    return element;
  }

  void StartClef() {
    s_.clefIndex = 1;
    const bool follow = part_.ClefChange();
    if (follow) {
      s_.nextClef = s_.holder.Clefs(1);
      s_.nextClefPosition = s_.holder.ClefEdus(1);
    } else {
      s_.nextClef = part_.Clefs(s_.staff);
      s_.nextClefPosition = 0;
    }
    if ((follow && s_.nextClefPosition == 0 && s_.nextClef != part_.Clefs(s_.staff)) ||
        (!follow && s_.previousClef != s_.nextClef)) {
      dom::Node clef = NewClef(s_.nextClef);
      if (follow) part_.Clefs(s_.staff, s_.nextClef);
      AddClef(run_, s_.measure, clef, s_.staffNumber);
    }
    // A list whose first clef lies inside the measure is written there too,
    // even when it is the list's only clef.
    s_.moreClefs = follow && (s_.holder.ClefMax() >= 2 || s_.nextClefPosition != 0);
    if (s_.moreClefs && s_.nextClefPosition == 0) {
      s_.clefIndex = 2;
      s_.nextClef = s_.holder.Clefs(2);
      s_.nextClefPosition = s_.holder.ClefEdus(2);
    }
  }

  void AdvanceClef() {
    if (s_.clefIndex < s_.holder.ClefMax()) {
      ++s_.clefIndex;
      s_.nextClef = s_.holder.Clefs(s_.clefIndex);
      s_.nextClefPosition = s_.holder.ClefEdus(s_.clefIndex);
      s_.moreClefs = true;
    } else {
      s_.moreClefs = false;
    }
  }

  // Where the pending clef change is written: the host reads the clef held
  // at its place for every entry drawn on the staff that starts there or
  // later, of any layer and of another staff's layer crossing in, so it
  // stands at the first such start (the place the clef had in the score it
  // came from). With none, at the place the score gave it: the import holds
  // a clef one EDU before the time it read it at (so that an entry starting
  // there reads it), which is undone here; written at the held place, it
  // would move one EDU earlier at every round trip.
  std::int32_t ClefTime() const {
    const auto at = std::lower_bound(s_.entryStarts.begin(), s_.entryStarts.end(), s_.nextClefPosition);
    if (at != s_.entryStarts.end()) return *at;
    return s_.nextClefPosition > 0 ? s_.nextClefPosition + 1 : 0;
  }

  // Writes the pending clef change when it differs from the clef in force,
  // at its time: where that lies before the stream's position (inside the
  // entry before, while another layer has notes there), back to it and
  // forward again.
  void WriteClefChange() {
    if (part_.Clefs(s_.staff) == s_.nextClef) return;
    const std::int32_t back = s_.position - ClefTime();
    if (back > 0) AppendDuration(run_, s_.measure, "backup", back);
    dom::Node clef = NewClef(s_.nextClef);
    part_.Clefs(s_.staff, s_.nextClef);
    AppendElement(s_.measure, "attributes").appendChild(clef);
    if (back > 0) AppendDuration(run_, s_.measure, "forward", back);
  }

  void NewFrame() { s_.frame = std::make_unique<Tgf>(); }

  // Counts the layers with frames and with shown entries, and notes where
  // each layer's notes start.
  void CountLayers() {
    s_.layersWithFrames = 0;
    s_.layersWithVisibleEntries = 0;
    s_.entryStarts.clear();
    for (std::int16_t layer = 0; layer <= 3; ++layer) {
      s_.onsets[static_cast<std::size_t>(layer)].clear();
      if (s_.holder.Frame(layer) <= 0) continue;
      ++s_.layersWithFrames;
      NewFrame();
      s_.frame->Load(0, s_.slot, s_.m, layer, true);
      if (run_.FinaleVersion >= 2002) {
        for (std::int16_t e = 1; e <= s_.frame->NumEntries(); ++e) {
          auto entry = s_.frame->Entries(e);
          if (entry && !(entry->Ef() & ef::Hidden)) {
            ++s_.layersWithVisibleEntries;
            break;
          }
        }
      }
      NoteOnsets(*s_.frame, s_.onsets[static_cast<std::size_t>(layer)]);
      s_.frame->Free();
    }
    if (s_.moreClefs) CrossingStarts();
    std::sort(s_.entryStarts.begin(), s_.entryStarts.end());
    s_.entryStarts.erase(std::unique(s_.entryStarts.begin(), s_.entryStarts.end()), s_.entryStarts.end());
    if (run_.FinaleVersion < 2002) s_.layersWithVisibleEntries = s_.layersWithFrames;
    NewFrame();
  }

  // The starts of the other staves' entries with a note drawn on this staff
  // (a hand crossing over): a clef change of this staff is read by them as
  // by the staff's own. Looked up only for a staff with a change inside the
  // measure.
  void CrossingStarts() {
    for (std::int16_t other = 1; other <= part_.Staves(); ++other) {
      if (other == s_.staff) continue;
      const auto slot = static_cast<std::int16_t>(part_.StartSlot() + other - 1);
      Gfhold holder;
      if (!model::Answered({answers::GfholdAbsent}, [&] { holder.Load(FxSlotToInst(slot, 0), s_.m); })) continue;
      for (std::int16_t layer = 0; layer <= 3; ++layer) {
        if (holder.Frame(layer) <= 0) continue;
        NewFrame();
        s_.frame->Load(0, slot, s_.m, layer, true);
        EntryStarts(*s_.frame, [&](const Entry& entry, std::int32_t onset, std::int32_t) {
          if (DrawnOn(entry, s_.instrument)) s_.entryStarts.push_back(onset);
        });
        s_.frame->Free();
      }
    }
  }

  // Whether a note of the entry is crossed to the staff of `instrument`.
  static bool DrawnOn(const Entry& entry, std::int16_t instrument) {
    if (!(entry.Ef() & ef::CrossStaff)) return false;
    for (std::int16_t i = 0;; ++i) {
      CrossStaff record;
      if (!model::Answered({answers::CrossStaffAbsent}, [&] { record.Load(entry.Entnum(), i); })) return false;
      if (record.Instrument() == instrument) return true;
    }
  }

  // Calls `f(entry, onset, duration)` for each entry of the frame that is
  // written, with the place it starts at as `WriteEntry` writes it (a
  // voice-2 run from the start of the entry that launches it).
  template <class F>
  void EntryStarts(Tgf& frame, F&& f) const {
    std::int32_t voice1 = 0, voice2 = 0, launchSpan = 0;
    bool inVoice2 = false;
    for (std::int16_t e = 1; e <= frame.NumEntries(); ++e) {
      const std::shared_ptr<Entry> entry = frame.Entries(e);
      if (!entry) break;
      const std::int32_t flags = entry->Ef();
      if (entry->Actdur() <= 0 && !(flags & ef::Grace) && !FillsMeasure(*entry, frame)) continue;
      const bool second = (flags & ef::Voice2) != 0;
      if (second && !inVoice2) voice2 = 0;
      const std::int32_t duration = WrittenDuration(*entry, frame, part_);
      f(*entry, second ? voice1 - launchSpan + voice2 : voice1, duration);
      if (second) {
        voice2 += duration;
      } else {
        voice1 += duration;
        launchSpan = (flags & ef::LaunchesVoice2) ? duration : 0;
      }
      inVoice2 = second;
    }
  }

  // Where the notes of the frame start; every entry's start goes into the
  // staff's `entryStarts`.
  void NoteOnsets(Tgf& frame, std::vector<std::int32_t>& onsets) {
    EntryStarts(frame, [&](const Entry& entry, std::int32_t onset, std::int32_t duration) {
      if (duration > 0 && (entry.Ef() & ef::Note)) onsets.push_back(onset);
      s_.entryStarts.push_back(onset);
    });
    std::sort(onsets.begin(), onsets.end());
    onsets.erase(std::unique(onsets.begin(), onsets.end()), onsets.end());
  }

  void Layer(std::int16_t layer) {
    s_.layer = layer;
    part_.Layers(s_.staff, layer);
    BackupToStart();
    s_.lastNote = s_.layerNote = dom::Node();
    s_.beams = {};
    run_.BeamGroupStems = {};
    run_.LayerStem =
        run_.LayerPreferences[static_cast<std::size_t>(layer)].DefaultStem(s_.layersWithFrames, s_.layersWithVisibleEntries);
    // Every layer starts in voice 1 at the measure start.
    s_.voice2Mode = false;
    s_.voice2Time = 0;
    s_.launchSpan = 0;
    s_.voice1Time = 0;

    NewFrame();
    Tgf& frame = *s_.frame;
    frame.Load(0, s_.slot, s_.m, layer, true);
    for (std::int16_t e = 1; e <= frame.NumEntries(); ++e) {
      std::shared_ptr<Entry> entry = frame.Entries(e);
      if (!entry) break;
      WriteEntry(frame, *entry, e, layer);
    }
    // The stops of the spanners this layer started, still due in the
    // measure, end in it rather than in a later layer.
    Items(s_.position, 0, false, true);
    PlaceDirections();
    LeftClefs();
    BeamLayerEnd(s_);
    Mark(s_.layerNote, s_.carried);
    frame.Free();
  }

  void WriteEntry(Tgf& frame, Entry& entry, std::int16_t e, std::int16_t layer) {
    const std::int32_t flags = entry.Ef();
    // A note or rest without time cannot be written (the format has no note
    // of duration 0 but a grace note): it is left out, with a log line.
    if (entry.Actdur() <= 0 && !(flags & ef::Grace) && !FillsMeasure(entry, frame)) {
      SkipMark({std::to_string(part_.Number()), std::to_string(part_.Measure()),
                (flags & ef::Note) ? "note" : "rest"},
               "entry " + std::to_string(e) + " of staff " + std::to_string(s_.staff) + " has no duration");
      return;
    }
    const bool second = (flags & ef::Voice2) != 0;
    if (second && !s_.voice2Mode) {
      if (s_.launchSpan > 0) {
        AppendDuration(run_, s_.measure, "backup", s_.launchSpan);
        s_.position -= s_.launchSpan;
      }
      s_.voice2Time = 0;
    } else if (!second && s_.voice2Mode) {
      BeamVoiceResume(s_);
      const std::int32_t d = s_.voice2Time - s_.launchSpan;
      if (d > 0) AppendDuration(run_, s_.measure, "backup", d);
      if (d < 0) {
        dom::Node forward = NewElement(run_.Score(), "forward");
        AppendElement(forward, "duration", std::to_string(-d));
        const std::int16_t voice = VoiceNumber(layer, true, s_.staff);
        AppendElement(forward, "voice", std::to_string(voice));
        s_.measure.appendChild(forward);
        part_.UseVoice(voice);
      }
      s_.position -= d;
      s_.beams[Voice2Notes].restSeen = false;
      s_.beams[Voice2Grace].restSeen = false;
    }
    StyleCheck(s_.position);

    // The clef changes due by this entry's start, each at its own time.
    while (s_.moreClefs && s_.position >= s_.nextClefPosition) {
      WriteClefChange();
      AdvanceClef();
    }

    const std::int32_t duration = WrittenDuration(entry, frame, part_);

    Items(s_.position, duration, false, false, GracesToNote(frame, e));
    PlaceDirections();

    SetEntryStem(s_, e);
    const bool marked = s_.items.notations && s_.items.notations.hasChildNodes();
    s_.lastNote = LoadEntry(run_, entry, frame, s_.measure, part_, s_.staff, e, s_.position, marked);
    s_.wroteEntry = true;
    if (!s_.firstNote) s_.firstNote = s_.lastNote;

    // Items due at this entry's start mark it; one that came due inside the
    // entry before marks that one (the voice's pending note). Where that
    // place is a hidden rest, they wait for this entry or the next note.
    if (s_.items.earlierNotations) {
      dom::Node target = s_.beams[s_.voice2Mode ? Voice2Notes : Voice1Notes].pending;
      if (!target) target = s_.lastNote;
      Mark(target, s_.items.earlierNotations);
    }
    if (model::isNamed(s_.lastNote, "note")) {
      s_.layerNote = s_.staffNote = s_.lastNote;
      Mark(s_.lastNote, s_.carried);
    }
    Mark(s_.lastNote, s_.items.notations);

    if (second) {
      s_.voice2Time += duration;
      s_.voice2Mode = true;
    } else {
      s_.voice1Time += duration;
      s_.launchSpan = (flags & ef::LaunchesVoice2) ? duration : 0;
      s_.voice2Mode = false;
    }
    s_.position += duration;
    BeamEntry(s_, entry, s_.lastNote);
    StyleCheck(s_.position);
  }

  // For a grace note: how many grace notes of its voice stand from it (it
  // counted) to the note they come before; 0 for any other entry, and for
  // grace notes that no note of their voice follows in the frame.
  static std::int16_t GracesToNote(const Tgf& frame, std::int16_t e) {
    const std::shared_ptr<Entry> grace = frame.Entries(e);
    if (!grace || !(grace->Ef() & ef::Grace)) return 0;
    const std::int32_t voice = grace->Ef() & ef::Voice2;
    std::int16_t graces = 1;
    for (std::int16_t next = static_cast<std::int16_t>(e + 1); next <= frame.NumEntries(); ++next) {
      const std::shared_ptr<Entry> entry = frame.Entries(next);
      if (!entry || (entry->Ef() & ef::Voice2) != voice) return 0;
      if (!(entry->Ef() & ef::Grace)) return entry->Actdur() > 0 || FillsMeasure(*entry, frame) ? graces : 0;
      ++graces;
    }
    return 0;
  }

  // Clef changes after the layer's last entry.
  void LeftClefs() {
    while (s_.moreClefs) {
      if (part_.Clefs(s_.staff) != s_.nextClef) {
        const std::int32_t time = ClefTime();
        if (s_.position > time) AppendDuration(run_, s_.measure, "backup", s_.position - time);
        if (s_.position < time) AppendDuration(run_, s_.measure, "forward", time - s_.position);
        s_.position = time;
        WriteClefChange();
        StyleCheck(s_.position);
      }
      AdvanceClef();
    }
  }

  void MeasureEnd(std::int16_t staves) {
    // Every voice of every staff is written: each tie stop finds its start.
    SettleTies(run_);
    // Spanner numbers whose stop was written are free again.
    for (auto& kind : run_.SpannerSlots)
      for (auto& slot : kind)
        if (slot.Stopped) slot = Run::OutputShapeData{};
    // An entry-attached spanner that ended by now without its stop being
    // written loses its start.
    SmartShape shape;
    shape.FinaleVersion(run_.FinaleVersion);
    for (std::size_t i = 0; i < 6; ++i)
      for (int kind = Run::Slur; kind <= Run::PullOff; ++kind) {
        Run::OutputShapeData& slot = run_.SpannerSlots[static_cast<std::size_t>(kind)][i];
        if (slot.Stopped || slot.ShapeId <= 0) continue;
        shape.Load(slot.ShapeId, 0);
        if (shape.StartMeas() <= s_.m && shape.StopMeas() <= s_.m) {
          if (slot.Element && slot.Element.parentNode()) {
            // The start goes, and so do the `technical` and `notations`
            // it leaves empty.
            dom::Node parent = slot.Element.parentNode();
            parent.removeChild(slot.Element);
            while ((model::isNamed(parent, "technical") || model::isNamed(parent, "notations")) &&
                   !parent.firstChild() && parent.parentNode()) {
              dom::Node up = parent.parentNode();
              up.removeChild(parent);
              parent = up;
            }
          }
          slot = Run::OutputShapeData{};
        }
      }

    if (s_.measure) {
      dom::Node right;
      for (dom::Node n = s_.measure.firstChild(); n && !right; n = n.nextSibling())
        if (model::isNamed(n, "barline") && n.getAttribute("location").value_or("") == "right") right = n;
      if (right) {
        s_.measure.removeChild(right);
        s_.measure.appendChild(right);
      }
      BarlineFermatas(right);
    }
    for (std::int16_t staff = 1; staff <= staves; ++staff) {
      if (part_.StyleChangeMeasure(staff) != s_.m) continue;
      if (part_.OutOfRange(staff, kMeasureEnd)) SwitchStaffStyle(run_, s_.measure, part_, staff, kMeasureEnd, false);
      part_.NextStyleChange(staff);
    }
  }

  // The fermatas that stand at the measure's end go on its right barline
  // (made when it has none), before its ending and repeat; the same
  // fermata of several staves of the part stands there once, and a barline
  // holds two.
  void BarlineFermatas(dom::Node right) {
    std::vector<dom::Node>& fermatas = run_.BarlineFermatas;
    std::vector<std::string> types;
    for (const dom::Node& fermata : fermatas) {
      const std::string type = fermata.getAttribute("type").value_or("upright");
      if (std::find(types.begin(), types.end(), type) != types.end()) continue;
      if (types.size() == 2) {
        SkipMark({std::to_string(part_.Number()), std::to_string(s_.m), "fermata"},
                 "a barline holds two fermatas; this one of the measure's end is left out");
        continue;
      }
      types.push_back(type);
      if (!right) {
        right = AppendElement(s_.measure, "barline");
        right.setAttribute("location", "right");
      }
      dom::Node before;
      for (dom::Node n = right.firstChild(); n && !before; n = n.nextSibling())
        if (model::isNamed(n, "ending") || model::isNamed(n, "repeat")) before = n;
      if (before)
        right.insertBefore(fermata, before);
      else
        right.appendChild(fermata);
    }
    fermatas.clear();
  }

  MeasureState s_;
  Run& run_;
  XmlPart& part_;
};

}  // namespace

void LoadMeasure(Run& run, XmlPart& part, dom::Node measure) {
  MeasureWriter writer(run, part, measure);
  GuardSaving(
      "ToXml LoadMeasure error ", Code(0x80040345), [&] { writer.Write(); },
      [&](const rt::Error& e) -> bool {
        writer.FreeFrame();
        if (e.source() != kSource)
          Fail(Code(0x80040345), "ToXml LoadMeasure error " + std::to_string(e.number()) + " in staff " +
                                     std::to_string(writer.Instrument()) + ", measure " +
                                     std::to_string(part.Measure()) + ": \r\n" + e.description());
        return false;
      });
}

dom::Node LoadEmptyMeasure(Run& run, dom::Node measure, XmlPart& part, std::int16_t staff, std::int32_t& duration) {
  return Guard("ToXml LoadEmptyMeasure error ", Code(0x8004034B), [&] {
    const auto slot = static_cast<std::int16_t>(part.StartSlot() + staff - 1);
    const std::int16_t instrument = FxSlotToInst(slot, 0);
    duration = FxGetMeasureDuration(instrument, part.Measure());
    dom::Node note = NewElement(run.Score(), "note");
    // A staff that hides its rests (a tablature staff) shows no measure rest.
    if (const Run::StaffDisplay* display = run.DisplayOf(staff); display && !display->RestsShown)
      note.setAttribute("print-object", "no");
    AppendElement(note, "rest").setAttribute("measure", "yes");
    AppendElement(note, "duration", std::to_string(duration));
    const std::int16_t voice = VoiceNumber(part.Layers(staff), false, staff);
    AppendElement(note, "voice", std::to_string(voice));
    if (part.Staves() >= 2) AppendElement(note, "staff", std::to_string(staff));
    part.UseVoice(voice);
    measure.appendChild(note);
    return note;
  });
}

}  // namespace trelmont::exporting
