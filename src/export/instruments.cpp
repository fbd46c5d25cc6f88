// Score instruments and MIDI instruments: one instrument for each distinct
// playback instrument the part's staves give their layers and expressions,
// and the pruning of those a finished part never names.
#include <array>
#include <string>
#include <unordered_set>
#include <vector>

#include "common/errors.hpp"
#include "common/finale_com.hpp"
#include "common/pitches.hpp"
#include "common/skipped_marks.hpp"
#include "export/elements.hpp"
#include "export/procedures.hpp"
#include "export/run.hpp"
#include "model/element_access.hpp"
#include "model/xml_part.hpp"
#include "model/xml_percussion.hpp"
#include "records/answers.hpp"
#include "records/playback.hpp"
#include "runtime/error.hpp"
#include "runtime/numbers.hpp"

namespace trelmont::exporting {

using answers::Code;

namespace {

// The first child of the score part that is a MIDI element: score
// instruments go before it.
dom::Node firstMidiChild(const dom::Node& scorePart) {
  for (dom::Node n = scorePart.firstChild(); n; n = n.nextSibling())
    if (model::isNamed(n, "midi-device") || model::isNamed(n, "midi-instrument")) return n;
  return {};
}

void addScoreInstrument(Run& run, dom::Node scorePart, const std::string& id, const std::string& name) {
  dom::Node instrument = NewElement(run.Score(), "score-instrument");
  instrument.setAttribute("id", id);
  AppendElement(instrument, "instrument-name", name);
  scorePart.insertBefore(instrument, firstMidiChild(scorePart));
}

// The `midi-instrument` child of the score part with this id.
dom::Node midiInstrument(const dom::Node& scorePart, const std::string& id) {
  for (dom::Node n = scorePart.firstChild(); n; n = n.nextSibling())
    if (model::isNamed(n, "midi-instrument") && n.getAttribute("id").value_or("") == id) return n;
  return {};
}

// The ids that the part's `instrument` and `midi-instrument` elements name,
// read in one walk of the part whatever the number of instruments.
std::unordered_set<std::string> namedIds(const dom::Node& part) {
  std::unordered_set<std::string> ids;
  for (const char* name : {"instrument", "midi-instrument"})
    for (dom::Node n : part.getElementsByTagName(name))
      ids.insert(n.getAttribute("id").value_or(""));
  return ids;
}

constexpr std::int16_t kPrograms = 128;

constexpr std::array<std::int32_t, 4> kNoInstrumentRecord{answers::PatchListAbsent, answers::OrchestraAbsent,
                                                         Code(0x800405F8), answers::MidiPatchAbsent};

}  // namespace

void LoadScoreInstruments(Run& run, dom::Node scorePart, XmlPart& part) {
  std::int16_t slot = part.StartSlot();
  // What is being read, for the log line when its record is missing; empty
  // while the staff's playback list is read: a staff without one has no
  // playback set-up, which is nothing skipped.
  std::string reading;
  std::string partId;
  const std::string partNumber = std::to_string(part.Number());
  GuardSaving(
      "ToXml LoadScoreInstruments error ", Code(0x8004061A),
      [&] {
        const std::int16_t staves = part.Staves();
        // seen[staff - 1][position - 1]: the instrument number of layers 1-4
        // and the expressions (5) of each staff; 0 for none yet.
        std::vector<std::array<std::int16_t, 5>> seen(static_cast<std::size_t>(staves));
        partId = scorePart.getAttribute("id").value_or("");
        part.Instruments(0);
        auto idAt = [&](std::int16_t staff, int position) {
          return position == 5 ? part.ExpressionInstruments(staff)
                               : part.LayerInstruments(static_cast<std::int16_t>(position - 1), staff);
        };
        auto setId = [&](std::int16_t staff, int position, const std::string& id) {
          if (position == 5)
            part.ExpressionInstruments(staff, id);
          else
            part.LayerInstruments(static_cast<std::int16_t>(position - 1), staff, id);
        };
        for (std::int16_t staff = 1; staff <= staves; ++staff) {
          PatchList patches;
          reading.clear();
          patches.Load(FxSlotToInst(slot, 0), 0);
          for (int i = 1; i <= 5; ++i) {
            const std::int16_t entry = i <= 4 ? patches.Layers(i) : patches.Expressions();
            const std::int16_t number = rt::checked16(std::int32_t{entry} + 1);
            std::int16_t foundStaff = 0;
            int foundPosition = 0;
            for (std::int16_t s = 1; s <= staff && !foundStaff; ++s)
              for (int j = 1; j <= 5 && !foundStaff; ++j)
                if (seen[static_cast<std::size_t>(s - 1)][static_cast<std::size_t>(j - 1)] == number) {
                  foundStaff = s;
                  foundPosition = j;
                }
            seen[static_cast<std::size_t>(staff - 1)][static_cast<std::size_t>(i - 1)] = number;
            if (foundStaff) {
              setId(staff, i, idAt(foundStaff, foundPosition));
              continue;
            }
            const std::string where = "staff " + std::to_string(staff) + " (slot " + std::to_string(slot) + ")";
            reading = "the orchestra entry " + std::to_string(number) + " of " + where;
            Orchestra orchestra;
            orchestra.Load(number, 0);
            OrchestraText name;
            name.Load(number, 0);
            const std::int16_t channelSlot = static_cast<std::int16_t>(orchestra.PatchInfo() & 0xFF);
            const auto patchRecord = static_cast<std::int16_t>(channelSlot / 3);
            reading = "the MIDI patch record (0, " + std::to_string(patchRecord) + ") of channel slot " +
                      std::to_string(channelSlot + 1) + ", played by " + where;
            MidiPatch patch;
            patch.Load(0, patchRecord);
            std::int16_t program = 0, bank = 0;
            ConvertMidiPatchBank(patch.PatchAndPatchType(channelSlot % 3 + 1), patch.BankData(channelSlot % 3 + 1),
                                 program, bank);
            // A patch word whose program byte lies past the 128 programs
            // names none (an unprogrammed slot's word): the instrument keeps
            // its channel and is written without program or bank.
            if (program > kPrograms) {
              SkipMark({partNumber, "", "midi-program and midi-bank"},
                       "channel slot " + std::to_string(channelSlot + 1) + " of " + where + " holds program " +
                           std::to_string(program) + ", past the " + std::to_string(kPrograms));
              program = 0;
              bank = 0;
            }
            // The channel table has 64 slots; an orchestra entry pointing past
            // them plays on no channel we can name.
            const bool knownSlot = channelSlot + 1 <= FinaleChannels::kMaxChannel;
            if (!knownSlot)
              SkipMark({partNumber, "", "midi-channel"},
                       "channel slot " + std::to_string(channelSlot + 1) + " of instrument " + std::to_string(number) +
                           " in slot " + std::to_string(slot) + " is outside the 64 channels");
            const std::int16_t channel = knownSlot ? run.FinaleChannels.Channel(channelSlot + 1) : std::int16_t{0};
            const std::string id = partId + "-I" + std::to_string(number);
            addScoreInstrument(run, scorePart, id, name.Text());
            if (knownSlot && run.FinaleChannels.MultiDevice() && !model::hasChild(scorePart, "midi-device")) {
              dom::Node device = AppendElement(scorePart, "midi-device", run.FinaleChannels.DeviceName(channelSlot + 1));
              device.setAttribute("port", std::to_string(run.FinaleChannels.Port(channelSlot + 1)));
            }
            scorePart.appendChild(LoadMidiInstrument(run, id, channel, bank, program, 0));
            setId(staff, i, id);
            part.Instruments(rt::checked16(std::int32_t{part.Instruments()} + 1));
            if (part.PercussionStaff() && i == 1) {
              // The percussion instruments play on the layer-1 instrument's
              // channel, bank and program.
              part.InitializePercussion(partId);
              const auto map = part.PercussionMap().NewEnum();
              for (const auto& p : map) addScoreInstrument(run, scorePart, p->InstrumentID(), p->InstrumentName());
              for (const auto& p : map)
                scorePart.appendChild(LoadMidiInstrument(run, p->InstrumentID(), channel, bank, program, p->MidiNote()));
            }
          }
          ++slot;
        }
      },
      [&](const rt::Error& e) -> bool {
        // A missing playback record ends the part's instruments; only a
        // staff without a playback list (no set-up at all) ends them quietly.
        for (std::int32_t code : kNoInstrumentRecord)
          if (IsCode(e, code)) {
            if (!reading.empty())
              SkipMark({partNumber, "", "score-instrument and midi-instrument"},
                       reading + " is missing; the part's instruments end there");
            return true;
          }
        if (e.source() == kSource) return false;
        Fail(Code(0x8004061A), "ToXml LoadScoreInstruments error " + std::to_string(e.number()) + " in slot " +
                                   std::to_string(slot) + ": \r\n" + e.description());
      });
}

dom::Node LoadMidiInstrument(Run& run, const std::string& id, std::int16_t channel, std::int16_t bank,
                             std::int16_t program, std::int16_t unpitched) {
  return Guard("ToXml LoadMidiInstrument error ", Code(0x800406F1), [&] {
    dom::Node element = NewElement(run.Score(), "midi-instrument");
    element.setAttribute("id", id);
    for (auto [name, value] : {std::pair{"midi-channel", channel}, {"midi-bank", bank}, {"midi-program", program},
                               {"midi-unpitched", unpitched}})
      if (value > 0) AppendElement(element, name, std::to_string(value));
    return element;
  });
}

dom::Node CreatePercussionInstrument(Run& run, std::int16_t key, XmlPart& part) {
  return Guard("ToXml CreatePercussionInstrument error ", Code(0x800406EF), [&]() -> dom::Node {
    const auto entry = part.Percussion(std::to_string(key));
    if (!entry || entry->InstrumentID().empty()) return {};
    dom::Node element = NewElement(run.Score(), "instrument");
    element.setAttribute("id", entry->InstrumentID());
    return element;
  });
}

void PruneInstruments(XmlPart& part) {
  Guard("ToXml PruneInstruments error ", Code(0x8004071A), [&] {
    dom::Node scorePart = part.ScorePart();
    dom::Node partElement = part.Part();
    std::vector<dom::Node> instruments;
    for (dom::Node n = scorePart.firstChild(); n; n = n.nextSibling())
      if (model::isNamed(n, "score-instrument")) instruments.push_back(n);
    if (instruments.size() < 2) return;
    const bool namesNone = !partElement.selectSingleNode(".//instrument") &&
                           !partElement.selectSingleNode(".//midi-instrument");
    const std::unordered_set<std::string> named = namesNone ? std::unordered_set<std::string>{} : namedIds(partElement);
    std::int32_t removed = 0;
    for (std::size_t i = 0; i < instruments.size(); ++i) {
      const std::string id = instruments[i].getAttribute("id").value_or("");
      const bool drop = namesNone ? i > 0 : !named.contains(id);
      if (!drop) continue;
      if (dom::Node midi = midiInstrument(scorePart, id)) scorePart.removeChild(midi);
      scorePart.removeChild(instruments[i]);
      ++removed;
    }
    dom::Node count = partElement.selectSingleNode(".//instruments");
    if (!count || !rt::isNumeric(count.text())) return;
    const std::int32_t value = rt::toInt32(count.text());
    if (value <= removed + 1) {
      count.parentNode().removeChild(count);
      return;
    }
    dom::Document doc = partElement.ownerDocument();
    count.parentNode().replaceChild(NewElement(doc, "instruments", std::to_string(value - removed)), count);
  });
}

}  // namespace trelmont::exporting
