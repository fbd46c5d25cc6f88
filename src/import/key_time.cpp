// Key and time values of the host's measure records.
#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/clefs.hpp"
#include "common/durations.hpp"
#include "common/errors.hpp"
#include "common/pitches.hpp"
#include "common/skipped_marks.hpp"
#include "import/measure_pass.hpp"
#include "import/procedures.hpp"
#include "import/run.hpp"
#include "model/element_access.hpp"
#include "model/key_non_linear.hpp"
#include "model/xml_part.hpp"
#include "records/answers.hpp"
#include "records/keys.hpp"
#include "runtime/error.hpp"
#include "runtime/numbers.hpp"
#include "runtime/strings.hpp"

namespace trelmont::importing {

namespace {

using answers::Code;

constexpr std::int16_t kFirstOwnKey = 0x4000;
// The fifths a key word holds: a signed byte.
constexpr std::int16_t kFewestFifths = -128;
constexpr std::int16_t kMostFifths = 127;

// A key element's children, names and texts in order, as one text: two key
// elements match (KeyMatch) exactly when their texts are equal.
std::string Signature(const dom::Node& key) {
  std::string text;
  for (const dom::Node& child : key.selectNodes("*")) {
    for (const std::string& part : {child.tagName(), child.text()}) {
      text += std::to_string(part.size());
      text += ':';
      text += part;
    }
  }
  return text;
}

}  // namespace

std::int16_t KeyValue(Run& run, const dom::Node& key, std::int16_t keyOffset) {
  return Guard("FromXml KeyValue error ", Code(0x800402DF), [&]() -> std::int16_t {
    const dom::Node fifths = key.selectSingleNode("fifths");
    if (!fifths) return LoadNonLinearKey(run, key);
    const std::int16_t f = rt::checked16(std::int32_t{rt::toInt16(fifths.text())} - keyOffset);
    // A part's transposition may carry a key past what the word holds: the
    // word would wrap round to another key.
    if (f < kFewestFifths || f > kMostFifths)
      rt::raiseRuntime(rt::err::Overflow, "a key of " + std::to_string(f) + " fifths");
    const dom::Node mode = key.selectSingleNode("mode");
    const bool minor = mode && rt::lower(rt::trim(mode.text(), rt::kBlanksAndTabs)) == "minor";
    return static_cast<std::int16_t>((f & 255) + (minor ? 256 : 0));
  });
}

std::int16_t LoadNonLinearKey(Run& run, const dom::Node& key) {
  return Guard("FromXml LoadNonLinearKey error ", Code(0x80040427), [&]() -> std::int16_t {
    // The earlier definitions of this import, as they read back.
    const auto known = run.NonLinearKeyIndex.find(Signature(key));
    if (known != run.NonLinearKeyIndex.end()) return known->second;
    const auto id = rt::checked16(std::int32_t{kFirstOwnKey} + run.NonLinearKeys);
    run.NonLinearKeys = rt::checked16(std::int32_t{run.NonLinearKeys} + 1);

    KeyFormat format;
    format.Create(id, 0);
    format.Chromatic(12);
    format.Diatonic(7);
    format.Save();
    KeyMap map;
    map.Create(id, 0);
    AccidentalOrder order;
    order.Create(id, 0);
    AccidentalAmount amount;
    amount.Create(id, 0);

    // Chromatic places of C D E F G A B, moved by the key's alterations.
    std::array<std::int16_t, 7> semitones = kStepSemitones;
    std::int32_t k = 0;
    for (const dom::Node& keyStep : key.selectNodes("key-step")) {
      ++k;
      const std::int16_t step = StepXmlToFinale(keyStep.text());
      const std::int16_t alter = rt::toInt16(keyStep.nextSibling().text());
      order.Units(k, step);
      amount.Units(k, alter);
      if (step < 0 || step > 6) rt::raiseRuntime(rt::err::Subscript, "key step " + keyStep.text());
      std::int16_t& place = semitones[static_cast<std::size_t>(step)];
      place = rt::checked16(std::int32_t{place} + alter);
      if (place < 0) {
        place = static_cast<std::int16_t>(place + 12);
      } else if (place > 11) {
        place = static_cast<std::int16_t>(place - 12);
      }
    }
    // The tables are written whole: a reader of the amounts stops at the
    // first 0, and chromatic steps that no diatonic step takes hold 0,
    // whatever the host gives a new record.
    for (std::int32_t rest = k + 1; rest <= 7; ++rest) amount.Units(rest, 0);
    for (std::int32_t c = 0; c < 12; ++c) map.Steps(c, 0);
    for (std::int32_t s = 0; s < 7; ++s)
      map.Steps(semitones[static_cast<std::size_t>(s)],
                static_cast<std::int32_t>(0x80000000u | static_cast<std::uint32_t>(s)));

    map.Save();
    order.Save();
    amount.Save();
    // A later key matches this definition when it equals the definition's
    // key element; the first definition of a key answers for it.
    const dom::Node written = CreateKeyNonLinear(id, *run.Document);
    if (written && written.tagName() == "key") run.NonLinearKeyIndex.emplace(Signature(written), id);
    return id;
  });
}

namespace {

// The staff a key is given for: its `number`, or 0 for every staff (a
// number past 16 bits names no staff of ours: -1).
std::int16_t KeyStaff(const dom::Node& key) {
  const std::string number = rt::trim(key.getAttribute("number").value_or(""), rt::kWhiteSpace);
  if (!rt::isNumeric(number)) return 0;
  try {
    return rt::toInt16(number);
  } catch (const rt::Error&) {
    return -1;
  }
}

bool Minor(const dom::Node& key) {
  return rt::lower(rt::trim(model::childText(key, "mode"), rt::kWhiteSpace)) == "minor";
}

}  // namespace

bool SameSignature(const dom::Node& a, const dom::Node& b) {
  const dom::Node fa = model::childElement(a, "fifths");
  if (!b) return fa && rt::isNumeric(fa.text()) && rt::toInt16(fa.text()) == 0 && !Minor(a);
  const dom::Node fb = model::childElement(b, "fifths");
  if (!fa || !fb) return KeyMatch(a, b);
  return rt::isNumeric(fa.text()) && rt::isNumeric(fb.text()) && rt::toInt16(fa.text()) == rt::toInt16(fb.text()) &&
         Minor(a) == Minor(b);
}

namespace {

// A note's, backup's or forward's duration in divisions; 0 where it is no
// number.
double Duration(const dom::Node& element) {
  const std::string duration = model::childText(element, "duration");
  return rt::isNumeric(duration) ? rt::toDouble(duration) : 0.0;
}

bool HasKey(const dom::Node& measure) {
  for (dom::Node c = measure.firstChild(); c; c = c.nextSibling())
    if (c.isElement("attributes") && model::hasChild(c, "key")) return true;
  return false;
}

}  // namespace

MeasureKeys KeysOfMeasure(const dom::Node& measure, const dom::Node& inForce, std::int16_t staves,
                          const dom::Node& written, bool partStart) {
  // Every key of the measure with the time it stands at.
  struct Placed {
    dom::Node key;
    std::int16_t staff;
    bool atStart;
    bool hidden;
  };
  MeasureKeys keys;
  keys.Written = written;
  if (!HasKey(measure)) return keys;
  std::vector<Placed> placed;
  double position = 0;
  for (dom::Node c = measure.firstChild(); c; c = c.nextSibling()) {
    if (c.isElement("note")) {
      if (!model::hasChild(c, "chord") && !model::hasChild(c, "grace")) position += Duration(c);
    } else if (c.isElement("backup")) {
      position -= Duration(c);
    } else if (c.isElement("forward")) {
      position += Duration(c);
    } else if (c.isElement("attributes")) {
      for (dom::Node k = c.firstChild(); k; k = k.nextSibling())
        if (k.isElement("key"))
          placed.push_back({k, KeyStaff(k), position <= 0, model::attributeIs(k, "print-object", "no")});
    }
  }
  // A key for the first staff is the measure's, as the staves' keys are
  // often written one a staff; but a hidden one is that staff's own change
  // (the upper staff of a piano in another key, the page showing none)
  // unless the measure gives every staff of the part its signature.
  const auto everyStaff = [&](const Placed& p) {
    for (std::int16_t s = 2; s <= staves; ++s)
      if (std::none_of(placed.begin(), placed.end(),
                       [&](const Placed& q) { return (q.staff == s || q.staff == 0) && SameSignature(q.key, p.key); }))
        return false;
    return true;
  };
  const auto whole = [&](const Placed& p) { return p.staff == 0 || (p.staff == 1 && (!p.hidden || everyStaff(p))); };
  // A change of the whole part the page does not show: a hidden key for
  // every staff, or hidden keys that give each staff its signature and none
  // shown beside them. The host would draw it, so it is left out and the
  // part keeps the key in force; but the part's first key at its start is
  // its key, hidden or not.
  const auto shownAlike = [&](const Placed& p) {
    return std::any_of(placed.begin(), placed.end(),
                       [&](const Placed& q) { return !q.hidden && q.staff != 1 && SameSignature(q.key, p.key); });
  };
  const auto hiddenChange = [&](const Placed& p) {
    return p.hidden && whole(p) && !(partStart && p.atStart) && (p.staff == 0 || !shownAlike(p));
  };
  const auto held = [&](const Placed& p) { return whole(p) && !hiddenChange(p); };
  const auto first = std::find_if(placed.begin(), placed.end(), held);
  if (first != placed.end() && first->atStart) keys.Start = first->key;
  const dom::Node measureKey = keys.Start ? keys.Start : inForce;
  dom::Node current = measureKey;
  // The other staves' hidden keys of a hidden change are that change's.
  const auto ofHiddenChange = [&](const Placed& p) {
    return p.hidden && std::any_of(placed.begin(), placed.end(), [&](const Placed& q) {
             return hiddenChange(q) && SameSignature(q.key, p.key);
           });
  };
  for (const Placed& p : placed) {
    keys.ScoreKeys.push_back({p.key, whole(p) ? std::int16_t{0} : p.staff, !p.hidden});
    if (hiddenChange(p)) {
      if (!SameSignature(p.key, keys.Written)) keys.Hidden.push_back(p.key);
      keys.Written = p.key;
      continue;
    }
    if (whole(p)) keys.Written = p.key;
    if (p.key == keys.Start) continue;
    if (!whole(p)) {
      if (!ofHiddenChange(p) && !SameSignature(p.key, measureKey)) keys.StaffKeys.push_back(p.key);
    } else if (!SameSignature(p.key, current)) {
      keys.Changes.push_back(p.key);
      keys.Change = p.key;
      current = p.key;
    }
  }
  return keys;
}

bool KeepsKey(const dom::Node& measure, const dom::Node& key, std::int16_t staves) {
  const dom::Node start = KeysOfMeasure(measure, key, staves, key, false).Start;
  return !start || SameSignature(start, key);
}

namespace {

constexpr std::string_view kSteps = "CDEFGAB";

// A step letter's place from C (0 to 6), none for another text.
std::optional<int> StepIndex(const std::string& text) {
  const std::string step = rt::trim(text, rt::kWhiteSpace);
  const std::size_t at = step.size() == 1 ? kSteps.find(step[0]) : std::string_view::npos;
  if (at == std::string_view::npos) return std::nullopt;
  return static_cast<int>(at);
}

// A note's staff: its `staff`, else 1.
int NoteStaff(const dom::Node& note) {
  return rt::int32Of(rt::trim(model::childText(note, "staff"), rt::kWhiteSpace)).value_or(1);
}

// The alteration a score's `key` gives step `step` (0 = C): by its fifths,
// else by its key-step and key-alter pairs; none for no key (C major).
double ScoreKeyAlter(const dom::Node& key, int step) {
  if (!key) return 0;
  const std::string letter(1, kSteps[static_cast<std::size_t>(step)]);
  if (const dom::Node fifths = model::childElement(key, "fifths")) {
    const std::string text = rt::trim(fifths.text(), rt::kWhiteSpace);
    // Fifths past any key's are as many as a step can gain from them.
    return rt::isNumeric(text) ? KeyStepAlter(static_cast<std::int32_t>(std::clamp(rt::toDouble(text), -70.0, 70.0)),
                                              letter)
                               : 0;
  }
  for (dom::Node k = key.firstChild(); k; k = k.nextSibling()) {
    if (!k.isElement("key-step") || rt::upper(rt::trim(k.text(), rt::kWhiteSpace)) != letter) continue;
    const dom::Node alter = model::nextElement(k, "key-alter");
    const std::string text = alter ? rt::trim(alter.text(), rt::kWhiteSpace) : std::string();
    return rt::isNumeric(text) ? rt::toDouble(text) : 0;
  }
  return 0;
}

}  // namespace

ReadKeyOrnaments::ReadKeyOrnaments(const dom::Node& measure, const dom::Node& held, const dom::Node& before,
                                   std::vector<dom::Node> staffBefore, std::vector<MeasureKeys::ScoreKey> keys)
    : measure_(measure),
      held_(held),
      before_(before),
      staffBefore_(std::move(staffBefore)),
      keys_(std::move(keys)) {}

// Every note's start (a chord note's is its chord's, a grace note takes no
// time) and the measure's keys at theirs; a key at the measure's start
// stands before every note.
void ReadKeyOrnaments::Read() {
  read_ = true;
  double position = 0;
  double chordStart = 0;
  std::size_t order = 0;
  for (dom::Node c = measure_.firstChild(); c; c = c.nextSibling(), ++order) {
    if (c.isElement("note")) {
      if (!model::hasChild(c, "chord")) chordStart = position;
      const Placed at{chordStart, order};
      notes_.emplace(c.raw(), at);
      if (!model::hasChild(c, "chord") && !model::hasChild(c, "grace")) position += Duration(c);
      const dom::Node pitch = model::childElement(c, "pitch");
      if (!pitch) continue;
      const std::optional<int> step = StepIndex(model::childText(pitch, "step"));
      const std::optional<std::int32_t> octave =
          rt::int32Of(rt::trim(model::childText(pitch, "octave"), rt::kWhiteSpace));
      if (!step || !octave) continue;
      const std::string alter = rt::trim(model::childText(pitch, "alter"), rt::kWhiteSpace);
      pitches_[{NoteStaff(c), *step, *octave}].push_back({at, rt::isNumeric(alter) ? rt::toDouble(alter) : 0});
    } else if (c.isElement("backup")) {
      position -= Duration(c);
    } else if (c.isElement("forward")) {
      position += Duration(c);
    } else if (c.isElement("attributes")) {
      const Placed at{position > 0 ? position : std::numeric_limits<double>::lowest(), order};
      for (dom::Node k = c.firstChild(); k; k = k.nextSibling())
        for (const MeasureKeys::ScoreKey& key : keys_)
          if (key.key == k) placedKeys_.push_back({at, k, key.staff, key.shown});
    }
  }
  for (auto& [pitch, notes] : pitches_)
    std::sort(notes.begin(), notes.end(), [](const Pitched& a, const Pitched& b) { return a.at < b.at; });
}

std::optional<double> ReadKeyOrnaments::Differing(const dom::Node& note, int direction) {
  if (!read_) Read();
  const auto found = notes_.find(note.raw());
  const dom::Node pitch = model::childElement(note, "pitch");
  if (found == notes_.end() || !pitch) return std::nullopt;
  const Placed at = found->second;
  const int staff = NoteStaff(note);
  // The score's key at the note: the last of the measure's keys for its
  // staff (or every staff) before it in time, else the staff's key before
  // the measure. A key the page shows ends the accidentals before it.
  dom::Node written = staff >= 1 && static_cast<std::size_t>(staff) <= staffBefore_.size() &&
                              staffBefore_[static_cast<std::size_t>(staff - 1)]
                          ? staffBefore_[static_cast<std::size_t>(staff - 1)]
                          : before_;
  const KeyAt* last = nullptr;
  const KeyAt* lastShown = nullptr;
  // Keys of one `attributes` stand at one place: there a staff's own key
  // stands beside the part's (the first staff's), whichever comes first in
  // the file, as a part's first keys often come one a staff; else the later
  // one reads.
  const auto standsAfter = [](const KeyAt& a, const KeyAt& b) {
    return b.at < a.at || (!(a.at < b.at) && (a.staff != 0 || b.staff == 0));
  };
  for (const KeyAt& key : placedKeys_) {
    if ((key.staff != 0 && key.staff != staff) || !(key.at < at)) continue;
    if (!last || standsAfter(key, *last)) last = &key;
    if (key.shown && (!lastShown || lastShown->at < key.at)) lastShown = &key;
  }
  if (last) written = last->key;
  const std::optional<int> step = StepIndex(model::childText(pitch, "step"));
  const std::optional<std::int32_t> octaveOf =
      rt::int32Of(rt::trim(model::childText(pitch, "octave"), rt::kWhiteSpace));
  if (!step || !octaveOf || *octaveOf == INT32_MIN || *octaveOf == INT32_MAX) return std::nullopt;
  int auxiliary = *step + direction;
  int octave = *octaveOf;
  if (auxiliary > 6) {
    auxiliary -= 7;
    ++octave;
  } else if (auxiliary < 0) {
    auxiliary += 7;
    --octave;
  }
  double scores = ScoreKeyAlter(written, auxiliary);
  double held = ScoreKeyAlter(held_, auxiliary);
  // The export writes the measure in the part's key and every note at its
  // pitch, so the last earlier note of the staff on the step and octave
  // sets the auxiliary for its reader; a reader of the score takes it too
  // unless a key the page shows stands after it.
  const auto same = pitches_.find({staff, auxiliary, octave});
  if (same != pitches_.end()) {
    const std::vector<Pitched>& notes = same->second;
    const auto after = std::lower_bound(notes.begin(), notes.end(), at,
                                        [](const Pitched& n, const Placed& place) { return n.at < place; });
    if (after != notes.begin()) {
      const Pitched& earlier = *std::prev(after);
      held = earlier.alter;
      if (!lastShown || lastShown->at < earlier.at) scores = earlier.alter;
    }
  }
  if (scores == held) return std::nullopt;
  return scores;
}

namespace {

// The beats of a time signature; a composite one ("3 + 2", as the export
// writes it) counts the sum of its parts, so that its measures keep their
// length.
std::int16_t Beats(const std::string& text) {
  if (text.find('+') == std::string::npos) return rt::toInt16(text);
  std::int32_t sum = 0;
  std::size_t start = 0;
  for (std::size_t plus = text.find('+'); ; plus = text.find('+', start)) {
    sum = rt::checkedAdd32(sum, rt::toInt16(text.substr(start, plus == std::string::npos ? std::string::npos : plus - start)));
    if (plus == std::string::npos) break;
    start = plus + 1;
  }
  return rt::checked16(sum);
}

// The host's values of a time with a metre, raising what a number that does
// not fit raises.
void ReadTime(const Run& run, const dom::Node& time, TimeValues& values) {
  std::int16_t beats = Beats(time.selectSingleNode("beats").text());
  std::int16_t beatType = rt::toInt16(time.selectSingleNode("beat-type").text());
  // A composite of several pairs (3/4 + 2/8) is held as its sum over the
  // smallest beat unit of its pairs, so that its measures keep their length.
  const dom::NodeList allBeats = time.selectNodes("beats");
  const dom::NodeList allTypes = time.selectNodes("beat-type");
  if (allBeats.length() > 1 && allBeats.length() == allTypes.length()) {
    std::int32_t unit = beatType;
    for (long i = 1; i < allTypes.length(); ++i)
      unit = std::max<std::int32_t>(unit, rt::toInt16(allTypes.item(i).text()));
    std::int32_t sum = 0;
    bool shared = unit > 0;
    for (long i = 0; shared && i < allBeats.length(); ++i) {
      const std::int32_t type = rt::toInt16(allTypes.item(i).text());
      shared = type > 0 && unit % type == 0;
      if (shared) sum = rt::checkedAdd32(sum, rt::checkedMultiply32(Beats(allBeats.item(i).text()), unit / type));
    }
    // Beat types that share no unit (no note values) keep the first pair.
    if (shared) {
      beats = rt::checked16(sum);
      beatType = rt::checked16(unit);
    }
  }
  values.XmlBeats = beats;
  values.XmlBeatType = beatType;
  values.FinaleDivbeat = EdusPerBeatType(beatType);
  if (beats % 3 == 0 && beats > 3) {
    values.FinaleBeats = static_cast<std::int16_t>(beats / 3);
    values.FinaleDivbeat = rt::checked16(std::int32_t{values.FinaleDivbeat} * 3);
  } else {
    values.FinaleBeats = beats;
  }
  const std::string symbol = time.getAttribute("symbol").value_or("");
  if (beats == 4 && beatType == 4) {
    values.AbbreviateTime = symbol == "common";
    values.UseDisplayTimeSig = values.AbbreviateTime ? !run.AbbreviateCommon : run.AbbreviateCommon;
  } else if (beats == 2 && beatType == 2) {
    values.AbbreviateTime = symbol == "cut";
    values.UseDisplayTimeSig = values.AbbreviateTime ? !run.AbbreviateCut : run.AbbreviateCut;
  } else {
    values.AbbreviateTime = false;
    values.UseDisplayTimeSig = false;
  }
}

}  // namespace

bool WithoutMeter(const dom::Node& time) {
  return time && model::hasChild(time, "senza-misura") && !model::hasChild(time, "beats");
}

bool TimeValue(Run& run, const dom::Node& time, TimeValues& values) {
  return Guard("FromXml TimeValue error ", Code(0x800402E0), [&] {
    if (WithoutMeter(time)) return false;
    ReadTime(run, time, values);
    return true;
  });
}

std::string MeterText(const dom::Node& time) {
  if (!time || WithoutMeter(time)) return {};
  std::string text;
  for (const dom::Node& child : model::elementChildren(time)) {
    if (child.isElement("beats"))
      text += rt::trim(child.text(), rt::kWhiteSpace) + "/";
    else if (child.isElement("beat-type"))
      text += rt::trim(child.text(), rt::kWhiteSpace) + " ";
  }
  return text;
}

void NameCompositeTime(Run& run, const dom::Node& time, const TimeValues& values, const MarkPlace& place,
                       std::int16_t measure) {
  std::string written;
  const std::vector<dom::Node> types = model::childElements(time, "beat-type");
  const std::vector<dom::Node> allBeats = model::childElements(time, "beats");
  for (std::size_t i = 0; i < allBeats.size(); ++i)
    written += (i > 0 ? "+" : "") + rt::trim(allBeats[i].text(), rt::kWhiteSpace) +
               (i < types.size() ? "/" + rt::trim(types[i].text(), rt::kWhiteSpace) : std::string());
  if (written.find('+') == std::string::npos) return;
  if (!run.NamedOnce.emplace("composite time " + written + " in measure " + std::to_string(measure)).second) return;
  HoldMark(place, "the time " + written + " is held as " + std::to_string(values.XmlBeats) + "/" +
                      std::to_string(values.XmlBeatType));
}

bool TimeFitsHost(const Run& run, const dom::Node& time, const MarkPlace& place) {
  if (WithoutMeter(time)) return true;
  for (const dom::Node& beats : time.selectNodes("beats")) {
    const std::string text = beats.text();
    for (std::size_t start = 0;;) {
      const std::size_t plus = text.find('+', start);
      if (!MarkNumber(text.substr(start, plus == std::string::npos ? plus : plus - start), place, "beats"))
        return false;
      if (plus == std::string::npos) break;
      start = plus + 1;
    }
  }
  for (const dom::Node& beatType : time.selectNodes("beat-type"))
    if (!MarkNumber(beatType.text(), place, "beat-type")) return false;
  try {
    TimeValues values;
    ReadTime(run, time, values);
  } catch (const rt::Error& e) {
    // A beat type outside the beat table is the time's own error, for the
    // procedures that read it.
    if (e.source() != rt::kRuntimeSource || e.number() != rt::err::Overflow) return true;
    SkipMark(place, "its beats add up past what the host holds");
    return false;
  }
  return true;
}

namespace {

// Whether the key's numbers fit the host: its `fifths` within the signed
// byte of the key word, and each alteration of a key of steps within 16
// bits. The first that does not is logged.
bool KeyFitsHost(const dom::Node& key, const MarkPlace& place) {
  if (const dom::Node fifths = model::childElement(key, "fifths")) {
    const std::string text = fifths.text();
    const std::optional<std::int16_t> value = MarkNumber(text, place, "fifths");
    if (!value) return false;
    if (*value >= kFewestFifths && *value <= kMostFifths) return true;
    SkipMark(place, "fifths \"" + text + "\" is more than a key holds");
    return false;
  }
  for (const dom::Node& alter : model::childElements(key, "key-alter"))
    if (!MarkNumber(alter.text(), place, "key-alter")) return false;
  return true;
}

}  // namespace

void DropUnreadableKeys(Run& run) {
  if (!run.Root) return;
  // A part element's number is that of the last part that has it.
  std::unordered_map<const void*, std::int16_t> numbers;
  for (std::int16_t p = 1; p <= run.Parts; ++p) numbers[run.Part(p).Part().raw()] = p;
  for (const dom::Node& key : run.Root.getElementsByTagName("key")) {
    dom::Node attributes = key.parentNode();
    const dom::Node measure = attributes ? attributes.parentNode() : dom::Node();
    if (!measure) continue;
    const dom::Node part = measure.parentNode();
    MarkPlace place{"", measure.getAttribute("number").value_or(""), "key"};
    if (auto it = numbers.find(part.raw()); it != numbers.end()) place.part = std::to_string(it->second);
    if (!KeyFitsHost(key, place)) attributes.removeChild(key);
  }
}

}  // namespace trelmont::importing
