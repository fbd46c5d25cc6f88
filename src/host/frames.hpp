#pragma once
// Frames of entries: the notes and rests of one layer of one staff in one
// measure. The document keeps the saved frames by frame number (the frame
// holder cell of the staff and measure names the frame of each layer); a
// caller opens a frame as a working copy through a handle, changes it,
// stores it back and frees the copy.
//
// Entries and notes of a working copy are addressed by opaque tokens
// (`Exentry`, `Exnote`) that stay valid until the next insertion into, or the
// freeing of, their frame. A stale token or handle answers 0.
//
// A frame is often stored, freed and opened again after each entry added to
// it; each of those steps costs what changed, not the size of the frame: a
// working copy hands out tokens only for the entries asked for, stores only
// the entries changed since it last matched the saved frame, and a copy
// freed while it matches the saved frame is kept to be opened again.
#include <array>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

namespace host {

inline constexpr int kMaxNotes = 12;
// Entry flag bits the host itself looks at.
inline constexpr std::int32_t kEfNote = 0x40000000;        // a note entry, not a rest
inline constexpr std::int32_t kEfGrace = 0x00800000;       // a grace note: takes no time
inline constexpr std::int32_t kEfTupletStart = 0x00080000;  // a tuplet begins here
inline constexpr std::int32_t kEfStemFixed = 0x00000100;   // the stem direction is fixed...
inline constexpr std::int32_t kEfStemUp = 0x00000001;      // ...up when set, down when clear

struct NoteData {
  std::int16_t Tcd = 0;
  std::int16_t Alteration = 0;
  std::int16_t NoteID = 0;
  std::int32_t Flag = 0;
  bool operator==(const NoteData&) const = default;
};

struct EntryData {
  std::int32_t Entnum = 0;
  std::int16_t Dura = 0;
  std::int16_t Orgposi = 0;
  std::int32_t Ef = 0;
  std::int16_t Xef = 0;
  std::int16_t NumNotes = 0;
  std::array<NoteData, kMaxNotes> Notes{};
  bool operator==(const EntryData&) const = default;
};

struct FrameData {
  std::vector<EntryData> Entries;
  // Not content: where in the document's edit journal the frame was stored
  // first (see Record::born).
  std::uint64_t born = 0;
  // Not content: renewed (a value no frame had before) whenever the store
  // changes the frame; a working copy that read this version and changed
  // nothing since holds the same entries.
  std::uint64_t version = 0;
  static std::uint64_t NewVersion();
  bool operator==(const FrameData& o) const { return Entries == o.Entries; }
};

// The header of a working frame, in the order GetTgf fills it.
struct FrameHeader {
  std::int16_t IuList = 0;
  std::int16_t StaffSlot = 0;
  std::int16_t Inst = 0;
  std::int16_t Meas = 0;
  std::int16_t Layer = 0;
  std::int16_t Mirror = 0;
  std::int16_t Frame = 0;  // 0 until the frame is first stored
  std::int32_t Private = 0;
  std::int16_t NumEntries = 0;
};

// A tuplet that begins at an entry: Tupnum notes of Tupsymdur EDU sound in
// the time of Refnum notes of Refdur EDU.
struct TupletRatio {
  std::int16_t Tupnum = 0;
  std::int16_t Tupsymdur = 0;
  std::int16_t Refnum = 0;
  std::int16_t Refdur = 0;
};

// What the host derives for an entry from its frame.
struct DerivedEntry {
  std::int32_t Elldur = 0;  // EDU position of the entry in its measure
  std::int32_t Actdur = 0;  // the time it takes, tuplets applied; 0 for a grace note
  std::int16_t Clef = 0;    // the clef in force at Elldur
};

// What frames need from the rest of the document.
class FrameContext {
 public:
  virtual ~FrameContext() = default;
  // The staff of a staff slot of an instrument-usage list; 0 for none.
  virtual std::int16_t SlotToInst(std::int16_t iuList, std::int16_t slot) const = 0;
  // The frame number that the staff's cell of the measure names for a layer;
  // 0 or less when there is none.
  virtual std::int16_t CellFrame(std::int16_t inst, std::int16_t meas, std::int16_t layer) const = 0;
  // Makes the cell name the frame for the layer, creating the cell when
  // needed; false when that is not possible.
  virtual bool SetCellFrame(std::int16_t inst, std::int16_t meas, std::int16_t layer, std::int16_t frame) = 0;
  // False when SetCellFrame would refuse the layer whatever the cell; a
  // context whose cells may refuse otherwise answers false for every layer,
  // and a frame is then stored before the cell is asked and taken back when
  // it refuses.
  virtual bool CellTakesLayer(std::int16_t layer) const {
    (void)layer;
    return false;
  }
  virtual std::int16_t ClefAt(std::int16_t inst, std::int16_t meas, std::int32_t edu) const = 0;
  virtual std::optional<TupletRatio> TupletAt(std::int32_t entnum) const = 0;
  // Changes whenever a record that TupletAt reads may have changed; 0: keep
  // nothing worked out from them.
  virtual std::uint64_t RecordsStamp() const { return 0; }
  // When the records that TupletAt reads changed between the stamps `since`
  // and `now` only for one entry: its entry number.
  virtual std::optional<std::int32_t> TupletChangedSince(std::uint64_t since, std::uint64_t now) const {
    (void)since, (void)now;
    return std::nullopt;
  }
  // The saved frames of the document (a FrameStore's rules).
  virtual const FrameData* SavedFrame(std::int16_t number) const = 0;
  virtual std::int16_t StoreFrame(std::int16_t number, const FrameData& data) = 0;
  // Stores only the entries of `data` that changed since it was the saved
  // frame `number` at `version`: those from `from` on and those listed in
  // `changed`. Answers the frame's new version, or 0 when the saved frame is
  // no longer that version (or the context cannot), and nothing is stored.
  virtual std::uint64_t PatchFrame(std::int16_t number, std::uint64_t version, const FrameData& data,
                                   std::size_t from, std::span<const std::size_t> changed) {
    (void)number, (void)version, (void)data, (void)from, (void)changed;
    return 0;
  }
  virtual void RestoreFrame(std::int16_t number, std::optional<FrameData> data) = 0;
  // A document-unique entry number; 0 when none is left.
  virtual std::int32_t NewEntnum() = 0;
};

// Elldur and Actdur of the entries of a frame, one entry after the other.
struct RunningSum {
  std::int64_t position = 0;
  // The open tuplet: its notated total, its actual total and the notated
  // time of its entries so far.
  std::int64_t tupNotated = 0, tupActual = 0, tupElapsed = 0;
  // The next entry's Elldur and Actdur (Clef left 0); the sums move past it.
  DerivedEntry step(const EntryData& e, const FrameContext& context);
};

// The running sums of a frame's entries: Elldur, Actdur (grace entries take
// no time; the entries of a tuplet share its actual time, the rounding
// spread so that the tuplet's entries add up exactly) and the clef.
std::vector<DerivedEntry> DeriveEntries(std::span<const EntryData> entries, std::int16_t inst, std::int16_t meas,
                                        const FrameContext& context);
// The same for the last of `upTo` alone (the clef looked up for it only).
DerivedEntry DeriveLastEntry(std::span<const EntryData> upTo, std::int16_t inst, std::int16_t meas,
                             const FrameContext& context);

// The saved frames of a document and its entry-number counter; the document
// (host::Document) holds one.
class FrameStore {
 public:
  const FrameData* Find(std::int16_t number) const;
  FrameData* Find(std::int16_t number);
  // Stores a frame under its number, or under a new number when `number` is
  // 0 or less; answers the number, 0 when no number is left.
  std::int16_t Store(std::int16_t number, FrameData data);
  // Puts back a frame as it was (nothing: no such frame); the undo of Store.
  void Restore(std::int16_t number, std::optional<FrameData> data);
  // A document-unique entry number; 0 once the numbers are used up (the
  // highest number is never handed out, so the counter cannot overflow).
  std::int32_t NewEntnum() {
    if (nextEntnum_ < 1 || nextEntnum_ == std::numeric_limits<std::int32_t>::max()) return 0;
    return nextEntnum_++;
  }
  std::int32_t NextEntnum() const { return nextEntnum_; }
  void SetNextEntnum(std::int32_t next) { nextEntnum_ = next; }
  const std::map<std::int16_t, FrameData>& All() const { return frames_; }
  // Every frame as made outside any edit block (a document taking another's
  // content).
  void ForgetBirths() {
    for (auto& [number, frame] : frames_) frame.born = 0;
  }
  bool operator==(const FrameStore&) const = default;

 private:
  std::map<std::int16_t, FrameData> frames_;
  std::int32_t nextEntnum_ = 1;
};

// The working copies of frames, by handle.
class FrameWorkspace {
 public:
  // Opens a working copy of the frame of (slot of list iuList, measure,
  // layer); an empty one when the cell names no frame for the layer. 0 when
  // the slot has no staff.
  std::int32_t Load(const FrameContext& context, std::int16_t iuList, std::int16_t slot, std::int16_t meas,
                    std::int16_t layer, std::int16_t mirrorOK);
  bool GetHeader(std::int32_t handle, FrameHeader& header) const;
  // Stores the working copy in the document and names it in the cell.
  bool Save(std::int32_t handle, FrameContext& context);
  // Drops the working copy; answers 0 (the handle a freed frame leaves).
  std::int32_t Free(std::int32_t handle);
  // Inserts `number` zeroed entries, each with a new entry number, after the
  // first `offset` entries.
  bool InsertEntries(std::int32_t handle, FrameContext& context, std::int16_t offset, std::int16_t number);

  bool GetEntry(std::int32_t handle, std::int16_t index, std::int32_t& exentry, EntryData& entry) const;
  bool GetExentry(std::int32_t handle, std::int16_t index, std::int32_t& exentry) const;
  bool Derived(std::int32_t handle, std::int16_t index, const FrameContext& context, DerivedEntry& out) const;
  bool SetEntry(std::int32_t exentry, std::int16_t dura, std::int16_t orgposi, std::int32_t ef, std::int16_t xef,
                std::int16_t numNotes);
  bool GetNote(std::int32_t exentry, std::int16_t index, std::int32_t& exnote, NoteData& note) const;
  bool SetNote(std::int32_t exentry, std::int16_t index, const NoteData& note);

  // The note behind an Exnote token, with the header of its frame.
  const NoteData* FindNote(std::int32_t exnote, FrameHeader* header = nullptr) const;
  // The note of a loaded frame by entry and note index (1-based).
  const NoteData* FindNote(std::int32_t handle, std::int32_t entry, std::int32_t note,
                           FrameHeader* header = nullptr) const;
  // The working frame behind a handle, or null.
  const FrameData* Frame(std::int32_t handle, FrameHeader* header = nullptr) const;

  std::size_t LiveFrames() const { return frames_.size(); }

 private:
  // The running sums after each of the first entries, worked out against
  // the records as `stamp` says; a change of an entry drops the sums from it
  // on, and so does a change of the tuplet of an entry that begins one. A
  // frame's entries are read one after the other, so each read adds one.
  struct Sums {
    std::vector<RunningSum> after;
    std::uint64_t stamp = 0;
    // The entries among them that begin a tuplet: (place, entry number) in
    // order, and the place by entry number.
    std::vector<std::pair<std::size_t, std::int32_t>> starts;
    std::unordered_map<std::int32_t, std::size_t> startAt;
    void truncate(std::size_t size);
  };
  struct Working {
    FrameHeader header;
    FrameData data;
    // Exentry of each entry, 0 until the entry is first asked for; `tokened`
    // lists the entries that have one.
    mutable std::vector<std::int32_t> tokens;
    mutable std::vector<std::size_t> tokened;
    mutable Sums sums;
    // The saved frame's version this copy was read from or last stored as
    // (0: none), and what changed since: every entry from `changedFrom` on
    // and the ones listed in `changed`.
    std::uint64_t version = 0;
    std::size_t changedFrom = 0;
    std::vector<std::size_t> changed;
    std::vector<char> isChanged;
    // Whether the entries that did not change equal the saved frame's
    // exactly (the store clears notes past an entry's count; the copy keeps
    // them).
    bool exact = false;
  };
  // A working copy freed while it matched its saved frame; its tokens were
  // dropped and nothing is marked changed, so both arrays are all clear.
  struct Parked {
    std::int16_t number = 0;
    std::uint64_t version = 0;
    FrameData data;
    Sums sums;
    std::vector<std::int32_t> tokens;
    std::vector<char> isChanged;
  };
  struct Place {
    std::int32_t handle;
    std::size_t index;  // 0-based
  };
  std::int32_t Token(std::int32_t handle, const Working& w, std::size_t index) const;
  void DropTokens(Working& w);
  // Entry `index` changed; `timing`: its duration or flags (the running
  // sums from it on no longer hold).
  static void Changed(Working& w, std::size_t index, bool timing);
  static void Unchanged(Working& w);
  Working* Find(std::int32_t handle);
  const Working* Find(std::int32_t handle) const;
  EntryData* EntryOf(std::int32_t exentry);
  const EntryData* EntryOf(std::int32_t exentry, const Working** owner = nullptr) const;

  std::map<std::int32_t, Working> frames_;
  mutable std::unordered_map<std::int32_t, Place> places_;  // by token
  std::int32_t nextHandle_ = 0x00400000;
  // Tokens step by 16 so that an Exnote is its Exentry plus the note index.
  mutable std::int32_t nextToken_ = 0x00100000;
  std::optional<Parked> parked_;
};

}  // namespace host
