#pragma once
// Frames of entries: the notes and rests of one layer of one staff in one
// measure. Unlike a record, a frame is opened in the host and worked on
// through the handle that the host answers: `Tgf` loads it with an `Entry`
// for each of its entries, each holding twelve `Note` objects. Entries and
// notes remember whether they were changed and write themselves back into
// the open frame only then; `Tgf::Save` stores the frame in the document.
//
// A `Tgf` must be freed before it loads another frame or is released. Every
// operation keeps its handler in force whatever the development-environment
// switch says.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace trelmont {

// Bits of an entry's flag word (`Entry::Ef`). The import starts a word at
// `Base` and adds what the file says; the export reads the same bits.
namespace ef {
inline constexpr std::int32_t Base = static_cast<std::int32_t>(0x80000000u);  // set in every entry
inline constexpr std::int32_t Note = 1 << 30;            // a note, not a rest
inline constexpr std::int32_t LaunchesVoice2 = 1 << 29;  // a voice-2 run starts under this entry
inline constexpr std::int32_t Voice2 = 1 << 28;
inline constexpr std::int32_t ChordSymbol = 1 << 26;
inline constexpr std::int32_t FloatingRest = 1 << 24;  // a rest without a position of its own
inline constexpr std::int32_t Grace = 1 << 23;
inline constexpr std::int32_t NoteDetails = 1 << 22;  // notehead, accidental or tablature records
inline constexpr std::int32_t Articulations = 1 << 21;
inline constexpr std::int32_t Lyric = 1 << 20;
inline constexpr std::int32_t TupletStart = 1 << 19;
inline constexpr std::int32_t PerformanceData = 1 << 17;
inline constexpr std::int32_t Hidden = 1 << 15;
inline constexpr std::int32_t TieAlterations = 1 << 12;
inline constexpr std::int32_t BeamStart = 1 << 11;   // starts a beam group, or stands alone
inline constexpr std::int32_t BeamBreaks = 1 << 10;  // secondary beam breaks
inline constexpr std::int32_t StemFixed = 1 << 8;    // the file fixed the stem's direction
inline constexpr std::int32_t CrossStaff = 1 << 6;   // a note shown on another staff
// Stem settings of an entry in a beam across staves whose stems go up or
// down.
inline constexpr std::int32_t CrossBeamUp = 1 << 4;
inline constexpr std::int32_t CrossBeamDown = 1 << 3;
// The same two bits as the stem direction reads them: a fixed up-stem, or
// the stem of a beam group going up, turned down; likewise turned up.
inline constexpr std::int32_t UpStemTurned = CrossBeamUp;
inline constexpr std::int32_t DownStemTurned = CrossBeamDown;
inline constexpr std::int32_t DoubleStem = 1 << 2;
inline constexpr std::int32_t SplitStem = 1 << 1;
inline constexpr std::int32_t StemUp = 1 << 0;
}  // namespace ef

// Bits of an entry's second flag word (`Entry::Xef`).
namespace xef {
inline constexpr std::int16_t Base = 0x0080;         // set in every entry the import writes
inline constexpr std::int16_t Expressions = 0x0001;  // staff expressions attached
inline constexpr std::int16_t InTuplet = 0x0008;     // every entry of a tuplet, its first included
inline constexpr std::int16_t SmartShapes = 0x0020;  // entry-attached smart shapes
inline constexpr std::int16_t GraceSlash = 0x0100;
inline constexpr std::int16_t Cue = 0x0400;        // does not play (2002 on)
inline constexpr std::int16_t NoSpacing = 0x0800;  // takes no space (2002 on)
}  // namespace xef

// Note flag bits (`Note::Flag`).
namespace nf {
inline constexpr std::int32_t Base = static_cast<std::int32_t>(0x80000000u);  // set in every note
inline constexpr std::int32_t TieStart = 1 << 30;
inline constexpr std::int32_t TieEnd = 1 << 29;
inline constexpr std::int32_t Crossed = 1 << 28;  // shown on another staff
inline constexpr std::int32_t UpStem = 1 << 25;   // on the up side of a split stem
inline constexpr std::int32_t Accidental = 1 << 24;
inline constexpr std::int32_t Editorial = 1 << 23;
inline constexpr std::int32_t Cue = 1 << 22;  // a cue-size note, which does not play
inline constexpr std::int32_t NoSpace = 1 << 21;
// An accidental the file writes: shown, with the bit the host pairs with it.
inline constexpr std::int32_t WrittenAccidental = Accidental | 0x0002;
}  // namespace nf

class Note {
 public:
  static constexpr std::int16_t kCount = 12;  // notes an entry holds at most

  std::int32_t Exnote() const { return Exnote_; }
  std::int16_t Tcd() const { return Tcd_; }
  void Tcd(std::int16_t v) { Tcd_ = v; modified_ = true; }
  std::int16_t Alteration() const { return Alteration_; }
  void Alteration(std::int16_t v) { Alteration_ = v; modified_ = true; }
  std::int16_t NoteID() const { return NoteID_; }
  void NoteID(std::int16_t v) { NoteID_ = v; modified_ = true; }
  std::int32_t Flag() const { return Flag_; }
  void Flag(std::int32_t v) { Flag_ = v; modified_ = true; }

  // Note `index` (1-based) of the entry behind the host's pointer `exentry`.
  void Load(std::int32_t exentry, std::int16_t index);
  // Writes the note only when a let has changed it since the last load or save.
  void Save(std::int32_t exentry, std::int16_t index);

 private:
  std::int32_t Exnote_ = 0;
  std::int16_t Tcd_ = 0;
  std::int16_t Alteration_ = 0;
  std::int16_t NoteID_ = 0;
  std::int32_t Flag_ = 0;
  bool modified_ = false;
};

class Entry : public std::enable_shared_from_this<Entry> {
 public:
  Entry();
  // An entry owns its note objects; a copy would share them.
  Entry(const Entry&) = delete;
  Entry& operator=(const Entry&) = delete;

  std::int32_t Exentry() const { return Exentry_; }
  std::int32_t Entnum() const { return Entnum_; }
  std::int16_t Dura() const { return Dura_; }
  void Dura(std::int16_t v) { Dura_ = v; modified_ = true; }
  std::int16_t Orgposi() const { return Orgposi_; }
  void Orgposi(std::int16_t v) { Orgposi_ = v; modified_ = true; }
  std::int32_t Ef() const { return Ef_; }
  void Ef(std::int32_t v) { Ef_ = v; modified_ = true; }
  std::int16_t Xef() const { return Xef_; }
  void Xef(std::int16_t v) { Xef_ = v; modified_ = true; }
  std::int16_t NumNotes() const { return NumNotes_; }
  void NumNotes(std::int16_t v) { NumNotes_ = v; modified_ = true; }
  // The note object at 1 to 12; null outside.
  std::shared_ptr<Note> Notes(std::int16_t index) const;
  std::int32_t Elldur() const { return Elldur_; }
  std::int32_t Actdur() const { return Actdur_; }
  std::int16_t Clef() const { return Clef_; }

  // Entry `index` (1-based) of the open frame `tgf`, with its notes.
  void Load(std::int32_t tgf, std::int16_t index);
  // Renews only the host's pointer to the entry (after an insertion).
  void LoadPtr(std::int32_t tgf, std::int16_t index);
  // Writes the entry when a let has changed it, then lets its first
  // `NumNotes` notes save themselves. More than twelve notes is a subscript
  // error, found before anything is written.
  void Save();

 private:
  std::int32_t Exentry_ = 0;
  std::int32_t Entnum_ = 0;
  std::int16_t Dura_ = 0;
  std::int16_t Orgposi_ = 0;
  std::int32_t Ef_ = 0;
  std::int16_t Xef_ = 0;
  std::int16_t NumNotes_ = 0;
  std::int32_t Elldur_ = 0;
  std::int32_t Actdur_ = 0;
  std::int16_t Clef_ = 0;
  // The note objects live in the entry (a frame's entries are made again at
  // every load, so one allocation each counts); a note handed out shares
  // the entry's ownership.
  Note& NoteObject(int index) const { return notes_[static_cast<std::size_t>(index - 1)]; }
  mutable std::array<Note, Note::kCount> notes_{};
  bool modified_ = false;
};

class Tgf {
 public:
  Tgf() = default;
  // Releasing a loaded frame without freeing it logs the frame and leaves it
  // open in the host; it never raises.
  ~Tgf();
  Tgf(const Tgf&) = delete;
  Tgf& operator=(const Tgf&) = delete;

  // The header lets change only this object: nothing writes the header back.
  std::int16_t IuList() const { return IuList_; }
  void IuList(std::int16_t v) { IuList_ = v; }
  std::int16_t StaffSlot() const { return StaffSlot_; }
  void StaffSlot(std::int16_t v) { StaffSlot_ = v; }
  std::int16_t Inst() const { return Inst_; }
  void Inst(std::int16_t v) { Inst_ = v; }
  std::int16_t Meas() const { return Meas_; }
  void Meas(std::int16_t v) { Meas_ = v; }
  std::int16_t Layer() const { return Layer_; }
  void Layer(std::int16_t v) { Layer_ = v; }
  bool IsMirror() const { return IsMirror_; }
  void IsMirror(bool v) { IsMirror_ = v; }
  std::int16_t Frame() const { return Frame_; }
  void Frame(std::int16_t v) { Frame_ = v; }
  std::int16_t NumEntries() const { return NumEntries_; }
  // Changes how many entries Entries, Save, InsertEntry and Free visit; one
  // beyond those loaded is a subscript error there.
  void NumEntries(std::int16_t v) { NumEntries_ = v; }
  // The host's handle of the frame as FxLoadTgf answered it; after Free,
  // what FxFreeTgf answered.
  std::int32_t Handle() const { return handle_; }
  // The entry object at 1 to NumEntries; null outside.
  std::shared_ptr<Entry> Entries(std::int16_t index) const;

  void Load(std::int16_t iuList, std::int16_t slot, std::int16_t meas, std::int16_t layer, bool mirrorOK);
  // Load, except that each entry is read from the host when it is first
  // asked for, and Save, InsertEntry and Free visit only the entries read:
  // a frame reopened after every entry added to it costs what is read of it,
  // not its size. The caller frees the frame when a read fails.
  void LoadOnDemand(std::int16_t iuList, std::int16_t slot, std::int16_t meas, std::int16_t layer, bool mirrorOK);
  // Lets every entry write its changes, then stores the frame in the document.
  void Save();
  void Free();
  // Inserts `number` new entries after the first `offset`; callers append
  // one at a time (offset NumEntries, number 1).
  void InsertEntry(std::int16_t offset, std::int16_t number);

 private:
  void Open(std::int16_t iuList, std::int16_t slot, std::int16_t meas, std::int16_t layer, bool mirrorOK,
            bool onDemand);
  bool ReadHeader(std::int16_t& mirror);
  Entry& EntryAt(int index) const;
  void Clear();
  // The places whose entries Save, InsertEntry and Clear visit: 1 to
  // NumEntries, or on demand the entries read, in order.
  std::vector<int> Visited() const;

  std::int32_t handle_ = 0;
  std::int16_t IuList_ = 0;
  std::int16_t StaffSlot_ = 0;
  std::int16_t Inst_ = 0;
  std::int16_t Meas_ = 0;
  std::int16_t Layer_ = 0;
  bool IsMirror_ = false;
  std::int16_t Frame_ = 0;
  std::int32_t private_ = 0;  // filled by the host, never read
  std::int16_t NumEntries_ = 0;
  std::vector<std::shared_ptr<Entry>> entries_;  // element 0 is entry 1
  // On demand: the entries read, by place, and how many the host holds.
  bool onDemand_ = false;
  mutable std::map<int, std::shared_ptr<Entry>> read_;
  std::int16_t hostEntries_ = 0;
  bool loaded_ = false;
  bool freed_ = true;
};

}  // namespace trelmont
