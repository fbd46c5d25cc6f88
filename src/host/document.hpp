#pragma once
// The document of the stand-in, all that a document file holds: for every
// record kind of the table an ordered map from the record's signed keys to its
// stored values, the saved frames of entries, the raw and lyric texts and the
// host version. Every change goes through a member of Document so that an
// edit block can take it back.
#include <array>
#include <compare>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/frames.hpp"
#include "host/record_table.hpp"

namespace host {

// A record's keys, compared in signed lexicographic order; unused places 0.
struct Key {
  std::array<std::int32_t, 3> v{};
  auto operator<=>(const Key&) const = default;
  bool operator==(const Key&) const = default;
};

// The stored values of one record: a 32-bit slot per number (array elements
// included), the texts as 8-bit bytes of the host's code page, and the
// variable-length lists. FieldSpec::slot says where a field lives.
struct Record {
  std::vector<std::int32_t> nums;
  std::vector<std::string> texts;
  std::vector<std::vector<std::int16_t>> lists;
  // Not content: where in the edit journal the record was made (0: outside
  // any block), set by the document. A record made inside the open block
  // needs no copy of its earlier states, as cancelling removes it whole.
  std::uint64_t born = 0;
  bool operator==(const Record& o) const { return nums == o.nums && texts == o.texts && lists == o.lists; }

  std::int32_t num(const FieldSpec& f, int element = 0) const { return nums[f.slot + element]; }
  const std::string& text(const FieldSpec& f) const { return texts[f.slot]; }
};

using RecordMap = std::map<Key, Record>;

// The measure flag word of a measure with an ordinary barline (the barline
// type in bits 0xF0; 0 is barline "none").
inline constexpr std::int32_t kOrdinaryBarline = 0x10;
// The staff-line word (`TopLines`) of an ordinary five-line staff; 0 with
// no `BotLines` would be a staff of no lines.
inline constexpr std::int32_t kFiveLines = 2;
// A staff's `AltFlag` with every layer shown, and its `MoreFlags` with
// stems, beams, augmentation dots, rests and ties shown (a staff without
// them exports its rests and later layers as not printed).
inline constexpr std::int32_t kEveryLayerShown = 0x0200;
inline constexpr std::int32_t kItemsShown = 0x041E;

// The host versions the plug-in knows, as years.
inline constexpr int kOldestVersion = 2000;
inline constexpr int kNewestVersion = 2005;

// The kinds of lyric text, in the order of their numbers.
inline constexpr int kLyricKinds = 3;  // verse, chorus, section

// Raw texts by (tag, number) and lyric texts by kind and number, as the
// host's 8-bit bytes.
struct TextStore {
  std::map<std::pair<std::int16_t, std::int16_t>, std::string> Raw;
  std::map<std::int16_t, std::string> Lyrics[kLyricKinds];
  bool operator==(const TextStore&) const = default;
};

class Document {
 public:
  Document();
  Document(const Document&) = default;
  Document& operator=(const Document&) = default;
  Document(Document&&) = default;
  Document& operator=(Document&&) = default;

  // Takes the content of `other` (a document just read from a file): records,
  // frames, texts and version; keeps this document's defaults, and ends any
  // edit block.
  void adopt(Document&& other);

  // The host's version as a year, 2000 to 2005 (runtime error 5 otherwise).
  int version() const { return version_; }
  void setVersion(int year);

  // ---- Reading --------------------------------------------------------------
  const RecordMap& records(const KindSpec& kind) const { return tables_[kind.index]; }
  const Record* find(const KindSpec& kind, const Key& key) const;
  // The first record strictly after `key`, whether or not `key` exists.
  const std::pair<const Key, Record>* next(const KindSpec& kind, const Key& key) const;
  std::size_t size() const;  // records of every kind
  // Renewed by every change of a record (a value no document had before;
  // a copy shares it until either changes), so what was worked out from the
  // records can be kept while it stands.
  std::uint64_t recordsStamp() const { return recordsStamp_; }
  // The same for the records of one kind.
  std::uint64_t recordsStamp(const KindSpec& kind) const { return kindStamps_[kind.index]; }
  // The keys of the record of the kind whose changes made its stamp `now`
  // out of `since`, when that record is all that changed between them.
  std::optional<Key> changedSince(const KindSpec& kind, std::uint64_t since, std::uint64_t now) const;
  // The highest value of a field the host numbers (one passed by reference
  // to a save) among the records of its kind, 0 when none is higher; kept as
  // records change, so asking costs no walk. Any other field is a
  // programming error (std::logic_error).
  std::int32_t highestNumber(const KindSpec& kind, const FieldSpec& field) const;

  // ---- Writing (each change is undone by cancelling an edit block) ---------
  void put(const KindSpec& kind, const Key& key, Record record);
  bool erase(const KindSpec& kind, const Key& key);

  // A new record of the kind: its defaults (zeros unless set).
  Record blank(const KindSpec& kind) const;
  void setDefault(const KindSpec& kind, std::string_view field, std::int32_t value, int element = 0);
  void setDefaultText(const KindSpec& kind, std::string_view field, std::string ansi);

  // Create: -1 in a key asks for a number (see ARCHITECTURE.md, Host). Answers
  // the keys of the new record, or nothing when the keys are taken or no
  // number is left. With `make` false only the keys are worked out.
  std::optional<Key> create(const KindSpec& kind, Key requested, bool make = true);
  // Delete; removing a slot of an InstrumentUsed list moves the later slots
  // of that list down by one.
  bool remove(const KindSpec& kind, const Key& key);

  // ---- Frames of entries -----------------------------------------------------
  const FrameStore& frames() const { return frames_; }
  // Stores a frame under its number, or under a new number when `number` is
  // 0 or less; answers the number, 0 when no number is left. Notes past an
  // entry's count are not kept.
  std::int16_t storeFrame(std::int16_t number, FrameData data);
  // Puts a frame back as it was (nothing: no such frame).
  void restoreFrame(std::int16_t number, std::optional<FrameData> data);
  // Stores the entries of `data` from `from` on and those listed in
  // `changed` into the saved frame `number`, which must be at `version`
  // (`data` read from it, the other entries unchanged since); answers the
  // frame's new version, or 0 (nothing stored) when it is not at `version`.
  std::uint64_t patchFrame(std::int16_t number, std::uint64_t version, const FrameData& data, std::size_t from,
                           std::span<const std::size_t> changed);
  // A document-wide entry number. Never handed out twice, not even when the
  // block that took it is cancelled, so it is not journaled.
  std::int32_t newEntnum() { return frames_.NewEntnum(); }
  // Entry numbers from `next` on are free (a document read from a file).
  void setNextEntnum(std::int32_t next) { frames_.SetNextEntnum(next); }

  // ---- Raw and lyric texts ----------------------------------------------------
  const TextStore& texts() const { return texts_; }
  void setRawText(std::int16_t tag, std::int16_t number, std::string ansi);
  // `kind` 0 verse, 1 chorus, 2 section.
  void setLyricText(int kind, std::int16_t number, std::string ansi);
  // A value that changes whenever a lyric text may have changed (set, put
  // back by a cancelled block, another document's taken), drawn from one
  // count for every document: a reader that keeps what it made of a text
  // compares this first, and the long text only when it changed.
  std::uint64_t lyricRevision() const { return lyricRevision_; }

  // ---- Edit blocks -----------------------------------------------------------
  // Blocks nest; ending keeps the changes, cancelling restores the document
  // exactly as it was when the block began.
  void beginEdit();
  void endEdit();
  void cancelEdit();
  int editDepth() const { return static_cast<int>(marks_.size()); }
  // Same records, frames, texts and version. Defaults and journal are not
  // content; nor is the entry-number counter, which only grows (a file keeps
  // it all the same).
  bool sameContent(const Document& other) const;

 private:
  static std::uint64_t NextLyricRevision() {
    static std::uint64_t count = 0;
    return ++count;
  }

  // One journaled change and what it replaced. Plain data, so that a copy of
  // the document undoes its own state, never the original's.
  struct Undo {
    enum class What { Record, Frame, RawText, LyricText } what = What::Record;
    int kind = -1;  // record kind, or lyric kind
    Key key;        // record keys; frame number; (tag, number); (number)
    // What the change replaced (null: nothing was there), each held apart:
    // most entries of a block are records it made, which keep nothing, and
    // a whole import journals hundreds of thousands of them.
    std::unique_ptr<Record> before;
    std::unique_ptr<FrameData> frameBefore;
    std::unique_ptr<std::string> textBefore;

    Undo() = default;
    Undo(Undo&&) = default;
    Undo& operator=(Undo&&) = default;
    // A copy of the document copies its journal whole.
    Undo(const Undo& o)
        : what(o.what), kind(o.kind), key(o.key), before(copied(o.before)), frameBefore(copied(o.frameBefore)),
          textBefore(copied(o.textBefore)) {}
    Undo& operator=(const Undo& o) { return *this = Undo(o); }
    ~Undo() = default;

   private:
    template <class T>
    static std::unique_ptr<T> copied(const std::unique_ptr<T>& p) {
      return p ? std::make_unique<T>(*p) : nullptr;
    }
  };
  // A change of the record of the kind (index) under `key`, or of every
  // kind (-1).
  void recordsChanged(int kind = -1, const Key* key = nullptr);
  // Journals a frame as it was before a change, once in the open block: the
  // copy that undoes the block's first change undoes the later ones too.
  void journalFrame(std::int16_t number, FrameData& frame);
  // Journals a record's key and what it held (nothing: it was not there).
  void journalRecord(const KindSpec& kind, const Key& key, std::optional<Record> before);
  // Puts a record under a key that has none (`hint`: where it goes).
  void insertNew(const KindSpec& kind, RecordMap::const_iterator hint, const Key& key, Record rec);
  // The values of the numbered fields of a record of the kind (index) that
  // leaves the store (`before`) and of one that enters it (`after`).
  void renumbered(int kind, const Record* before, const Record* after);
  void countNumbers();  // every record's, from nothing
  // The journal place of the next change; places only grow, across blocks
  // as well, so a birth place says whether the open block made the thing.
  std::uint64_t journalPlace() const { return journalBase_ + journal_.size(); }
  // Whether a change of something made at `born` must be journaled: a block
  // is open and did not make it.
  bool mustJournal(std::uint64_t born) const { return !marks_.empty() && born < journalBase_ + marks_.back(); }

  int version_ = 2000;
  std::uint64_t recordsStamp_ = 0;
  std::vector<std::uint64_t> kindStamps_;
  // Of each kind: its stamp before the last run of changes of one record,
  // and that record's keys (none: a change of every kind).
  std::vector<std::uint64_t> kindStampsBefore_;
  std::vector<std::optional<Key>> kindLastKeys_;
  std::vector<RecordMap> tables_;
  // Of each kind, for each of its numbered fields (`numberedFields`, in
  // their order): how many records hold each value. The largest key is the
  // highest number, whatever deletes and cancelled blocks took away.
  std::vector<std::vector<std::map<std::int32_t, std::uint32_t>>> numbers_;
  FrameStore frames_;
  TextStore texts_;
  std::uint64_t lyricRevision_ = NextLyricRevision();
  // What Create puts under a new key: the kind's defaults, or for a measure
  // without them the key and time of the measure before it.
  Record newRecord(const KindSpec& kind, const Key& key) const;
  std::vector<std::optional<Record>> defaults_;
  // A deque: a journal of a whole import grows to hundreds of thousands of
  // changes, which a vector would move at every doubling.
  std::deque<Undo> journal_;
  std::vector<std::size_t> marks_;
  // The journal place of journal_[0]; grows by the journal's length when
  // the outermost block ends (0 is the birth place outside any block).
  std::uint64_t journalBase_ = 1;
};

}  // namespace host
