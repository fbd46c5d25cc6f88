/*
 * Moves the entries and notes of a frame between the host and objects that callers can change. Tgf
 * opens the frame and keeps its handle; Entry reads itself through that handle and a 1-based
 * place, then passes the pointer it received on to its notes. Saving takes the same path: an
 * entry, its notes, and last the frame as a whole. A frame is loaded, then read, changed, extended
 * and saved as often as needed, and then freed; until that Free another load is refused. Entries
 * are read all at once or when first asked for, and the methods of Tgf branch on which it was.
 */
#include "records/frames.hpp"

#include <algorithm>
#include <string>

#include "records/answers.hpp"
#include "records/host_functions.hpp"
#include "runtime/error.hpp"

namespace trelmont {
namespace {

using answers::Code;
using records::CallHost;
using records::GuardAlways;
using records::Succeeded;

}  // namespace

// ---- Note ----------------------------------------------------------------------

void Note::Load(std::int32_t exentry, std::int16_t index) {
  GuardAlways("Note Load error ", Code(0x800402F7), [&] {
    if (!Succeeded(CallHost("GetNote", host::val32(exentry), host::val16(index), host::ref32(Exnote_),
                            host::ref16(Tcd_), host::ref16(Alteration_), host::ref16(NoteID_), host::ref32(Flag_)))) {
      Fail(Code(0x800402F2), "COM GetNote call failed");
    }
    // The host filled the fields through the references, not through the lets, so they now match
    // it. A change that had not been saved is overwritten.
    modified_ = false;
  });
}

// The caller passes the entry's pointer at each save because a note does not keep it, and an
// insertion can renew it in the entry.
void Note::Save(std::int32_t exentry, std::int16_t index) {
  GuardAlways("Note Save error ", Code(0x800402F8), [&] {
    if (!modified_) return;
    if (!Succeeded(CallHost("SetNote", host::val32(exentry), host::val16(index), host::val16(Tcd_),
                            host::val16(Alteration_), host::val16(NoteID_), host::val32(Flag_)))) {
      Fail(Code(0x800402F3), "COM SetNote call failed");
    }
    // Cleared only after the host took the values, so a note whose write failed is still marked
    // and the next save tries it again.
    modified_ = false;
  });
}

// ---- Entry ---------------------------------------------------------------------

Entry::Entry() = default;

// The pointer shares the entry's ownership but points at the note inside it, so a note still in a
// caller's hands keeps the whole entry alive. The index is tested against twelve, not NumNotes:
// with two notes, Notes(3) still answers an object, which can be filled before the count is
// raised.
std::shared_ptr<Note> Entry::Notes(std::int16_t index) const {
  return GuardAlways("Entry Notes property get error ", Code(0x800402EB), [&]() -> std::shared_ptr<Note> {
    if (index < 1 || index > Note::kCount) return nullptr;
    // An entry that no shared pointer owns (one made on the stack) hands
    // out its notes without ownership.
    return std::shared_ptr<Note>(weak_from_this().lock(), &NoteObject(index));
  });
}

// GetEntry has to come first, since it supplies both the pointer and the count that the note loop
// uses.
void Entry::Load(std::int32_t tgf, std::int16_t index) {
  GuardAlways("Entry Load error ", Code(0x800402EC), [&] {
    if (!Succeeded(CallHost("GetEntry", host::val32(tgf), host::val16(index), host::ref32(Exentry_),
                            host::ref32(Entnum_), host::ref16(Dura_), host::ref16(Orgposi_), host::ref32(Ef_),
                            host::ref16(Xef_), host::ref16(NumNotes_), host::ref32(Elldur_), host::ref32(Actdur_),
                            host::ref16(Clef_)))) {
      Fail(Code(0x800402EF), "COM GetEntry call failed");
    }
    // Objects above NumNotes keep what they held.
    for (int i = 1; i <= NumNotes_; ++i) {
      // The array ends at the twelfth note, so the test stands before NoteObject. With a count of
      // 13, twelve notes are loaded and the thirteenth pass raises.
      if (i > Note::kCount) rt::raiseRuntime(rt::err::Subscript);
      NoteObject(i).Load(Exentry_, static_cast<std::int16_t>(i));
    }
    modified_ = false;
  });
}

// The entry's fields, its notes and its changed mark stay as they are.
void Entry::LoadPtr(std::int32_t tgf, std::int16_t index) {
  GuardAlways("Entry LoadPtr error ", Code(0x800402ED), [&] {
    if (!Succeeded(CallHost("GetExentry", host::val32(tgf), host::val16(index), host::ref32(Exentry_)))) {
      Fail(Code(0x800402F0), "COM GetExentry call failed");
    }
  });
}

void Entry::Save() {
  GuardAlways("Entry Save error ", Code(0x800402EE), [&] {
    // The note loop cannot pass the twelfth note; finding that first keeps
    // the host from being handed a count it cannot hold.
    if (NumNotes_ > Note::kCount) rt::raiseRuntime(rt::err::Subscript);
    // The entry goes before its notes, so the host has the new note count when they arrive. An
    // unchanged entry skips this call but still runs the note loop, because notes carry their own
    // marks.
    if (modified_ && !Succeeded(CallHost("SetEntry", host::val32(Exentry_), host::val16(Dura_),
                                         host::val16(Orgposi_), host::val32(Ef_), host::val16(Xef_),
                                         host::val16(NumNotes_)))) {
      Fail(Code(0x800402F1), "COM SetEntry call failed");
    }
    for (int i = 1; i <= NumNotes_; ++i) {
      NoteObject(i).Save(Exentry_, static_cast<std::int16_t>(i));
    }
    // Reached only when all the counted notes are saved. If one fails, the entry stays marked and
    // is written again next time, while notes already written have cleared their own marks.
    modified_ = false;
  });
}

// ---- Tgf -----------------------------------------------------------------------

Tgf::~Tgf() {
  // freed_ starts out true, so an object that never loaded a frame takes the quiet path and logs
  // nothing.
  if (!freed_) {
    LogError("TGF being deleted before being freed: \r\niu = " + std::to_string(IuList_) +
             ", slot = " + std::to_string(StaffSlot_) + ", inst = " + std::to_string(Inst_) +
             ", meas = " + std::to_string(Meas_) + ", layer = " + std::to_string(Layer_));
    return;
  }
  // Clear raises a subscript error when a caller has set NumEntries beyond the entries held, and
  // an exception leaving a destructor would end the program.
  try {
    Clear();
  } catch (...) {
    // Clear has logged its failure; a release never raises.
  }
}

std::shared_ptr<Entry> Tgf::Entries(std::int16_t index) const {
  return GuardAlways("TGF Entries Property Get error ", Code(0x800402F9), [&]() -> std::shared_ptr<Entry> {
    if (index < 1 || index > NumEntries_) return nullptr;
    if (onDemand_) {
      // NumEntries can be set by callers, so the host's own count is tested too. With three
      // entries in the host and NumEntries set to 5, place 4 raises here, while place 6 has
      // already answered null.
      if (index > hostEntries_) rt::raiseRuntime(rt::err::Subscript);
      std::shared_ptr<Entry>& e = read_[index];
      if (!e) {
        // The entry is stored only once its load has succeeded. After a failure the place holds
        // null, which Visited passes over and the next request reads again.
        auto read = std::make_shared<Entry>();
        read->Load(handle_, index);
        e = std::move(read);
      }
      return e;
    }
    if (static_cast<std::size_t>(index) > entries_.size()) rt::raiseRuntime(rt::err::Subscript);
    return entries_[static_cast<std::size_t>(index - 1)];
  });
}

std::vector<int> Tgf::Visited() const {
  std::vector<int> places;
  if (onDemand_) {
    // The map yields its places in ascending order. With 2 and 5 read of six entries the result is
    // 2, 5; NumEntries lowered to 4 leaves 2; raised to 8 it gives 2, 5, 8, and EntryAt raises at
    // 8 after the first two were visited.
    for (const auto& [i, e] : read_)
      if (e && i <= NumEntries_) places.push_back(i);
    // A count beyond the host's fails as the full visit would.
    if (NumEntries_ > hostEntries_) places.push_back(NumEntries_);
  } else {
    for (int i = 1; i <= NumEntries_; ++i) places.push_back(i);
  }
  return places;
}

// The entry at a place that an operation visits: beyond the array is a
// subscript error, an emptied place an unset object.
Entry& Tgf::EntryAt(int index) const {
  if (onDemand_) {
    auto it = read_.find(index);
    if (it == read_.end() || index > hostEntries_) rt::raiseRuntime(rt::err::Subscript);
    if (!it->second) rt::raiseRuntime(rt::err::ObjectNotSet);
    return *it->second;
  }
  if (index < 1 || static_cast<std::size_t>(index) > entries_.size()) rt::raiseRuntime(rt::err::Subscript);
  const std::shared_ptr<Entry>& e = entries_[static_cast<std::size_t>(index - 1)];
  if (!e) rt::raiseRuntime(rt::err::ObjectNotSet);
  return *e;
}

// Overwrites the header fields, NumEntries included, so values set through the lets are lost. The
// mirror flag comes back through a 16-bit variable, as IsMirror_ is a bool, and the caller
// converts it.
bool Tgf::ReadHeader(std::int16_t& mirror) {
  return Succeeded(CallHost("GetTgf", host::val32(handle_), host::ref16(IuList_), host::ref16(StaffSlot_),
                            host::ref16(Inst_), host::ref16(Meas_), host::ref16(Layer_), host::ref16(mirror),
                            host::ref16(Frame_), host::ref32(private_), host::ref16(NumEntries_)));
}

void Tgf::Load(std::int16_t iuList, std::int16_t slot, std::int16_t meas, std::int16_t layer, bool mirrorOK) {
  Open(iuList, slot, meas, layer, mirrorOK, false);
}

void Tgf::LoadOnDemand(std::int16_t iuList, std::int16_t slot, std::int16_t meas, std::int16_t layer,
                       bool mirrorOK) {
  Open(iuList, slot, meas, layer, mirrorOK, true);
}

void Tgf::Open(std::int16_t iuList, std::int16_t slot, std::int16_t meas, std::int16_t layer, bool mirrorOK,
               bool onDemand) {
  GuardAlways("TGF Load error ", Code(0x800402FB), [&] {
    // Tested before anything changes, so the open frame stays usable and its header can still be
    // named in the message.
    if (loaded_) {
      Fail(Code(0x800404B0), "Trying to load a new TGF before the old one is freed\r\nOld TGF: iu = " +
                                 std::to_string(IuList_) + ", slot = " + std::to_string(StaffSlot_) +
                                 ", meas = " + std::to_string(Meas_) + ", layer = " + std::to_string(Layer_) +
                                 "\r\nNew TGF: iu = " + std::to_string(iuList) + ", slot = " + std::to_string(slot) +
                                 ", meas = " + std::to_string(meas) + ", layer = " + std::to_string(layer));
    }
    onDemand_ = onDemand;
    read_.clear();
    const std::int16_t mirror = records::HostFlag(mirrorOK);
    handle_ = CallHost("FxLoadTgf", host::val16(iuList), host::val16(slot), host::val16(meas), host::val16(layer),
                       host::val16(mirror));
    if (handle_ == 0) {
      Fail(Code(0x800402F6), "COM FxLoadTgf call failed for iuList = " + std::to_string(iuList) +
                                 ", slot = " + std::to_string(slot) + ", meas = " + std::to_string(meas) +
                                 ", layer = " + std::to_string(layer) + ", mirror OK = " + std::to_string(mirror));
    }
    try {
      std::int16_t hostMirror = 0;
      if (!ReadHeader(hostMirror)) Fail(Code(0x800402F4), "COM GetTgf call failed");
      IsMirror_ = hostMirror != 0;
      // Kept apart from NumEntries_, which callers may change, as the limit for reads on demand.
      hostEntries_ = NumEntries_;
      if (onDemand_) {
        // Read when asked for.
      } else if (NumEntries_ > 0) {
        entries_.assign(static_cast<std::size_t>(NumEntries_), nullptr);
        for (int i = 1; i <= NumEntries_; ++i) {
          auto e = std::make_shared<Entry>();
          entries_[static_cast<std::size_t>(i - 1)] = e;
          e->Load(handle_, static_cast<std::int16_t>(i));
        }
      }
    } catch (...) {
      // The frame is not loaded, so no Free will ever reach it: the host's
      // copy is freed here, or every failed load would leave a frame open.
      onDemand_ = false;
      try {
        handle_ = CallHost("FxFreeTgf", host::val32(handle_));
      } catch (...) {
        // The failure being raised is the one to report.
      }
      throw;
    }
    // Set last, and together with freed_. A load that failed leaves both as they were, so another
    // may follow without a Free.
    loaded_ = true;
    freed_ = false;
  });
}

void Tgf::Save() {
  GuardAlways("TGF Save error ", Code(0x800402FC), [&] {
    // Entries write into the open frame, and FxSaveTgf then stores that frame, so changes written
    // after it would miss the document. The frame stays open afterwards.
    for (int i : Visited()) EntryAt(i).Save();
    if (!Succeeded(CallHost("FxSaveTgf", host::val32(handle_)))) Fail(Code(0x800402F5), "COM SaveTgf call failed");
  });
}

void Tgf::Free() {
  GuardAlways("TGF Free error ", Code(0x800402FD), [&] {
    if (freed_) Fail(Code(0x800404B1), "TGF being freed twice before being loaded");
    handle_ = CallHost("FxFreeTgf", host::val32(handle_));
    // Must run before onDemand_ is reset, because Clear uses it to choose which container to
    // empty.
    Clear();
    freed_ = true;
    loaded_ = false;
    onDemand_ = false;
  });
}

// The array keeps its size; the private value is not cleared.
void Tgf::Clear() {
  GuardAlways("TGF Clear error ", Code(0x800402FA), [&] {
    IuList_ = StaffSlot_ = Inst_ = Meas_ = Layer_ = Frame_ = 0;
    IsMirror_ = false;
    if (onDemand_) {
      if (NumEntries_ > hostEntries_) rt::raiseRuntime(rt::err::Subscript);
      read_.clear();
    } else {
      // Counting down meets a place beyond the array first: with three elements and NumEntries at
      // 5, it raises at 5 before any entry is dropped. An entry that a caller still holds lives
      // on.
      for (int i = NumEntries_; i >= 1; --i) {
        if (static_cast<std::size_t>(i) > entries_.size()) rt::raiseRuntime(rt::err::Subscript);
        entries_[static_cast<std::size_t>(i - 1)].reset();
      }
    }
    NumEntries_ = 0;
  });
}

void Tgf::InsertEntry(std::int16_t offset, std::int16_t number) {
  GuardAlways("TGF InsertEntry error ", Code(0x8004043A), [&] {
    // Changes are written first because the loads below overwrite the objects from the insertion
    // point on.
    for (int i : Visited()) EntryAt(i).Save();
    auto where = [&] { return "offset = " + std::to_string(offset) + ", number = " + std::to_string(number); };
    if (!Succeeded(CallHost("FxInsertExentry", host::val32(handle_), host::val16(offset), host::val16(number)))) {
      Fail(Code(0x80040318), "COM InsertExentry call failed for " + where());
    }
    std::int16_t hostMirror = 0;
    if (!ReadHeader(hostMirror)) Fail(Code(0x80040319), "COM GetTgf call failed for " + where());
    IsMirror_ = hostMirror != 0;
    hostEntries_ = NumEntries_;
    if (onDemand_) {
      // Entries not read yet are read when asked for; those read renew
      // their pointers, or take whole the entries now at their places.
      for (int i : Visited()) {
        const auto index = static_cast<std::int16_t>(i);
        if (i <= offset)
          EntryAt(i).LoadPtr(handle_, index);
        else
          EntryAt(i).Load(handle_, index);
      }
    } else if (NumEntries_ > 0) {
      // Objects already there keep their places and new places start null. For one entry inserted
      // after the second of four, places 1 and 2 renew their pointers, 3 and 4 are loaded whole,
      // and 5 gets a new object.
      entries_.resize(static_cast<std::size_t>(NumEntries_));
      for (int i = 1; i <= NumEntries_; ++i) {
        std::shared_ptr<Entry>& e = entries_[static_cast<std::size_t>(i - 1)];
        const auto index = static_cast<std::int16_t>(i);
        if (!e) {
          e = std::make_shared<Entry>();
          e->Load(handle_, index);
        } else if (i <= offset) {
          e->LoadPtr(handle_, index);
        } else {
          // An entry that the insertion moved: the object at its old place
          // now stands for another entry, so it takes that entry whole (its
          // own changes were written above).
          e->Load(handle_, index);
        }
      }
    }
  });
}

}  // namespace trelmont
