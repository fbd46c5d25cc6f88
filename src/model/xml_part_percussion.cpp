// XmlPart: the percussion map. On export the drum-staff record of staff 1
// gives one entry per MIDI key; on import a one-staff part's unpitched
// instruments become a new percussion map, each on a key of its own near
// the key of the position its first note shows.
#include <algorithm>
#include <array>
#include <map>
#include <vector>

#include "common/errors.hpp"
#include "common/finale_com.hpp"
#include "common/music_font.hpp"
#include "common/pitches.hpp"
#include "model/element_access.hpp"
#include "model/xml_part.hpp"
#include "model/xml_percussion.hpp"
#include "records/answers.hpp"
#include "records/fonts.hpp"
#include "records/instruments.hpp"
#include "records/staff_spec.hpp"
#include "runtime/error.hpp"
#include "runtime/numbers.hpp"

namespace trelmont {
namespace {

constexpr std::int32_t kDrumStaffTag = 0x4453;  // "DS"
constexpr int kKeys = 128;

// The music font's percussion companion.
std::string PercussionFont(const std::string& musicFont) {
  if (musicFont == "Maestro" || musicFont == "Maestro Wide") return "Maestro Percussion";
  if (musicFont == "Jazz") return "JazzPerc";
  if (musicFont == "EngraverFontSet") return "EngraverFontExtras";
  return "Tamburo";
}

bool IsOpen(const std::string& type) { return type == "half" || type == "whole" || type == "long" || type == "breve"; }

// The notes of the part by the instrument they name, gathered in one walk.
struct InstrumentNotes {
  std::vector<dom::Node> unpitched;  // notes with an `unpitched` child, in order
  dom::Node firstHalfOrWhole;        // the first note of type half or whole
  dom::Node firstQuarterOrEighth;    // the first of type quarter or eighth
};

std::map<std::string, InstrumentNotes> NotesByInstrument(const dom::Node& part) {
  std::map<std::string, InstrumentNotes> notes;
  if (!part) return notes;
  for (const dom::Node& note : part.selectNodes(".//note")) {
    const dom::Node instrument = model::childElement(note, "instrument");
    if (!instrument) continue;
    const auto id = instrument.getAttribute("id");
    if (!id) continue;
    InstrumentNotes& n = notes[*id];
    if (model::hasChild(note, "unpitched")) n.unpitched.push_back(note);
    const dom::Node type = model::childElement(note, "type");
    if (!type) continue;
    const std::string t = type.text();
    if (!n.firstHalfOrWhole && (t == "half" || t == "whole")) n.firstHalfOrWhole = note;
    if (!n.firstQuarterOrEighth && (t == "quarter" || t == "eighth")) n.firstQuarterOrEighth = note;
  }
  return notes;
}

// What the part's unpitched instruments play back with; they must agree.
struct Playback {
  std::int32_t channel, bank, program;
  std::string name;
  bool operator==(const Playback&) const = default;
};

Playback PlaybackOf(const dom::Node& midiInstrument) {
  auto number = [&](std::string_view name) -> std::int32_t {
    return model::numericChild(midiInstrument, name).value_or(0);
  };
  return {number("midi-channel"), number("midi-bank"), number("midi-program"),
          model::childText(midiInstrument, "midi-name")};
}

// The keys of the new map: which instrument holds each key, and which keys
// pitched-playback instruments show. An instrument holds one key at most.
class KeyTable {
 public:
  static constexpr int kNone = -1;

  explicit KeyTable(int instruments) : keyOf_(static_cast<std::size_t>(instruments) + 1, kNone) {}

  bool Free(int key) const { return Unassigned(key) && !used_[static_cast<std::size_t>(key)]; }
  bool Unassigned(int key) const { return holder_[static_cast<std::size_t>(key)] == 0; }
  void MarkUsed(int key) { used_[static_cast<std::size_t>(key)] = true; }
  bool Used(int key) const { return used_[static_cast<std::size_t>(key)]; }
  void Take(int instrument, int key) {
    holder_[static_cast<std::size_t>(key)] = instrument;
    keyOf_[static_cast<std::size_t>(instrument)] = key;
  }
  int Holder(int key) const { return holder_[static_cast<std::size_t>(key)]; }
  int KeyOf(int instrument) const { return keyOf_[static_cast<std::size_t>(instrument)]; }
  bool HasKey(int instrument) const { return KeyOf(instrument) != kNone; }
  // The lowest key that passes `ok`, or kNone.
  template <class P>
  int Lowest(P ok) const {
    for (int k = 0; k < kKeys; ++k)
      if (ok(k)) return k;
    return kNone;
  }

 private:
  std::array<int, kKeys> holder_{};
  std::array<bool, kKeys> used_{};
  std::vector<int> keyOf_;
};

// The new map: its instruments in order and the keys they hold.
struct NewMap {
  explicit NewMap(int count) : keys(count) {}
  std::vector<std::shared_ptr<XmlPercussion>> instruments;  // element 0 is instrument 1
  KeyTable keys;
  int maxKey = 0;
  int minKey = kKeys - 1;
};

// Whether every unpitched instrument plays back alike, on a channel.
bool PlayAlike(const std::vector<dom::Node>& unpitched) {
  if (unpitched.empty()) return true;
  const Playback first = PlaybackOf(unpitched[0]);
  if (first.channel == 0) return false;
  for (std::size_t i = 1; i < unpitched.size(); ++i)
    if (!(PlaybackOf(unpitched[i]) == first)) return false;
  return true;
}

// Marks the keys that pitched-playback instruments show.
void MarkPitchedKeys(const std::vector<dom::Node>& pitched, const std::map<std::string, InstrumentNotes>& notes,
                     KeyTable& keys) {
  for (const dom::Node& mi : pitched) {
    const auto id = mi.getAttribute("id");
    if (!id) continue;
    const auto it = notes.find(*id);
    if (it == notes.end()) continue;
    for (const dom::Node& note : it->second.unpitched) {
      const dom::Node shown = model::childElement(note, "unpitched");
      if (!model::hasChild(shown, "display-step")) continue;
      const int k = MidiNote(shown);
      if (k >= 0 && k < kKeys) keys.MarkUsed(k);
    }
  }
}

// Unpitched instrument i as its midi-instrument and score-instrument describe
// it; null where the part cannot have a map (no score-instrument, or a MIDI
// note that is not a key).
std::shared_ptr<XmlPercussion> DescribeInstrument(const dom::Node& scorePart, const dom::Node& mi, int i) {
  auto p = std::make_shared<XmlPercussion>();
  const std::string id = mi.getAttribute("id").value_or("");
  p->InstrumentID(id);

  dom::Node described;
  for (const dom::Node& si : scorePart.selectNodes("score-instrument"))
    if (si.getAttribute("id") == std::optional<std::string>(id)) {
      described = si;
      break;
    }
  if (!described) return nullptr;
  const dom::Node name = model::childElement(described, "instrument-name");
  p->InstrumentName(name ? name.text() : "Quavrel Percussion " + std::to_string(i));

  const std::string midi = model::childText(mi, "midi-unpitched");
  if (!rt::isNumeric(midi)) return nullptr;
  const std::int32_t midiNote = rt::toInt32(midi);
  if (midiNote < 1 || midiNote > kKeys) return nullptr;
  p->MidiNote(static_cast<std::int16_t>(midiNote));
  return p;
}

// Gives instrument i the key its notes show, or a free neighbour of it.
void TakeShownKey(NewMap& map, int i, XmlPercussion& p, int k) {
  int taken = KeyTable::kNone;
  if (k >= 0 && k < kKeys) {
    if (map.keys.Free(k))
      taken = k;
    else if (k < kKeys - 1 && map.keys.Free(k + 1))
      taken = k + 1;
    else if (k > 0 && map.keys.Free(k - 1))
      taken = k - 1;
  }
  if (taken == KeyTable::kNone) return;
  map.keys.Take(i, taken);
  p.MidiIndex(static_cast<std::int16_t>(taken));
  map.maxKey = std::max(map.maxKey, taken);
  map.minKey = std::min(map.minKey, taken);
}

// The closed and open noteheads, from the instrument's first note and its
// first note of the other kind.
void ChooseNoteheads(XmlPercussion& p, const dom::Node& note, const InstrumentNotes& n,
                     const std::string& percussionFont) {
  const dom::Node type = model::childElement(note, "type");
  const dom::Node head = model::childElement(note, "notehead");
  if (!type || !head) return;
  if (!IsOpen(type.text())) {
    p.ClosedNotehead(GetNotehead(head, percussionFont, true));
    const dom::Node other = model::childElement(n.firstHalfOrWhole, "notehead");
    if (other) p.OpenNotehead(GetNotehead(other, "Tamburo", false));
  } else {
    p.OpenNotehead(GetNotehead(head, "Tamburo", false));
    const dom::Node other = model::childElement(n.firstQuarterOrEighth, "notehead");
    if (other) p.ClosedNotehead(GetNotehead(other, "Tamburo", true));
  }
}

// Active instruments still without a key: above the highest key given,
// then below the lowest, then the lowest key left anywhere.
void GiveWaitingKeys(NewMap& map) {
  const int m = static_cast<int>(map.instruments.size());
  auto waiting = [&](int i) {
    return map.instruments[static_cast<std::size_t>(i - 1)]->Active() && !map.keys.HasKey(i);
  };
  auto take = [&](int i, int key) {
    map.keys.Take(i, key);
    map.instruments[static_cast<std::size_t>(i - 1)]->MidiIndex(static_cast<std::int16_t>(key));
  };
  for (int i = 1; i <= m; ++i) {
    if (!waiting(i)) continue;
    while (map.maxKey < kKeys - 1) {
      ++map.maxKey;
      if (map.keys.Free(map.maxKey)) {
        take(i, map.maxKey);
        break;
      }
    }
    if (!waiting(i)) continue;
    while (map.minKey > 0) {
      --map.minKey;
      if (map.keys.Free(map.minKey)) {
        take(i, map.minKey);
        break;
      }
    }
  }
  for (int i = 1; i <= m; ++i) {
    if (!waiting(i)) continue;
    int key = map.keys.Lowest([&](int k) { return map.keys.Free(k); });
    if (key == KeyTable::kNone) key = map.keys.Lowest([&](int k) { return map.keys.Unassigned(k); });
    if (key != KeyTable::kNone) take(i, key);
  }
}

// Writes the map's title, note definitions and note names; answers its
// number. Without a map of instruments every key plays itself.
std::int16_t WriteMap(const NewMap& newMap, bool noMap, const dom::Node& scorePart) {
  PercussionMapTitle title;
  title.Create(-1, 0);
  const std::int16_t map = title.Cmper();
  const dom::Node partName = model::childElement(scorePart, "part-name");
  if (!partName) rt::raiseRuntime(rt::err::InvalidCall, "no part-name");
  title.Text(partName.text());
  title.Save();

  for (std::int16_t k = 0; k < kKeys; ++k) {
    PercussionNoteDef def;
    if (noMap) {
      def.Create(map, k);
      def.MidiNote(k);
      def.StaffPos(0);
      def.ClosedNotehead(XmlPercussion::kClosedNotehead);
      def.OpenNotehead(XmlPercussion::kOpenNotehead);
      def.Save();
      continue;
    }
    const int holder = newMap.keys.Holder(k);
    if (holder == 0) continue;
    const XmlPercussion& p = *newMap.instruments[static_cast<std::size_t>(holder - 1)];
    def.Create(map, k);
    def.MidiNote(static_cast<std::int16_t>(p.MidiNote() - 1));
    def.StaffPos(p.StaffStep());
    def.ClosedNotehead(p.ClosedNotehead());
    def.OpenNotehead(p.OpenNotehead());
    def.Save();
    if (!p.InstrumentName().empty()) {
      PercussionNoteName noteName;
      noteName.Create(map, k);
      noteName.Text(p.InstrumentName());
      noteName.Save();
    }
  }
  return map;
}

// Points the staff at map `map` through its drum-staff record and makes it a
// percussion staff in the percussion font.
void AttachMap(StaffSpec& spec, std::int16_t map, const KeyTable& keys, const std::string& percussionFont) {
  const std::int16_t cmper = spec.Cmper();
  DrumStaff drum;
  drum.Tag(kDrumStaffTag);
  try {
    drum.Load(cmper, 0);
  } catch (const rt::Error& e) {
    if (!IsCode(e, answers::DrumStaffAbsent)) throw;
    drum.Create(cmper, 0);
  }
  drum.PercMap(map);
  for (std::int16_t k = 0; k < kKeys; ++k) drum.PlayMap(k, keys.Holder(k) > 0 ? std::int16_t{1} : std::int16_t{0});
  drum.Save();

  spec.DrumStaffCmper(cmper);
  spec.DrumStaffTag(static_cast<std::int16_t>(kDrumStaffTag));
  spec.Flag(static_cast<std::int16_t>(spec.Flag() | StaffSpec::kPercussion | StaffSpec::kOwnNoteheadFont));
  spec.Mfont(FxFontNameToNum(percussionFont));
  spec.Save();
}

}  // namespace

std::shared_ptr<XmlPercussion> XmlPart::Percussion(std::string_view key) const {
  try {
    return percussionMap_->Item(key);
  } catch (...) {
    return nullptr;
  }
}

void XmlPart::InitializePercussion(std::string_view partId) {
  Guard("XmlPart InitializePercussion error ", answers::Code(0x800406F3), [&] {
    percussionMap_->RemoveAll();
    const std::shared_ptr<StaffSpec> first = StaffSpecs(1);
    if (!first) rt::raiseRuntime(rt::err::ObjectNotSet);

    DrumStaff drum;
    drum.Tag(kDrumStaffTag);
    std::int16_t map = 0;
    bool anyPlayed = true;
    try {
      drum.Load(first->DrumStaffCmper(), 0);
      map = drum.PercMap();
    } catch (const rt::Error& e) {
      if (!IsCode(e, answers::DrumStaffAbsent)) throw;
      anyPlayed = false;
    }

    std::int32_t count = 0;
    for (std::int16_t k = 0; k < kKeys; ++k) {
      auto p = std::make_shared<XmlPercussion>();
      const std::string number = std::to_string(k + 1);
      bool defined = false;
      PercussionNoteDef def;
      std::string name;
      if (anyPlayed && drum.PlayMap(k) != 0) {
        ++count;
        try {
          def.Load(map, k);
          defined = true;
        } catch (const rt::Error& e) {
          if (!IsCode(e, answers::PercussionNoteDefAbsent)) throw;
        }
        try {
          PercussionNoteName noteName;
          noteName.Load(map, k);
          name = noteName.Text();
        } catch (const rt::Error& e) {
          if (!IsCode(e, answers::PercussionNoteNameAbsent)) throw;
          name = "Quavrel Note " + number;
        }
      }
      p->MidiIndex(static_cast<std::int16_t>(k + 1));
      if (defined) {
        p->InstrumentName(name);
        p->StaffStep(def.StaffPos());
        p->MidiNote(rt::checked16(std::int32_t{def.MidiNote()} + 1));
        p->ClosedNotehead(def.ClosedNotehead());
        p->OpenNotehead(def.OpenNotehead());
        p->InstrumentID(std::string(partId) + "-X" + std::to_string(count));
        p->Active(true);
      } else {
        p->InstrumentName("MIDI " + number);
        p->StaffStep(0);
        p->MidiNote(static_cast<std::int16_t>(k + 1));
        p->ClosedNotehead(XmlPercussion::kClosedNotehead);
        p->OpenNotehead(XmlPercussion::kOpenNotehead);
        p->InstrumentID(std::string(partId) + "-M" + number);
        p->Active(false);
      }
      percussionMap_->Add(p, number);
    }
    instruments_ = rt::checked16(std::int32_t{instruments_} + kKeys);
  });
}

void XmlPart::CreatePercussionMap() {
  Guard("XmlPart CreatePercussionMap error ", answers::Code(0x80040766), [&] {
    if (Staves() > 1) return;

    std::vector<dom::Node> unpitched;  // the midi-instruments with midi-unpitched
    std::vector<dom::Node> pitched;
    if (scorePart_) {
      for (const dom::Node& mi : scorePart_.selectNodes("midi-instrument"))
        (model::hasChild(mi, "midi-unpitched") ? unpitched : pitched).push_back(mi);
    }
    const int m = static_cast<int>(unpitched.size());
    const bool noMap = !model::hasChild(scorePart_, "score-instrument") || m == 0;
    // Instruments without a score-instrument to describe them get no map at
    // all, like instruments that play back differently.
    if (noMap && m > 0) return;
    if (!PlayAlike(unpitched)) return;

    NewMap newMap(m);

    DefaultFontPrefs music;
    music.Load(0);
    const std::string percussionFont = PercussionFont(music.FontName());

    const auto notes = NotesByInstrument(part_);
    MarkPitchedKeys(pitched, notes, newMap.keys);

    for (int i = 1; i <= m; ++i) {
      const std::shared_ptr<XmlPercussion> p =
          DescribeInstrument(scorePart_, unpitched[static_cast<std::size_t>(i - 1)], i);
      if (!p) return;
      const auto it = notes.find(p->InstrumentID());
      const InstrumentNotes* n = it == notes.end() ? nullptr : &it->second;
      const dom::Node note = n && !n->unpitched.empty() ? n->unpitched.front() : dom::Node();
      p->Active(bool(note));
      p->ClosedNotehead(XmlPercussion::kClosedNotehead);
      p->OpenNotehead(XmlPercussion::kOpenNotehead);
      newMap.instruments.push_back(p);
      if (!note) continue;

      const dom::Node shown = model::childElement(note, "unpitched");
      if (model::hasChild(shown, "display-step")) {
        const dom::Node octave = model::childElement(shown, "display-octave");
        if (!octave) rt::raiseRuntime(rt::err::InvalidCall, "display-step without display-octave");
        p->StaffStep(WholeSteps(StaffLinePitch(1), StaffLineOctave(1), model::childText(shown, "display-step"),
                                rt::toInt16(octave.text())));
        TakeShownKey(newMap, i, *p, MidiNote(shown));
      }
      ChooseNoteheads(*p, note, *n, percussionFont);
    }
    GiveWaitingKeys(newMap);

    const std::int16_t map = WriteMap(newMap, noMap, scorePart_);
    AttachMap(*StaffSpecs(1), map, newMap.keys, percussionFont);

    for (const auto& p : newMap.instruments) percussionMap_->Add(p, p->InstrumentID());
    percussionStaff_ = true;
  });
}

}  // namespace trelmont
