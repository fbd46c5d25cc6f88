// XmlPart: the part-wide voice map of an import (each voice number on one
// staff and one layer) and the renumbering of the voices an export wrote.
// Both read the part in one pass.
#include <string>
#include <vector>

#include "common/errors.hpp"
#include "records/answers.hpp"
#include "model/element_access.hpp"
#include "model/xml_part.hpp"
#include "runtime/error.hpp"
#include "runtime/numbers.hpp"

namespace trelmont {

namespace {

// 100 * part / whole to the nearest integer, halves to the even one.
std::int32_t percentage(std::int32_t part, std::int32_t whole) {
  const std::int64_t num = static_cast<std::int64_t>(part) * 100;
  std::int64_t q = num / whole;
  const std::int64_t r2 = 2 * (num % whole);
  if (r2 > whole || (r2 == whole && (q % 2) != 0)) ++q;
  return static_cast<std::int32_t>(q);
}

// Who a note or forward speaks for: the voices its `voice` children name and
// the staves its `staff` children name, each as the exact decimal text of a
// number in range (as "voice='3'" compares).
struct Tally {
  std::int32_t notes = 0;
  std::int32_t unvoicedNotes = 0;
  std::int32_t voicedEvents = 0;                 // notes and forwards with a voice
  std::vector<std::int32_t> byVoice;             // index v - 1
  std::vector<std::vector<std::int32_t>> onStaff;  // [v - 1][s - 1]
  // The rests and forwards alone, by voice and staff as `onStaff`.
  std::vector<std::vector<std::int32_t>> silentOnStaff;
};

Tally tallyVoices(const dom::Node& part, std::int16_t maxVoices, std::int16_t staves) {
  Tally t;
  t.byVoice.assign(static_cast<std::size_t>(maxVoices), 0);
  t.onStaff.assign(static_cast<std::size_t>(maxVoices), std::vector<std::int32_t>(static_cast<std::size_t>(staves), 0));
  t.silentOnStaff = t.onStaff;
  // The distinct voices and staves of one event; a number counts once however
  // often the event names it. `seen` holds the event that last named each
  // number, so no event looks at another's list.
  std::vector<std::int32_t> voices;
  std::vector<std::int32_t> staffs;
  std::vector<std::int64_t> voiceSeen(static_cast<std::size_t>(maxVoices) + 1, -1);
  std::vector<std::int64_t> staffSeen(static_cast<std::size_t>(staves) + 1, -1);
  std::int64_t event = 0;
  for (dom::Node measure = part.firstChild(); measure; measure = measure.nextSibling()) {
    if (!measure.isElement("measure")) continue;
    for (dom::Node e = measure.firstChild(); e; e = e.nextSibling()) {
      const bool isNote = e.isElement("note");
      if (!isNote && !e.isElement("forward")) continue;
      ++event;
      voices.clear();
      staffs.clear();
      bool hasVoice = false;
      bool silent = !isNote;
      for (dom::Node c = e.firstChild(); c; c = c.nextSibling()) {
        if (c.isElement("rest")) {
          silent = true;
        } else if (c.isElement("voice")) {
          hasVoice = true;
          const std::int32_t v = model::exactPositive(c.text(), maxVoices);
          if (v && voiceSeen[static_cast<std::size_t>(v)] != event) {
            voiceSeen[static_cast<std::size_t>(v)] = event;
            voices.push_back(v);
          }
        } else if (c.isElement("staff")) {
          const std::int32_t st = model::exactPositive(c.text(), staves);
          if (st && staffSeen[static_cast<std::size_t>(st)] != event) {
            staffSeen[static_cast<std::size_t>(st)] = event;
            staffs.push_back(st);
          }
        }
      }
      if (isNote) {
        ++t.notes;
        if (!hasVoice) ++t.unvoicedNotes;
      }
      if (hasVoice) ++t.voicedEvents;
      for (const std::int32_t v : voices) {
        ++t.byVoice[static_cast<std::size_t>(v - 1)];
        auto& row = t.onStaff[static_cast<std::size_t>(v - 1)];
        auto& silentRow = t.silentOnStaff[static_cast<std::size_t>(v - 1)];
        for (const std::int32_t st : staffs) {
          ++row[static_cast<std::size_t>(st - 1)];
          if (silent) ++silentRow[static_cast<std::size_t>(st - 1)];
        }
      }
    }
  }
  return t;
}

// The staff (from 1) with the largest count, the first of equals; 0 when
// every count is 0.
std::int16_t mostOn(const std::vector<std::int32_t>& counts) {
  std::int16_t best = 0;
  std::int32_t largest = 0;
  for (std::size_t s = 0; s < counts.size(); ++s) {
    if (counts[s] > largest) {
      largest = counts[s];
      best = static_cast<std::int16_t>(s + 1);
    }
  }
  return best;
}
}  // namespace

void XmlPart::ClearVoice(std::int16_t voice) {
  VoiceStaff(voice, 0);
  VoiceLayer(voice, -1);
  VoicesUsed(voice, false);
}

void XmlPart::AssignVoices() {
  Guard("XmlPart AssignVoices error ", answers::Code(0x80040502), [&] {
    voicesAssigned_ = false;
    if (!part_) Fail(answers::Code(0x80040503), "No XML part to use to assign voices");
    const std::int16_t staves = Staves();
    if (staves == 0) Fail(answers::Code(0x80040504), "No XML staves to use to assign voices");

    const std::int16_t maxVoices = maxVoices_;
    for (auto& v : voiceMap_) v.home = 0;
    const Tally t = tallyVoices(part_, maxVoices, staves);
    if (t.unvoicedNotes == t.notes) {
      maxVoices_ = 0;
      return;
    }
    if (t.unvoicedNotes > 0) return;

    // Every note has a voice. The total to cover counts the forwards that
    // name a voice too, as the per-voice counts do: otherwise the forwards
    // of the first voices would end the walk before the last voices.
    const std::int32_t all = t.voicedEvents;
    std::vector<std::int16_t> counter(static_cast<std::size_t>(staves), -1);
    bool ok = true;
    std::int32_t covered = 0;
    std::int16_t stoppedAt = maxVoices;
    for (std::int16_t v = 1; v <= maxVoices; ++v) {
      const std::int32_t n = t.byVoice[static_cast<std::size_t>(v - 1)];
      if (n == 0) {
        ClearVoice(v);
        continue;
      }
      // The voice's own staff, whether or not the map below holds: the one
      // holding most of its rests and forwards, which stay on the staff of
      // their voice where its notes cross to another; without any, the one
      // holding most of its notes. A measure places the voice where its
      // rests of that measure are, else here.
      const auto& row = t.onStaff[static_cast<std::size_t>(v - 1)];
      std::int16_t best = mostOn(t.silentOnStaff[static_cast<std::size_t>(v - 1)]);
      if (best == 0) best = mostOn(row);
      if (staves == 1) best = 1;
      if (auto* state = voiceAt(v)) state->home = best;
      if (best == 0) best = 1;  // no staff named: the map fails below
      if (ok) {
        if (staves > 1) {
          if (percentage(row[static_cast<std::size_t>(best - 1)], n) < 85) {
            for (std::int16_t w = 1; w <= v; ++w) ClearVoice(w);
            ok = false;
          }
        }
        std::int16_t& layer = counter[static_cast<std::size_t>(best - 1)];
        ++layer;
        if (ok && layer > 3) {
          for (std::int16_t w = 1; w <= v; ++w) ClearVoice(w);
          ok = false;
        }
        if (ok) {
          VoiceStaff(v, best);
          VoiceLayer(v, layer);
          VoicesUsed(v, true);
        }
      }
      covered += n;
      if (covered >= all) {
        stoppedAt = v;
        break;
      }
    }
    if (stoppedAt < maxVoices) {
      maxVoices_ = stoppedAt;
      voiceMap_.resize(static_cast<std::size_t>(stoppedAt));
    }
    voicesAssigned_ = ok && covered >= all;
  });
}

void XmlPart::OptimizeVoices() {
  Guard("XmlPart OptimizeVoices error ", answers::Code(0x80040499), [&] {
    if (!part_ || voices_ < 1) return;
    // New numbers by old: every used voice in order gets the next number.
    std::vector<std::string> renumbered(static_cast<std::size_t>(maxVoices_) + 1);
    std::int32_t k = 0;
    bool moves = false;
    for (std::int16_t v = 1; v <= maxVoices_; ++v) {
      if (!VoicesUsed(v)) continue;
      renumbered[static_cast<std::size_t>(v)] = std::to_string(++k);
      if (k != v) moves = true;
    }
    // A voice is read only in its one exact form ("2", never "02"), so when
    // every used voice keeps its number no text would change: the walk over
    // the part is left out.
    if (!moves) return;
    // All `voice` elements are read before any changes, so a voice that moves
    // down to a lower number is never renumbered twice.
    for (dom::Node voice : part_.getElementsByTagName("voice")) {
      const std::int32_t v = model::exactPositive(voice.text(), maxVoices_);
      if (v == 0 || renumbered[static_cast<std::size_t>(v)].empty()) continue;
      if (renumbered[static_cast<std::size_t>(v)] != voice.text()) voice.setText(renumbered[static_cast<std::size_t>(v)]);
    }
  });
}

}  // namespace trelmont
