// Smart shapes: those attached to measure positions (hairpins, octave
// signs, trills, dashes, brackets, custom lines) become directions or
// ornaments at their start and stop items; those attached to entries
// (slurs, glissandos, slides, hammer-ons, pull-offs) become notations of the
// notes they join.
#include <string>

#include "common/expression_playback.hpp"
#include "common/text_commands.hpp"
#include "export/elements.hpp"
#include "export/spanners.hpp"
#include "export/texts.hpp"
#include "export/note_stream.hpp"
#include "model/answered.hpp"
#include "model/custom_lines.hpp"
#include "model/element_access.hpp"
#include "records/answers.hpp"
#include "records/custom_lines.hpp"
#include "records/shapes.hpp"
#include "runtime/msgbox.hpp"
#include "common/format.hpp"
#include "runtime/numbers.hpp"

namespace trelmont::exporting {

using answers::Code;

namespace {

std::int16_t Tenths(double units) { return rt::toInt16(units / 2.4); }

std::size_t StaffIndex(const Run& run, std::int16_t staff, std::size_t size) {
  (void)run;
  const std::size_t i = staff > 0 ? static_cast<std::size_t>(staff - 1) : 0;
  return i < size ? i : size;  // `size` = no such staff
}

Run::StateEnd& StateEndOf(Run& run, std::int16_t staff) {
  const std::size_t i = staff > 0 ? static_cast<std::size_t>(staff - 1) : 0;
  if (run.StateEnds.size() <= i) run.StateEnds.resize(i + 1);
  return run.StateEnds[i];
}

// The notes of `staff` are written `shift` octaves away from their pitch
// from `edu` in `measure` on.
void SetOctaveShift(Run& run, std::int16_t staff, std::int16_t shift, std::int16_t measure, std::int32_t edu) {
  const std::size_t i = StaffIndex(run, staff, run.OctaveShift.size());
  if (i < run.OctaveShift.size()) run.OctaveShift[i].Set(measure, edu, shift);
}

// The shift of `staff` at the latest time met.
std::int16_t OctaveShiftOf(Run& run, std::int16_t staff) {
  const std::size_t i = StaffIndex(run, staff, run.OctaveShift.size());
  return i < run.OctaveShift.size() ? run.OctaveShift[i].Latest() : std::int16_t{0};
}

// Opens a trill line on the staff on side `placement`, or closes it (empty).
void SetTrillOpen(Run& run, std::int16_t staff, const std::string& placement) {
  const std::size_t i = StaffIndex(run, staff, run.TrillOpen.size());
  if (i < run.TrillOpen.size()) run.TrillOpen[i] = placement;
}

// The stop of the trill line open on the staff, on the note where it ends,
// on the line's side; nothing when no trill is open there.
dom::Node TrillStop(Run& run, std::int16_t staff) {
  const std::size_t i = StaffIndex(run, staff, run.TrillOpen.size());
  if (i >= run.TrillOpen.size() || run.TrillOpen[i].empty()) return {};
  dom::Node notations = NewElement(run.Score(), "notations");
  dom::Node line = AppendElement(AppendElement(notations, "ornaments"), "wavy-line");
  line.setAttribute("type", "stop");
  line.setAttribute("placement", run.TrillOpen[i]);
  SetTrillOpen(run, staff, {});
  return notations;
}

std::string PlacementOf(std::int16_t y) { return SmartShape::PlacedBelow(y) ? "below" : "above"; }

// The start of a trill line on `ornaments`, its trill mark (when it has
// one) and its wavy line placed on the shape's side, which every later end
// of the line takes.
void TrillStart(Run& run, const SmartShape& shape, std::int16_t staff, dom::Node ornaments) {
  const std::string placement = PlacementOf(shape.StartEndPtY());
  if (dom::Node mark = model::childElement(ornaments, "trill-mark")) mark.setAttribute("placement", placement);
  dom::Node line = AppendElement(ornaments, "wavy-line");
  line.setAttribute("type", "start");
  line.setAttribute("placement", placement);
  SetTrillOpen(run, staff, placement);
  StateEndOf(run, staff).Trill = shape.StopMeas();
}

// The vertical offset of a start from its default place, written when it is
// at least 5 tenths.
void RelativeY(dom::Node element, std::int16_t y, const std::string& placement) {
  const std::int16_t offset = Tenths(static_cast<double>(y) - DefaultYPosition(element, placement));
  if (offset >= 5 || offset <= -5) element.setAttribute("relative-y", std::to_string(offset));
}

std::string LineEnd(std::int16_t style, const std::string& text, std::int16_t hi, std::int16_t lo, bool& both) {
  both = false;
  switch (style) {
    case 0:
      both = SmartShapeText(text) == "|";
      return both ? "both" : "none";
    case 1:
      return "arrow";
    case 3:
      if (hi == 0 && lo == 0) return "none";
      return hi < 0 ? "down" : "up";
    default:  // 2, and the styles we do not know
      return "none";
  }
}

// The custom lines drawn with a character: a wave, a dot.
constexpr std::int16_t kWave = '~';
constexpr std::int16_t kDot = '.';

// A wavy custom line is a trill line, whose start text is the trill mark
// (or a plain wavy line without text or hooks, as the host draws a trill's
// extension), unless the custom-line vocabulary names it a bracket that
// carries words or hooks: a wavy bracket, which keeps its words.
bool WavyBracket(std::int16_t number) {
  XmlCustomLine named;
  named.FromFinale(number);
  const lines::ParsedKey key = lines::ParseKey(named.Name());
  return key.core.rfind("bracket-wavy", 0) == 0 &&
         (key.core != "bracket-wavy-start-none-stop-none" || !key.start.empty() || !key.end.empty());
}

// The line type a custom line's bracket is written with: none for a solid
// line, which is the format's default.
std::string BracketLineType(const CustomLineDefinition& line) {
  if (line.LineType() == 1) return "dashed";
  if (line.LineType() == 2 && line.Linetypeinfo() == kDot) return "dotted";
  if (line.LineType() == 2 && line.Linetypeinfo() == kWave) return "wavy";
  return {};
}

dom::Node CustomLine(Run& run, SmartShape& shape, bool isStop, std::int16_t staff, dom::Node direction,
                     dom::Node& directionType, dom::Node& notations) {
  CustomLineDefinition line;
  if (!model::Answered({answers::CustomLineDefinitionAbsent}, [&] { line.Load(shape.SsLineStyleID(), 0); })) return {};
  const std::int16_t lineType = line.LineType();
  const std::int16_t info = line.Linetypeinfo();
  // A dotted line, and a wavy one with words or hooks, is a bracket of its
  // line type.
  const bool drawnBracket =
      lineType == 2 && (info == kDot || (info == kWave && WavyBracket(shape.SsLineStyleID())));
  if (lineType == 0 || lineType == 1 || drawnBracket) {
    const bool bracket = lineType != 1 || line.EndpointstyleStart() == 1 || line.EndpointstyleStart() == 3 ||
                         line.EndpointstyleEnd() == 1 || line.EndpointstyleEnd() == 3 ||
                         SmartShapeText(line.LeftStartText()) == "|" || SmartShapeText(line.RightEndText()) == "|";
    const Run::SpannerKind kind = bracket ? Run::Bracket : Run::Dashes;
    dom::Node element = NewElement(run.Score(), bracket ? "bracket" : "dashes");
    element.setAttribute("type", isStop ? "stop" : "start");
    LoadShapeNumber(run, element, kind, shape.Cmper(), bracket);
    bool both = false;
    if (bracket) {
      const std::string type = BracketLineType(line);
      if (!isStop && !type.empty()) element.setAttribute("line-type", type);
      const std::string end =
          isStop ? LineEnd(line.EndpointstyleEnd(), line.RightEndText(), line.EndarrowdataHi(), line.EndarrowdataLo(), both)
                 : LineEnd(line.EndpointstyleStart(), line.LeftStartText(), line.StartarrowdataHi(),
                           line.StartarrowdataLo(), both);
      element.setAttribute("line-end", end);
    }
    if (!isStop) {
      const std::string placement = PlacementOf(shape.StartEndPtY());
      direction.setAttribute("placement", placement);
      RelativeY(element, shape.StartEndPtY(), placement);
    }
    directionType.appendChild(element);
    if (!both) {
      if (isStop && !line.RightEndText().empty())
        LoadTextDirectionTypes(run, direction, line.RightEndText(), kShapeTextTag, dom::Node(), nullptr);
      if (!isStop && !line.LeftStartText().empty())
        LoadTextDirectionTypes(run, direction, line.LeftStartText(), kShapeTextTag, directionType, nullptr);
    }
    ClearOutputShapeIds(run, kind);
    return direction;
  }
  if (lineType == 2 && info == 32) {
    std::int16_t written = 0;
    std::int16_t y = 0;
    if (isStop && !line.RightEndText().empty()) {
      written = LoadTextDirectionTypes(run, direction, line.RightEndText(), kShapeTextTag, dom::Node(), nullptr);
      y = shape.StopEndPtY();
    } else if (!isStop && !line.LeftStartText().empty()) {
      written = LoadTextDirectionTypes(run, direction, line.LeftStartText(), kShapeTextTag, directionType, nullptr);
      y = shape.StartEndPtY();
    }
    if (written <= 0) return {};
    direction.removeChild(directionType);
    directionType = direction.selectSingleNode("direction-type");
    direction.setAttribute("placement", PlacementOf(y));
    return direction;
  }
  if (lineType == 2 && info == kWave) {
    if (isStop) return TrillStop(run, staff);
    notations = NewElement(run.Score(), "notations");
    dom::Node ornaments = AppendElement(notations, "ornaments");
    LoadTextNotations(run, notations, line.LeftStartText(), kShapeTextTag);
    TrillStart(run, shape, staff, ornaments);
    return notations;
  }
  return {};
}

struct BracketShape {
  std::int16_t type;
  const char* lineType;
  const char* startEnd;
  const char* stopEnd;
};
constexpr BracketShape kBrackets[] = {
    {11, "solid", "none", "none"},  {12, "solid", "none", "down"}, {13, "solid", "none", "up"},
    {18, "solid", "down", "down"},  {19, "solid", "up", "up"},     {6, "dashed", "none", "up"},
    {7, "dashed", "none", "down"},  {22, "dashed", "down", "down"}, {23, "dashed", "up", "up"},
};

}  // namespace

bool IsTrillLine(const SmartShape& shape) {
  switch (shape.ShapeType()) {
    case 14:
    case 17:
      return true;
    case 29: {
      CustomLineDefinition line;
      if (!model::Answered({answers::CustomLineDefinitionAbsent}, [&] { line.Load(shape.SsLineStyleID(), 0); }))
        return false;
      return line.LineType() == 2 && line.Linetypeinfo() == kWave && !WavyBracket(shape.SsLineStyleID());
    }
    default:
      return false;
  }
}

void EndStaffStates(Run& run, std::int16_t measure, std::int16_t staff) {
  Run::StateEnd& end = StateEndOf(run, staff);
  if (measure > end.OctaveShift && OctaveShiftOf(run, staff) != 0) SetOctaveShift(run, staff, 0, measure, 0);
  const std::size_t i = StaffIndex(run, staff, run.TrillOpen.size());
  if (measure > end.Trill && i < run.TrillOpen.size() && !run.TrillOpen[i].empty()) SetTrillOpen(run, staff, {});
}

dom::Node LoadMeasureShape(Run& run, SmartShape& shape, bool isStop, std::int16_t staff, std::int16_t measure,
                           std::int32_t edu) {
  return Guard("ToXml LoadMeasureShape error ", Code(0x800403E1), [&]() -> dom::Node {
    dom::Node direction = NewElement(run.Score(), "direction");
    dom::Node directionType = AppendElement(direction, "direction-type");
    dom::Node notations;
    const std::int16_t type = shape.ShapeType();
    const std::int16_t id = shape.Cmper();
    // The element of a simple spanner, its kind and whether number 1 is
    // written.
    dom::Node element;
    Run::SpannerKind kind = Run::Wedge;
    std::string placement;
    switch (type) {
      case 4:
      case 5:
      case 20:
      case 21: {
        element = NewElement(run.Score(), "octave-shift");
        kind = Run::OctaveShiftKind;
        const bool up = type == 4 || type == 20;
        const bool fifteen = type == 20 || type == 21;
        if (isStop) {
          const std::int16_t shift = OctaveShiftOf(run, staff);
          element.setAttribute("type", "stop");
          LoadShapeNumber(run, element, kind, id, false);
          element.setAttribute("size", shift == 2 || shift == -2 ? "15" : "8");
          SetOctaveShift(run, staff, 0, measure, edu);
        } else {
          element.setAttribute("type", up ? "up" : "down");
          LoadShapeNumber(run, element, kind, id, false);
          element.setAttribute("size", fifteen ? "15" : "8");
          SetOctaveShift(run, staff, static_cast<std::int16_t>((up ? -1 : 1) * (fifteen ? 2 : 1)), measure, edu);
          StateEndOf(run, staff).OctaveShift = shape.StopMeas();
          placement = up ? "below" : "above";
        }
        break;
      }
      case 2:
      case 3: {
        element = NewElement(run.Score(), "wedge");
        kind = Run::Wedge;
        const std::int16_t opening =
            (shape.FullCtrlFlag() & SmartShape::kWedgeSpreadGiven) ? Tenths(shape.FullCtrlY(1)) : run.DefaultWedgeSpread;
        const bool openEnd = (type == 2) != isStop;  // a diminuendo opens at its start
        element.setAttribute("type", isStop ? "stop" : type == 2 ? "diminuendo" : "crescendo");
        LoadShapeNumber(run, element, kind, id, false);
        if (!openEnd)
          element.setAttribute("spread", "0");
        else if (opening > 0)
          element.setAttribute("spread", std::to_string(opening));
        break;
      }
      case 14:
      case 17:
        if (isStop) return TrillStop(run, staff);
        notations = NewElement(run.Score(), "notations");
        {
          dom::Node ornaments = AppendElement(notations, "ornaments");
          if (type == 14) AppendElement(ornaments, "trill-mark");
          TrillStart(run, shape, staff, ornaments);
        }
        return notations;
      case 10:
        element = NewElement(run.Score(), "dashes");
        kind = Run::Dashes;
        element.setAttribute("type", isStop ? "stop" : "start");
        LoadShapeNumber(run, element, kind, id, false);
        break;
      case 29: {
        dom::Node result = CustomLine(run, shape, isStop, staff, direction, directionType, notations);
        if (!result || result.nodeName() == "notations") return result;
        if (staff > 0) AppendElement(direction, "staff", std::to_string(staff));
        return direction;
      }
      default:
        for (const BracketShape& b : kBrackets)
          if (b.type == type) {
            element = NewElement(run.Score(), "bracket");
            kind = Run::Bracket;
            element.setAttribute("type", isStop ? "stop" : "start");
            LoadShapeNumber(run, element, kind, id, true);
            if (!isStop) element.setAttribute("line-type", b.lineType);
            element.setAttribute("line-end", isStop ? b.stopEnd : b.startEnd);
          }
        if (!element) return {};
        break;
    }
    if (!isStop) {
      if (placement.empty()) {
        placement = PlacementOf(shape.StartEndPtY());
        direction.setAttribute("placement", placement);
      }
      RelativeY(element, shape.StartEndPtY(), placement);
    }
    directionType.appendChild(element);
    ClearOutputShapeIds(run, kind);
    if (staff > 0) AppendElement(direction, "staff", std::to_string(staff));
    return direction;
  });
}

void RemoveDuplicateWavyLine(Run&, dom::Node note) {
  Guard("ToXml RemoveDuplicateWavyLine error ", Code(0x800406D6), [&] {
    dom::NodeList lines = note.selectNodes(".//wavy-line");
    const long found = lines.length();
    if (found < 2) return;
    long removed = 0;
    for (long i = 0; i < found && removed < found - 1; ++i) {
      dom::Node line = lines.item(i);
      if (line.getAttribute("type").value_or("") != "continue") continue;
      dom::Node ornaments = line.parentNode();
      ornaments.removeChild(line);
      ++removed;
      if (!ornaments.firstChild()) {
        dom::Node notations = ornaments.parentNode();
        notations.removeChild(ornaments);
        if (!notations.firstChild()) notations.parentNode().removeChild(notations);
      }
    }
  });
}

dom::Node FindGlissSlideShape(Run& run, const SmartShape& shape) {
  return Guard("ToXml FindGlissSlideShape error ", Code(0x800406DB), [&]() -> dom::Node {
    const std::int16_t type = shape.ShapeType();
    if (type != 25 && type != 26) return {};
    const bool glissando = type == 25;
    const char* name = glissando ? "glissando" : "slide";
    CustomLineDefinition line;
    if (!model::Answered({answers::CustomLineDefinitionAbsent}, [&] { line.Load(shape.SsLineStyleID(), 0); }))
      return NewElement(run.Score(), name);
    const std::int16_t lineType = line.LineType();
    const std::int16_t info = line.Linetypeinfo();
    dom::Node element;
    if (lineType == 0) {
      element = NewElement(run.Score(), name);
      if (glissando) element.setAttribute("line-type", "solid");
    } else if (lineType == 1) {
      element = NewElement(run.Score(), name);
      element.setAttribute("line-type", "dashed");
    } else if (lineType == 2 && info == 126) {
      element = NewElement(run.Score(), name);
      if (!glissando) element.setAttribute("line-type", "wavy");
    } else if (lineType == 2 && info == 46) {
      element = NewElement(run.Score(), name);
      element.setAttribute("line-type", "dotted");
    } else if (lineType == 2 && info == 32) {
      const std::string text = SmartShapeText(line.CenterFullText());
      if (text == "H" || text == "h")
        element = NewElement(run.Score(), "hammer-on", text);
      else if (text == "P" || text == "p")
        element = NewElement(run.Score(), "pull-off", text);
    }
    return element;
  });
}

namespace {

// Shows the numbering warning once per export.
void NumberingWarning(Run& run, const std::string& name, std::int16_t shapeId) {
  if (run.WarningShown) return;
  std::int32_t id = 204;
  if (name == "glissando") id = 205;
  if (name == "slide") id = 206;
  if (name == "hammer-on") id = 212;
  if (name == "pull-off") id = 213;
  rt::msgBox(FormatResString(id, {std::to_string(shapeId)}) + "\r\n" + FormatResString(188, {}), rt::mb::OKOnly);
  run.WarningShown = true;
}

// The numbering slot of the kind that the shape holds (its first end is
// written and open), or null.
Run::OutputShapeData* HeldSlot(Run& run, Run::SpannerKind kind, std::int16_t shapeId) {
  for (Run::OutputShapeData& slot : run.SpannerSlots[static_cast<std::size_t>(kind)])
    if (slot.ShapeId == shapeId) return &slot;
  return nullptr;
}

// Makes `slur` the start of a slur of shape type `type` (with its placement
// and line) or its stop.
void SetSlurEnd(dom::Node slur, bool opens, std::int16_t type) {
  slur.setAttribute("type", opens ? "start" : "stop");
  slur.removeAttribute("placement");
  slur.removeAttribute("line-type");
  if (!opens) return;
  if (type == 0 || type == 8) slur.setAttribute("placement", "below");
  if (type == 1 || type == 9) slur.setAttribute("placement", "above");
  if (type == 8 || type == 9 || type == 16) slur.setAttribute("line-type", "dashed");
}

// Appends an entry shape's element, keeping it as its slot's first
// occurrence when it claimed the slot.
void PlaceEntryShape(Run& run, dom::Node parent, dom::Node element, Run::SpannerKind kind, std::int16_t shapeId,
                     bool stop) {
  const std::int16_t number = LoadShapeNumber(run, element, kind, shapeId, true);
  if (stop && (kind == Run::HammerOn || kind == Run::PullOff)) element.setText("");
  parent.appendChild(element);
  if (number == 0) {
    NumberingWarning(run, element.nodeName(), shapeId);
  } else {
    Run::OutputShapeData& slot = run.SpannerSlots[static_cast<std::size_t>(kind)][static_cast<std::size_t>(number - 1)];
    if (!slot.Stopped) slot.Element = element;
  }
  ClearOutputShapeIds(run, kind);
}

}  // namespace

const std::optional<SmartShape>& ReadShape(Run& run, std::int16_t number) {
  auto found = run.Shapes.find(number);
  if (found != run.Shapes.end()) return found->second;
  // Filed only once read: a read that raises leaves nothing behind.
  std::optional<SmartShape> read;
  SmartShape shape;
  shape.FinaleVersion(run.FinaleVersion);
  if (shape.TryLoad(number, 0)) read = std::move(shape);
  return run.Shapes.emplace(number, std::move(read)).first->second;
}

void LoadEntryShape(Run& run, dom::Node notations, std::int32_t entnum, std::int16_t noteIndex, std::int16_t noteId,
                    std::int16_t measure, std::int32_t edu) {
  Guard("ToXml LoadEntryShape error ", Code(0x800403EB), [&] {
    // The links and their shapes are the same for every note of the entry:
    // they are read at its first note only.
    if (noteIndex == 1 || run.LinkedShapesEntry != entnum) {
      run.LinkedShapesEntry = 0;
      run.LinkedShapes.clear();
      EntryShape link;
      for (std::int16_t i = 0; link.TryLoad(entnum, i); ++i) {
        Run::LinkedShape& linked = run.LinkedShapes.emplace_back();
        linked.shapeNum = link.ShapeNum();
        linked.shape = ReadShape(run, link.ShapeNum());
      }
      run.LinkedShapesEntry = entnum;
    }
    std::int16_t previous = -1;
    for (const Run::LinkedShape& linked : run.LinkedShapes) {
      const bool repeat = linked.shapeNum == previous;
      previous = linked.shapeNum;
      if (!linked.shape) continue;
      const SmartShape& shape = *linked.shape;
      if (!(shape.Flag() & SmartShape::kEntryAttached) || repeat) continue;
      const std::int16_t type = shape.ShapeType();
      const bool starts = shape.StartMeas() == measure && shape.StartEntryEdu() == entnum;
      const bool stops = shape.StopMeas() == measure && shape.StopEntryEdu() == entnum;
      switch (type) {
        case 0:
        case 1:
        case 8:
        case 9:
        case 15:
        case 16: {
          if (noteIndex != 1) break;
          if (!starts && !stops) {
            ClearOutputShapeIds(run, Run::Slur);
            break;
          }
          // The end that stands earlier in time opens the slur, whichever
          // is written first: a slur from the lower staff to the upper one
          // is written stop first, and a slur the document holds from a
          // later note back to an earlier one comes out forward. The first
          // end written goes by the shape, or by its measure when the other
          // end lies in another; the second, at the time of the first, sets
          // them right.
          bool opens = starts;
          if (Run::OutputShapeData* first = HeldSlot(run, Run::Slur, shape.Cmper())) {
            const bool firstOpens = first->Element && first->Element.getAttribute("type") == "start";
            if (first->Measure < measure || (first->Measure == measure && first->Edu < edu))
              opens = false;
            else if (first->Measure == measure && edu < first->Edu)
              opens = true;
            else
              opens = !firstOpens;
            if (opens == firstOpens && first->Element) SetSlurEnd(first->Element, !opens, type);
          } else {
            const std::int16_t other = starts ? shape.StopMeas() : shape.StartMeas();
            if (other != measure) opens = other > measure;
          }
          dom::Node slur = NewElement(run.Score(), "slur");
          SetSlurEnd(slur, opens, type);
          PlaceEntryShape(run, notations, slur, Run::Slur, shape.Cmper(), !opens);
          if (Run::OutputShapeData* claimed = HeldSlot(run, Run::Slur, shape.Cmper())) {
            claimed->Measure = measure;
            claimed->Edu = edu;
          }
          break;
        }
        case 25:
        case 26: {
          dom::Node element;
          bool stop = false;
          if (starts && noteId == shape.StartNote()) {
            element = FindGlissSlideShape(run, shape);
          } else if (stops && noteId == shape.StopNote()) {
            element = FindGlissSlideShape(run, shape);
            stop = true;
          }
          if (!element) break;
          element.setAttribute("type", stop ? "stop" : "start");
          const std::string name = element.nodeName();
          const Run::SpannerKind kind = name == "glissando" ? Run::Glissando
                                        : name == "slide"   ? Run::Slide
                                        : name == "hammer-on" ? Run::HammerOn
                                                              : Run::PullOff;
          dom::Node parent = notations;
          if (kind == Run::HammerOn || kind == Run::PullOff) {
            // Its letter stands on the side its end is drawn on.
            element.setAttribute("placement", PlacementOf(stop ? shape.StopEndPtY() : shape.StartEndPtY()));
            parent = notations.selectSingleNode("technical");
            if (!parent) parent = AppendElement(notations, "technical");
          }
          PlaceEntryShape(run, parent, element, kind, shape.Cmper(), stop);
          break;
        }
        default:
          break;
      }
    }
  });
}

}  // namespace trelmont::exporting
