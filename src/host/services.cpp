/*
 * Gives callers a set of named functions over one document: the constructor registers them with
 * the document module, each with a list of argument kinds and a lambda. The lambdas unpack their
 * arguments, call the frame workspace, the metrics store or the document, and write results back
 * through the reference arguments. Workspace calls that need the document are handed this object,
 * whose methods look up cells, clefs, keys, tuplets and saved frames in the record table. Edit
 * blocks and progress jobs keep their state in members between calls, so a start must come before
 * the matching report or end. The two progress listeners at the top receive what the job services
 * report.
 */
#include "host/services.hpp"

#include <algorithm>
#include <cstring>
#include <limits>
#include <ostream>
#include <stdexcept>

#include "host/caret.hpp"
#include "runtime/codepage.hpp"
#include "runtime/numbers.hpp"
#include "runtime/strings.hpp"

namespace host {
namespace {

using K = ArgKind;

// The index is the place of the type within Arg, so these six accessors depend on the order in
// which Arg lists its types. The r-forms follow a pointer held in the argument, so assigning to
// their result changes the caller's variable.
std::int16_t i16(const Arg& a) { return std::get<0>(a); }
std::int32_t i32(const Arg& a) { return std::get<1>(a); }
std::int16_t& r16(Arg& a) { return *std::get<2>(a); }
std::int32_t& r32(Arg& a) { return *std::get<3>(a); }
std::string_view txt(const Arg& a) { return std::get<4>(a); }
std::string& rtxt(Arg& a) { return *std::get<5>(a); }

// Kind names are fixed in the code, so an unknown one is a programming error: it throws here with
// the name in the message and callers can use the reference without a null check.
const KindSpec& recordKind(std::string_view name) {
  const KindSpec* k = findKind(name);
  if (!k) throw std::logic_error("no record kind " + std::string(name));
  return *k;
}

// The field must belong to the kind passed in; the same field name may be looked up in several
// kinds, as "Flag" and "Inst" are, and each lookup gives that kind's own slot.
const FieldSpec& fieldOf(const KindSpec& k, std::string_view name) {
  const FieldSpec* f = k.field(name);
  if (!f) throw std::logic_error("no field " + std::string(k.name) + "." + std::string(name));
  return *f;
}

// Keys have three parts. The records used here need at most two, so the third is fixed at 0 and
// must be 0 in the stored key for a lookup to match.
Key key2(std::int32_t a, std::int32_t b) { return Key{{a, b, 0}}; }

// The kinds and fields that the frame services read at nearly every call,
// looked up once (the record table never changes).
struct FrameKinds {
  // Members are initialised in the order they are declared, so each kind has to stand above the
  // fields that are looked up in it.
  const KindSpec& used = recordKind("InstrumentUsed");
  const FieldSpec& usedInst = fieldOf(used, "Inst");
  const KindSpec& cell = recordKind("Gfhold");
  const FieldSpec& cellFrame = fieldOf(cell, "Frame");
  const FieldSpec& cellClef = fieldOf(cell, "Clef");
  const FieldSpec& cellFlag = fieldOf(cell, "Flag");
  const KindSpec& clefElement = recordKind("ClefElement");
  const FieldSpec& elementEdu = fieldOf(clefElement, "ClefEdu");
  const FieldSpec& elementClef = fieldOf(clefElement, "Clef");
  const KindSpec& staff = recordKind("StaffSpec");
  const FieldSpec& staffClefs = fieldOf(staff, "Clefs");
  const KindSpec& tuplet = recordKind("Tuplet");
  const FieldSpec& tupnum = fieldOf(tuplet, "Tupnum");
  const FieldSpec& tupsymdur = fieldOf(tuplet, "Tupsymdur");
  const FieldSpec& refnum = fieldOf(tuplet, "Refnum");
  const FieldSpec& refdur = fieldOf(tuplet, "Refdur");
};

const FrameKinds& frameKinds() {
  // Built on the first call and shared from then on. If a lookup throws, the static stays
  // uninitialised and the next call tries again.
  static const FrameKinds kinds;
  return kinds;
}

// The chromatic place of each natural step, C to B.
constexpr int kNatural[7] = {0, 2, 4, 5, 7, 9, 11};
// Steps in the order sharps are added; flats come in the reverse order.
constexpr int kSharpOrder[7] = {3, 0, 4, 1, 5, 2, 6};

// C++ division rounds toward zero, which would put steps below C in the wrong octave. With a = -1
// and b = 7 the quotient 0 is lowered to -1, and floorMod then gives -1 + 7 = 6, the step B. The
// divisor must not be 0.
int floorDiv(int a, int b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0); }
int floorMod(int a, int b) { return a - floorDiv(a, b) * b; }

}  // namespace

// ---- Progress listeners ------------------------------------------------------

void ScriptedProgress::Started(std::int32_t size) {
  // The report count restarts with each job, while starts, reports and ends keep growing over all
  // jobs.
  starts.push_back(size);
  jobReports_ = 0;
}

bool ScriptedProgress::Report(std::int32_t done, std::int32_t size, std::int16_t inst, std::int16_t meas) {
  reports.push_back(Line{done, size, inst, meas});
  // A stopAt_ of 0 lets a job run to its end. With stopAt_ = 3 the first two reports return true
  // (1 < 3, 2 < 3) and the third returns false, which asks the job to stop.
  return stopAt_ == 0 || ++jobReports_ < stopAt_;
}

void ScriptedProgress::Ended(bool cancelled) { ends.push_back(cancelled); }

// The empty bar is drawn as the job starts, before its first step (the
// import's reading starts before the first byte of the file is read).
void TerminalProgress::Started(std::int32_t) {
  // Forgets what the last job drew; otherwise a job that starts where the last one stopped at 0
  // percent would have its empty bar suppressed by draw.
  shown_.reset();
  // Wipes what is on the line. The widest bar takes width_ + 7 characters: two brackets, a space
  // and "100%" beside the cells.
  out_ << '\r' << std::string(static_cast<std::size_t>(width_) + 8, ' ');
  draw(0, 0);
}

bool TerminalProgress::Report(std::int32_t done, std::int32_t size, std::int16_t, std::int16_t) {
  // A size of 0 or less shows as no progress rather than dividing by it, and the clamp keeps the
  // bar within its width when a job reports more steps than it announced. draw needs this, as it
  // builds a string of width_ - filled characters.
  const double part = size > 0 ? std::clamp(static_cast<double>(done) / size, 0.0, 1.0) : 0.0;
  // Both casts round down, so a full bar appears when the work is complete and not before. With a
  // width of 20, 1 step of 3 gives 6 cells and 33 percent.
  draw(static_cast<int>(part * width_), static_cast<int>(part * 100));
  return true;
}

void TerminalProgress::draw(int filled, int percent) {
  // A job reports every step; the line is drawn again only when what it shows
  // changes, at most once for each percent and each cell of the bar.
  if (shown_ == std::pair{filled, percent}) return;
  shown_ = std::pair{filled, percent};
  // The carriage return puts the new bar over the old one, and the flush is needed because no
  // newline follows to push the text out.
  out_ << "\r[" << std::string(static_cast<std::size_t>(filled), '#')
       << std::string(static_cast<std::size_t>(width_ - filled), ' ') << "] " << percent << "%" << std::flush;
}

// Moves off the bar's line so that later output does not overwrite it. A cancelled job leaves its
// last bar standing.
void TerminalProgress::Ended(bool) { out_ << '\n' << std::flush; }

// ---- Services ------------------------------------------------------------------

Services::Services(DocumentModule& module) : module_(module) {
  // The functions registered here capture this object's address, so it must stay in place and
  // outlive every call made through the module.
  defineFrames();
  defineMetrics();
  defineServices();
  defineTexts();
}

Services::~Services() = default;

// ---- The document seen from the frames --------------------------------------

std::int16_t Services::SlotToInst(std::int16_t iuList, std::int16_t slot) const {
  const FrameKinds& fk = frameKinds();
  // Slots count from 1 while the second part of the key counts from 0: slot 1 is the record
  // (iuList, 0). An empty slot gives instrument 0.
  const Record* r = module_.document().find(fk.used, key2(iuList, slot - 1));
  return r ? static_cast<std::int16_t>(r->num(fk.usedInst)) : std::int16_t{0};
}

std::int16_t Services::CellFrame(std::int16_t inst, std::int16_t meas, std::int16_t layer) const {
  const FrameKinds& fk = frameKinds();
  // The layer is used as an index into the Frame field, so it is checked before the record is
  // read. The 0 returned here is also the answer for a missing cell.
  if (!CellTakesLayer(layer)) return 0;
  const Record* r = module_.document().find(fk.cell, key2(inst, meas));
  return r ? static_cast<std::int16_t>(r->num(fk.cellFrame, layer)) : std::int16_t{0};
}

bool Services::CellTakesLayer(std::int16_t layer) const { return layer >= 0 && layer < frameKinds().cellFrame.count; }

// Points one layer of a cell at a frame, creating the cell if needed. It fails for a layer that
// the cell has no place for, before the document is touched.
bool Services::SetCellFrame(std::int16_t inst, std::int16_t meas, std::int16_t layer, std::int16_t frame) {
  const FrameKinds& fk = frameKinds();
  const KindSpec& k = fk.cell;
  const FieldSpec& f = fk.cellFrame;
  if (!CellTakesLayer(layer)) return false;
  Document& doc = module_.document();
  Record r;
  if (const Record* found = doc.find(k, key2(inst, meas))) {
    // The cell already names this frame, so the call succeeds without writing a record.
    if (found->num(f, layer) == frame) return true;
    // Works on a copy of the whole record, so the clef, the flag and the other layers' frames
    // survive when it is put back.
    r = *found;
  } else {
    // A new cell starts with the clef in force where the staff's previous
    // cell ends.
    r = doc.blank(k);
    r.nums[static_cast<std::size_t>(fk.cellClef.slot)] = ClefAt(inst, meas, 0);
    // With bit 0x400 clear, ClefAt reads the Clef field as a clef. If the bit were set, the same
    // number would be taken for a list of ClefElement records.
    r.nums[static_cast<std::size_t>(fk.cellFlag.slot)] = 0;
  }
  // The layers lie in consecutive slots from the field's first one, so layer 2 is written at
  // f.slot + 2.
  r.nums[static_cast<std::size_t>(f.slot + layer)] = frame;
  doc.put(k, key2(inst, meas), std::move(r));
  return true;
}

// Looks in three places in turn: the cell itself, the staff's latest earlier cell, then the
// staff's record. A staff with none of these gets clef 0. SetCellFrame relies on this before it
// creates a cell, when the first lookup finds nothing and the position has no effect.
std::int16_t Services::ClefAt(std::int16_t inst, std::int16_t meas, std::int32_t edu) const {
  const Document& doc = module_.document();
  const FrameKinds& fk = frameKinds();
  const KindSpec& cell = fk.cell;
  // The clef of a cell at a position; `edu` < 0 asks for its last clef.
  auto clefOf = [&](const Record& r, std::int32_t at) -> std::int16_t {
    const auto clef = static_cast<std::int16_t>(r.num(fk.cellClef));
    // The flag decides what the Clef field means: without 0x400 it is the clef for the whole cell,
    // with it the number of a list whose elements are numbered from 0 and end at the first gap.
    if ((r.num(fk.cellFlag) & 0x400) == 0) return clef;
    std::int16_t found = 0;
    bool any = false;
    for (std::int32_t inci = 0;; ++inci) {
      const Record* e = doc.find(fk.clefElement, key2(clef, inci));
      if (!e) break;
      // Reads the stored position as an unsigned 16-bit value, so one held as a negative number
      // still counts as a late position.
      const std::int32_t start = e->num(fk.elementEdu) & 0xFFFF;
      // The first element is taken even if it starts after the position, so a list that has
      // elements gives one of their clefs. With starts 0, 1024 and 2048 and a position of 1500,
      // the second element replaces the first and the third is passed over.
      if (!any || at < 0 || start <= at) found = static_cast<std::int16_t>(e->num(fk.elementClef));
      any = true;
      // Stopping here relies on the elements standing in order of position. A request for the last
      // clef (at < 0) reads on to the end of the list.
      if (at >= 0 && start > at) break;
    }
    return found;
  };
  if (const Record* r = doc.find(cell, key2(inst, meas))) return clefOf(*r, edu);
  // No cell: the last clef of the staff's latest earlier cell, else the staff's own.
  const auto& cells = doc.records(cell);
  // lower_bound gives the first cell at or after this key, so the one before it is the nearest
  // earlier cell. That may belong to another staff, hence the check of the instrument below.
  auto it = cells.lower_bound(key2(inst, meas));
  if (it != cells.begin()) {
    --it;
    if (it->first.v[0] == inst) return clefOf(it->second, -1);
  }
  if (const Record* s = doc.find(fk.staff, key2(inst, 0))) return static_cast<std::int16_t>(s->num(fk.staffClefs));
  return 0;
}

std::uint64_t Services::RecordsStamp() const { return module_.document().recordsStamp(frameKinds().tuplet); }

// Reduces the changed record's key to its first part, which is the entry number under which
// TupletAt looks tuplets up. No key from the document gives an empty result.
std::optional<std::int32_t> Services::TupletChangedSince(std::uint64_t since, std::uint64_t now) const {
  const std::optional<Key> key = module_.document().changedSince(frameKinds().tuplet, since, now);
  if (!key) return std::nullopt;
  return key->v[0];
}

// Reads the tuplet record numbered 0 for the entry; an entry without one gives an empty result
// rather than a ratio of zeros.
std::optional<TupletRatio> Services::TupletAt(std::int32_t entnum) const {
  const FrameKinds& fk = frameKinds();
  const Record* r = module_.document().find(fk.tuplet, key2(entnum, 0));
  if (!r) return std::nullopt;
  auto get = [&](const FieldSpec& f) { return static_cast<std::int16_t>(r->num(f)); };
  return TupletRatio{get(fk.tupnum), get(fk.tupsymdur), get(fk.refnum), get(fk.refdur)};
}

const FrameData* Services::SavedFrame(std::int16_t number) const { return module_.document().frames().Find(number); }

std::int16_t Services::StoreFrame(std::int16_t number, const FrameData& data) {
  return module_.document().storeFrame(number, data);
}

std::uint64_t Services::PatchFrame(std::int16_t number, std::uint64_t version, const FrameData& data,
                                   std::size_t from, std::span<const std::size_t> changed) {
  return module_.document().patchFrame(number, version, data, from, changed);
}

void Services::RestoreFrame(std::int16_t number, std::optional<FrameData> data) {
  module_.document().restoreFrame(number, std::move(data));
}

std::int32_t Services::NewEntnum() { return module_.document().newEntnum(); }

// ---- Measures, keys and MIDI ---------------------------------------------------

std::int32_t Services::MeasureDuration(std::int16_t inst, std::int16_t meas) const {
  const Document& doc = module_.document();
  const KindSpec& fl = recordKind("MeasureFloatX");
  if (const Record* r = doc.find(fl, key2(inst, meas)); r && (r->num(fieldOf(fl, "Flag")) & 0x0400))
    return r->num(fieldOf(fl, "Bts")) * r->num(fieldOf(fl, "Div"));
  const KindSpec& ms = recordKind("MeasureSpec");
  const Record* r = doc.find(ms, key2(meas, 0));
  if (!r) return 0;
  return r->num(fieldOf(ms, "Beats")) * r->num(fieldOf(ms, "DivBeat"));
}

Services::KeyInForce Services::KeyAt(std::int16_t inst, std::int16_t meas) const {
  const Document& doc = module_.document();
  std::int32_t key = 0;
  const KindSpec& fl = recordKind("MeasureFloatX");
  const KindSpec& ms = recordKind("MeasureSpec");
  // Key and time are overridden separately: this bit is 0x0800, not the 0x0400 tested for the
  // duration. A staff record without the bit falls through to the measure's key.
  if (const Record* r = doc.find(fl, key2(inst, meas)); r && (r->num(fieldOf(fl, "Flag")) & 0x0800)) {
    key = r->num(fieldOf(fl, "Key"));
  } else if (const Record* m = doc.find(ms, key2(meas, 0))) {
    key = m->num(fieldOf(ms, "Key"));
  }
  // Key words: the fifths in the low byte, 0x100 for minor; a key of its own
  // definition (0x4000 and up) counts as C major.
  int fifths = 0;
  bool minor = false;
  if ((key & 0xC000) == 0) {
    // The low byte is signed: 0xFD becomes -3, three flats.
    fifths = static_cast<std::int8_t>(key & 0xFF);
    minor = (key & 0x100) != 0;
  }
  // Keeps the count within the seven entries of kSharpOrder, the range MidiKey works with.
  fifths = std::clamp(fifths, -7, 7);
  // Each fifth moves the tonic four steps, and a minor tonic lies two steps below its relative
  // major. The key 0x1FD has three flats and is minor: 4 * -3 - 2 = -14, which gives step 0, C
  // minor.
  return KeyInForce{floorMod(4 * fifths - (minor ? 2 : 0), 7), fifths};
}

// Tcd counts steps from the tonic, and 4 * 7 places step 0 in the octave of key 60. In D major
// (tonic 1, two sharps) a Tcd of 2 gives d = 31, so step 3 in octave 4; F is sharpened by the key,
// and the result is 60 + 5 + 1 = 66.
std::int16_t Services::MidiKey(const NoteData& note, std::int16_t inst, std::int16_t meas) const {
  const KeyInForce k = KeyAt(inst, meas);
  const int d = 4 * 7 + k.tonic + note.Tcd;
  const int step = floorMod(d, 7);
  const int octave = floorDiv(d, 7);
  int keyAlter = 0;
  for (int i = 0; i < 7; ++i) {
    if (k.fifths > 0 && i < k.fifths && kSharpOrder[i] == step) keyAlter = 1;
    // Flats are taken from the other end of the sharp order, so one flat alters step 6, B.
    if (k.fifths < 0 && i < -k.fifths && kSharpOrder[6 - i] == step) keyAlter = -1;
  }
  // Alteration is added on top of the key's own sharp or flat: a natural on F in D major is stored
  // as -1 and gives 65.
  return rt::clamped16(12 * (octave + 1) + kNatural[step] + keyAlter + note.Alteration);
}

// A search that leaves the document unchanged, which is why the lyric syllable service uses it.
// Names match regardless of case, the first match in key order wins, and -1 means no such font.
std::int16_t Services::FindFont(const std::string& ansiName) const {
  if (ansiName.empty()) return -1;
  const KindSpec& k = recordKind("FontInfo");
  const FieldSpec& text = fieldOf(k, "Text");
  for (const auto& [key, r] : module_.document().records(k)) {
    if (key.v[1] == 0 && rt::sameIgnoringCase(r.text(text), ansiName)) return static_cast<std::int16_t>(key.v[0]);
  }
  return -1;
}

// Unlike FindFont this adds a record for a name the document lacks, so a lookup through it can
// change the document. An empty name creates nothing and gives -1.
std::int16_t Services::FontNameToNum(const std::string& ansiName) {
  if (ansiName.empty()) return -1;
  if (const std::int16_t n = FindFont(ansiName); n >= 0) return n;
  Document& doc = module_.document();
  const KindSpec& k = recordKind("FontInfo");
  const FieldSpec& text = fieldOf(k, "Text");
  const std::optional<Key> made = doc.create(k, key2(-1, 0));
  if (!made) return -1;
  // create has already stored a record under the key it returned. It is copied, given its name and
  // put back, so the other fields keep what create gave them.
  Record r = *doc.find(k, *made);
  r.texts[static_cast<std::size_t>(text.slot)] = ansiName;
  doc.put(k, *made, std::move(r));
  return static_cast<std::int16_t>(made->v[0]);
}

// ---- Frames --------------------------------------------------------------------

void Services::defineFrames() {
  DocumentModule& m = module_;
  m.define("FxLoadTgf", {K::I16, K::I16, K::I16, K::I16, K::I16}, [this](std::span<Arg> a) -> std::int32_t {
    // Only the layers that a cell can name.
    if (i16(a[3]) >= frameKinds().cellFrame.count) return 0;
    return workspace_.Load(*this, i16(a[0]), i16(a[1]), i16(a[2]), i16(a[3]), i16(a[4]));
  });
  m.define("GetTgf", {K::I32, K::I16Ref, K::I16Ref, K::I16Ref, K::I16Ref, K::I16Ref, K::I16Ref, K::I16Ref, K::I32Ref, K::I16Ref},
           [this](std::span<Arg> a) -> std::int32_t {
             FrameHeader h;
             if (!workspace_.GetHeader(i32(a[0]), h)) return 0;
             r16(a[1]) = h.IuList;
             r16(a[2]) = h.StaffSlot;
             r16(a[3]) = h.Inst;
             r16(a[4]) = h.Meas;
             r16(a[5]) = h.Layer;
             r16(a[6]) = h.Mirror;
             r16(a[7]) = h.Frame;
             r32(a[8]) = h.Private;
             r16(a[9]) = h.NumEntries;
             return 1;
           });
  m.define("FxSaveTgf", {K::I32},
           [this](std::span<Arg> a) -> std::int32_t { return workspace_.Save(i32(a[0]), *this) ? 1 : 0; });
  m.define("FxFreeTgf", {K::I32}, [this](std::span<Arg> a) -> std::int32_t { return workspace_.Free(i32(a[0])); });
  m.define("FxInsertExentry", {K::I32, K::I16, K::I16}, [this](std::span<Arg> a) -> std::int32_t {
    return workspace_.InsertEntries(i32(a[0]), *this, i16(a[1]), i16(a[2])) ? 1 : 0;
  });
  m.define("GetEntry",
           {K::I32, K::I16, K::I32Ref, K::I32Ref, K::I16Ref, K::I16Ref, K::I32Ref, K::I16Ref, K::I16Ref, K::I32Ref,
            K::I32Ref, K::I16Ref},
           [this](std::span<Arg> a) -> std::int32_t {
             std::int32_t ex = 0;
             EntryData e;
             DerivedEntry d;
             // Both the stored entry and its derived values are fetched into locals first, so a
             // failure of either leaves all the caller's variables as they were.
             if (!workspace_.GetEntry(i32(a[0]), i16(a[1]), ex, e)) return 0;
             if (!workspace_.Derived(i32(a[0]), i16(a[1]), *this, d)) return 0;
             r32(a[2]) = ex;
             r32(a[3]) = e.Entnum;
             r16(a[4]) = e.Dura;
             r16(a[5]) = e.Orgposi;
             r32(a[6]) = e.Ef;
             r16(a[7]) = e.Xef;
             r16(a[8]) = e.NumNotes;
             r32(a[9]) = d.Elldur;
             r32(a[10]) = d.Actdur;
             r16(a[11]) = d.Clef;
             return 1;
           });
  m.define("GetExentry", {K::I32, K::I16, K::I32Ref}, [this](std::span<Arg> a) -> std::int32_t {
    return workspace_.GetExentry(i32(a[0]), i16(a[1]), r32(a[2])) ? 1 : 0;
  });
  m.define("SetEntry", {K::I32, K::I16, K::I16, K::I32, K::I16, K::I16}, [this](std::span<Arg> a) -> std::int32_t {
    return workspace_.SetEntry(i32(a[0]), i16(a[1]), i16(a[2]), i32(a[3]), i16(a[4]), i16(a[5])) ? 1 : 0;
  });
  m.define("GetNote", {K::I32, K::I16, K::I32Ref, K::I16Ref, K::I16Ref, K::I16Ref, K::I32Ref},
           [this](std::span<Arg> a) -> std::int32_t {
             std::int32_t exnote = 0;
             NoteData n;
             if (!workspace_.GetNote(i32(a[0]), i16(a[1]), exnote, n)) return 0;
             r32(a[2]) = exnote;
             r16(a[3]) = n.Tcd;
             r16(a[4]) = n.Alteration;
             r16(a[5]) = n.NoteID;
             r32(a[6]) = n.Flag;
             return 1;
           });
  m.define("SetNote", {K::I32, K::I16, K::I16, K::I16, K::I16, K::I32}, [this](std::span<Arg> a) -> std::int32_t {
    return workspace_.SetNote(i32(a[0]), i16(a[1]), NoteData{i16(a[2]), i16(a[3]), i16(a[4]), i32(a[5])}) ? 1 : 0;
  });
  m.define("FxNoteToMidi", {K::I32, K::I16}, [this](std::span<Arg> a) -> std::int32_t {
    FrameHeader h;
    // FindNote also fills in the header of the frame that holds the note, because the pitch
    // depends on the key at that frame's staff and measure. A note that is not found gives 0.
    const NoteData* n = workspace_.FindNote(i32(a[0]), &h);
    return n ? MidiKey(*n, h.Inst, h.Meas) : 0;
  });
  m.define("TgfNoteToMidi", {K::I32, K::I32, K::I32, K::I32}, [this](std::span<Arg> a) -> std::int32_t {
    FrameHeader h;
    const NoteData* n = workspace_.FindNote(i32(a[0]), i32(a[1]), i32(a[2]), &h);
    return n ? MidiKey(*n, h.Inst, h.Meas) : 0;
  });
}

// ---- Metrics -------------------------------------------------------------------

std::optional<EntryMetricsData> Services::entryMetrics(std::int16_t inst, std::int16_t meas, std::int32_t entnum) const {
  if (auto it = metrics_.entryFixtures.find({inst, meas, entnum}); it != metrics_.entryFixtures.end()) return it->second;
  for (std::int16_t layer = 0; layer < 4; ++layer) {
    const FrameData* f = SavedFrame(CellFrame(inst, meas, layer));
    if (!f) continue;
    for (std::size_t i = 0; i < f->Entries.size(); ++i) {
      if (f->Entries[i].Entnum != entnum) continue;
      // DeriveLastEntry works on the last entry of what it is given, so the span ends at the
      // wanted one: for index 2 it holds three entries.
      const std::span<const EntryData> upTo = std::span<const EntryData>(f->Entries).first(i + 1);
      return ComputeEntryMetrics(f->Entries[i], DeriveLastEntry(upTo, inst, meas, *this), layer,
                                 KeyAt(inst, meas).tonic);
    }
  }
  return std::nullopt;
}

void Services::defineMetrics() {
  DocumentModule& m = module_;
  m.define("NewEntryMetrics", {}, [this](std::span<Arg>) -> std::int32_t { return metrics_.NewEntryMetrics(); });
  // The delete services answer 1 whatever handle they are given.
  m.define("DeleteEntryMetrics", {K::I32}, [this](std::span<Arg> a) -> std::int32_t {
    metrics_.DeleteEntryMetrics(i32(a[0]));
    return 1;
  });
  m.define("NewEntryMetricsArray", {K::I16},
           [this](std::span<Arg> a) -> std::int32_t { return metrics_.NewEntryMetricsArray(i16(a[0])); });
  m.define("EntryMetricsIndex", {K::I32, K::I16},
           [this](std::span<Arg> a) -> std::int32_t { return metrics_.EntryMetricsIndex(i32(a[0]), i16(a[1])); });
  m.define("DeleteEntryMetricsArray", {K::I32}, [this](std::span<Arg> a) -> std::int32_t {
    metrics_.DeleteEntryMetricsArray(i32(a[0]));
    return 1;
  });
  m.define("NewMeasureMetrics", {}, [this](std::span<Arg>) -> std::int32_t { return metrics_.NewMeasureMetrics(); });
  m.define("DeleteMeasureMetrics", {K::I32}, [this](std::span<Arg> a) -> std::int32_t {
    metrics_.DeleteMeasureMetrics(i32(a[0]));
    return 1;
  });
  m.define("FxGetEntryMetrics", {K::I16, K::I16, K::I32, K::I32, K::I32, K::I16},
           [this](std::span<Arg> a) -> std::int32_t {
             const auto data = entryMetrics(i16(a[0]), i16(a[1]), i32(a[2]));
             if (!data) return 0;
             return metrics_.FillEntry(i32(a[3]), *data) ? 1 : 0;
           });
  m.define("GetEntryMetrics",
           {K::I32, K::I16Ref, K::I32Ref, K::I16Ref, K::I16Ref, K::I32Ref, K::I32Ref, K::I32Ref, K::I32Ref, K::I32Ref,
            K::I32Ref, K::I32Ref, K::I32Ref, K::I32Ref, K::I16Ref, K::I32Ref, K::I32Ref},
           [this](std::span<Arg> a) -> std::int32_t {
             EntryMetricsData d;
             if (!metrics_.ReadEntry(i32(a[0]), d)) return 0;
             r16(a[1]) = d.Layer;
             r32(a[2]) = d.Edu;
             r16(a[3]) = d.SymDur;
             r16(a[4]) = d.NumNotes;
             r32(a[5]) = d.EntryFlags;
             r32(a[6]) = d.HeadRectLeft;
             r32(a[7]) = d.HeadRectTop;
             r32(a[8]) = d.HeadRectRight;
             r32(a[9]) = d.HeadRectBottom;
             r32(a[10]) = d.StemRectLeft;
             r32(a[11]) = d.StemRectTop;
             r32(a[12]) = d.StemRectRight;
             r32(a[13]) = d.StemRectBottom;
             r16(a[14]) = d.SecondsDivider;
             r32(a[15]) = d.LastDot;
             r32(a[16]) = d.FirstAcci;
             return 1;
           });
  // Fills an array of entry metrics from a frame in the workspace and, if the third argument is
  // not 0, one set of measure metrics as well. FxGetEntryMetrics reads saved frames instead.
  m.define("FxGetTgfEntryMetrics", {K::I32, K::I32, K::I32, K::I16}, [this](std::span<Arg> a) -> std::int32_t {
    FrameHeader h;
    const FrameData* f = workspace_.Frame(i32(a[0]), &h);
    // A negative size stands for an array that cannot be used, and is refused before any metrics
    // are computed.
    const int room = metrics_.ArraySize(i32(a[1]));
    if (!f || room < 0) return 0;
    // Derived once for the whole frame; the result runs parallel to the entries, so both are read
    // with the same index below.
    const std::vector<DerivedEntry> derived = DeriveEntries(f->Entries, h.Inst, h.Meas, *this);
    // Stops at the shorter of frame and array: 10 entries with room for 8 fill 8 places and leave
    // the last two entries out.
    for (std::size_t i = 0; i < f->Entries.size() && i < static_cast<std::size_t>(room); ++i) {
      const EntryData& e = f->Entries[i];
      std::optional<EntryMetricsData> d = ComputeEntryMetrics(e, derived[i], h.Layer, KeyAt(h.Inst, h.Meas).tonic);
      if (auto it = metrics_.entryFixtures.find({h.Inst, h.Meas, e.Entnum}); it != metrics_.entryFixtures.end())
        d = it->second;
      // Places in the metrics array count from 1, so entry 0 goes to place 1.
      if (d) metrics_.FillEntry(metrics_.EntryMetricsIndex(i32(a[1]), static_cast<std::int16_t>(i + 1)), *d);
    }
    if (i32(a[2]) != 0) {
      MeasureMetricsData mm;
      if (metrics_.measureFixture) {
        mm = *metrics_.measureFixture;
      } else {
        // A measure one page unit wide per four EDU, a staff four spaces high.
        const std::int16_t width = rt::clamped16(MeasureDuration(h.Inst, h.Meas) / 4);
        mm.Iu = h.IuList;
        mm.Slot = h.StaffSlot;
        mm.HorzPercent = 100;
        mm.Mewidth = width;
        mm.Scalewidth = width;
        mm.Percent = 100;
        mm.Lperc = 100;
        mm.Right = width;
        mm.Top = 96;
        mm.TopStaffLine = 96;
        mm.FipTop = 96;
        mm.FipTopStaffLine = 96;
      }
      metrics_.FillMeasure(i32(a[2]), mm);
    }
    return 1;
  });
  m.define("GetMeasureMetrics",
           {K::I32, K::I16Ref, K::I16Ref, K::I16Ref, K::I32Ref, K::I16Ref, K::I16Ref, K::I32Ref, K::I32Ref, K::I32Ref,
            K::I32Ref, K::I32Ref, K::I32Ref, K::I32Ref, K::I16Ref, K::I16Ref, K::I16Ref, K::I32Ref, K::I32Ref, K::I32Ref,
            K::I32Ref, K::I32Ref},
           [this](std::span<Arg> a) -> std::int32_t {
             MeasureMetricsData d;
             if (!metrics_.ReadMeasure(i32(a[0]), d)) return 0;
             r16(a[1]) = d.Ssys;
             r16(a[2]) = d.Iu;
             r16(a[3]) = d.Slot;
             r32(a[4]) = d.HorzPercent;
             r16(a[5]) = d.Mewidth;
             r16(a[6]) = d.Scalewidth;
             r32(a[7]) = d.Percent;
             r32(a[8]) = d.Lperc;
             r32(a[9]) = d.SsysTop;
             r32(a[10]) = d.FipTop;
             r32(a[11]) = d.FipBottom;
             r32(a[12]) = d.FipTopStaffLine;
             r32(a[13]) = d.Meposadj;
             r16(a[14]) = d.FrontRepWidth;
             r16(a[15]) = d.BackRepWidth;
             r16(a[16]) = d.BarWidth;
             r32(a[17]) = d.Top;
             r32(a[18]) = d.Left;
             r32(a[19]) = d.Bottom;
             r32(a[20]) = d.Right;
             r32(a[21]) = d.TopStaffLine;
             return 1;
           });
  // Note metrics are not computed: the answer comes from the fixtures, looked up by the first two
  // arguments together, and is 0 where none was set.
  m.define("GetNoteMetrics", {K::I32, K::I32, K::I32Ref, K::I32Ref, K::I16Ref, K::I16Ref},
           [this](std::span<Arg> a) -> std::int32_t {
             auto it = metrics_.noteFixtures.find({i32(a[0]), i32(a[1])});
             if (it == metrics_.noteFixtures.end()) return 0;
             r32(a[2]) = it->second.Hval;
             r32(a[3]) = it->second.NoteStart;
             r16(a[4]) = it->second.NoteWidth;
             r16(a[5]) = it->second.NoteID;
             return 1;
           });
}

// ---- Services ------------------------------------------------------------------

void Services::defineServices() {
  DocumentModule& m = module_;
  m.define("FtxFinaleVersion", {}, [this](std::span<Arg>) -> std::int32_t { return module_.document().version(); });
  m.define("FxGetCurrentEnigmaDocument", {},
           [this](std::span<Arg>) -> std::int32_t { return settings.DocumentNumber; });
  m.define("FxGetDocumentPath", {K::I16, K::TextRef}, [this](std::span<Arg> a) -> std::int32_t {
    // Answers for the one document number held in the settings, and reports failure when that
    // document has no path.
    if (i16(a[0]) != settings.DocumentNumber || settings.DocumentPath.empty()) return 0;
    rtxt(a[1]) = rt::toAnsi(settings.DocumentPath);
    return 1;
  });
  m.define("FtxExtractedPartIsUsed", {},
           [this](std::span<Arg>) -> std::int32_t { return settings.ExtractedPartIsUsed; });
  // Leaves a definition alone if the module already has one under this name, so anything that
  // defines it must do so before this object is constructed.
  if (!m.signature("FxGetMaxLayers"))
    m.define("FxGetMaxLayers", {}, [this](std::span<Arg>) -> std::int32_t { return settings.MaxLayers; });

  // Edit blocks: one open at a time.
  m.define("FxStartFinaleEdit", {K::Text}, [this](std::span<Arg> a) -> std::int32_t {
    // Blocks do not nest: a second start fails and leaves the open block and its name untouched.
    if (editOpen_) return 0;
    module_.document().beginEdit();
    editOpen_ = true;
    editName_ = rt::fromAnsi(txt(a[0]));
    return 1;
  });
  m.define("FxEndFinaleEdit", {}, [this](std::span<Arg>) -> std::int32_t {
    if (!editOpen_) return 0;
    module_.document().endEdit();
    editOpen_ = false;
    return 1;
  });
  m.define("FxCancelFinaleEdit", {}, [this](std::span<Arg>) -> std::int32_t {
    // Cancelling closes the block just as ending does, so either one must be called before a new
    // block can start; a second call of either finds nothing open and returns 0.
    if (!editOpen_) return 0;
    module_.document().cancelEdit();
    editOpen_ = false;
    return 1;
  });

  // Lays nothing out; it counts the requests.
  m.define("FxUpdateLayout", {K::I16, K::I16}, [this](std::span<Arg>) -> std::int32_t {
    ++layoutUpdates_;
    return 1;
  });

  // Staff slots of the score's list (list 0) and instruments.
  m.define("FtxCountInstruments", {K::I32, K::I16}, [this](std::span<Arg>) -> std::int32_t {
    std::int32_t n = 0;
    for (const auto& [key, r] : module_.document().records(recordKind("InstrumentUsed"))) n += key.v[0] == 0 ? 1 : 0;
    return n;
  });
  m.define("FtxCountItems", {K::I16}, [this](std::span<Arg> a) -> std::int32_t {
    // Item type 1 counts the measures, one MeasureSpec record each; other types count as 0.
    if (i16(a[0]) != 1) return 0;
    return static_cast<std::int32_t>(module_.document().records(recordKind("MeasureSpec")).size());
  });
  m.define("FxSlotToInst", {K::I16, K::I16},
           [this](std::span<Arg> a) -> std::int32_t { return SlotToInst(0, i16(a[0])); });
  // The reverse of FxSlotToInst: the record (0, 2) is slot 3. An instrument that stands in several
  // slots gives the first, and one that stands in none gives 0.
  m.define("FxInstToSlot", {K::I16, K::I16}, [this](std::span<Arg> a) -> std::int32_t {
    const KindSpec& k = recordKind("InstrumentUsed");
    const FieldSpec& inst = fieldOf(k, "Inst");
    for (const auto& [key, r] : module_.document().records(k))
      if (key.v[0] == 0 && r.num(inst) == i16(a[0])) return key.v[1] + 1;
    return 0;
  });
  m.define("FxGetMeasureDuration", {K::I16, K::I16},
           [this](std::span<Arg> a) -> std::int32_t { return MeasureDuration(i16(a[0]), i16(a[1])); });

  // Fonts: the FontInfo records.
  m.define("FxFontNameToNum", {K::Text},
           [this](std::span<Arg> a) -> std::int32_t { return FontNameToNum(std::string(txt(a[0]))); });
  m.define("FxFontNumToName", {K::I16, K::TextRef}, [this](std::span<Arg> a) -> std::int32_t {
    const KindSpec& k = recordKind("FontInfo");
    const Record* r = module_.document().find(k, key2(i16(a[0]), 0));
    if (!r) return 0;
    rtxt(a[1]) = r->text(fieldOf(k, "Text"));
    return 1;
  });

  m.define("FxGetFinalePath", {K::I16, K::TextRef}, [this](std::span<Arg> a) -> std::int32_t {
    auto it = settings.FinalePaths.find(i16(a[0]));
    if (it == settings.FinalePaths.end()) return 0;
    rtxt(a[1]) = rt::toAnsi(it->second);
    return 1;
  });
  m.define("FtxGetIniFileName", {K::TextRef}, [this](std::span<Arg> a) -> std::int32_t {
    if (!settings.IniFileName) return 0;
    rtxt(a[0]) = rt::toAnsi(*settings.IniFileName);
    return 1;
  });

  m.define("FxParseCaretCommand",
           {K::Text, K::TextRef, K::I16Ref, K::I32, K::I16Ref, K::I16Ref, K::I16Ref, K::I32Ref, K::I32Ref, K::I32Ref,
            K::I32Ref},
           [this](std::span<Arg> a) -> std::int32_t {
             // The parser works on a copy of the caller's state, which is written back after
             // success, so a failed command leaves the arguments as they were. Naming a font the
             // document lacks adds it, since the callback is FontNameToNum.
             CaretState s{r16(a[2]), r16(a[4]), r16(a[5]), r16(a[6]), r32(a[7]), r32(a[8]), r32(a[9]), r32(a[10])};
             std::string rest;
             if (!ParseCaretCommand(txt(a[0]), rest, s, [this](const std::string& n) { return FontNameToNum(n); }))
               return 0;
             rtxt(a[1]) = std::move(rest);
             r16(a[2]) = s.literalCaret;
             r16(a[4]) = s.font;
             r16(a[5]) = s.size;
             r16(a[6]) = s.effects;
             r32(a[7]) = s.attr1;
             r32(a[8]) = s.attr2;
             r32(a[9]) = s.attr3;
             r32(a[10]) = s.attr4;
             return 1;
           });

  // The progress job: one at a time.
  m.define("FxStartMassEdit", {K::I32, K::I32}, [this](std::span<Arg> a) -> std::int32_t {
    // Checked before the increment, which would overflow at the largest value; numbering then goes
    // on from 0x00700001.
    if (nextJob_ == std::numeric_limits<std::int32_t>::max()) nextJob_ = 0x00700000;
    // Starting a job replaces the one that was running: calls with the old handle no longer match
    // and return 0.
    jobHandle_ = ++nextJob_;
    jobSize_ = i32(a[1]);
    jobDone_ = 0;
    if (progress_) progress_->Started(jobSize_);
    return jobHandle_;
  });
  m.define("FxMassEditProgress", {K::I32, K::I16, K::I16, K::I16, K::I16}, [this](std::span<Arg> a) -> std::int32_t {
    if (jobHandle_ == 0 || i32(a[0]) != jobHandle_) return 0;
    // The argument is the number of steps since the last report, not a total: steps of 100, 100
    // and 50 are reported as 100, 200 and 250. The sum is narrowed to 32 bits for the listener.
    jobDone_ += i16(a[1]);
    const std::int32_t done = rt::clamped32(jobDone_);
    // The whole "or" is the condition, so without a listener the job goes on. A 0 tells the caller
    // to stop, and is also what a stale handle gets.
    return !progress_ || progress_->Report(done, jobSize_, i16(a[2]), i16(a[3])) ? 1 : 0;
  });
  m.define("FxEndMassEdit", {K::I32, K::I16}, [this](std::span<Arg> a) -> std::int32_t {
    if (jobHandle_ == 0 || i32(a[0]) != jobHandle_) return 0;
    // From here on the handle is dead, so ending the same job twice returns 0 and the listener
    // hears of the end once.
    jobHandle_ = 0;
    if (progress_) progress_->Ended(i16(a[1]) != 0);
    return 1;
  });
}

// ---- Raw texts and lyric texts -----------------------------------------------------

void Services::defineTexts() {
  DocumentModule& m = module_;
  m.define("GetRawText", {K::I16, K::I16, K::TextRef}, [this](std::span<Arg> a) -> std::int32_t {
    const auto& raw = module_.document().texts().Raw;
    auto it = raw.find({i16(a[0]), i16(a[1])});
    if (it == raw.end()) return 0;
    rtxt(a[2]) = it->second;
    return 1;
  });
  // A positive number is written as given, replacing any text already there, while 0 or less asks
  // for a new number, which is passed back in the same argument.
  m.define("SetRawText", {K::I16, K::I16Ref, K::Text}, [this](std::span<Arg> a) -> std::int32_t {
    const auto& raw = module_.document().texts().Raw;
    const std::int16_t tag = i16(a[0]);
    std::int16_t number = r16(a[1]);
    if (number <= 0) {
      // A new text of the tag: one more than the tag's highest number.
      std::int16_t high = 0;
      // The texts are sorted by tag and then number, so the scan starts at the tag's lowest
      // possible number and stops at the next tag. Numbers 1, 2 and 5 give 6: gaps are not filled.
      for (auto it = raw.lower_bound({tag, std::numeric_limits<std::int16_t>::min()});
           it != raw.end() && it->first.first == tag; ++it)
        high = std::max(high, it->first.second);
      // No higher 16-bit number exists, so the call fails before anything is stored.
      if (high == std::numeric_limits<std::int16_t>::max()) return 0;
      number = static_cast<std::int16_t>(high + 1);
    }
    module_.document().setRawText(tag, number, std::string(txt(a[2])));
    r16(a[1]) = number;
    return 1;
  });

  // The order matters: a name's position here is the index of its store in the document's lyrics.
  // The loop defines three services for each kind, such as CreateVerseLyricText,
  // VerseLyricSyllableInfo and AnyVerseLyric.
  static constexpr const char* kKinds[kLyricKinds] = {"Verse", "Chorus", "Section"};
  for (int kind = 0; kind < kLyricKinds; ++kind) {
    m.define(std::string("Create") + kKinds[kind] + "LyricText", {K::I16Ref, K::Text},
             [this, kind](std::span<Arg> a) -> std::int32_t {
               const auto& store = module_.document().texts().Lyrics[kind];
               std::int16_t number = r16(a[0]);
               if (number <= 0) {
                 // The store is sorted by number, so its last element has the highest one.
                 const std::int16_t high = store.empty() ? std::int16_t{0} : store.rbegin()->first;
                 if (high == std::numeric_limits<std::int16_t>::max()) return 0;
                 number = static_cast<std::int16_t>(std::max<std::int16_t>(high, 0) + 1);
               } else if (store.count(number)) {
                 // Unlike SetRawText, this refuses a number that is already taken instead of
                 // replacing its text.
                 return 0;
               }
               module_.document().setLyricText(kind, number, std::string(txt(a[1])));
               r16(a[0]) = number;
               return 1;
             });
    // The syllable `Syll` (from 1) of a lyric text: its text as stored, its
    // font, size and effects, and whether a hyphen follows it. The fourth
    // and last values are not used by this host and come back as 0.
    m.define(std::string(kKinds[kind]) + "LyricSyllableInfo",
             {K::I16, K::I16, K::TextRef, K::I16Ref, K::I16Ref, K::I16Ref, K::I16Ref, K::I16Ref, K::I16Ref},
             [this, kind](std::span<Arg> a) -> std::int32_t {
               const std::int16_t number = i16(a[0]), syll = i16(a[1]);
               const auto& store = module_.document().texts().Lyrics[kind];
               auto text = store.find(number);
               if (text == store.end()) return 0;
               SplitText& split = syllables_[{kind, number}];
               const std::uint64_t revision = module_.document().lyricRevision();
               // Splitting a text for every syllable asked for would be slow, so the result is
               // kept. The revision covers all lyrics: after a change to verse 2, a call for verse
               // 1 compares its text once, finds it the same and keeps the old split.
               if (split.revision != revision && split.source != text->second) {
                 split.source = text->second;
                 split.syllables = SplitSyllables(text->second, [this](const std::string& n) { return FindFont(n); });
               }
               // Set even when the text had not changed, so that later calls at this revision skip
               // the comparison of texts.
               split.revision = revision;
               if (syll < 1 || static_cast<std::size_t>(syll) > split.syllables.size()) return 0;
               const Syllable& s = split.syllables[static_cast<std::size_t>(syll) - 1];
               rtxt(a[2]) = s.text;
               r16(a[3]) = 0;
               r16(a[4]) = s.font;
               r16(a[5]) = s.size;
               r16(a[6]) = s.efx;
               r16(a[7]) = s.hyphen ? 1 : 0;
               r16(a[8]) = 0;
               return 1;
             });
    // Texts that exist but are empty do not count, so this can return 0 while the store has
    // entries.
    m.define(std::string("Any") + kKinds[kind] + "Lyric", {}, [this, kind](std::span<Arg>) -> std::int32_t {
      for (const auto& [n, text] : module_.document().texts().Lyrics[kind])
        if (!text.empty()) return 1;
      return 0;
    });
  }
}

}  // namespace host
