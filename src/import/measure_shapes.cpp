// Measure-attached spanners: wedges, dashes, brackets, octave shifts and
// trill lines, placed by time in the measure rather than on entries.
//
// A measure's wedges, dashes, brackets and octave shifts are taken in time
// order (`PairLineHalves`): a stop closes the open line of its kind and
// number, whatever voice either is written in (the stop after the note it
// ends on in voice 1, the next start on a hidden rest of voice 2, earlier in
// time), and a line that ends where the next of its number starts closes
// first. A trill line belongs to its staff and is taken as it comes.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/errors.hpp"
#include "common/expression_playback.hpp"
#include "common/finale_com.hpp"
#include "import/loading_support.hpp"
#include "import/catalogues.hpp"
#include "import/run.hpp"
#include "import/spanners.hpp"
#include "model/custom_lines.hpp"
#include "model/element_access.hpp"
#include "model/xml_part.hpp"
#include "records/answers.hpp"
#include "records/shapes.hpp"
#include "runtime/error.hpp"
#include "runtime/numbers.hpp"
#include "runtime/strings.hpp"

namespace trelmont::importing {

using loading::Attribute;

namespace {

// The bracket shapes the host draws without a custom line, by the complete
// name of a bracket's line type and hooks.
constexpr struct {
  std::string_view name;
  std::int16_t type;
} kBrackets[] = {
    {"bracket-solid-start-none-stop-none", 11},    {"bracket-solid-start-none-stop-up", 13},
    {"bracket-solid-start-none-stop-down", 12},    {"bracket-solid-start-up-stop-up", 19},
    {"bracket-solid-start-down-stop-down", 18},    {"bracket-dashed-start-none-stop-none", 10},
    {"bracket-dashed-start-none-stop-up", 6},      {"bracket-dashed-start-none-stop-down", 7},
    {"bracket-dashed-start-up-stop-up", 23},       {"bracket-dashed-start-down-stop-down", 22},
};

// Nine tenths of the way from `from` to `to`: where a trill line ends
// before the note it stops at, as the host draws one.
std::int32_t NineTenths(std::int32_t from, std::int32_t to) {
  return rt::toInt32((static_cast<double>(to) - from) * 0.9 + from);
}

// The next (or previous) note of `note`'s voice in the stream, a chord's
// first note; none past a `backup` or `forward` or a note of another voice.
dom::Node NeighbourInVoice(const dom::Node& note, bool next) {
  const std::string voice = model::childText(note, "voice");
  for (dom::Node n = next ? note.nextSibling() : note.previousSibling(); n;
       n = next ? n.nextSibling() : n.previousSibling()) {
    if (model::isNamed(n, "backup") || model::isNamed(n, "forward")) return {};
    if (!model::isNamed(n, "note") || model::hasChild(n, "chord")) continue;
    return model::childText(n, "voice") == voice ? n : dom::Node();
  }
  return {};
}

// Where an end written on `element`'s note is drawn: over that note, or,
// on a grace note that stands before its note, left of that note by the
// grace notes from this one on (`SmartShape::EndOverGraces`). Grace notes
// with no note after them in their voice are drawn where the time is, over
// the first of them: `moved` tells an end on a later one.
std::int16_t EndOverGraces(const dom::Node& element, bool& moved) {
  moved = false;
  dom::Node note = element;
  while (note && !model::isNamed(note, "note")) note = note.parentNode();
  if (!note || !model::hasChild(note, "grace")) return 0;
  std::int16_t graces = 1;
  for (dom::Node n = NeighbourInVoice(note, true); n; n = NeighbourInVoice(n, true)) {
    if (!model::hasChild(n, "grace")) return SmartShape::EndOverGraces(graces);
    ++graces;
  }
  const dom::Node before = NeighbourInVoice(note, false);
  moved = before && model::hasChild(before, "grace");
  return 0;
}

// A started wedge, line or shift waiting for its stop.
bool OpenShape(const MeasureShapeData& r) { return r.ShapeType >= 0 && r.StartMeas > 0; }

// The element a log line names for a line left out: its words go with it.
std::string LineElement(const std::string& kind, const std::string& words) {
  return words.empty() ? kind : kind + " and its words \"" + words + "\"";
}

class MeasureShapeLoad {
 public:
  MeasureShapeLoad(Run& run, const dom::Node& element, XmlPart& part, std::int16_t staff, std::int32_t position,
                   const std::string& placement, std::int32_t offset)
      : run_(run), element_(element), part_(part), staff_(staff), position_(position), placement_(placement),
        offset_(offset), at_(position) {}

  // Reads the half of the element: a trill line's is taken now, any other
  // is held for its measure's time order (`Take`).
  void Load(const dom::Node& detail);
  // Takes the half of `tag` and `type`, standing at `at`, into `r`, its
  // pending record (see `LineHalf::Take`). `words`: the token of the words
  // that form the direction with a dashes line or bracket (its custom
  // line's name), `wordsText` their text.
  void Take(MeasureShapeData& r, const std::string& tag, const std::string& type, std::int32_t at, bool lone,
            const std::string& words, const std::string& wordsText);
  // Ends `r`, an open `kind` ("wedge", "dashes", "bracket", "octave-shift")
  // that no stop closed, at the part's end or where a new start of its
  // number comes: a line at its last `continue`, a shift here (its notes
  // were read shifted, so the shape must cover them); a line without a
  // `continue` is skipped. Either way the log says so.
  void EndUnstopped(MeasureShapeData& r, const std::string& kind);

 private:
  void Start(MeasureShapeData& r) {
    r.StartMeas = part_.Measure();
    r.StartInst = instrument_;
    r.StartEntryEdu = at_;
    r.StartEndPtY = YPosition(element_, placement_, part_);
    r.StartNumber = part_.MeasureNumber();
    r.ContinueMeas = 0;
  }
  void Stop(MeasureShapeData& r) {
    r.StopMeas = part_.Measure();
    r.StopInst = instrument_;
    r.StopEntryEdu = at_;
  }
  // A stop here closes the start held in `r` (a shape or, for a shift of a
  // size the host has none for, nothing to draw); a stop without one is
  // left out (true).
  bool Unstarted(const MeasureShapeData& r, const std::string& kind) {
    if (r.StartMeas > 0) return false;
    SkipMark(loading::MarkAt(part_, kind), "its stop has no start");
    return true;
  }
  // Where the element stands in the measure: its place in the note stream
  // plus its offset. Its horizontal nudge is layout, which the shape has no
  // place for.
  std::int32_t Placed() { return PlacedTime(run_, element_, offset_, position_, part_); }
  static void ClearStop(MeasureShapeData& r) {
    r.StopMeas = 0;
    r.StopInst = 0;
    r.StopEntryEdu = 0;
  }
  // Answers the shape's number, 0 when nothing is written.
  std::int16_t Write(MeasureShapeData& r) {
    const std::int16_t n = LoadSmartShapeMeasure(run_, r);
    // Nothing of a finished shape passes to the next one of its number.
    ClearMeasureShapeData(r);
    return n;
  }
  // Draws `r` with the custom line of its LineName; false when there is none.
  bool UseCustomLine(MeasureShapeData& r) {
    const std::int16_t number = CustomLineNumber(run_, r.LineName);
    if (number < 1) return false;
    r.ShapeType = 29;
    r.SsLineStyleID = number;
    return true;
  }
  // `r`, a `kind` for which no line can be drawn, is left out with a log
  // line at its start.
  void NoLine(MeasureShapeData& r, const std::string& kind) {
    r.ShapeType = -1;
    SkipMark({std::to_string(part_.Number()), r.StartNumber, LineElement(kind, r.Words), r.StartMeas},
             "the document has no line it can be drawn with");
  }

  std::int16_t Instrument() const { return FxSlotToInst(static_cast<std::int16_t>(part_.StartSlot() + staff_ - 1), 0); }
  PendingTable<MeasureShapeData>* Table(const std::string& tag) {
    if (tag == "wedge") return &run_.PendingWedges;
    if (tag == "dashes") return &run_.PendingDashes;
    if (tag == "bracket") return &run_.PendingBrackets;
    if (tag == "octave-shift") return &run_.PendingOctaveShifts;
    return nullptr;
  }
  // A line's `continue` is where it ends should no stop come.
  void Continued(MeasureShapeData& r) {
    if (!OpenShape(r)) return;
    r.ContinueMeas = part_.Measure();
    r.ContinueInst = instrument_;
    r.ContinueEntryEdu = at_;
    r.ContinueNumber = part_.MeasureNumber();
  }
  void StopShift(MeasureShapeData& r);
  // Where the trill line's end on this element is drawn (`EndOverGraces`);
  // one that cannot stand on its grace note is named in the log.
  std::int16_t TrillEndX(const std::string& end) {
    bool moved = false;
    const std::int16_t x = EndOverGraces(element_, moved);
    if (moved)
      HoldMark(loading::MarkAt(part_, {}), "the trill line's " + end +
               " on a grace note that no note of its voice follows stands on the first of those grace notes");
    return x;
  }
  // An octave shift stands where it is written (below): its offset is set
  // aside, with a log line.
  void SetOffsetAside() {
    if (offset_ == 0 || part_.Divisions() <= 0) return;
    offset_ = 0;
    HoldMark(loading::MarkAt(part_, {}),
             "the offset of an octave shift is set aside: it stands where it is written, over the notes it shifts");
  }
  void FinishWedge(MeasureShapeData& r) {
    r.StopEndPtY = r.StartEndPtY;
    Write(r);
  }
  void FinishDashes(MeasureShapeData& r) {
    r.StopEndPtY = r.StartEndPtY;
    if (!r.LineName.empty() && !UseCustomLine(r)) NoLine(r, "dashes");
    Write(r);
  }
  void FinishBracket(MeasureShapeData& r, const std::string& end);
  // A bracket end's hook: without `line-end`, none, so that the line and
  // its words are kept.
  std::string LineEnd() const {
    const std::string end = Attribute(element_, "line-end");
    return end.empty() ? "none" : end;
  }
  void OctaveShift(MeasureShapeData& r, const std::string& type);
  void Trill(const std::string& tag, const std::string& type, const dom::Node& detail);
  void StopTrill(MeasureShapeData& r);
  void EndTrillUnstopped(MeasureShapeData& r);
  void NoteWithoutWavyLine(MeasureShapeData& r, const dom::Node& note);
  void Reach(MeasureShapeData& r);

 public:
  // A note of the staff that carries no wavy line of its own, under the
  // staff's trill line.
  void PassTrillLine(const dom::Node& note) {
    MeasureShapeData& r = TrillRecord(run_, staff_);
    if (OpenShape(r)) NoteWithoutWavyLine(r, note);
  }

 private:
  void Wedge(MeasureShapeData& r, const std::string& type);
  void Dashes(MeasureShapeData& r, const std::string& type, const std::string& words, const std::string& wordsText);
  void Bracket(MeasureShapeData& r, const std::string& type, const std::string& words, const std::string& wordsText);
  // A wedge's opening from this element: kept only where it differs
  // noticeably from the document's; 0 keeps the document's.
  std::int16_t Spread() {
    const auto text = element_.getAttribute("spread");
    if (!text) return 0;
    // An opening that is no number is skipped; the wedge keeps the
    // document's.
    const std::optional<std::int16_t> spread = MarkNumber(*text, loading::MarkAt(part_, "wedge"), "spread");
    if (!spread) return 0;
    const std::int16_t s = rt::toInt16(*spread * 2.4);
    return std::abs(s - run_.WedgeSpread) >= 5 ? s : std::int16_t{0};
  }

  Run& run_;
  const dom::Node& element_;
  XmlPart& part_;
  std::int16_t staff_;
  std::int32_t position_;
  const std::string& placement_;
  std::int32_t offset_;
  std::int16_t instrument_ = 0;
  // Where the half stands: its place plus its offset (`Placed`), worked out
  // once as it is read.
  std::int32_t at_;
};

void MeasureShapeLoad::Load(const dom::Node& detail) {
  std::string tag, type;
  std::int16_t number = 1;
  // The words that form a direction with a dashes line or bracket: a line
  // left out takes them with it, which its log line says.
  const bool withWords = detail && detail.tagName() == "words";
  const std::string wordsText = withWords ? detail.text() : std::string();
  if (!element_) {
    tag = "wavy-line";
    type = "stop";
  } else {
    tag = element_.tagName();
    type = tag == "trill-mark" ? "start" : Attribute(element_, "type");
    // A continuing shift goes on to its real stop; a wedge or line notes
    // where it continues (below); a wavy line's continue is its running end.
    if (Continues(type) && tag == "octave-shift") return;
    if (tag != "trill-mark" && tag != "wavy-line") {
      const std::optional<std::int16_t> numbered = SpannerNumber(element_, part_, LineElement(tag, wordsText));
      if (!numbered) return;
      number = *numbered;
    }
  }
  if (staff_ == 0)
    Fail(kNoShapeStaff,
         "No staff data provided for loading " + tag + " shape in measure " + std::to_string(part_.Measure()));
  std::string words;
  if (withWords) {
    loading::NoteReplacedCharacters(run_, part_, "words", wordsText);
    words = lines::WordsToken(wordsText, Attribute(detail, "font-weight") == "bold",
                              Attribute(detail, "font-style") == "italic");
  }
  instrument_ = Instrument();
  if (tag == "trill-mark" || tag == "wavy-line") {
    at_ = Placed();
    Trill(tag, type, detail);
    return;
  }
  PendingTable<MeasureShapeData>* table = Table(tag);
  if (!table) return;
  const bool opens = tag == "wedge" ? type == "crescendo" || type == "diminuendo" : type != "stop";
  const bool continues = Continues(type);
  // A half whose number has no record is skipped now, as the file gives
  // it; a continue of one ends nothing and goes unsaid.
  MeasureShapeData* r = PendingRecord(*table, number);
  if (!r) {
    if (!continues)
      SkipUnnumberedHalf(run_, part_, element_, false, !opens, number, instrument_, LineElement(tag, wordsText));
    return;
  }
  if (tag == "octave-shift") SetOffsetAside();
  LineHalf half;
  half.Line = r;
  half.Is = continues ? LineHalf::Continue : opens ? LineHalf::Start : LineHalf::Stop;
  half.Time = Placed();
  half.Staff = instrument_;
  half.Voice = SpannerVoice(element_);
  half.Open = [r] { return r->StartMeas > 0; };
  half.SetAside = [r] { return SetRecordAside(*r); };
  half.Take = [&run = run_, &part = part_, element = element_, staff = staff_, position = position_,
               placement = placement_, offset = offset_, tag, type, r, at = half.Time, words, wordsText](bool lone) {
    Guard("FromXml LoadShapeDataMeasure error ", answers::Code(0x800404AB), [&] {
      MeasureShapeLoad(run, element, part, staff, position, placement, offset)
          .Take(*r, tag, type, at, lone, words, wordsText);
    });
  };
  HoldLineHalf(run_, std::move(half));
}

void MeasureShapeLoad::Take(MeasureShapeData& r, const std::string& tag, const std::string& type, std::int32_t at,
                            bool lone, const std::string& words, const std::string& wordsText) {
  instrument_ = Instrument();
  at_ = at;
  if (lone) {
    SkipMark(loading::MarkAt(part_, tag), "its stop has no start");
    return;
  }
  if (Continues(type)) Continued(r);
  else if (tag == "octave-shift") OctaveShift(r, type);
  else if (tag == "wedge") Wedge(r, type);
  else if (tag == "dashes") Dashes(r, type, words, wordsText);
  else if (tag == "bracket") Bracket(r, type, words, wordsText);
}

void MeasureShapeLoad::OctaveShift(MeasureShapeData& r, const std::string& type) {
  StaffOctaveShift& shift = loading::OctaveShiftOf(run_, staff_);
  // The staff's notes take the shift by their time, whatever voice they are
  // read in.
  auto set = [&](std::int16_t octaves) { shift.Set(part_.Measure(), position_, octaves); };
  // The shift covers exactly the notes read while it is open: its ends stand
  // where the direction is written. An offset could move an end inside a
  // note (of this voice or another), which the export then writes inside or
  // outside the shift against the import, an octave off: it was set aside
  // as the half was read, with a log line. A nudge is layout and moves
  // nothing.
  if (type != "stop") {
    EndUnstopped(r, "octave-shift");
    Start(r);
    ClearStop(r);
    r.StopEndPtY = r.StartEndPtY;
    if (type != "up" && type != "down") return;
    // The format's size when the file gives none.
    const auto sizeText = element_.getAttribute("size");
    std::optional<std::int16_t> size = 8;
    if (sizeText) size = MarkNumber(*sizeText, loading::MarkAt(part_, "octave-shift"), "size");
    if (!size) size = 8;
    const bool down = type == "down";
    if (*size == 8) {
      r.ShapeType = down ? 5 : 4;
      set(down ? -1 : 1);
    } else if (*size == 15) {
      r.ShapeType = down ? 21 : 20;
      set(down ? -2 : 2);
    } else {
      // Held open, so its stop closes it quietly; nothing shifts its notes.
      SkipMark(loading::MarkAt(part_, "octave-shift"),
               "the host shifts by one octave (size 8) or two (size 15), not by size " + std::to_string(*size) +
                   "; its notes keep their pitch and are shown unshifted",
               Many(
                   [](long n) {
                     return "the host shifts by one octave (size 8) or two (size 15): the part's " + std::to_string(n) +
                            " octave shifts of another size are left out, their notes keeping their pitch, shown "
                            "unshifted";
                   },
                   "size " + std::to_string(*size), "octave shift of another size"));
      r.ShapeType = -1;
      set(0);
    }
    return;
  }
  if (Unstarted(r, "octave-shift")) return;
  r.StopEndPtY = YPosition(element_, placement_, part_);
  StopShift(r);
}

// The shift ends here. A shift shifts one staff: a stop given on another
// staff closes it on the staff it began on, so no staff keeps a shift that
// the shape does not cover and no note changes its octave.
void MeasureShapeLoad::StopShift(MeasureShapeData& r) {
  Stop(r);
  std::int16_t staff = staff_;
  if (r.StartInst != 0 && r.StartInst != instrument_) {
    for (std::int16_t s = 1; static_cast<std::size_t>(s) <= run_.OctaveShift.size(); ++s) {
      if (FxSlotToInst(static_cast<std::int16_t>(part_.StartSlot() + s - 1), 0) != r.StartInst) continue;
      r.StopInst = r.StartInst;
      staff = s;
      break;
    }
  }
  loading::OctaveShiftOf(run_, staff).Set(part_.Measure(), position_, 0);
  if (const std::int16_t n = Write(r); n > 0) run_.ShiftShapes.push_back(n);
}

void MeasureShapeLoad::EndUnstopped(MeasureShapeData& r, const std::string& kind) {
  if (!OpenShape(r)) return;
  const std::string part = std::to_string(part_.Number());
  const std::string named = kind == "octave-shift" ? "octave shift" : kind == "dashes" ? "dashes line" : kind;
  const std::string begun = "the " + named + " begun in measure " + r.StartNumber + " has no stop: ";
  // Where a line stands at the shape's end, the measure it began in is its
  // value on the part's line of many.
  const std::string from = "begun in measure " + r.StartNumber;
  // The part's lines of such shapes, one a kind and ending, name how many.
  const auto many = [&named](std::string ending, std::string value = {}) {
    return Many(
        [named, ending](long n) {
          return "the part's " + std::to_string(n) + " " + named + "s without a stop " + ending;
        },
        std::move(value), "unstopped " + named + " " + ending);
  };
  if (kind == "octave-shift") {
    HoldMark({part, part_.MeasureNumber(), {}},
             begun + (element_ ? "it ends where the next one of its number starts" : "it ends with the part"),
             many(element_ ? "end where the next one of their number starts" : "end with the part", from));
    instrument_ = Instrument();
    r.StopEndPtY = r.StartEndPtY;
    StopShift(r);
    return;
  }
  if (r.ContinueMeas >= 1) {
    HoldMark({part, r.ContinueNumber, {}, r.ContinueMeas}, begun + "it ends at its last continue",
             many("end at their last continue", from));
    r.StopMeas = r.ContinueMeas;
    r.StopInst = r.ContinueInst;
    r.StopEntryEdu = r.ContinueEntryEdu;
  } else if (!r.Words.empty()) {
    // The words are not lost with the line: they stand where they are
    // written, on a line of no length.
    HoldMark({part, r.StartNumber, {}, r.StartMeas}, begun + "its words \"" + r.Words + "\" stand alone, on a line of no length",
             many("have their words stand alone, on lines of no length", "\"" + r.Words + "\""));
    r.StopMeas = r.StartMeas;
    r.StopInst = r.StartInst;
    r.StopEntryEdu = r.StartEntryEdu;
  } else {
    SkipMark({part, r.StartNumber, kind, r.StartMeas}, "its start has no stop");
    ClearMeasureShapeData(r);
    return;
  }
  if (kind == "wedge")
    FinishWedge(r);
  else if (kind == "dashes")
    FinishDashes(r);
  else
    FinishBracket(r, "none");
}

void MeasureShapeLoad::Trill(const std::string& tag, const std::string& type, const dom::Node& detail) {
  MeasureShapeData& r = TrillRecord(run_, staff_);
  if (!element_) {
    // The part ends with the line open.
    if (OpenShape(r)) EndTrillUnstopped(r);
    return;
  }
  if (type == "start") {
    // A line still open ends as a note without a wavy line here would end
    // it, so that a new line never takes its place unseen.
    if (OpenShape(r)) {
      NoteWithoutWavyLine(r, dom::Node());
      EndTrillUnstopped(r);
    }
    r.LineName.clear();
    r.SsLineStyleID = 0;
    if (tag == "wavy-line") {
      r.ShapeType = 17;
    } else if (!detail || detail.tagName() != "accidental-mark") {
      r.ShapeType = 14;
    } else {
      const std::string side = Attribute(detail, "placement");
      r.LineName = "trill-" + (side.empty() ? std::string("above") : side) + "-" + detail.text();
      if (!UseCustomLine(r)) r.ShapeType = 14;
    }
    Start(r);
    // The line stands on the side it is placed on, whatever height its
    // file gives it: one drawn on the other side stands at its side's
    // default height.
    if ((placement_ == "above" || placement_ == "below") &&
        SmartShape::PlacedBelow(r.StartEndPtY) != (placement_ == "below"))
      r.StartEndPtY = DefaultYPosition(element_, placement_);
    r.StartEndPtX = TrillEndX("start");
    r.StopEndPtX = r.StartEndPtX;
    if (r.LineName.rfind("trill-below", 0) == 0 && !element_.hasAttribute("default-y") &&
        !element_.hasAttribute("relative-y"))
      r.StartEndPtY = static_cast<std::int16_t>(r.StartEndPtY + 20);
    r.StopMeas = r.StartMeas;
    r.StopInst = r.StartInst;
    r.StopEntryEdu = r.StartEntryEdu;
    r.StopEndPtY = r.StartEndPtY;
    r.Voice = SpannerVoice(element_);
    r.Reached = {r.StartMeas, position_};
    r.Passed = {};
    r.Unmarked = {};
  } else if (type == "continue") {
    r.StopMeas = part_.Measure();
    r.StopInst = r.StartInst;
    r.StopEntryEdu = at_;
    r.StopEndPtY = r.StartEndPtY;
    r.StopEndPtX = TrillEndX("stop");
    // The line goes on past the notes without a wavy line before this one.
    r.Unmarked = {};
    Reach(r);
  } else if (type == "stop") {
    if (!OpenShape(r)) {
      SkipMark(loading::MarkAt(part_, "wavy-line"), "its stop has no start");
      return;
    }
    StopTrill(r);
    Write(r);
  }
}

// The stop stands on its own note, in its own measure, whatever notes
// without a wavy line the line passed over on its way: the line ends nine
// tenths of the way from the last of them (or from its last start or
// continue, or from the start of the stop's measure) to the stopping note.
void MeasureShapeLoad::StopTrill(MeasureShapeData& r) {
  const std::int16_t measure = part_.Measure();
  const MeasureShapeData::Place here{measure, position_};
  MeasureShapeData::Place last{r.StopMeas, r.StopEntryEdu};
  for (const MeasureShapeData::Place& note : {r.Reached, r.Passed})
    if (note.known() && note < here && note > last) {
      last = note;
      break;
    }
  const std::int32_t from = last.Meas < measure ? 0 : last.Edu;
  r.StopInst = r.StartInst;
  r.StopEndPtY = r.StartEndPtY;
  r.StopEndPtX = TrillEndX("stop");
  r.StopMeas = measure;
  r.StopEntryEdu = from;
  if (position_ > from) {
    const std::int32_t x = XPosition(element_, offset_, position_, part_);
    // Without an offset of its own the line ends nine tenths of the way
    // to the stopping note.
    r.StopEntryEdu =
        x != 0 ? position_ + x : NineTenths(from, position_);
  }
}

// A line without a stop of its own ends where the first note of its voice
// after its last start or continue that has no wavy line put its end, else
// towards the end of the part's last measure, as such a note there would.
void MeasureShapeLoad::EndTrillUnstopped(MeasureShapeData& r) {
  if (!r.Unmarked.known()) NoteWithoutWavyLine(r, dom::Node());
  r.StopInst = r.StartInst;
  r.StopEndPtY = r.StartEndPtY;
  if (r.Unmarked.known()) {
    // Past its last start or continue, the end is no grace note's.
    r.StopMeas = r.Unmarked.Meas;
    r.StopEntryEdu = r.Unmarked.Edu;
    r.StopEndPtX = 0;
  }
  Write(r);
}

// A note at `position_` of this measure that carries no wavy line (`note`,
// or none for the part's end or a new start) under the open line `r`: a
// note of its voice takes the line over it; the first after its last start
// or continue marks where it ends should nothing more of it come: nine
// tenths of the way there from that start or continue, or, in a later
// measure, nine tenths of the way to the end of the measure of that start or
// continue, so that the end stays on the note it was written on. A note of
// another voice marks that only from a later measure: a voice that stops
// writing notes does not take its line on to the part's end.
void MeasureShapeLoad::NoteWithoutWavyLine(MeasureShapeData& r, const dom::Node& note) {
  const std::int16_t measure = part_.Measure();
  const bool ofItsVoice = !note || rt::trim(model::childText(note, "voice"), rt::kWhiteSpace) == r.Voice;
  if (note && ofItsVoice && !model::hasChild(note, "chord")) Reach(r);
  const bool later = measure > r.StopMeas || (ofItsVoice && measure == r.StopMeas && position_ > r.StopEntryEdu);
  if (r.Unmarked.known() || !later) return;
  const std::int32_t to = measure > r.StopMeas ? FxGetMeasureDuration(r.StopInst, r.StopMeas) : position_;
  r.Unmarked = {r.StopMeas, to > r.StopEntryEdu ? NineTenths(r.StopEntryEdu, to) : r.StopEntryEdu};
}

// The line has come to a note of its voice at `position_` of this measure.
void MeasureShapeLoad::Reach(MeasureShapeData& r) {
  const MeasureShapeData::Place here{part_.Measure(), position_};
  if (here <= r.Reached) return;
  r.Passed = r.Reached;
  r.Reached = here;
}

void MeasureShapeLoad::Wedge(MeasureShapeData& r, const std::string& type) {
  if (type == "crescendo" || type == "diminuendo") {
    EndUnstopped(r, "wedge");
    // A crescendo's opening is read at its stop, a diminuendo's here.
    r.ShapeType = type == "crescendo" ? 3 : 2;
    Start(r);
    ClearStop(r);
    if (r.ShapeType == 2) r.Spread = Spread();
    return;
  }
  if (Unstarted(r, "wedge")) return;
  Stop(r);
  if (r.ShapeType == 3) r.Spread = Spread();
  FinishWedge(r);
}

void MeasureShapeLoad::Dashes(MeasureShapeData& r, const std::string& type, const std::string& words,
                              const std::string& wordsText) {
  if (type == "start") {
    EndUnstopped(r, "dashes");
    r.ShapeType = 10;
    Start(r);
    ClearStop(r);
    r.LineName = words.empty() ? std::string() : words + "-dashes";
    r.Words = wordsText;
    return;
  }
  if (Unstarted(r, "dashes")) return;
  Stop(r);
  FinishDashes(r);
}

void MeasureShapeLoad::Bracket(MeasureShapeData& r, const std::string& type, const std::string& words,
                               const std::string& wordsText) {
  if (type == "start") {
    EndUnstopped(r, "bracket");
    const std::string lineType = element_.getAttribute("line-type").value_or("solid");
    const std::string end = LineEnd();
    if (lineType == "dashed") r.ShapeType = end == "up" ? 23 : end == "none" ? 10 : 22;
    else r.ShapeType = end == "up" ? 19 : end == "none" ? 11 : 18;
    Start(r);
    ClearStop(r);
    r.SsLineStyleID = 0;
    r.LineName = "bracket-" + lineType + "-start-" + end;
    if (!words.empty()) r.LineName = words + "-" + r.LineName;
    r.Words = wordsText;
    return;
  }
  if (Unstarted(r, "bracket")) return;
  Stop(r);
  FinishBracket(r, LineEnd());
}

void MeasureShapeLoad::FinishBracket(MeasureShapeData& r, const std::string& end) {
  r.StopEndPtY = r.StartEndPtY;
  r.LineName += "-stop-" + end;
  bool known = false;
  for (const auto& b : kBrackets)
    if (b.name == r.LineName) {
      r.ShapeType = b.type;
      known = true;
    }
  if (!known && !UseCustomLine(r)) NoLine(r, "bracket");
  // The host draws a trill's extension with the same line.
  if (r.LineName == "bracket-wavy-start-none-stop-none")
    HoldMark({std::to_string(part_.Number()), r.StartNumber, {}, r.StartMeas},
             "the wavy bracket without hooks or words is the host's plain wavy line: it comes back as a wavy line "
             "over the notes");
  Write(r);
}

}  // namespace

void EndOpenMeasureShapes(Run& run, XmlPart& part) {
  Guard("FromXml LoadShapeDataMeasure error ", answers::Code(0x800404AB), [&] {
    if (part.Measure() < 1) return;
    const std::pair<PendingTable<MeasureShapeData>*, std::string> kinds[] = {
        {&run.PendingWedges, "wedge"},
        {&run.PendingDashes, "dashes"},
        {&run.PendingBrackets, "bracket"},
        {&run.PendingOctaveShifts, "octave-shift"}};
    for (const auto& [table, kind] : kinds)
      for (MeasureShapeData& r : *table) {
        if (!OpenShape(r)) continue;
        // The staff it began on, where a shift ends.
        std::int16_t staff = 1;
        for (std::int16_t s = 1; s <= part.Staves(); ++s)
          if (FxSlotToInst(static_cast<std::int16_t>(part.StartSlot() + s - 1), 0) == r.StartInst) staff = s;
        const std::int32_t end = FxGetMeasureDuration(r.StartInst, part.Measure());
        MeasureShapeLoad(run, dom::Node(), part, staff, end, "", 0).EndUnstopped(r, kind);
      }
  });
}

void HeldTimes::Sort() {
  std::stable_sort(entries_.begin(), entries_.end(),
                   [](const Times& a, const Times& b) { return a.written < b.written; });
  latestTo_.resize(entries_.size());
  earliestFrom_.resize(entries_.size());
  for (std::size_t i = 0; i < entries_.size(); ++i)
    latestTo_[i] = i > 0 ? std::max(latestTo_[i - 1], entries_[i].held) : entries_[i].held;
  for (std::size_t i = entries_.size(); i-- > 0;)
    earliestFrom_[i] = i + 1 < entries_.size() ? std::min(earliestFrom_[i + 1], entries_[i].held) : entries_[i].held;
}

std::int32_t HeldTimes::At(std::int32_t written, bool& parted) const {
  parted = true;
  const auto later = std::lower_bound(entries_.begin(), entries_.end(), written,
                                      [](const Times& t, std::int32_t w) { return t.written < w; });
  const auto i = static_cast<std::size_t>(later - entries_.begin());
  // Past every entry held before it, and at or before every entry held from
  // it on.
  const std::int64_t after = i > 0 ? std::int64_t{latestTo_[i - 1]} + 1 : std::numeric_limits<std::int64_t>::min();
  const std::int64_t upTo = i < entries_.size() ? earliestFrom_[i] : std::numeric_limits<std::int64_t>::max();
  if (after > upTo) {
    parted = false;
    return static_cast<std::int32_t>(upTo);
  }
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(written, after, upTo));
}

void SettleShiftEnds(Run& run, XmlPart& part, const std::vector<HeldTimes>& staves) {
  Guard("FromXml LoadShapeDataMeasure error ", answers::Code(0x800404AB), [&] {
    const std::int16_t measure = part.Measure();
    // The host's time of an end written at `time` on the staff of
    // `instrument`; a time the host's entries do not part as the file's
    // parted them is named.
    auto held = [&](std::int16_t instrument, std::int32_t time, const char* end) {
      for (std::size_t s = 0; s < staves.size(); ++s) {
        if (FxSlotToInst(static_cast<std::int16_t>(part.StartSlot() + s), 0) != instrument) continue;
        bool parted = true;
        const std::int32_t at = staves[s].At(time, parted);
        if (!parted)
          HoldMark(loading::MarkAt(part, {}),
                   std::string("the octave shift's ") + end + " stands before notes of staff " + std::to_string(s + 1) +
                       " that the host holds before a note of another voice written earlier: that note sounds "
                       "on the other side of the " + end + ", an octave away from its pitch");
        return at;
      }
      return time;
    };
    for (MeasureShapeData& r : run.PendingOctaveShifts)
      if (OpenShape(r) && r.StartMeas == measure) r.StartEntryEdu = held(r.StartInst, r.StartEntryEdu, "start");
    for (const std::int16_t n : run.ShiftShapes) {
      SmartShape shape;
      shape.FinaleVersion(run.FinaleVersion);
      shape.Load(n, 0);
      const std::int32_t start = shape.StartMeas() == measure
                                     ? held(shape.StartInst(), shape.StartEntryEdu(), "start")
                                     : shape.StartEntryEdu();
      const std::int32_t stop =
          shape.StopMeas() == measure ? held(shape.StopInst(), shape.StopEntryEdu(), "stop") : shape.StopEntryEdu();
      if (start == shape.StartEntryEdu() && stop == shape.StopEntryEdu()) continue;
      shape.StartEntryEdu(start);
      shape.StopEntryEdu(stop);
      shape.Save();
    }
    run.ShiftShapes.clear();
  });
}

void PassTrillLine(Run& run, const dom::Node& note, XmlPart& part, std::int16_t staff, std::int32_t position) {
  Guard("FromXml LoadShapeDataMeasure error ", answers::Code(0x800404AB), [&] {
    MeasureShapeLoad(run, dom::Node(), part, staff, position, std::string(), 0).PassTrillLine(note);
  });
}

void LoadShapeDataMeasure(Run& run, const dom::Node& element, const dom::Node& detail, XmlPart& part,
                          std::int16_t staff, std::int32_t position, const std::string& placement,
                          std::int32_t offset) {
  Guard("FromXml LoadShapeDataMeasure error ", answers::Code(0x800404AB), [&] {
    MeasureShapeLoad(run, element, part, staff, position, placement, offset).Load(detail);
  });
}

}  // namespace trelmont::importing
