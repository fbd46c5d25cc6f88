#include "common/expression_playback.hpp"

#include <algorithm>
#include <string>
#include <string_view>

#include "common/errors.hpp"
#include "common/pitches.hpp"
#include "runtime/error.hpp"
#include "runtime/numbers.hpp"
#include "runtime/strings.hpp"

namespace trelmont {

dom::Node CreateExpressionPlayback(std::int16_t playback, std::int16_t value1, std::int16_t value2,
                                   dom::Document& score, std::string& key) {
  return Guard("CreateExpressionPlayback error ", static_cast<std::int32_t>(0x80040719), [&]() -> dom::Node {
    key.clear();
    if ((playback & playback::kOff) != 0) return {};
    switch (playback & playback::kKindField) {
      case playback::kTempo: {
        std::int16_t t = value1;
        // The tempo counts beats of the second value's length (in EDU).
        if ((playback & playback::kSecondValue) != 0) t = rt::toInt16((static_cast<double>(value2) / 1024.0) * value1);
        dom::Node sound = score.createElement("sound");
        sound.setAttribute("tempo", std::to_string(t));
        key = "tempo-" + std::to_string(t);
        return sound;
      }
      case playback::kDynamics: {
        const std::int16_t product = rt::checked16(std::int32_t{value1} * 100);
        const std::int16_t d = rt::toInt16(static_cast<double>(product) / 90.0);
        dom::Node sound = score.createElement("sound");
        sound.setAttribute("dynamics", std::to_string(d));
        key = "dynamics-" + std::to_string(d);
        return sound;
      }
      case playback::kChannel: {
        const std::int16_t c = rt::checked16(std::int32_t{value1} + 1);
        dom::Node sound = score.createElement("sound");
        dom::Node instrument = score.createElement("midi-instrument");
        dom::Node channel = score.createElement("midi-channel");
        channel.setText(std::to_string(c));
        instrument.appendChild(channel);
        sound.appendChild(instrument);
        key = "channel-" + std::to_string(c);
        return sound;
      }
      case playback::kProgram: {
        std::int16_t program = 0;
        std::int16_t bank = 0;
        ConvertMidiPatchBank(value1, value2, program, bank);
        dom::Node sound = score.createElement("sound");
        dom::Node instrument = score.createElement("midi-instrument");
        if (bank > 0) {
          dom::Node b = score.createElement("midi-bank");
          b.setText(std::to_string(bank));
          instrument.appendChild(b);
          key = "bank-" + std::to_string(bank);
        }
        dom::Node p = score.createElement("midi-program");
        p.setText(std::to_string(program));
        instrument.appendChild(p);
        key += "-patch-" + std::to_string(program);
        sound.appendChild(instrument);
        return sound;
      }
      default:
        return {};
    }
  });
}

std::int16_t DefaultYPosition(const dom::Node& directionType, std::string_view placement) {
  return Guard("DefaultYPosition error ", static_cast<std::int32_t>(0x80040594), [&]() -> std::int16_t {
    const bool above = placement == "above";
    const bool below = placement == "below";
    // Marks that normally stand above the staff, and those that normally stand
    // below it: an unknown placement takes the normal side.
    const std::int16_t normallyAbove = below ? -180 : 36;
    const std::int16_t normallyBelow = above ? 36 : -180;
    if (!directionType) return normallyAbove;
    const std::string tag = directionType.tagName();
    if (tag == "words" || tag == "rehearsal" || tag == "dynamics" || tag == "metronome" || tag == "pedal")
      return normallyBelow;
    if (tag == "directive" || tag == "coda" || tag == "segno" || tag == "eyeglasses") return below ? -150 : 60;
    if (tag == "wedge" || tag == "dashes") return normallyBelow;
    if (tag == "wavy-line" || tag == "trill-mark") return normallyAbove;
    if (tag == "octave-shift") {
      const std::optional<std::string> type = directionType.getAttribute("type");
      return (type && *type == "up") ? normallyBelow : normallyAbove;
    }
    return normallyBelow;
  });
}

namespace {

// The staff a note or forward names: the first `staff` child's text with
// white space around it, read as a number as the event assignment reads it
// (rounded to a whole one), so that a note counts on the staff it is placed
// on ("02" names staff 2); 0 for none of 1..staves.
std::int32_t NamedStaff(const dom::Node& staff, std::int16_t staves) {
  if (!staff) return 0;
  const std::string text = rt::trim(staff.text(), rt::kWhiteSpace);
  if (!rt::isNumeric(text)) return 0;
  bool clamped = false;
  const std::int16_t v = rt::clampedInt16(rt::toDouble(text), clamped);
  return !clamped && v >= 1 && v <= staves ? v : 0;
}

}  // namespace

bool HasSyllable(const dom::Node& lyric) {
  for (const dom::Node& t : lyric.children())
    if (t.isElement("text") && !rt::trim(t.text(), rt::kSpaces).empty()) return true;
  return false;
}

namespace {

// Whether a rest has a display position.
bool Placed(const dom::Node& rest) {
  for (const dom::Node& c : rest.children())
    if (c.isElement("display-step")) return true;
  return false;
}

}  // namespace

bool HoldsNotesAlone(const dom::Node& noteOrForward) {
  if (!noteOrForward.isElement("note")) return noteOrForward.isElement("forward");
  // A rest not printed is time passing, as a forward is: alone on its staff
  // it keeps the staff from showing a whole-measure rest. A syllable on a
  // rest is one of its verse's block: without an entry under it every later
  // syllable of the verse would stand a note late. A rest with a display
  // position keeps it only in an entry (the staff's own measure rest stands
  // on its default line).
  const bool hidden = noteOrForward.getAttribute("print-object").value_or("") == "no";
  for (const dom::Node& g : noteOrForward.children())
    if (g.isElement("pitch") || g.isElement("unpitched") || g.isElement("type") ||
        (hidden && g.isElement("duration")) || (g.isElement("lyric") && HasSyllable(g)) ||
        (g.isElement("rest") && Placed(g)))
      return true;
  return false;
}

void CheckForNotes(const dom::Node& measure, std::int16_t staves, std::vector<bool>& present) {
  Guard("CheckForNotes error ", static_cast<std::int32_t>(0x800404F8), [&] {
    auto flag = [&](std::int32_t staff) -> std::vector<bool>::reference {
      if (staff < 1 || static_cast<std::size_t>(staff) > present.size()) rt::raiseRuntime(rt::err::Subscript);
      return present[static_cast<std::size_t>(staff - 1)];
    };
    // One walk over the measure's notes and forwards: how many there are on
    // each staff (place 0: without a staff child) and in all, and how many
    // of them count alone (a forward, or a note with a pitch, an unpitched
    // display or a type).
    struct Count {
      std::int32_t all = 0;
      std::int32_t alone = 0;
    };
    std::vector<Count> onStaff(static_cast<std::size_t>(std::max<std::int16_t>(staves, 0)) + 1);
    Count any;
    Count unnamed;  // without a staff child
    for (const dom::Node& c : measure.children()) {
      if (!c.isElement("note") && !c.isElement("forward")) continue;
      const bool alone = HoldsNotesAlone(c);
      dom::Node staff;
      for (const dom::Node& g : c.children()) {
        if (g.isElement("staff")) {
          staff = g;
          break;
        }
      }
      auto add = [alone](Count& n) {
        ++n.all;
        if (alone) ++n.alone;
      };
      add(any);
      if (!staff) add(unnamed);
      if (const std::int32_t s = staves > 1 ? NamedStaff(staff, staves) : 0) add(onStaff[static_cast<std::size_t>(s)]);
    }
    // Two elements of any kind always count; a single one only when it is a
    // note with a pitch, an unpitched display or a type, or a forward.
    if (staves == 1) {
      flag(1) = any.all >= 2 || any.alone != 0;
      return;
    }
    for (std::int32_t s = 1; s <= staves; ++s) {
      const Count& n = onStaff[static_cast<std::size_t>(s)];
      flag(s) = n.all >= 2 || n.alone != 0;
      if (s == 1 && !flag(1)) {
        // Notes without a staff child belong to the first staff.
        flag(1) = unnamed.all >= 2 || any.alone != 0;
      }
    }
  });
}

}  // namespace trelmont
