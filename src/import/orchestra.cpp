// The parts' playback set-up: a MIDI channel slot for each part's instrument,
// a named orchestra entry pointing at the slot, every staff of the part
// played by that entry, and the banks and programs of the slots in use in
// the document's MIDI patch records.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/errors.hpp"
#include "common/finale_com.hpp"
#include "common/skipped_marks.hpp"
#include "import/loading_support.hpp"
#include "import/procedures.hpp"
#include "model/answered.hpp"
#include "model/element_access.hpp"
#include "model/finale_channels.hpp"
#include "records/answers.hpp"
#include "records/playback.hpp"
#include "runtime/error.hpp"
#include "runtime/numbers.hpp"
#include "runtime/strings.hpp"

namespace trelmont::importing {

namespace {

using answers::Code;

constexpr std::int32_t kMidiPatchAbsent = Code(0x800405EA);
constexpr std::int32_t kOrchestraAbsent = Code(0x800405F1);
constexpr std::int32_t kPatchListAbsent = Code(0x80040609);
constexpr std::int16_t kChannelFlag = static_cast<std::int16_t>(0x8000);
constexpr std::string_view kDefaultName = "Quavrel Default";

// The midi-instrument of the score-part whose id is `id` (compared here, not
// spliced into a selection), or null.
dom::Node MidiInstrumentOf(const dom::Node& scorePart, const std::string& id) {
  for (dom::Node midi : scorePart.selectNodes("midi-instrument"))
    if (midi.getAttribute("id") == id) return midi;
  return {};
}

// A new orchestra entry named `name` and playing channel slot `slot`; answers
// its number. Its channel record is filed under the same number.
std::int16_t NewEntry(const std::string& name, std::int16_t slot) {
  OrchestraText text;
  text.Create(-1, 0);
  const std::int16_t entry = text.Cmper();
  text.Text(name.empty() ? std::string(kDefaultName) : name);
  text.Save();
  Orchestra orchestra;
  if (!model::Answered({kOrchestraAbsent}, [&] { orchestra.Load(entry, 0); })) orchestra.Create(entry, 0);
  orchestra.PatchInfo(static_cast<std::int16_t>((slot - 1) | kChannelFlag));
  orchestra.Save();
  return entry;
}

// The channel slot of a part's MIDI instrument, from the part's first slot on.
std::int16_t ChannelSlot(FinaleChannels& channels, const dom::Node& midi, std::int16_t first) {
  if (!midi) return 1;
  const std::int16_t channel = model::numericChild(midi, "midi-channel").value_or(0);
  const std::int16_t bank = model::numericChild(midi, "midi-bank").value_or(0);
  const std::int16_t program = model::numericChild(midi, "midi-program").value_or(0);
  for (std::int16_t slot = first; slot <= channels.MaxChannel(); ++slot) {
    if (channel > 0) {
      if (channels.Channel(slot) != channel) continue;
      if (program > 0) {
        channels.Program(slot, program);
        channels.Bank(slot, bank);
      }
      return slot;
    }
    if (channels.Bank(slot) == bank && channels.Program(slot) == program) return slot;
  }
  return 1;
}

// The part's orchestra entry holds a channel, a bank and a program: a pan
// other than the centre (0) and a volume other than full (100) or the one
// a channel plays without one (`Plain`) of the MIDI instruments the parts
// keep are named once a score, one line a kind with each part's values (a
// drum kit's instruments may give several), since a score's writer often
// gives every part the same set-up.
class UnheldMix {
 public:
  void Add(const XmlPart& part, const std::vector<dom::Node>& midis) {
    for (std::size_t k = 0; k < std::size(kHeldAs); ++k) {
      const auto& [what, plain] = kHeldAs[k];
      std::string values;
      for (const dom::Node& midi : midis) {
        const dom::Node value = model::childElement(midi, what);
        if (!value) continue;
        const std::string text = rt::trim(value.text(), rt::kWhiteSpace);
        if (!rt::isNumeric(text) || !Plain(k, rt::toDouble(text))) values += (values.empty() ? "" : ", ") + text;
      }
      if (values.empty()) continue;
      parts_[k] += (parts_[k].empty() ? "part " : "; part ") + std::to_string(part.Number()) + " " + values;
      ++counts_[k];
    }
  }

  void Name() const {
    for (std::size_t k = 0; k < std::size(kHeldAs); ++k) {
      if (counts_[k] == 0) continue;
      const std::string name(kHeldAs[k].first);
      SkipMarks({{}, {}, name},
                "the host's playback set-up of a part holds a channel, a bank and a program, no " + name + "; the " +
                    name + (counts_[k] == 1 ? " of one part is" : "s of " + std::to_string(counts_[k]) + " parts are") +
                    " left out: " + parts_[k],
                counts_[k]);
    }
  }

 private:
  static constexpr std::pair<std::string_view, double> kHeldAs[] = {{"pan", 0}, {"volume", 100}};
  // A channel's volume starts at 100 of MIDI's 127 steps, which a score
  // writes as 78.7402 (percent, to the places it writes): a volume of that
  // step is what the channel plays without one, and is not named, as full
  // volume (100) is not.
  static bool Plain(std::size_t k, double value) {
    if (value == kHeldAs[k].second) return true;
    return kHeldAs[k].first == "volume" && std::abs(value * 127 / 100 - 100) < 0.5;
  }
  std::string parts_[std::size(kHeldAs)];
  long counts_[std::size(kHeldAs)] = {};
};

// A part's instruments past the one its staves play, named once for the
// part (a drum part may have a dozen), each counted as a mark.
void NameInstrumentsLeftOut(const XmlPart& part, const std::vector<std::string>& names) {
  if (names.empty()) return;
  const MarkPlace place{std::to_string(part.Number()), "", "score-instrument"};
  if (names.size() == 1) {
    SkipMark(place, "the part plays only its first instrument; " + names.front() + " is left out");
    return;
  }
  SkipMarks(place,
            "the part plays only its first instrument; its " + std::to_string(names.size()) +
                " others are left out: " + ListWithAnd(names),
            static_cast<long>(names.size()));
}

void PointStaves(XmlPart& part, std::int16_t entry) {
  const std::int16_t index = rt::checked16(entry - 1);
  for (std::int16_t staff = 1; staff <= part.Staves(); ++staff) {
    const std::int16_t instrument = FxSlotToInst(rt::checked16(part.StartSlot() + staff - 1), 0);
    PatchList list;
    if (!model::Answered({kPatchListAbsent}, [&] { list.Load(instrument, 0); })) list.Create(instrument, 0);
    for (std::int32_t layer = 1; layer <= 4; ++layer) list.Layers(layer, index);
    list.Chords(index);
    list.Expressions(index);
    list.Flag(PatchList::kImported);
    list.Save();
  }
}

// Three channel slots a record, filed under (0, record): program and bank of
// every slot up to the last one programmed or played. A slot that plays
// without a program of its own (a drum kit that names only its channel) gets
// the first program and no bank, so that its record exists and holds a
// program; the unprogrammed value is never written as a patch.
void WritePatches(const FinaleChannels& channels, std::int16_t lastPlayed) {
  MidiPatch patch;
  if (!model::Answered({kMidiPatchAbsent}, [&] { patch.Load(0, 0); })) patch.Create(0, 0);
  std::int16_t record = 0;
  std::int32_t position = 0;
  const std::int16_t last = std::max(channels.LastChannelProgrammed(), lastPlayed);
  for (std::int16_t slot = 1; slot <= last; ++slot) {
    position = slot % 3 == 0 ? 3 : slot % 3;
    const std::int16_t program = channels.Program(slot);
    const std::int32_t bank = program > 0 ? channels.Bank(slot) : 0;
    const bool banked = bank > 0;
    patch.BankData(position, banked ? static_cast<std::int16_t>((bank - 1) / 128 * 256 + (bank - 1) % 128) : 0);
    patch.PatchAndPatchType(position, program > 0 ? rt::checked16(program - 1 + (banked ? 256 : 0)) : std::int16_t{0});
    if (position == 3) {
      patch.Save();
      record = rt::checked16(record + 1);
      if (!model::Answered({kMidiPatchAbsent}, [&] { patch.Load(0, record); })) patch.Create(0, record);
    }
  }
  if (position < 3) patch.Save();
}

}  // namespace

void InitializeOrchestra(Run& run) {
  Guard("FromXml InitializeOrchestra error ", Code(0x80040639), [&] {
    if (run.FinaleVersion == 2000) return;
    bool anyMidi = false;
    for (const dom::Node& list : model::childElements(run.Root, "part-list"))
      anyMidi = anyMidi || model::firstDescendant(list, "midi-instrument");
    if (!anyMidi) return;
    FinaleChannels channels;
    channels.Initialize();
    const std::int16_t defaultEntry = NewEntry(std::string(kDefaultName), 1);
    std::int16_t lastPlayed = 1;
    UnheldMix mix;

    for (std::int16_t p = 1; p <= run.Parts; ++p) {
      XmlPart& part = run.Part(p);
      const dom::Node scorePart = part.ScorePart();
      dom::Node instrument, midi;
      for (dom::Node candidate : scorePart.selectNodes("score-instrument")) {
        midi = MidiInstrumentOf(scorePart, candidate.getAttribute("id").value_or(""));
        if (midi) {
          instrument = candidate;
          break;
        }
      }
      if (!instrument) instrument = scorePart.selectSingleNode("score-instrument");
      // The part's staves play one instrument; another one ("Flute 1.2") is
      // left out, unless it is a percussion instrument the part's map keeps.
      std::vector<dom::Node> keptMidi;
      if (midi) keptMidi.push_back(midi);
      std::vector<std::string> leftOut;
      for (dom::Node other : scorePart.selectNodes("score-instrument")) {
        const std::string id = other.getAttribute("id").value_or("");
        if (other == instrument) continue;
        if (part.Percussion(id)) {
          if (const dom::Node own = MidiInstrumentOf(scorePart, id)) keptMidi.push_back(own);
          continue;
        }
        const dom::Node otherName = other.selectSingleNode("instrument-name");
        leftOut.push_back("\"" + (otherName ? otherName.text() : id) + "\"");
      }
      NameInstrumentsLeftOut(part, leftOut);

      std::int16_t entry = defaultEntry;
      if (instrument) {
        dom::Node name = instrument.selectSingleNode("instrument-name");
        if (!name) rt::raiseRuntime(rt::err::ObjectNotSet);
        std::int16_t first = 1;
        if (dom::Node device = scorePart.selectSingleNode("device-name")) {
          const std::string port = device.getAttribute("port").value_or("");
          first = channels.First(device.text(), rt::isNumeric(port) ? rt::toInt16(port) : std::int16_t{0});
        }
        const std::int16_t slot = ChannelSlot(channels, midi, first);
        lastPlayed = std::max(lastPlayed, slot);
        loading::NoteReplacedCharacters(MarkPlace{std::to_string(part.Number()), {}, {}}, "instrument name",
                                        name.text());
        entry = NewEntry(name.text(), slot);
      }
      mix.Add(part, keptMidi);
      PointStaves(part, entry);
    }
    mix.Name();
    WritePatches(channels, lastPlayed);
  });
}

}  // namespace trelmont::importing
