// XmlPart: construction, the indexed accessors, the link between `part` and
// `score-part`, the staff count and the staff lookup.
#include "model/xml_part.hpp"

#include <algorithm>
#include <optional>
#include <string>

#include "common/errors.hpp"
#include "records/answers.hpp"
#include "model/element_access.hpp"
#include "model/xml_percussion.hpp"
#include "records/fonts.hpp"
#include "records/staff_spec.hpp"
#include "runtime/error.hpp"
#include "runtime/numbers.hpp"

namespace trelmont {

// One StaffState is made here, before the staff count is known, so that StyleChangeMeasure and
// StyleChangeEdu have a staff 1 to read and write. Redimension gives the vector its real size
// later.
XmlPart::XmlPart() : staves_(1), percussionMap_(std::make_unique<XmlPercussions>()) {
  defaultNoteheadFont_ = DefaultFontName(24);
  defaultAccidentalFont_ = DefaultFontName(19);
}

// The staff records are released with the part; the elements belong to the
// score document.
XmlPart::~XmlPart() = default;

std::string XmlPart::DefaultFontName(std::int16_t preference) {
  try {
    DefaultFontPrefs prefs;
    prefs.Load(preference);
    return prefs.FontName();
  } catch (...) {
    // A preference that cannot be loaded gives an empty font name, so a part can still be
    // constructed without it.
    return {};
  }
}

// ---- Indexed state ----

namespace {
// A field of a staff or voice that may be out of range: the type's empty
// value then.
template <class T, class S>
T valueOf(const S* state, T S::*field) {
  return state ? state->*field : T{};
}
}  // namespace

// Staves count from 1 while the vector counts from 0. Both limits are tested because staves_
// already holds one element before Redimension sets staffCount_. Null means out of range: getters
// then answer an empty value and setters do nothing. The pointer must not be kept across
// Redimension, whose resize can move the elements.
XmlPart::StaffState* XmlPart::staffAt(std::int16_t staff) {
  if (staff < 1 || staff > staffCount_ || static_cast<std::size_t>(staff) > staves_.size()) return nullptr;
  return &staves_[static_cast<std::size_t>(staff - 1)];
}
const XmlPart::StaffState* XmlPart::staffAt(std::int16_t staff) const {
  // The lookup itself changes nothing, so the cast only lets both versions share one range test.
  return const_cast<XmlPart*>(this)->staffAt(staff);
}
XmlPart::VoiceState* XmlPart::voiceAt(std::int16_t voice) {
  // maxVoices_ can be smaller than the map: AssignVoices sets it to 0 when no note names a voice
  // and leaves voiceMap_ at its old size. Testing the vector alone would then still give access to
  // voices that no longer count.
  if (voice < 1 || voice > maxVoices_ || static_cast<std::size_t>(voice) > voiceMap_.size()) return nullptr;
  return &voiceMap_[static_cast<std::size_t>(voice - 1)];
}
const XmlPart::VoiceState* XmlPart::voiceAt(std::int16_t voice) const {
  return const_cast<XmlPart*>(this)->voiceAt(voice);
}

std::int16_t XmlPart::Layers(std::int16_t staff) const { return valueOf(staffAt(staff), &StaffState::layers); }
void XmlPart::Layers(std::int16_t staff, std::int16_t v) {
  if (auto* s = staffAt(staff)) s->layers = v;
}
std::int16_t XmlPart::Clefs(std::int16_t staff) const { return valueOf(staffAt(staff), &StaffState::clefs); }
void XmlPart::Clefs(std::int16_t staff, std::int16_t clef) {
  auto* s = staffAt(staff);
  if (!s) return;
  s->clefs = clef;
  // The new clef is stored before this call, and code that wrote the field directly would skip the
  // call. The staff number is passed on, not the state found above.
  SetStaffStep(staff);
}
std::string XmlPart::StaffStepPitch(std::int16_t staff) const {
  return valueOf(staffAt(staff), &StaffState::stepPitch);
}
std::int16_t XmlPart::StaffStepOctave(std::int16_t staff) const {
  return valueOf(staffAt(staff), &StaffState::stepOctave);
}
std::string XmlPart::StaffLinePitch(std::int16_t staff) const {
  return valueOf(staffAt(staff), &StaffState::linePitch);
}
std::int16_t XmlPart::StaffLineOctave(std::int16_t staff) const {
  return valueOf(staffAt(staff), &StaffState::lineOctave);
}
std::int16_t XmlPart::AlternateNotation(std::int16_t staff) const {
  return valueOf(staffAt(staff), &StaffState::alternateNotation);
}
std::int16_t XmlPart::AlternateLayer(std::int16_t staff) const {
  return valueOf(staffAt(staff), &StaffState::alternateLayer);
}
std::string XmlPart::NoteheadFont(std::int16_t staff) const {
  return valueOf(staffAt(staff), &StaffState::noteheadFont);
}
std::string XmlPart::AccidentalFont(std::int16_t staff) const {
  return valueOf(staffAt(staff), &StaffState::accidentalFont);
}
std::int16_t XmlPart::StaffLines(std::int16_t staff) const { return valueOf(staffAt(staff), &StaffState::staffLines); }
std::string XmlPart::ExpressionInstruments(std::int16_t staff) const {
  return valueOf(staffAt(staff), &StaffState::expressionInstruments);
}
void XmlPart::ExpressionInstruments(std::int16_t staff, std::string_view v) {
  if (auto* s = staffAt(staff)) s->expressionInstruments = v;
}

// Before the count is known the style-change values of staff 1 exist (1, 0).
std::int16_t XmlPart::StyleChangeMeasure(std::int16_t staff) const {
  // The limit here is the vector's size and not staffCount_, which is why staffAt is not used:
  // staff 1 must answer before the count has been computed.
  if (staff < 1 || static_cast<std::size_t>(staff) > staves_.size()) return 0;
  return staves_[static_cast<std::size_t>(staff - 1)].styleChangeMeasure;
}
void XmlPart::StyleChangeMeasure(std::int16_t staff, std::int16_t v) {
  if (staff < 1 || static_cast<std::size_t>(staff) > staves_.size()) return;
  staves_[static_cast<std::size_t>(staff - 1)].styleChangeMeasure = v;
}
std::int32_t XmlPart::StyleChangeEdu(std::int16_t staff) const {
  if (staff < 1 || static_cast<std::size_t>(staff) > staves_.size()) return 0;
  return staves_[static_cast<std::size_t>(staff - 1)].styleChangeEdu;
}
void XmlPart::StyleChangeEdu(std::int16_t staff, std::int32_t v) {
  if (staff < 1 || static_cast<std::size_t>(staff) > staves_.size()) return;
  staves_[static_cast<std::size_t>(staff - 1)].styleChangeEdu = v;
}

// The layer comes first and runs from 0 to 3, the staff second and from 1. A layer or staff out of
// range counts as not visible.
bool XmlPart::LayerVisible(std::int16_t layer, std::int16_t staff) const {
  auto* s = staffAt(staff);
  if (!s || layer < 0 || layer > 3) return false;
  return s->layerVisible[static_cast<std::size_t>(layer)];
}
std::string XmlPart::LayerInstruments(std::int16_t layer, std::int16_t staff) const {
  auto* s = staffAt(staff);
  if (!s || layer < 0 || layer > 3) return {};
  return s->layerInstruments[static_cast<std::size_t>(layer)];
}
void XmlPart::LayerInstruments(std::int16_t layer, std::int16_t staff, std::string_view v) {
  auto* s = staffAt(staff);
  if (!s || layer < 0 || layer > 3) return;
  s->layerInstruments[static_cast<std::size_t>(layer)] = v;
}

bool XmlPart::VoicesUsed(std::int16_t voice) const { return valueOf(voiceAt(voice), &VoiceState::used); }
void XmlPart::VoicesUsed(std::int16_t voice, bool value) {
  if (auto* v = voiceAt(voice)) v->used = value;
}
// Counts a voice in range once in voices_, however many notes use it. VoicesUsed with a value sets
// the flag alone and leaves the count as it is, so marking a voice there first would keep it out
// of voices_. OptimizeVoices does nothing while voices_ is below 1.
void XmlPart::UseVoice(std::int16_t voice) {
  if (VoicesUsed(voice)) return;
  VoicesUsed(voice, true);
  ++voices_;
}
std::int16_t XmlPart::VoiceStaff(std::int16_t voice) const { return valueOf(voiceAt(voice), &VoiceState::staff); }
void XmlPart::VoiceStaff(std::int16_t voice, std::int16_t value) {
  if (auto* v = voiceAt(voice)) v->staff = value;
}
std::int16_t XmlPart::VoiceLayer(std::int16_t voice) const { return valueOf(voiceAt(voice), &VoiceState::layer); }
void XmlPart::VoiceLayer(std::int16_t voice, std::int16_t value) {
  if (auto* v = voiceAt(voice)) v->layer = value;
}
// AssignVoices sets this staff even for a voice map it then gives up, so it can be known where
// VoiceStaff answers 0. It is 0 itself for a voice out of range or one whose events name no staff
// in a part of several staves.
std::int16_t XmlPart::VoiceHomeStaff(std::int16_t voice) const { return valueOf(voiceAt(voice), &VoiceState::home); }

std::int16_t XmlPart::StringTuning(std::int16_t string) const {
  if (string < 1 || string > strings_ || static_cast<std::size_t>(string) > stringTuning_.size()) return 0;
  return stringTuning_[static_cast<std::size_t>(string - 1)];
}

// ---- Linking `part` and `score-part` ----
// The id is compared as a text, never put into an XPath expression: whatever
// an id holds (an apostrophe, an expression of its own) it can only match an
// equal id. A `part` links the first `score-part` of its id among the part
// lists beside it, a `score-part` the first `part` of its id beside its part
// list.

PartIds::PartIds(const dom::Node& score) : score_(score) {
  // A null score leaves both tables empty, so each later lookup answers a null node.
  if (!score) return;
  for (const dom::Node& child : score.children()) {
    if (child.isElement("part")) {
      Add(child);
    } else if (child.isElement("part-list")) {
      // Only direct children are visited, so a score-part is found in a part list directly under
      // the score and nowhere deeper.
      for (const dom::Node& listed : child.children())
        if (listed.isElement("score-part")) Add(listed);
    }
  }
}

void PartIds::Add(const dom::Node& element) {
  // The element's own name picks the table, so a part and a score-part with the same id never
  // collide. Other elements are ignored.
  auto* table = element.isElement("part") ? &parts_ : element.isElement("score-part") ? &scoreParts_ : nullptr;
  if (!table) return;
  // try_emplace keeps the entry already there, which is what makes the first of equal ids win:
  // with two parts of id "P1", the second is dropped. An element without an id is left out and
  // raises no error here.
  if (std::optional<std::string> id = element.getAttribute("id")) table->try_emplace(std::move(*id), element);
}

namespace {
dom::Node lookUp(const std::unordered_map<std::string, dom::Node>& table, const std::string& id) {
  // An unknown id gives a null node, which the callers store as "no counterpart".
  auto it = table.find(id);
  return it == table.end() ? dom::Node() : it->second;
}
}  // namespace

dom::Node PartIds::ScorePart(const std::string& id) const { return lookUp(scoreParts_, id); }
dom::Node PartIds::Part(const std::string& id) const { return lookUp(parts_, id); }

void XmlPart::Part(const dom::Node& part, const PartIds& ids) {
  // The part must be stored before the call, because SetScorePart reads part_ to find the id and
  // the score.
  part_ = part;
  SetScorePart(ids);
}

void XmlPart::ScorePart(const dom::Node& scorePart, const PartIds& ids) {
  scorePart_ = scorePart;
  SetPart(ids);
}

namespace {
// A missing id is an error here, unlike in PartIds::Add: the part being linked must have one,
// while other elements of the score may lack it. An id that is present but empty is accepted.
std::string idOf(const dom::Node& element) {
  auto id = element.getAttribute("id");
  if (!id) rt::raiseRuntime(rt::err::InvalidCall, "no id attribute");
  return *id;
}

// `ids` when it is the table of `score`, else one gathered into `own`.
const PartIds& TableOf(const dom::Node& score, const PartIds& ids, std::optional<PartIds>& own) {
  // A table gathered once for the score can serve all its parts, which spares a walk over the
  // score's children for each. When a new table is needed it lives in `own`, so the caller must
  // keep `own` alive as long as it uses the reference.
  if (ids.Score() == score) return ids;
  return own.emplace(score);
}
}  // namespace

void XmlPart::SetScorePart(const PartIds& ids) {
  Guard("XmlPart SetScorePart error ", answers::Code(0x800402D6), [&] {
    // With a null part the method ends here, and partId_ and scorePart_ keep their earlier values.
    if (!part_) return;
    partId_ = idOf(part_);
    std::optional<PartIds> own;
    scorePart_ = TableOf(part_.parentNode(), ids, own).ScorePart(partId_);
  });
}

void XmlPart::SetPart(const PartIds& ids) {
  Guard("XmlPart SetPart error ", answers::Code(0x800402D5), [&] {
    if (!scorePart_) return;
    partId_ = idOf(scorePart_);
    const dom::Node list = scorePart_.parentNode();
    std::optional<PartIds> own;
    // The score is two levels up, above the part list, where SetScorePart needs one step. A
    // score-part outside any list passes a null score, and the lookup goes through the same path
    // without a special case.
    part_ = TableOf(list ? list.parentNode() : dom::Node(), ids, own).Part(partId_);
  });
}

// ---- Staff count ----

std::int16_t XmlPart::Staves() {
  return Guard("XmlPart GetStaves error ", answers::Code(0x80040354), [&] {
    // The count is worked out on first demand and kept. A count set through Staves(count) also
    // marks it as computed, so the part is then not searched.
    if (!stavesComputed_) ComputeStaves();
    return staffCount_;
  });
}

void XmlPart::Staves(std::int16_t count) {
  Guard("XmlPart LetStaves error ", answers::Code(0x80040355), [&] { Redimension(count); });
}

void XmlPart::ComputeStaves() {
  Guard("XmlPart ComputeStaves error ", answers::Code(0x800402D7), [&] {
    // The largest `staves` value anywhere in the part is taken, since a later measure may state
    // more staves than the first: values 1, 3 and 2 give 3. Starting from 1 covers a part that
    // states none, a null part, and values below 1.
    std::int16_t count = 1;
    if (part_) {
      for (dom::Node staves : part_.getElementsByTagName("staves"))
        count = std::max(count, rt::toInt16(staves.text()));
    }
    Redimension(count);
  });
}

void XmlPart::Redimension(std::int16_t count) {
  if (count < 1) rt::raiseRuntime(rt::err::Subscript);
  // The product is formed in 32 bits and checked for 16 before any member changes, so a count
  // refused here or above leaves the part as it was.
  std::int16_t voices = rt::checked16(kVoicesPerStaff * static_cast<std::int32_t>(count));
  staffCount_ = count;
  // This also undoes a lower limit left by AssignVoices, so voices must be assigned after the
  // staff count is set, not before.
  maxVoices_ = voices;
  staves_.resize(static_cast<std::size_t>(count));
  voiceMap_.resize(static_cast<std::size_t>(voices));
  // The resize keeps the other values of staves that already existed, but the style-change
  // position goes back to measure 1, EDU 0 for old and new staves alike.
  for (auto& s : staves_) {
    s.styleChangeMeasure = 1;
    s.styleChangeEdu = 0;
  }
  // Set last, so that a failure above does not mark the count as known.
  stavesComputed_ = true;
}

std::shared_ptr<StaffSpec> XmlPart::StaffSpecs(std::int16_t staff) {
  return Guard("XmlPart GetStaffSpecs error ", answers::Code(0x80040356), [&]() -> std::shared_ptr<StaffSpec> {
    // Computing the count first lets staffAt accept every staff of the part. The setter below does
    // not do this: before the count is set, it ignores a staff above 1.
    if (!stavesComputed_) ComputeStaves();
    auto* s = staffAt(staff);
    return s ? s->spec : nullptr;
  });
}

void XmlPart::StaffSpecs(std::int16_t staff, std::shared_ptr<StaffSpec> spec) {
  Guard("XmlPart SetStaffSpecs error ", answers::Code(0x80040357), [&] {
    auto* s = staffAt(staff);
    if (!s) return;
    s->spec = std::move(spec);
    s->layers = 0;
    SetClef(staff, true);
    // Floating keys and floating time are held once for the whole part, so the first staff decides
    // them and the flags of other staves are not read.
    if (staff == 1) {
      auto flags = static_cast<std::uint16_t>(s->spec->Instflag());
      floatKeys_ = (flags & StaffSpec::kFloatingKeys) != 0;
      floatTime_ = (flags & StaffSpec::kFloatingTime) != 0;
    }
  });
}

std::int16_t XmlPart::StaffInstrument(std::int16_t staff) const {
  auto* s = staffAt(staff);
  if (!s) return 0;
  // A staff record with a positive Cmper names the instrument itself. Otherwise the staves are
  // numbered in sequence from startStaff_: with startStaff_ 5, staff 3 gives 7.
  if (s->spec && s->spec->Cmper() > 0) return s->spec->Cmper();
  return static_cast<std::int16_t>(startStaff_ + staff - 1);
}

std::int16_t XmlPart::FindStaff(std::int16_t instrument) {
  return Guard("XmlPart FindStaff error ", answers::Code(0x800403E2), [&]() -> std::int16_t {
    std::int16_t count = Staves();
    // A part of one staff answers 0 without comparing the instrument, so 0 means that there is no
    // staff to tell apart and is not a failed search.
    if (count <= 1) return 0;
    for (std::int16_t s = 1; s <= count; ++s) {
      // The first match wins. With startStaff_ 5, three staves and no staff records, instrument 6
      // gives staff 2, while 9 matches none and ends in the error below.
      if (StaffInstrument(s) == instrument) return s;
    }
    Fail(answers::Code(0x800403E3), "Finale instrument " + std::to_string(instrument) + " not found in XML part");
  });
}

}  // namespace trelmont
