// The two placements of a measure's events on staves and layers.
//
// By note: layers are inferred from the timing. A run of notes stays on the
// staff and layer where it began, whatever staff the elements between its
// notes name; after a backup each staff continues on the layer that ends
// exactly where the backup lands, or on an empty layer, or on the layer
// that ended latest before it, with the gap closed by a hidden rest (the
// backup event itself) when the first note arrives.
//
// By voice: each voice number keeps one staff and layer for the measure (the
// part's map where the voice lives on its map's staff here, or the next free
// layer of its staff in order of appearance). A voice lives where its rests
// and forwards of the measure stand, else on its staff in the part, and its
// notes on another staff are shown across from there; gaps in a voice are
// closed by filler events; a voice that would start before the end of what
// its layer holds gives the placement up.
#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/durations.hpp"
#include "common/errors.hpp"
#include "common/skipped_marks.hpp"
#include "records/answers.hpp"
#include "common/expression_playback.hpp"
#include "common/format.hpp"
#include "model/element_access.hpp"
#include "model/xml_events.hpp"
#include "model/xml_part.hpp"
#include "runtime/error.hpp"
#include "runtime/msgbox.hpp"
#include "runtime/numbers.hpp"

namespace trelmont {

// The state of one placement walk over a measure.
struct XmlEvents::Walk {
  Walk(XmlEvents& owner, XmlPart& xmlPart, const dom::Node& measure)
      : events(owner), part(xmlPart), measureNumber(xmlPart.MeasureNumber()) {
    staves = part.Staves();
    events.Reset(staves);
    positions.assign(static_cast<std::size_t>(staves), std::array<std::int32_t, 4>{});
    std::vector<bool> present(static_cast<std::size_t>(staves), false);
    if (staves > 0) CheckForNotes(measure, staves, present);
    hasNotes = present;
    for (std::int16_t s = 1; s <= staves; ++s) part.Layers(s, 0);
  }

  XmlEvents& events;
  XmlPart& part;
  std::string measureNumber;
  std::int16_t staves = 0;
  std::vector<std::array<std::int32_t, 4>> positions;  // end of each layer, divisions
  std::vector<bool> hasNotes;
  std::int16_t prevStaff = 0;
  std::int16_t prevSlot = 0;
  std::int16_t prevLayer = 0;
  std::int32_t prevStart = 0;
  std::string overflow;
  bool midLayerDivisions = false;
  // Placed by voice: the layers of each staff a voice holds in the measure.
  std::vector<std::array<bool, 4>> taken;

  // The end of a layer of a staff; null for layer 4 or a staff outside the part.
  std::int32_t* position(std::int16_t staff, std::int16_t layer) {
    if (staff < 1 || staff > staves || layer < 0 || layer > 3) return nullptr;
    return &positions[static_cast<std::size_t>(staff - 1)][static_cast<std::size_t>(layer)];
  }
  std::int32_t positionOf(std::int16_t staff, std::int16_t layer) {
    auto* p = position(staff, layer);
    return p ? *p : 0;
  }
  void grow(std::int16_t staff, std::int16_t layer, std::int32_t by) {
    if (auto* p = position(staff, layer)) {
      *p = rt::checkedAdd32(*p, by);
      reach(*p);
    }
  }
  void reach(std::int32_t divisions) { events.maxDivisions_ = std::max(events.maxDivisions_, divisions); }

  bool holdsNotes(const XmlEvent& ev) const { return holds(ev.Staff()) || holds(ev.DisplayStaff()); }
  // A note is placed where its staff holds notes. One that holds notes by
  // itself is placed wherever the walk puts it (a voice the part keeps on
  // another staff than the one the note was counted on), and its staff then
  // holds notes for the rest of the measure: a note is never dropped by the
  // count.
  bool placesNote(const XmlEvent& ev, const dom::Node& e) {
    if (holdsNotes(ev)) return true;
    if (!HoldsNotesAlone(e) || ev.Staff() < 1 || ev.Staff() > staves) return false;
    hasNotes[static_cast<std::size_t>(ev.Staff() - 1)] = true;
    return true;
  }
  bool holds(std::int16_t staff) const {
    return staff >= 1 && staff <= staves && hasNotes[static_cast<std::size_t>(staff - 1)];
  }

  std::int32_t edu(std::int32_t divisions) const { return GetActualDuration(divisions, part.Divisions(), dom::Node()); }
  // A position as the start of an event: 0 while divisions are unknown.
  std::int32_t startAt(std::int32_t divisions) const { return part.Divisions() >= 1 ? edu(divisions) : 0; }
  std::int16_t slotOf(std::int16_t staff) const {
    return rt::checked16(static_cast<std::int32_t>(part.StartSlot()) + staff - 1);
  }

  std::string where(std::int16_t slot) const {
    return std::to_string(slot) + ", measure " + measureNumber;
  }

  // The `staff` child as the display staff; 0 without one.
  std::int16_t readStaff(const dom::Node& e) {
    dom::Node staff = model::childElement(e, "staff");
    if (!staff) return 0;
    const std::string text = staff.text();
    if (!rt::isNumeric(text))
      Fail(answers::Code(0x80040469), "Non-numeric staff value \"" + text + "\" in staff slot " + where(prevSlot));
    const std::int16_t value = rt::toInt16(text);
    // A staff below 1 is refused like one above the part's staves.
    if (value > staves || value < 1)
      Fail(answers::Code(0x800403C0), "Cannot use staff " + std::to_string(value) + " on " + std::to_string(staves) +
                                 " staff part in staff slot " + where(prevSlot));
    return value;
  }

  void readDuration(const dom::Node& e, XmlEvent& ev, std::string_view in) {
    dom::Node duration = model::childElement(e, "duration");
    if (!duration) return;
    const std::string text = duration.text();
    if (!rt::isNumeric(text))
      Fail(answers::Code(0x800404F9), "Non-numeric duration value \"" + text + "\"" + std::string(in) + where(ev.Slot()));
    ev.XmlDuration(rt::toInt32(text));
    // A backup below 0 would move forward, a note or forward below 0 back:
    // no time of the measure follows from it.
    if (ev.XmlDuration() < 0)
      Fail(answers::Code(0x800404F9), "Part " + std::to_string(part.Number()) + ", measure " + measureNumber + ", " +
                                          e.nodeName() + ": the duration " + std::to_string(ev.XmlDuration()) +
                                          " is below 0; the time of the measure cannot be known (staff slot " +
                                          std::to_string(ev.Slot()) + ")");
  }

  void readDivisions(const dom::Node& attributes, const XmlEvent& ev) {
    dom::Node divisions = model::childElement(attributes, "divisions");
    if (!divisions) return;
    const std::string text = divisions.text();
    if (!rt::isNumeric(text))
      Fail(answers::Code(0x800404FC), "Non-numeric divisions value \"" + text + "\" in staff slot " + where(ev.Slot()));
    part.Divisions(rt::toInt32(text));
    if (positionOf(ev.Staff(), ev.Layer()) > 0) midLayerDivisions = true;
  }

  void showDivisionsMessage() {
    if (!midLayerDivisions || events.divisionsMessageShown_) return;
    rt::msgBox(LoadResString(189), rt::mb::OKOnly);
    midLayerDivisions = false;
    events.divisionsMessageShown_ = true;
  }

  void overflowAt(const XmlEvent& ev) {
    if (!overflow.empty()) return;
    overflow = FormatResString(186, {std::to_string(part.Measure()), std::to_string(ev.Staff())}) + "\r\n" +
               LoadResString(187) + "\r\n" + LoadResString(188);
  }

  // A note that lands on a staff with notes: a chord note adds a note to the
  // entry before it; any other note starts an entry and advances its layer.
  void placeNote(XmlEvent& ev, const dom::Node& e, bool chord) {
    const bool visible = e.getAttribute("print-object").value_or("") != "no";
    if (ev.Layer() > 3) {
      overflowAt(ev);
      return;
    }
    if (chord) {
      ev.NewNote(true);
      return;
    }
    ev.NewEntry(true);
    events.AddEntryCount(ev.Staff(), ev.Layer(), visible);
    // The host shows a rest on the staff of its layer, never across.
    if (ev.DisplayStaff() != ev.Staff() && model::hasChild(e, "rest"))
      events.held_.emplace_back("a rest written on staff " + std::to_string(ev.DisplayStaff()) +
                                    " is shown on staff " + std::to_string(ev.Staff()) +
                                    ", where its voice or run is placed in this measure; the host shows no rest "
                                    "across staves",
                                ManyMarks{});
    const dom::Node type = model::childElement(e, "type");
    const std::int16_t typed =
        type ? GetSymbolicDuration(type.text(), rt::checked16(model::countChildren(e, "dot"))) : std::int16_t{0};
    std::int16_t value = typed;
    // A value the host has no symbol for (a 512th, a 1024th) keeps its time:
    // the entry holds it and the export shows the nearest value. A time no
    // entry can hold (a maxima) is held as a long, with a log line. A
    // duration that says another time than the type is the note's time; one
    // that is a tuplet's share of the type and no whole EDU keeps the type,
    // and the loader times it by a tuplet of its own (and logs it).
    const bool contradicted = typed != 0 && contradicts(e, typed, ev);
    const bool share = contradicted && !wholeRest(e) && ShareOfItsValue(typed, ev.XmlDuration(), part.Divisions());
    if (value == 0 || (contradicted && !share)) {
      const std::int32_t time =
          GetActualDuration(ev.XmlDuration(), part.Divisions(), model::childElement(e, "time-modification"));
      constexpr std::int16_t kLong = 16384;
      const bool held = time <= INT16_MAX;
      value = held ? rt::checked16(time) : kLong;
      if (!held)
        events.held_.emplace_back(
            "a note of " + std::to_string(time) + " EDU is longer than an entry holds; it is held as a long",
            ManyMarks{});
      else if (contradicted && !wholeRest(e))
        noteContradiction(e, ev.XmlDuration(), value);
    }
    ev.Duration(value);
    ev.TupletShare(share);
    ev.NewNote(!model::hasChild(e, "rest"));
    grow(ev.Staff(), ev.Layer(), ev.XmlDuration());
  }

  // Whether the note's duration says another time than its type (with
  // its dots, in `typed`), by any amount. A grace note's type is its only
  // value, and the notes of a tuplet are timed with their tuplet (which
  // weighs their durations against its ratio).
  bool contradicts(const dom::Node& e, std::int16_t typed, const XmlEvent& ev) const {
    if (part.Divisions() < 1 || !model::hasChild(e, "duration") || model::hasChild(e, "grace") ||
        model::hasChild(e, "time-modification"))
      return false;
    // Both in divisions times 1024; 64 bits hold either.
    return std::int64_t{typed} * part.Divisions() != std::int64_t{ev.XmlDuration()} * 1024;
  }

  // A whole rest is the rest of a whole measure of any length: its type
  // says nothing of its time.
  static bool wholeRest(const dom::Node& e) {
    return model::hasChild(e, "rest") && model::childText(e, "type") == "whole" && !model::hasChild(e, "dot");
  }

  // The note keeps the time of its duration; where that is a plain or
  // dotted value it is drawn as that value, else the entry holds the time
  // as it holds a note without a type.
  void noteContradiction(const dom::Node& e, std::int32_t duration, std::int16_t value) const {
    // A part may hold such notes by the hundred, of a few types and
    // durations: its line of many lists them.
    events.held_.emplace_back(
        DurationAgainstType(e, duration, part.Divisions()) + "; it keeps the time of its duration (" +
            std::to_string(value) + " EDU) and " + DrawnAs(value),
        OfAnotherTime(e, duration, part.Divisions(), DrawnForm(value)));
  }

  // Elements the loader makes nothing of; a direction with a jump sound is
  // left to the measure structure.
  static void markOther(XmlEvent& ev, const dom::Node& e, const std::string& name) {
    if (name == "direction") {
      ev.NoOutput(hasJumpSound(e));
    } else if (name == "harmony" || name == "sound") {
      ev.NoOutput(false);
    } else {
      ev.NoOutput(true);
    }
  }

  static bool hasJumpSound(const dom::Node& direction) {
    static constexpr std::array<std::string_view, 6> kJumps{"dacapo", "coda", "segno", "dalsegno", "tocoda", "fine"};
    for (dom::Node c = direction.firstChild(); c; c = c.nextSibling()) {
      if (c.nodeType() != dom::NodeType::Element || c.nodeName() != "sound") continue;
      for (auto attribute : kJumps) {
        if (c.hasAttribute(attribute)) return true;
      }
    }
    return false;
  }

  // After a backup to `target` (divisions) each staff goes on with the layer
  // that ends exactly there, else its first empty layer, else the layer that
  // ended latest before it (a staff whose current layer is still empty stays
  // on it); `gap` receives what the staff must fill with a hidden rest first.
  // With no layer left the staff overflows (layer 4).
  void continueAfterBackup(std::int32_t target, std::vector<std::int32_t>& gap) {
    for (std::int16_t s = 1; s <= staves; ++s) {
      std::int32_t& pending = gap[static_cast<std::size_t>(s - 1)];
      const std::int16_t current = part.Layers(s);
      if (current > 3) continue;
      if (events.Entries(s, current) == 0) {
        pending = target;
        continue;
      }
      std::int16_t match = -1, empty = -1, latest = -1;
      for (std::int16_t l = 0; l <= 3; ++l) {
        const std::int32_t p = positionOf(s, l);
        if (p == target) {
          match = l;
          break;
        }
        if (p == 0 && empty < 0) empty = l;
        if (p > 0 && p < target && (latest < 0 || p > positionOf(s, latest))) latest = l;
      }
      if (match >= 0) {
        part.Layers(s, match);
        pending = 0;
      } else if (empty >= 0) {
        part.Layers(s, empty);
        pending = target;
      } else if (latest < 0) {
        part.Layers(s, 4);
      } else {
        part.Layers(s, latest);
        pending = target - positionOf(s, latest);
      }
    }
  }

  void append(const std::shared_ptr<XmlEvent>& ev) {
    events.Add(ev);
    prevStaff = ev->Staff();
    prevSlot = ev->Slot();
    prevLayer = ev->Layer();
    prevStart = ev->Start();
  }

  // Placement by voice (beside AssignByVoice).
  std::vector<std::int16_t> voiceStaves(const dom::Node& measure, std::int16_t maxVoices);
  std::int16_t freeLayer(std::int16_t staff) const;
  void hideStavesWithoutVoice(const std::vector<bool>& shown);
  void placeOnStaff(XmlEvent& ev, const dom::Node& e, bool chord, bool fixed);
  std::shared_ptr<XmlEvent> closeVoiceGap(const std::shared_ptr<XmlEvent>& ev, const dom::Node& e, std::int32_t at,
                                          std::int32_t running);
  void advanceByVoice(XmlEvent& ev, const dom::Node& e, const std::string& name, std::int16_t voice, bool chord,
                      std::int32_t& running);
};

// The divisions missing when a duration is converted is named with the slot
// and measure; a duration or position past 32 bits (a sum that would wrap)
// refuses the measure, whose time can then not be known, naming the part,
// the measure and the element in hand; other errors of the plug-in pass,
// foreign ones are ours.
namespace {
template <class R, class F>
R walkGuard(const char* label, std::int32_t ownCode, const char* strategy, const std::int16_t& slot,
            const dom::Node& current, const XmlPart& part, F&& body) {
  return GuardSaving(label, ownCode, std::forward<F>(body), [&](const rt::Error& e) -> std::optional<R> {
    // A duration of no note value counts in divisions: without any, its
    // time (and the measure's) cannot be known.
    if (IsCode(e, kNoDivisions))
      Fail(kNoDivisions, "Part " + std::to_string(part.Number()) + ", measure " + part.MeasureNumber() + ", " +
                             (current ? current.nodeName() : std::string("measure")) +
                             ": the score gives no divisions before this duration; the time of the measure "
                             "cannot be known (staff slot " +
                             std::to_string(slot) + ", " + strategy + " assignment)");
    if (IsDurationOverflow(e))
      Fail(kDurationOverflow, "Part " + std::to_string(part.Number()) + ", measure " + part.MeasureNumber() +
                                  ", " + (current ? current.nodeName() : std::string("measure")) +
                                  ": a duration or position past what the host holds; the time of the measure "
                                  "cannot be known");
    return std::nullopt;
  });
}
}  // namespace

std::string XmlEvents::AssignByNote(const dom::Node& measure, XmlPart& part) {
  std::int16_t slot = 0;
  dom::Node current;
  return walkGuard<std::string>("XmlEvents AssignByNote error ", answers::Code(0x800404F7), "note", slot, current,
                                part, [&] {
    Walk w(*this, part, measure);
    const auto staves = static_cast<std::size_t>(w.staves);
    std::vector<std::int32_t> gap(staves, 0);
    std::vector<bool> begun(staves, false);
    std::int32_t lastBackup = 0;
    bool inRun = false;
    bool skipForward = false;
    // Where the run stands: the staff, slot and layer of its last note,
    // forward or backup. Another element between its notes (a direction
    // naming another staff) does not move it.
    std::int16_t runStaff = 0, runSlot = 0, runLayer = 0;

    // The first note or forward of a staff since the last backup closes the
    // staff's pending gap: the backup event becomes a hidden rest.
    auto closeGap = [&](XmlEvent& ev) {
      const auto s = static_cast<std::size_t>(ev.Staff() - 1);
      if (begun[s] || ev.Layer() > 3) return;
      begun[s] = true;
      if (gap[s] <= 0) return;
      auto& rest = List().item(static_cast<std::size_t>(lastBackup));
      rest->Staff(ev.Staff());
      rest->Layer(ev.Layer());
      rest->Slot(ev.Slot());
      rest->Start(w.startAt(w.positionOf(ev.Staff(), ev.Layer())));
      rest->Duration(rt::checked16(w.edu(gap[s])));
      rest->XmlDuration(gap[s]);  // what a tuplet open on the layer weighs it by
      rest->NewEntry(true);
      AddEntryCount(ev.Staff(), ev.Layer(), false);
      w.grow(ev.Staff(), ev.Layer(), gap[s]);
      gap[s] = 0;
    };

    for (dom::Node e = measure.firstChild(); e; e = e.nextSibling()) {
      if (e.nodeType() != dom::NodeType::Element) continue;
      current = e;
      const std::string name = e.nodeName();
      const bool isNote = name == "note";
      const bool isForward = name == "forward";
      const bool isBackup = name == "backup";
      auto ev = std::make_shared<XmlEvent>();
      ev->Element(e);

      std::int16_t display = w.readStaff(e);
      if (display == 0) display = (isNote || isForward) ? std::int16_t{1} : std::max<std::int16_t>(w.prevStaff, 1);
      ev->DisplayStaff(display);
      if ((isBackup || isNote || isForward) && inRun) {
        // A run stays where it began; another `staff` only moves its display.
        ev->Staff(runStaff);
        ev->Slot(runSlot);
        ev->Layer(runLayer);
      } else {
        ev->Staff(display);
        ev->Slot(w.slotOf(display));
        ev->Layer(part.Layers(display));
        if (isNote || isForward) inRun = true;
      }
      slot = ev->Slot();
      w.readDuration(e, *ev, " in instrument ");
      // Anything else between the notes of a run stands at the run's time,
      // whatever staff it names.
      const bool atRun = inRun && !(isBackup || isNote || isForward);
      const std::int16_t timeLayer = atRun ? runLayer : ev->Layer();
      ev->Start(timeLayer > 3 ? 0 : w.startAt(w.positionOf(atRun ? runStaff : ev->Staff(), timeLayer)));
      std::int16_t layerAfter = ev->Layer();

      if (isNote) {
        const bool chord = model::hasChild(e, "chord");
        if (w.placesNote(*ev, e)) {
          closeGap(*ev);
          if (chord) {
            ev->Start(w.prevStart);  // the start of the note it joins
          } else if (ev->Layer() <= 3) {
            ev->Start(w.startAt(w.positionOf(ev->Staff(), ev->Layer())));
          }
          w.placeNote(*ev, e, chord);
        }
      } else if (isBackup) {
        std::int32_t d = ev->XmlDuration();
        const std::int32_t f = MatchingForward(e, d, *ev, part);
        if (f > 0) {
          d -= f;
          ev->XmlDuration(d);
          skipForward = true;
        }
        if (d < 1) {
          ev->NoOutput(true);
        } else {
          const std::int32_t here = w.positionOf(ev->Staff(), ev->Layer());
          const std::int32_t target = (ev->Layer() < 4 && d < here) ? here - d : 0;
          for (std::int16_t s = 1; s <= w.staves; ++s) begun[static_cast<std::size_t>(s - 1)] = false;
          w.continueAfterBackup(target, gap);
          layerAfter = part.Layers(ev->Staff());
          inRun = false;
          w.showDivisionsMessage();
        }
      } else if (isForward) {
        if (skipForward) {
          ev->NoOutput(true);
          skipForward = false;
        } else if (w.holdsNotes(*ev) && ev->Layer() <= 3) {
          closeGap(*ev);
          ev->Start(w.startAt(w.positionOf(ev->Staff(), ev->Layer())));
          ev->NewEntry(true);
          AddEntryCount(ev->Staff(), ev->Layer(), false);
          ev->Duration(rt::checked16(w.edu(ev->XmlDuration())));
          w.grow(ev->Staff(), ev->Layer(), ev->XmlDuration());
        }
      } else if (name == "attributes") {
        w.readDivisions(e, *ev);
      } else {
        Walk::markOther(*ev, e, name);
      }

      w.append(ev);
      w.prevLayer = layerAfter;
      if (isBackup || isNote || isForward) {
        runStaff = ev->Staff();
        runSlot = ev->Slot();
        runLayer = layerAfter;
      }
      // The backup that set the pending gaps carries them; one that moved
      // nothing (cancelled by its forward) is left out of the output and so
      // cannot become the hidden rest.
      if (isBackup && !ev->NoOutput()) lastBackup = Count();
    }
    return w.overflow;
  });
}

std::int32_t XmlEvents::MatchingForward(const dom::Node& backup, std::int32_t duration, const XmlEvent& event,
                                        XmlPart& part) {
  return Guard("XmlEvents MatchingForward error ", answers::Code(0x80040506), [&]() -> std::int32_t {
    dom::Node next = backup.nextSibling();
    if (!next || next.nodeType() != dom::NodeType::Element || next.nodeName() != "forward" ||
        model::hasChild(next, "staff"))
      return 0;
    const std::string text = model::childElement(next, "duration").text();
    if (!rt::isNumeric(text))
      Fail(answers::Code(0x800404FB), "Non-numeric duration value \"" + text + "\" during forward element in staff slot " +
                                 std::to_string(event.Slot()) + ", measure " + part.MeasureNumber());
    const std::int32_t forward = rt::toInt32(text);
    return forward <= duration ? forward : 0;
  });
}

namespace {

// Where a voice is placed for the rest of the measure.
struct Place {
  std::int16_t staff = 0;  // 0: not mapped
  std::int16_t layer = 0;
};

// The places of the voices the part has already assigned (index: voice),
// with the layers they open. A voice that lives on another staff in this
// measure (`lives`, index: voice) is placed as one the map does not hold.
std::vector<Place> AssignedVoices(XmlPart& part, std::int16_t staves, const std::vector<std::int16_t>& lives,
                                  std::vector<std::array<bool, 4>>& taken) {
  const std::int16_t maxVoices = part.MaxVoices();
  std::vector<Place> map(static_cast<std::size_t>(maxVoices) + 1);
  if (!part.VoicesAssigned()) return map;
  for (std::int16_t v = 1; v <= maxVoices; ++v) {
    if (!part.VoicesUsed(v)) continue;
    const std::int16_t staff = part.VoiceStaff(v);
    if (staff < 1 || staff > staves)
      Fail(answers::Code(0x80040505), "Voice " + std::to_string(v) + " has staff " + std::to_string(staff) +
                                 " when max staves = " + std::to_string(staves));
    const std::int16_t layer = part.VoiceLayer(v);
    part.Layers(staff, std::max<std::int16_t>(part.Layers(staff), static_cast<std::int16_t>(layer + 1)));
    const std::int16_t here = lives[static_cast<std::size_t>(v)];
    if (here != 0 && here != staff) continue;
    map[static_cast<std::size_t>(v)] = {staff, layer};
    if (here != 0 && layer >= 0 && layer <= 3)
      taken[static_cast<std::size_t>(staff - 1)][static_cast<std::size_t>(layer)] = true;
  }
  return map;
}

// The number a child's text gives as the walk reads it, when it lies in
// 1..high; else 0 (the walk then refuses the element or gives up).
std::int16_t NumberIn(const dom::Node& child, std::int16_t high) {
  if (!child) return 0;
  const std::optional<std::int32_t> v = rt::int32Of(child.text());
  return v && *v >= 1 && *v <= high ? static_cast<std::int16_t>(*v) : std::int16_t{0};
}

}  // namespace

// Where each voice of the measure lives in it (index: voice; 0 for a voice
// the measure does not hold). The host shows a rest on the staff of its
// layer, so a voice lives where most of its rests and forwards of the
// measure stand (its staff in the part wins a tie), whatever it does in
// other measures; a voice that only plays here lives on its staff in the
// part, and its notes on another staff are shown across from there. A note
// or rest that names no staff stands on staff 1. The staff of a voice that
// makes entries holds notes for the whole measure, so a whole-measure rest
// of another voice alone there is kept as an entry beside it.
std::vector<std::int16_t> XmlEvents::Walk::voiceStaves(const dom::Node& measure, std::int16_t maxVoices) {
  const auto voices = static_cast<std::size_t>(maxVoices) + 1;
  std::vector<std::vector<std::int32_t>> silent(voices);  // [voice][staff - 1], sized once it rests
  std::vector<bool> present(voices, false);
  std::vector<bool> makesEntries(voices, false);
  for (dom::Node e = measure.firstChild(); e; e = e.nextSibling()) {
    const bool isNote = e.isElement("note");
    if ((!isNote && !e.isElement("forward")) || (isNote && model::hasChild(e, "chord"))) continue;
    const std::int16_t voice = NumberIn(model::childElement(e, "voice"), maxVoices);
    if (voice == 0) continue;
    const auto v = static_cast<std::size_t>(voice);
    const dom::Node staffChild = model::childElement(e, "staff");
    const std::int16_t staff = staffChild ? NumberIn(staffChild, staves) : static_cast<std::int16_t>(isNote ? 1 : 0);
    present[v] = true;
    if (HoldsNotesAlone(e) || holds(staff)) makesEntries[v] = true;
    if (staff == 0 || (isNote && !model::hasChild(e, "rest"))) continue;
    if (silent[v].empty()) silent[v].assign(static_cast<std::size_t>(staves), 0);
    ++silent[v][static_cast<std::size_t>(staff - 1)];
  }
  std::vector<std::int16_t> lives(voices, 0);
  for (std::size_t v = 1; v < voices; ++v) {
    if (!present[v]) continue;
    std::int16_t home = part.VoiceHomeStaff(static_cast<std::int16_t>(v));
    if (home < 1 || home > staves) home = 1;
    std::int16_t best = home;
    if (!silent[v].empty()) {
      const auto& counts = silent[v];
      const auto most = std::max_element(counts.begin(), counts.end());
      if (counts[static_cast<std::size_t>(home - 1)] < *most)
        best = static_cast<std::int16_t>(most - counts.begin() + 1);
    }
    lives[v] = best;
    if (makesEntries[v]) hasNotes[static_cast<std::size_t>(best - 1)] = true;
  }
  return lives;
}

// The first layer of the staff no voice holds in the measure; 4 when every
// one is held.
std::int16_t XmlEvents::Walk::freeLayer(std::int16_t staff) const {
  const auto& layers = taken[static_cast<std::size_t>(staff - 1)];
  for (std::int16_t l = 0; l <= 3; ++l)
    if (!layers[static_cast<std::size_t>(l)]) return l;
  return 4;
}

// A staff that shows notes or rests of voices living on another staff and
// holds no voice of its own in the measure gets a hidden rest as long as the
// measure: without an entry the host shows it empty, and the export writes a
// whole-measure rest the file does not have.
void XmlEvents::Walk::hideStavesWithoutVoice(const std::vector<bool>& shown) {
  if (part.Divisions() < 1) return;
  const std::int32_t length = edu(events.maxDivisions_);
  if (length < 1 || length > INT16_MAX) return;
  for (std::int16_t s = 1; s <= staves; ++s) {
    if (!shown[static_cast<std::size_t>(s - 1)] || events.Layers(s) > 0) continue;
    auto ev = std::make_shared<XmlEvent>();
    ev->Staff(s);
    ev->Slot(slotOf(s));
    ev->DisplayStaff(s);
    ev->Layer(freeLayer(s));
    ev->Duration(static_cast<std::int16_t>(length));
    ev->NewEntry(true);
    events.AddEntryCount(s, ev->Layer(), false);
    append(ev);
  }
}

// The display staff the element names (a note that names none stands on
// staff 1); the staff and slot too unless its voice has fixed them (a chord
// note stays on the staff before it).
void XmlEvents::Walk::placeOnStaff(XmlEvent& ev, const dom::Node& e, bool chord, bool fixed) {
  if (std::int16_t display = readStaff(e)) {
    ev.DisplayStaff(display);
    if (!fixed) {
      ev.Staff(chord && prevStaff > 0 ? prevStaff : display);
      ev.Slot(slotOf(ev.Staff()));
    }
    return;
  }
  if (!fixed) {
    ev.Staff(prevStaff > 0 ? prevStaff : std::int16_t{1});
    ev.Slot(slotOf(ev.Staff()));
  }
  ev.DisplayStaff(e.isElement("note") ? std::int16_t{1} : ev.Staff());
}

// The voice skipped time: a hidden rest closes the gap from `at` to
// `running` first; answers the event that continues with element `e`.
std::shared_ptr<XmlEvent> XmlEvents::Walk::closeVoiceGap(const std::shared_ptr<XmlEvent>& ev, const dom::Node& e,
                                                         std::int32_t at, std::int32_t running) {
  ev->Element(dom::Node());
  ev->XmlDuration(rt::checkedSubtract32(running, at));  // what a tuplet open on the layer weighs it by
  ev->Duration(rt::checked16(edu(ev->XmlDuration())));
  ev->NewEntry(true);
  events.AddEntryCount(ev->Staff(), ev->Layer(), false);
  append(ev);
  *position(ev->Staff(), ev->Layer()) = running;
  auto next = std::make_shared<XmlEvent>();
  next->Element(e);
  next->Staff(ev->Staff());
  next->Layer(ev->Layer());
  next->Slot(ev->Slot());
  next->DisplayStaff(ev->DisplayStaff());
  next->Start(startAt(running));
  return next;
}

// Reads the element's duration and moves the walk's time by it.
void XmlEvents::Walk::advanceByVoice(XmlEvent& ev, const dom::Node& e, const std::string& name, std::int16_t voice,
                                     bool chord, std::int32_t& running) {
  readDuration(e, ev, " in staff slot ");

  if (name == "attributes") {
    readDivisions(e, ev);
    ev.Start(startAt(running));
  } else if (name == "backup") {
    running = rt::checkedSubtract32(running, ev.XmlDuration());
    ev.NoOutput(true);
    if (ev.XmlDuration() >= 1) showDivisionsMessage();
  } else if (name == "forward") {
    if (voice > 0) {
      if (holdsNotes(ev) && ev.Layer() <= 3) {
        ev.NewEntry(true);
        events.AddEntryCount(ev.Staff(), ev.Layer(), false);
        ev.Duration(rt::checked16(edu(ev.XmlDuration())));
        grow(ev.Staff(), ev.Layer(), ev.XmlDuration());
      }
    } else {
      ev.NoOutput(true);
    }
    running = rt::checkedAdd32(running, ev.XmlDuration());
    reach(running);
  } else if (name == "note") {
    if (placesNote(ev, e)) placeNote(ev, e, chord);
    if (!chord) {
      running = rt::checkedAdd32(running, ev.XmlDuration());
      reach(running);
    }
  } else {
    markOther(ev, e, name);
    if (part.Divisions() >= 1) ev.Start(edu(running));
  }
}

bool XmlEvents::AssignByVoice(const dom::Node& measure, XmlPart& part, std::string& overflow) {
  std::int16_t slot = 0;
  dom::Node current;
  return walkGuard<bool>("XmlEvents AssignByVoice error ", answers::Code(0x800404F6), "voice", slot, current, part,
                         [&]() -> bool {
    Walk w(*this, part, measure);
    const std::int16_t maxVoices = part.MaxVoices();
    const std::vector<std::int16_t> lives = w.voiceStaves(measure, maxVoices);
    w.taken.assign(static_cast<std::size_t>(w.staves), {});
    std::vector<Place> map = AssignedVoices(part, w.staves, lives, w.taken);
    std::vector<bool> shown(static_cast<std::size_t>(w.staves), false);  // staves showing a placed note
    std::int32_t running = 0;  // the walk's time position, divisions

    for (dom::Node e = measure.firstChild(); e; e = e.nextSibling()) {
      if (e.nodeType() != dom::NodeType::Element) continue;
      current = e;
      const std::string name = e.nodeName();
      const bool isNote = name == "note";
      const bool isForward = name == "forward";
      auto ev = std::make_shared<XmlEvent>();
      ev->Element(e);

      bool chord = false;
      std::int16_t voice = 0;
      bool fixed = false;       // staff and layer from the voice's place
      bool staffFixed = false;  // the staff at least
      if (isNote || isForward) {
        chord = model::hasChild(e, "chord");
        if (dom::Node v = model::childElement(e, "voice")) {
          const std::string text = v.text();
          if (!rt::isNumeric(text)) return false;
          const double value = rt::toDouble(text);
          if (value < 1 || value > maxVoices) return false;
          voice = rt::toInt16(value);
          const Place& p = map[static_cast<std::size_t>(voice)];
          const std::int16_t home = lives[static_cast<std::size_t>(voice)];
          if (p.staff > 0 && !chord) {
            ev->Staff(p.staff);
            ev->Layer(p.layer);
            ev->Slot(w.slotOf(p.staff));
            fixed = staffFixed = true;
          } else if (!chord && home >= 1 && home <= w.staves) {
            // A voice new to the measure takes a layer of the staff it
            // lives on, also where it opens with notes crossed to another.
            ev->Staff(home);
            ev->Slot(w.slotOf(home));
            staffFixed = true;
          }
        } else if (isNote) {
          return false;
        }
      }

      w.placeOnStaff(*ev, e, chord, staffFixed);
      const bool voicedEntry = voice > 0 && !chord;
      if (!fixed) {
        if (voicedEntry) {
          // The next free layer of the staff, for the rest of the measure;
          // past the fourth, a layer that no voice of this measure holds
          // (the map's voices that are elsewhere), else the voice
          // overflows.
          std::int16_t next = std::min<std::int16_t>(part.Layers(ev->Staff()), 4);
          if (next <= 3)
            part.Layers(ev->Staff(), static_cast<std::int16_t>(next + 1));
          else
            next = w.freeLayer(ev->Staff());
          ev->Layer(next);
          map[static_cast<std::size_t>(voice)] = {ev->Staff(), next};
          if (next <= 3) w.taken[static_cast<std::size_t>(ev->Staff() - 1)][static_cast<std::size_t>(next)] = true;
        } else {
          ev->Layer(w.prevLayer);
        }
      }
      slot = ev->Slot();

      if (part.Divisions() == 0 || ev->Layer() > 3) {
        ev->Start(0);
      } else if (chord) {
        ev->Start(w.prevStart);
      } else {
        ev->Start(w.edu(w.positionOf(ev->Staff(), ev->Layer())));
      }

      if (voicedEntry) {
        if (ev->Layer() > 3) {
          ev->NoOutput(true);
        } else {
          const std::int32_t at = w.positionOf(ev->Staff(), ev->Layer());
          if (at > running) return false;
          // The voice skipped time: a hidden rest closes the gap first.
          if (at < running) ev = w.closeVoiceGap(ev, e, at, running);
        }
      }

      w.advanceByVoice(*ev, e, name, voice, chord, running);
      if (isNote && (ev->NewEntry() || ev->NewNote()) && ev->DisplayStaff() != ev->Staff())
        shown[static_cast<std::size_t>(ev->DisplayStaff() - 1)] = true;
      w.append(ev);
    }
    w.hideStavesWithoutVoice(shown);
    overflow = w.overflow;
    return true;
  });
}

}  // namespace trelmont
