#include "host/frames.hpp"

#include <algorithm>
#include <atomic>
#include <limits>
#include <stdexcept>

namespace host {

std::uint64_t FrameData::NewVersion() {
  static std::atomic<std::uint64_t> versions{0};
  return ++versions;
}

namespace {

// Notes past an entry's count, which the store does not keep.
bool HoldsNotesPastItsCount(const EntryData& e) {
  for (int i = std::max<int>(e.NumNotes, 0); i < kMaxNotes; ++i)
    if (e.Notes[static_cast<std::size_t>(i)] != NoteData{}) return true;
  return false;
}

}  // namespace

DerivedEntry RunningSum::step(const EntryData& e, const FrameContext& context) {
  DerivedEntry d;
  d.Elldur = static_cast<std::int32_t>(std::min<std::int64_t>(position, std::numeric_limits<std::int32_t>::max()));
  if (e.Ef & kEfGrace) {
    d.Actdur = 0;
  } else {
    if (e.Ef & kEfTupletStart) {
      if (auto t = context.TupletAt(e.Entnum)) {
        const std::int64_t notated = std::int64_t{t->Tupnum} * t->Tupsymdur;
        const std::int64_t actual = std::int64_t{t->Refnum} * t->Refdur;
        if (notated > 0 && actual > 0) {
          tupNotated = notated;
          tupActual = actual;
          tupElapsed = 0;
        }
      }
    }
    if (tupNotated > 0) {
      // The actual time at each point of the tuplet, rounded down; each
      // entry takes the difference, so the tuplet adds up to its total.
      const std::int64_t before = tupElapsed * tupActual / tupNotated;
      tupElapsed += e.Dura;
      const std::int64_t after = tupElapsed * tupActual / tupNotated;
      d.Actdur = static_cast<std::int32_t>(after - before);
      if (tupElapsed >= tupNotated) tupNotated = 0;
    } else {
      d.Actdur = e.Dura;
    }
  }
  position += d.Actdur;
  return d;
}

std::vector<DerivedEntry> DeriveEntries(std::span<const EntryData> entries, std::int16_t inst, std::int16_t meas,
                                        const FrameContext& context) {
  std::vector<DerivedEntry> out;
  out.reserve(entries.size());
  RunningSum sum;
  for (const EntryData& e : entries) {
    DerivedEntry d = sum.step(e, context);
    d.Clef = context.ClefAt(inst, meas, d.Elldur);
    out.push_back(d);
  }
  return out;
}

DerivedEntry DeriveLastEntry(std::span<const EntryData> upTo, std::int16_t inst, std::int16_t meas,
                             const FrameContext& context) {
  DerivedEntry last;
  RunningSum sum;
  for (const EntryData& e : upTo) last = sum.step(e, context);
  if (!upTo.empty()) last.Clef = context.ClefAt(inst, meas, last.Elldur);
  return last;
}

const FrameData* FrameStore::Find(std::int16_t number) const {
  auto it = frames_.find(number);
  return it == frames_.end() ? nullptr : &it->second;
}

FrameData* FrameStore::Find(std::int16_t number) {
  auto it = frames_.find(number);
  return it == frames_.end() ? nullptr : &it->second;
}

std::int16_t FrameStore::Store(std::int16_t number, FrameData data) {
  if (number <= 0) {
    const std::int16_t last = frames_.empty() ? std::int16_t{0} : frames_.rbegin()->first;
    if (last == std::numeric_limits<std::int16_t>::max()) return 0;
    number = static_cast<std::int16_t>(std::max<std::int16_t>(last, 0) + 1);
  }
  data.version = FrameData::NewVersion();
  frames_[number] = std::move(data);
  return number;
}

void FrameStore::Restore(std::int16_t number, std::optional<FrameData> data) {
  if (data) {
    data->version = FrameData::NewVersion();
    frames_[number] = std::move(*data);
  } else {
    frames_.erase(number);
  }
}

FrameWorkspace::Working* FrameWorkspace::Find(std::int32_t handle) {
  auto it = frames_.find(handle);
  return it == frames_.end() ? nullptr : &it->second;
}

const FrameWorkspace::Working* FrameWorkspace::Find(std::int32_t handle) const {
  auto it = frames_.find(handle);
  return it == frames_.end() ? nullptr : &it->second;
}

void FrameWorkspace::DropTokens(Working& w) {
  for (std::size_t i : w.tokened) {
    places_.erase(w.tokens[i]);
    w.tokens[i] = 0;
  }
  w.tokened.clear();
}

std::int32_t FrameWorkspace::Token(std::int32_t handle, const Working& w, std::size_t index) const {
  std::int32_t& token = w.tokens[index];
  if (token != 0) return token;
  // Tokens are never 0 and never reused while one is live.
  do {
    if (nextToken_ > std::numeric_limits<std::int32_t>::max() - 32) nextToken_ = 0x00100000;
    nextToken_ += 16;
  } while (!places_.try_emplace(nextToken_, Place{handle, index}).second);
  token = nextToken_;
  w.tokened.push_back(index);
  return token;
}

void FrameWorkspace::Sums::truncate(std::size_t size) {
  if (size >= after.size()) return;
  after.resize(size);
  while (!starts.empty() && starts.back().first >= size) {
    startAt.erase(starts.back().second);
    starts.pop_back();
  }
}

void FrameWorkspace::Changed(Working& w, std::size_t index, bool timing) {
  if (timing) w.sums.truncate(index);
  if (index >= w.changedFrom || w.isChanged[index]) return;
  w.isChanged[index] = 1;
  w.changed.push_back(index);
}

void FrameWorkspace::Unchanged(Working& w) {
  w.changedFrom = w.data.Entries.size();
  for (std::size_t i : w.changed)
    if (i < w.isChanged.size()) w.isChanged[i] = 0;
  w.changed.clear();
  w.isChanged.resize(w.data.Entries.size());
}

std::int32_t FrameWorkspace::Load(const FrameContext& context, std::int16_t iuList, std::int16_t slot,
                                  std::int16_t meas, std::int16_t layer, std::int16_t mirrorOK) {
  (void)mirrorOK;  // this host keeps no mirror frames
  const std::int16_t inst = context.SlotToInst(iuList, slot);
  if (inst <= 0 || meas <= 0 || layer < 0) return 0;
  Working w;
  w.header = FrameHeader{iuList, slot, inst, meas, layer, 0, 0, 0, 0};
  const std::int16_t number = context.CellFrame(inst, meas, layer);
  std::optional<Parked> parked = std::move(parked_);
  parked_.reset();
  if (number > 0) {
    if (const FrameData* saved = context.SavedFrame(number)) {
      if (parked && parked->number == number && saved->version != 0 && parked->version == saved->version) {
        // The copy freed last is this frame as saved: taken as it is, with
        // its arrays of tokens and changes (all clear), so that opening a
        // long frame again costs nothing for its length.
        w.data = std::move(parked->data);
        w.sums = std::move(parked->sums);
        w.tokens = std::move(parked->tokens);
        w.isChanged = std::move(parked->isChanged);
      } else {
        w.data = *saved;
      }
      w.header.Frame = number;
      w.version = saved->version;
      w.exact = true;
    }
  }
  w.header.NumEntries = static_cast<std::int16_t>(w.data.Entries.size());
  w.tokens.resize(w.data.Entries.size());
  Unchanged(w);
  do {
    if (nextHandle_ == std::numeric_limits<std::int32_t>::max()) nextHandle_ = 0x00400000;
    ++nextHandle_;
  } while (frames_.count(nextHandle_) != 0);
  const std::int32_t handle = nextHandle_;
  frames_[handle] = std::move(w);
  return handle;
}

bool FrameWorkspace::GetHeader(std::int32_t handle, FrameHeader& header) const {
  const Working* w = Find(handle);
  if (!w) return false;
  header = w->header;
  return true;
}

bool FrameWorkspace::Save(std::int32_t handle, FrameContext& context) {
  Working* w = Find(handle);
  if (!w) return false;
  // Where the cell is sure to take the frame, no copy of the stored frame
  // is kept to put back.
  const bool sure = context.CellTakesLayer(w->header.Layer);
  auto& entries = w->data.Entries;
  // Where the saved frame is still the one this copy matched, only what
  // changed is stored.
  if (sure && w->header.Frame > 0 && w->version != 0) {
    const std::uint64_t version =
        context.PatchFrame(w->header.Frame, w->version, w->data, w->changedFrom, w->changed);
    if (version != 0) {
      if (!context.SetCellFrame(w->header.Inst, w->header.Meas, w->header.Layer, w->header.Frame))
        throw std::logic_error("a frame holder cell refused a layer it takes");
      for (std::size_t i = w->changedFrom; i < entries.size() && w->exact; ++i)
        w->exact = !HoldsNotesPastItsCount(entries[i]);
      for (std::size_t i : w->changed)
        if (i < entries.size() && HoldsNotesPastItsCount(entries[i])) w->exact = false;
      w->version = version;
      Unchanged(*w);
      return true;
    }
  }
  std::optional<FrameData> before;
  if (!sure && w->header.Frame > 0)
    if (const FrameData* f = context.SavedFrame(w->header.Frame)) before = *f;
  const std::int16_t number = context.StoreFrame(w->header.Frame, w->data);
  if (number == 0) return false;
  if (!context.SetCellFrame(w->header.Inst, w->header.Meas, w->header.Layer, number)) {
    if (sure) throw std::logic_error("a frame holder cell refused a layer it takes");
    // A frame that no cell can name is not kept.
    context.RestoreFrame(number, std::move(before));
    return false;
  }
  w->header.Frame = number;
  const FrameData* saved = context.SavedFrame(number);
  w->version = saved ? saved->version : 0;
  w->exact = std::none_of(entries.begin(), entries.end(), HoldsNotesPastItsCount);
  Unchanged(*w);
  return true;
}

std::int32_t FrameWorkspace::Free(std::int32_t handle) {
  if (Working* w = Find(handle)) {
    DropTokens(*w);
    if (w->header.Frame > 0 && w->version != 0 && w->exact && w->changed.empty() &&
        w->changedFrom >= w->data.Entries.size())
      parked_ = Parked{w->header.Frame, w->version, std::move(w->data), std::move(w->sums), std::move(w->tokens),
                       std::move(w->isChanged)};
    frames_.erase(handle);
  }
  return 0;
}

bool FrameWorkspace::InsertEntries(std::int32_t handle, FrameContext& context, std::int16_t offset,
                                   std::int16_t number) {
  Working* w = Find(handle);
  if (!w || number <= 0 || offset < 0) return false;
  auto& entries = w->data.Entries;
  if (static_cast<std::size_t>(offset) > entries.size()) return false;
  if (entries.size() + static_cast<std::size_t>(number) > static_cast<std::size_t>(std::numeric_limits<std::int16_t>::max()))
    return false;
  std::vector<EntryData> fresh(static_cast<std::size_t>(number));
  for (EntryData& e : fresh)
    if ((e.Entnum = context.NewEntnum()) == 0) return false;
  entries.insert(entries.begin() + offset, fresh.begin(), fresh.end());
  w->header.NumEntries = static_cast<std::int16_t>(entries.size());
  DropTokens(*w);
  w->tokens.resize(entries.size());
  const auto at = static_cast<std::size_t>(offset);
  w->sums.truncate(at);
  w->changedFrom = std::min(w->changedFrom, at);
  w->isChanged.resize(entries.size());
  return true;
}

bool FrameWorkspace::GetEntry(std::int32_t handle, std::int16_t index, std::int32_t& exentry, EntryData& entry) const {
  const Working* w = Find(handle);
  if (!w || index < 1 || static_cast<std::size_t>(index) > w->data.Entries.size()) return false;
  exentry = Token(handle, *w, static_cast<std::size_t>(index) - 1);
  entry = w->data.Entries[static_cast<std::size_t>(index) - 1];
  return true;
}

bool FrameWorkspace::GetExentry(std::int32_t handle, std::int16_t index, std::int32_t& exentry) const {
  EntryData ignored;
  return GetEntry(handle, index, exentry, ignored);
}

bool FrameWorkspace::Derived(std::int32_t handle, std::int16_t index, const FrameContext& context,
                             DerivedEntry& out) const {
  const Working* w = Find(handle);
  if (!w || index < 1 || static_cast<std::size_t>(index) > w->data.Entries.size()) return false;
  const auto n = static_cast<std::size_t>(index);
  const std::uint64_t stamp = context.RecordsStamp();
  if (stamp == 0) {
    out = DeriveLastEntry(std::span<const EntryData>(w->data.Entries).first(n), w->header.Inst, w->header.Meas,
                          context);
    return true;
  }
  Sums& sums = w->sums;
  if (sums.stamp != stamp) {
    // One tuplet changed since: the sums stand before the entry it begins.
    std::size_t keep = 0;
    if (sums.stamp != 0)
      if (const std::optional<std::int32_t> entnum = context.TupletChangedSince(sums.stamp, stamp)) {
        auto it = sums.startAt.find(*entnum);
        keep = it == sums.startAt.end() ? sums.after.size() : it->second;
      }
    sums.truncate(keep);
    sums.stamp = stamp;
  }
  DerivedEntry d;
  if (n <= sums.after.size()) {
    // Known: the entry stepped again from the sums before it.
    RunningSum sum = n >= 2 ? sums.after[n - 2] : RunningSum{};
    d = sum.step(w->data.Entries[n - 1], context);
  } else {
    if (sums.after.empty()) sums.after.reserve(w->data.Entries.size());
    RunningSum sum = sums.after.empty() ? RunningSum{} : sums.after.back();
    for (std::size_t i = sums.after.size(); i < n; ++i) {
      const EntryData& e = w->data.Entries[i];
      if (e.Ef & kEfTupletStart) {
        sums.starts.emplace_back(i, e.Entnum);
        sums.startAt[e.Entnum] = i;
      }
      d = sum.step(e, context);
      sums.after.push_back(sum);
    }
  }
  d.Clef = context.ClefAt(w->header.Inst, w->header.Meas, d.Elldur);
  out = d;
  return true;
}

const EntryData* FrameWorkspace::EntryOf(std::int32_t exentry, const Working** owner) const {
  auto it = places_.find(exentry);
  if (it == places_.end()) return nullptr;
  const Working* w = Find(it->second.handle);
  if (!w || it->second.index >= w->data.Entries.size()) return nullptr;
  if (owner) *owner = w;
  return &w->data.Entries[it->second.index];
}

EntryData* FrameWorkspace::EntryOf(std::int32_t exentry) {
  return const_cast<EntryData*>(static_cast<const FrameWorkspace*>(this)->EntryOf(exentry, nullptr));
}

bool FrameWorkspace::SetEntry(std::int32_t exentry, std::int16_t dura, std::int16_t orgposi, std::int32_t ef,
                              std::int16_t xef, std::int16_t numNotes) {
  const Working* owner = nullptr;
  EntryData* e = const_cast<EntryData*>(EntryOf(exentry, &owner));
  if (!e || numNotes < 0 || numNotes > kMaxNotes) return false;
  Changed(const_cast<Working&>(*owner), places_.at(exentry).index, true);
  e->Dura = dura;
  e->Orgposi = orgposi;
  e->Ef = ef;
  e->Xef = xef;
  e->NumNotes = numNotes;
  return true;
}

bool FrameWorkspace::GetNote(std::int32_t exentry, std::int16_t index, std::int32_t& exnote, NoteData& note) const {
  const EntryData* e = EntryOf(exentry, nullptr);
  if (!e || index < 1 || index > e->NumNotes) return false;
  exnote = exentry + index;
  note = e->Notes[static_cast<std::size_t>(index) - 1];
  return true;
}

bool FrameWorkspace::SetNote(std::int32_t exentry, std::int16_t index, const NoteData& note) {
  const Working* owner = nullptr;
  EntryData* e = const_cast<EntryData*>(EntryOf(exentry, &owner));
  if (!e || index < 1 || index > e->NumNotes) return false;
  Changed(const_cast<Working&>(*owner), places_.at(exentry).index, false);
  e->Notes[static_cast<std::size_t>(index) - 1] = note;
  return true;
}

const NoteData* FrameWorkspace::FindNote(std::int32_t exnote, FrameHeader* header) const {
  const std::int32_t index = exnote & 15;
  const Working* w = nullptr;
  const EntryData* e = EntryOf(exnote - index, &w);
  if (!e || index < 1 || index > e->NumNotes) return nullptr;
  if (header) *header = w->header;
  return &e->Notes[static_cast<std::size_t>(index) - 1];
}

const NoteData* FrameWorkspace::FindNote(std::int32_t handle, std::int32_t entry, std::int32_t note,
                                         FrameHeader* header) const {
  const Working* w = Find(handle);
  if (!w || entry < 1 || static_cast<std::size_t>(entry) > w->data.Entries.size()) return nullptr;
  const EntryData& e = w->data.Entries[static_cast<std::size_t>(entry) - 1];
  if (note < 1 || note > e.NumNotes) return nullptr;
  if (header) *header = w->header;
  return &e.Notes[static_cast<std::size_t>(note) - 1];
}

const FrameData* FrameWorkspace::Frame(std::int32_t handle, FrameHeader* header) const {
  const Working* w = Find(handle);
  if (!w) return nullptr;
  if (header) *header = w->header;
  return &w->data;
}

}  // namespace host
