/*
 * Holds a document's records, frames and texts, and journals changes to them while an edit block
 * is open, so that cancelEdit can put the old state back. Record changes go through put, insertNew
 * and erase, which also keep the counts of host-given numbers and the change stamps in step with
 * the tables. create and remove build on these and add the host's rules for new staves, new
 * measures and the staff list. Blocks nest: a stack of journal lengths marks where each one began.
 */
#include "host/document.hpp"

#include <algorithm>
#include <atomic>
#include <limits>
#include <stdexcept>

#include "runtime/error.hpp"

namespace host {

namespace {

bool keyIsIncidence(const KindSpec& kind, int i) { return kind.keyName(i) == "Inci"; }

// The first number handed out for a key: incidences count from 0, record,
// list, group and font numbers from 1.
std::int32_t firstNumber(const KindSpec& kind, int i) { return keyIsIncidence(kind, i) ? 0 : 1; }

// The limit follows the key's width, so create can refuse a 16-bit key past 32767 instead of
// letting it wrap.
std::int32_t keyMax(const KindSpec& kind, int i) {
  return kind.keyIs32(i) ? std::numeric_limits<std::int32_t>::max() : std::numeric_limits<std::int16_t>::max();
}

// The fields of each kind (by index) that the host numbers: those passed by
// reference to a save, where -1 asks for the next free number.
const std::vector<std::vector<const FieldSpec*>>& numberedFields() {
  static const std::vector<std::vector<const FieldSpec*>> fields = [] {
    std::vector<std::vector<const FieldSpec*>> out(recordKinds().size());
    for (const KindSpec& kind : recordKinds())
      for (const FieldSpec& f : kind.fields)
        if (f.pass == Pass::Ref && f.type != FieldType::Text && f.type != FieldType::List16)
          out[static_cast<std::size_t>(kind.index)].push_back(&f);
    return out;
  }();
  return fields;
}

}  // namespace

Document::Document()
    : tables_(recordKinds().size()), defaults_(recordKinds().size()) {
  // These two calls size the stamp vectors and the number counts, which the change methods index
  // without checking.
  recordsChanged();
  countNumbers();
}

// Rebuilds the counts from the tables. It is needed after tables were replaced as a whole, where
// renumbered saw none of the single changes.
void Document::countNumbers() {
  const auto& numbered = numberedFields();
  numbers_.assign(numbered.size(), {});
  for (std::size_t k = 0; k < numbered.size(); ++k) {
    numbers_[k].assign(numbered[k].size(), {});
    if (numbered[k].empty()) continue;
    for (const auto& [key, rec] : tables_[k]) renumbered(static_cast<int>(k), nullptr, &rec);
  }
}

// A null `before` means a new record, a null `after` a deleted one. Both records must still be
// intact, so callers run this before moving either of them.
void Document::renumbered(int kind, const Record* before, const Record* after) {
  const auto k = static_cast<std::size_t>(kind);
  const auto& fields = numberedFields()[k];
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const int slot = fields[i]->slot;
    auto& counts = numbers_[k][i];
    if (before && after && before->nums[slot] == after->nums[slot]) continue;
    if (before) {
      // A number leaves the map when its last user goes, so the map's last key is the highest
      // number in use. With 1 used twice and 5 once, deleting the record with 5 makes 1 the
      // highest.
      auto it = counts.find(before->nums[slot]);
      if (it != counts.end() && --it->second == 0) counts.erase(it);
    }
    if (after) ++counts[after->nums[slot]];
  }
}

std::int32_t Document::highestNumber(const KindSpec& kind, const FieldSpec& field) const {
  const auto k = static_cast<std::size_t>(kind.index);
  const auto& fields = numberedFields()[k];
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (fields[i]->slot != field.slot) continue;
    const auto& counts = numbers_[k][i];
    // Answers 0 when no record has the field, and also when the stored numbers are all negative.
    return counts.empty() ? 0 : std::max(0, counts.rbegin()->first);
  }
  throw std::logic_error(std::string(kind.name) + "." + std::string(field.name) + " is not a field the host numbers");
}

// Gives the change a fresh stamp. With a valid kind it marks that kind alone; otherwise it marks
// all kinds as changed with no single record to name.
void Document::recordsChanged(int kind, const Key* key) {
  // The counter is shared by all documents, so two of them do not get the same stamp. It hands out
  // 1 first, which leaves 0 free to mean "none".
  static std::atomic<std::uint64_t> stamps{0};
  recordsStamp_ = ++stamps;
  kindStamps_.resize(tables_.size());
  kindStampsBefore_.resize(tables_.size());
  kindLastKeys_.resize(tables_.size());
  if (kind >= 0 && static_cast<std::size_t>(kind) < kindStamps_.size()) {
    const auto k = static_cast<std::size_t>(kind);
    // A run of changes of one record (made, then its fields set) counts as one.
    if (!key || kindLastKeys_[k] != *key) kindStampsBefore_[k] = kindStamps_[k];
    kindStamps_[k] = recordsStamp_;
    kindLastKeys_[k] = key ? std::optional<Key>(*key) : std::nullopt;
  } else {
    // After a change of everything the last keys are empty, so changedSince cannot name a record
    // until a single change follows.
    kindStampsBefore_.assign(tables_.size(), 0);
    kindStamps_.assign(tables_.size(), recordsStamp_);
    kindLastKeys_.assign(tables_.size(), std::nullopt);
  }
}

// Names the one record that changed between two stamps, or nothing when that cannot be told. If
// the kind stood at 5 and record A changed at 6 and 7, a reader that saw 5 gets A and one that saw
// 4 gets nothing. Once B changes at 9, the reader that saw 5 gets nothing too.
std::optional<Key> Document::changedSince(const KindSpec& kind, std::uint64_t since, std::uint64_t now) const {
  const auto k = static_cast<std::size_t>(kind.index);
  if (since == 0 || kindStamps_[k] != now || since < kindStampsBefore_[k] || since > now) return std::nullopt;
  return kindLastKeys_[k];
}

// Takes over the contents of `other`, which stays usable as an empty set of tables. The defaults
// of this document remain. Open edit blocks end here: with journal and marks cleared, nothing from
// before can be undone.
void Document::adopt(Document&& other) {
  version_ = other.version_;
  tables_ = std::move(other.tables_);
  // A moved-from vector may have no tables left, and the lookups index it by kind.
  other.tables_.assign(recordKinds().size(), {});
  frames_ = std::move(other.frames_);
  texts_ = std::move(other.texts_);
  lyricRevision_ = NextLyricRevision();
  other.lyricRevision_ = NextLyricRevision();
  // Birth places are the other document's: here everything was there before
  // any block.
  for (auto& table : tables_)
    for (auto& [key, rec] : table) rec.born = 0;
  countNumbers();
  other.countNumbers();
  frames_.ForgetBirths();
  // The base takes over the length being dropped, so base plus journal length does not fall back.
  journalBase_ += journal_.size();
  journal_.clear();
  marks_.clear();
  recordsChanged();
  other.recordsChanged();
}

void Document::setVersion(int year) {
  if (year < kOldestVersion || year > kNewestVersion) rt::raiseRuntime(rt::err::InvalidCall, "host version " + std::to_string(year));
  version_ = year;
}

const Record* Document::find(const KindSpec& kind, const Key& key) const {
  const auto& t = tables_[kind.index];
  auto it = t.find(key);
  return it == t.end() ? nullptr : &it->second;
}

// `key` itself need not exist, so a walk can go on from a record that has just been erased.
const std::pair<const Key, Record>* Document::next(const KindSpec& kind, const Key& key) const {
  const auto& t = tables_[kind.index];
  auto it = t.upper_bound(key);
  return it == t.end() ? nullptr : &*it;
}

// Counts records; frames and texts are not included.
std::size_t Document::size() const {
  std::size_t n = 0;
  for (const auto& t : tables_) n += t.size();
  return n;
}

// An empty `before` stands for a record that did not exist, and undoing it erases the record.
void Document::journalRecord(const KindSpec& kind, const Key& key, std::optional<Record> before) {
  Undo u;
  u.kind = kind.index;
  u.key = key;
  if (before) u.before = std::make_unique<Record>(std::move(*before));
  journal_.push_back(std::move(u));
}

void Document::put(const KindSpec& kind, const Key& key, Record rec) {
  auto& t = tables_[kind.index];
  auto it = t.lower_bound(key);
  if (it != t.end() && it->first == key) {
    // The record as it was goes to the journal whole: it is replaced anyway.
    rec.born = it->second.born;
    // Must come before the journal takes the old record by move, because the old numbers are read
    // here.
    renumbered(kind.index, &it->second, &rec);
    if (mustJournal(it->second.born)) journalRecord(kind, key, std::move(it->second));
    it->second = std::move(rec);
    recordsChanged(kind.index, &key);
  } else {
    insertNew(kind, it, key, std::move(rec));
  }
}

// The key must be free and `hint` its place in the table. With a taken key nothing would be
// inserted, though the counts and the journal would already show a new record.
void Document::insertNew(const KindSpec& kind, RecordMap::const_iterator hint, const Key& key, Record rec) {
  // The place is taken before the journal entry is added; outside an edit block a birth place is
  // 0.
  rec.born = marks_.empty() ? 0 : journalPlace();
  if (!marks_.empty()) journalRecord(kind, key, std::nullopt);
  renumbered(kind.index, nullptr, &rec);
  tables_[kind.index].emplace_hint(hint, key, std::move(rec));
  recordsChanged(kind.index, &key);
}

// Removes just this record; closing the gap in the staff list is left to remove.
bool Document::erase(const KindSpec& kind, const Key& key) {
  auto& t = tables_[kind.index];
  auto it = t.find(key);
  if (it == t.end()) return false;
  renumbered(kind.index, &it->second, nullptr);
  if (mustJournal(it->second.born)) journalRecord(kind, key, std::move(it->second));
  t.erase(it);
  recordsChanged(kind.index, &key);
  return true;
}

Record Document::blank(const KindSpec& kind) const {
  if (defaults_[kind.index]) return *defaults_[kind.index];
  Record r;
  r.nums.assign(kind.numSlots, 0);
  r.texts.assign(kind.textSlots, std::string());
  r.lists.assign(kind.listSlots, {});
  return r;
}

void Document::setDefault(const KindSpec& kind, std::string_view fieldName, std::int32_t value, int element) {
  const FieldSpec* f = kind.field(fieldName);
  if (!f || f->type == FieldType::Text || element < 0 || element >= f->count)
    rt::raiseRuntime(rt::err::InvalidCall, std::string(kind.name) + "." + std::string(fieldName));
  // Starting from blank lets calls add up: a second default for the same kind keeps the first one.
  Record r = blank(kind);
  r.nums[f->slot + element] = value;
  defaults_[kind.index] = std::move(r);
}

void Document::setDefaultText(const KindSpec& kind, std::string_view fieldName, std::string ansi) {
  const FieldSpec* f = kind.field(fieldName);
  if (!f || f->type != FieldType::Text)
    rt::raiseRuntime(rt::err::InvalidCall, std::string(kind.name) + "." + std::string(fieldName));
  Record r = blank(kind);
  r.texts[f->slot] = std::move(ansi);
  defaults_[kind.index] = std::move(r);
}

// A key part of -1 asks for a number. Answers the complete key, or nothing when the key is taken
// or the numbers are used up; with `make` false it works out the key without changing the
// document.
std::optional<Key> Document::create(const KindSpec& kind, Key key, bool make) {
  const int n = kind.keyCount();
  const auto& t = tables_[kind.index];
  // For a staff, 0 asks for a new number just as -1 does.
  const bool newStaff = kind.name == "StaffSpec" && (key.v[0] == 0 || key.v[0] == -1);
  if (newStaff) key.v[0] = -1;

  int p = 0;
  while (p < n && key.v[p] != -1) ++p;
  RecordMap::const_iterator at;
  if (p < n) {
    // The first key asked for: one more than the highest among the records
    // that share the keys before it.
    Key hi;
    for (int i = 0; i < 3; ++i) hi.v[i] = i < p ? key.v[i] : std::numeric_limits<std::int32_t>::max();
    std::int32_t number = firstNumber(kind, p);
    // With keys (5,0), (5,1) and (6,0), asking for (5,-1) searches past (5,max), lands on (6,0),
    // steps back to (5,1) and gives 2.
    auto it = t.upper_bound(hi);
    // No record shares the keys before the one asked for and has a number
    // as high, so the new key is free and goes right before this record.
    at = it;
    if (it != t.begin()) {
      --it;
      bool samePrefix = true;
      for (int i = 0; i < p; ++i) samePrefix = samePrefix && it->first.v[i] == key.v[i];
      if (samePrefix && it->first.v[p] >= number) {
        if (it->first.v[p] >= keyMax(kind, p)) return std::nullopt;
        number = it->first.v[p] + 1;
      }
    }
    key.v[p] = number;
    for (int i = p + 1; i < n; ++i)
      if (key.v[i] == -1) key.v[i] = firstNumber(kind, i);
    if (at != t.begin() && std::prev(at)->first == key) return std::nullopt;  // a taken key would stand there
  } else {
    at = t.lower_bound(key);
    if (at != t.end() && at->first == key) return std::nullopt;
  }
  if (!make) return key;

  insertNew(kind, at, key, newRecord(kind, key));
  if (newStaff) {
    // A new staff takes the next slot of the score's staff list.
    const KindSpec* used = findKind("InstrumentUsed");
    // If the list has no number left, the staff is still made, without a slot.
    if (auto slot = create(*used, Key{{0, -1, 0}})) {
      Record r = *find(*used, *slot);
      r.nums[used->field("Inst")->slot] = key.v[0];
      put(*used, *slot, std::move(r));
    }
  }
  return key;
}

Record Document::newRecord(const KindSpec& kind, const Key& key) const {
  Record r = blank(kind);
  // A default set for the kind is used as it stands, so the host's own starting values below do
  // not apply.
  if (defaults_[kind.index]) return r;
  // A new staff is an ordinary five-line staff that shows every layer and
  // its stems, beams, dots, rests and ties.
  if (kind.name == "StaffSpec") {
    r.nums[kind.field("TopLines")->slot] = kFiveLines;
    r.nums[kind.field("AltFlag")->slot] = kEveryLayerShown;
    r.nums[kind.field("MoreFlags")->slot] = kItemsShown;
  }
  if (kind.name != "MeasureSpec") return r;
  // The host makes a new measure in the key and time of the measure before
  // it (common time when there is none), as adding measures at the end of a
  // score does: a measure is never 0 beats long. Its barline is the ordinary
  // one whatever the measure before ends with (a flag word of 0 would be
  // barline "none").
  r.nums[kind.field("Meflag")->slot] = kOrdinaryBarline;
  // The new key is not in the table yet, so the record before its place is the nearest lower
  // measure, even across a gap in the numbers.
  const auto& t = tables_[kind.index];
  auto before = t.lower_bound(key);
  const Record* previous = before == t.begin() ? nullptr : &std::prev(before)->second;
  for (std::string_view name : {"Key", "Beats", "DivBeat", "DispBeats", "DispDivbeat"}) {
    const FieldSpec* f = kind.field(name);
    if (!f) continue;
    if (previous)
      r.nums[f->slot] = previous->nums[f->slot];
    else if (name == "Beats")
      r.nums[f->slot] = 4;
    else if (name == "DivBeat")
      r.nums[f->slot] = 1024;
  }
  return r;
}

// Like erase, but also keeps the staff list dense. Removing slot 1 of 0 to 3 moves slot 2 to 1 and
// slot 3 to 2.
bool Document::remove(const KindSpec& kind, const Key& key) {
  if (!erase(kind, key)) return false;
  if (kind.name == "InstrumentUsed") {
    // Later slots of the list move down, so that a slot number always counts
    // the staves before it.
    const auto& t = tables_[kind.index];
    Key cursor = key;
    for (;;) {
      auto it = t.upper_bound(cursor);
      if (it == t.end() || it->first.v[0] != key.v[0]) break;
      Key from = it->first;
      Key to = from;
      --to.v[1];
      // Copied first, because erase destroys the record. Both steps go through the normal change
      // methods, so cancelEdit undoes the shift as well.
      Record moved = it->second;
      erase(kind, from);
      put(kind, to, std::move(moved));
      cursor = to;
    }
  }
  return true;
}

// Replaces a frame that exists or stores a new one, and answers its number. An answer of 0 from
// the store counts as nothing stored and is not journaled.
std::int16_t Document::storeFrame(std::int16_t number, FrameData data) {
  for (EntryData& e : data.Entries)
    for (int i = std::max<int>(e.NumNotes, 0); i < kMaxNotes; ++i) e.Notes[static_cast<std::size_t>(i)] = NoteData{};
  if (FrameData* f = number > 0 ? frames_.Find(number) : nullptr) {
    journalFrame(number, *f);
    // Read after journalFrame, which may have moved the birth place to the current block.
    data.born = f->born;
    // A new version makes patchFrame refuse callers that still hold the old one.
    data.version = FrameData::NewVersion();
    *f = std::move(data);
    return number;
  }
  data.born = marks_.empty() ? 0 : journalPlace();
  const std::int16_t stored = frames_.Store(number, std::move(data));
  if (stored != 0 && !marks_.empty()) {
    Undo u;
    u.what = Undo::What::Frame;
    u.key.v[0] = stored;
    journal_.push_back(std::move(u));
  }
  return stored;
}

// Must run before the frame is changed. The copy is taken while `born` still has its old value, so
// an undo brings that back too.
void Document::journalFrame(std::int16_t number, FrameData& frame) {
  if (!mustJournal(frame.born)) return;
  Undo u;
  u.what = Undo::What::Frame;
  u.key.v[0] = number;
  u.frameBefore = std::make_unique<FrameData>(frame);
  journal_.push_back(std::move(u));
  // From here on the block holds what puts the frame back.
  frame.born = journalPlace();
}

// Updates part of a frame and answers its new version, or 0 with nothing changed. It refuses an
// unknown frame, a stale version, data that would shorten the frame, and a `from` that would leave
// a gap. With 10 entries stored, 12 given, `from` 10 and `changed` {3}, it copies entries 10, 11
// and 3.
std::uint64_t Document::patchFrame(std::int16_t number, std::uint64_t version, const FrameData& data,
                                   std::size_t from, std::span<const std::size_t> changed) {
  FrameData* f = number > 0 ? frames_.Find(number) : nullptr;
  const std::size_t size = data.Entries.size();
  if (!f || version == 0 || f->version != version || f->Entries.size() > size || from > f->Entries.size())
    return 0;
  journalFrame(number, *f);
  // Notes past an entry's count are not kept, as storeFrame has it.
  auto put = [&](std::size_t i) {
    EntryData& e = f->Entries[i] = data.Entries[i];
    for (int n = std::max<int>(e.NumNotes, 0); n < kMaxNotes; ++n) e.Notes[static_cast<std::size_t>(n)] = NoteData{};
  };
  f->Entries.resize(size);
  for (std::size_t i = from; i < size; ++i) put(i);
  for (std::size_t i : changed)
    if (i < from) put(i);
  f->version = FrameData::NewVersion();
  return f->version;
}

void Document::restoreFrame(std::int16_t number, std::optional<FrameData> data) {
  const FrameData* f = frames_.Find(number);
  // What is put back counts as made where it was before, or here.
  if (data) data->born = f ? f->born : marks_.empty() ? 0 : journalPlace();
  // The copy is made before Restore replaces the frame that `f` points to.
  if (!marks_.empty()) {
    Undo u;
    u.what = Undo::What::Frame;
    u.key.v[0] = number;
    if (f) u.frameBefore = std::make_unique<FrameData>(*f);
    journal_.push_back(std::move(u));
  }
  frames_.Restore(number, std::move(data));
}

// Every call inside a block adds an entry, even for the same text; undoing newest first still ends
// at the oldest value.
void Document::setRawText(std::int16_t tag, std::int16_t number, std::string ansi) {
  const std::pair<std::int16_t, std::int16_t> key{tag, number};
  if (!marks_.empty()) {
    Undo u;
    u.what = Undo::What::RawText;
    u.key.v = {tag, number, 0};
    if (auto it = texts_.Raw.find(key); it != texts_.Raw.end()) u.textBefore = std::make_unique<std::string>(it->second);
    journal_.push_back(std::move(u));
  }
  texts_.Raw[key] = std::move(ansi);
}

void Document::setLyricText(int kind, std::int16_t number, std::string ansi) {
  // Checked before the kind is used as an index.
  if (kind < 0 || kind >= kLyricKinds) rt::raiseRuntime(rt::err::InvalidCall, "lyric kind " + std::to_string(kind));
  auto& store = texts_.Lyrics[kind];
  if (!marks_.empty()) {
    Undo u;
    u.what = Undo::What::LyricText;
    u.kind = kind;
    u.key.v[0] = number;
    if (auto it = store.find(number); it != store.end()) u.textBefore = std::make_unique<std::string>(it->second);
    journal_.push_back(std::move(u));
  }
  store[number] = std::move(ansi);
  lyricRevision_ = NextLyricRevision();
}

// The mark is the journal's length now: entries from there on belong to this block.
void Document::beginEdit() { marks_.push_back(journal_.size()); }

// Closing an inner block drops its mark but keeps its entries, because cancelling the outer block
// must undo them too. Without an open block nothing happens.
void Document::endEdit() {
  if (marks_.empty()) return;
  marks_.pop_back();
  if (marks_.empty()) {
    journalBase_ += journal_.size();
    journal_.clear();
  }
}

void Document::cancelEdit() {
  if (marks_.empty()) return;
  const std::size_t mark = marks_.back();
  // Undo with the journal switched off, newest change first.
  std::vector<Undo> undo(std::make_move_iterator(journal_.begin() + static_cast<std::ptrdiff_t>(mark)),
                         std::make_move_iterator(journal_.end()));
  journal_.resize(mark);
  marks_.pop_back();
  std::vector<std::size_t> savedMarks;
  savedMarks.swap(marks_);
  // Puts back a text as it was, or removes it when it was not there.
  auto restoreText = [](auto& map, const auto& key, std::unique_ptr<std::string>& before) {
    if (before) map.insert_or_assign(key, std::move(*before));
    else map.erase(key);
  };
  // Order matters where one item changed twice: a text set from A to B to C has entries holding A
  // and B, so putting back B and then A ends at A.
  for (auto it = undo.rbegin(); it != undo.rend(); ++it) {
    // The narrowing loses nothing for frames and texts, whose numbers were 16-bit when journaled.
    // Records use the full key instead.
    const auto n0 = static_cast<std::int16_t>(it->key.v[0]), n1 = static_cast<std::int16_t>(it->key.v[1]);
    switch (it->what) {
      case Undo::What::Record: {
        auto& table = tables_[it->kind];
        auto at = table.find(it->key);
        // Runs while both versions still exist, before the table changes.
        renumbered(it->kind, at == table.end() ? nullptr : &at->second, it->before.get());
        if (it->before) table.insert_or_assign(it->key, std::move(*it->before));
        else if (at != table.end()) table.erase(at);
        // An undo is a change as well, so readers that compare stamps notice it.
        recordsChanged(it->kind, &it->key);
        break;
      }
      case Undo::What::Frame:
        frames_.Restore(n0, it->frameBefore ? std::optional<FrameData>(std::move(*it->frameBefore)) : std::nullopt);
        break;
      case Undo::What::RawText: restoreText(texts_.Raw, std::make_pair(n0, n1), it->textBefore); break;
      case Undo::What::LyricText:
        restoreText(texts_.Lyrics[it->kind], n0, it->textBefore);
        lyricRevision_ = NextLyricRevision();
        break;
    }
  }
  // The outer blocks get their marks back and can still be ended or cancelled.
  marks_.swap(savedMarks);
}

// Defaults, journal and change stamps are not compared.
bool Document::sameContent(const Document& other) const {
  return version_ == other.version_ && tables_ == other.tables_ && frames_.All() == other.frames_.All() &&
         texts_ == other.texts_;
}

}  // namespace host
