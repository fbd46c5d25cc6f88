/*
 * Translates between Finale articulation definitions and score elements, with a textual Name as
 * the link. On export, Create loads a definition, takes font and character from its packed words,
 * looks them up in the class tables and lets ArticulationElements build the elements. On import,
 * ArticulationName and CompoundArticulationName form a Name, CreateDefinition builds and saves a
 * definition from kMakeRows, and the two CreateForFinale methods choose a side and make the
 * assignment. An assignment uses the number, definition, Name and Posadd held by the object, so
 * Create or CreateDefinition has to run before it. Reading and making use separate tables, so a
 * changed character or Name concerns both.
 */
#include "model/articulations.hpp"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>

#include "common/finale_com.hpp"
#include "common/fonts.hpp"
#include "model/answered.hpp"
#include "model/vocabulary.hpp"
#include "records/answers.hpp"
#include "runtime/numbers.hpp"

namespace trelmont {
namespace {

using vocabulary::StartsWith;

using answers::Code;

// Posadd of a fingering by its digit.
constexpr std::array<std::int16_t, 6> kFingeringPosadd{4, 6, 4, 4, 3, 5};
// Marks the arpeggio rows, whose Posadd follows the definition's Xoffset.
constexpr std::int16_t kArpeggioPosadd = -32768;

// One way to read a character: any code in `chars` gives the same Name, parent and Posadd. An
// initializer_list does not own its elements, so rows belong in tables of static lifetime like the
// ones below; Create keeps only a pointer to the row it finds.
struct ClassRow {
  std::initializer_list<int> chars;
  const char* name;
  const char* parent;
  // Copied to the articulation's Posadd as it stands, except for kArpeggioPosadd, which Create
  // replaces with a value worked out from the loaded definition.
  std::int16_t posadd;
  const char* except = nullptr;  // a font for which the row gives nothing
};

// Music fonts: consulted first, the first matching row decides.
const ClassRow kCommonRows[] = {
    {{46}, "staccato", "articulations", 7},
    {{62}, "accent", "articulations", -3},
    {{94, 118}, "strong-accent", "articulations", -3},
    {{45}, "tenuto", "articulations", 1},
    {{60, 248}, "detached-legato", "articulations", 1},
    {{172, 232}, "strong-accent staccato", "articulations", 1},
    {{223, 249}, "accent staccato", "articulations", 3},
    {{34}, "caesura", "articulations", 11},
    {{44}, "breath-mark", "articulations", 20},
    {{126}, "wavy-line", "ornaments", -1},
    {{217}, "trill-mark", "ornaments", 20},
    {{109}, "inverted-mordent", "ornaments", -10},
    {{181}, "inverted-mordent long", "ornaments", -22, "GoldenAgeMusic"},
    {{77}, "mordent", "ornaments", -15},
    {{84}, "turn", "ornaments", -14, "Jazz"},
    {{85, 117}, "fermata", "notations", -17},
    {{103}, "arpeggiate", "notations", kArpeggioPosadd},
    {{178}, "up-bow", "technical", 4},
    {{179}, "down-bow", "technical", -1},
    {{111}, "harmonic", "technical", 7},
    {{79}, "harmonic", "technical", 1, "GoldenAgeMusic"},
    {{43}, "stopped", "technical", 0},
    {{161}, "pedal start", "direction-type", -22},
    {{42}, "pedal stop", "direction-type", -5},
    {{35, 73}, "sharp", "accidental-mark", 4},
    {{98, 105}, "flat", "accidental-mark", 5},
    {{110, 233}, "natural", "accidental-mark", 5},
    {{70}, "mf", "dynamics", 0},
    {{80}, "mp", "dynamics", 0},
    {{83}, "sf", "dynamics", 0},
    {{90}, "fz", "dynamics", 0},
    {{102}, "f", "dynamics", 0},
    {{112}, "p", "dynamics", 0},
    {{130}, "sfp", "dynamics", 0},
    {{141}, "sffz", "dynamics", 0, "GoldenAgeMusic"},
    {{167}, "sfz", "dynamics", 0},
    {{175}, "pppp", "dynamics", 0},
    {{182}, "sfpp", "dynamics", 0},
    {{184}, "ppp", "dynamics", 0},
    {{185}, "pp", "dynamics", 0},
    {{196}, "ff", "dynamics", 0},
    {{234}, "fp", "dynamics", 0},
    {{235}, "ffff", "dynamics", 0},
    {{236}, "fff", "dynamics", 0},
};

// A class row that holds only for the fonts listed, compared by exact name. The same character may
// thus mean different things: 174 is read as eyeglasses in Jazz, while no row gives it a meaning
// in Maestro.
struct FontRow {
  std::initializer_list<const char*> fonts;
  ClassRow row;
};

// Consulted only when the common rows gave no Name.
const FontRow kFontRows[] = {
    {{"Maestro", "Maestro Wide"}, {{137, 138}, "accent tenuto", "articulations", -3}},
    {{"Maestro", "Maestro Wide"}, {{171, 216}, "staccatissimo", "articulations", 9}},
    {{"GoldenAgeMusic"}, {{68, 100}, "accent tenuto", "articulations", -3}},
    {{"GoldenAgeMusic"}, {{218}, "eyeglasses", "direction-type", 0}},
    {{"Jazz"}, {{107}, "tenuto", "articulations", 1}},
    {{"Jazz"}, {{146, 252}, "accent tenuto", "articulations", -3}},
    {{"Jazz"}, {{174}, "eyeglasses", "direction-type", 0}},
    {{"EngraverFontSet"}, {{169}, "snap-pizzicato up", "technical", 0}},
    {{"EngraverFontSet"}, {{240, 251}, "accent tenuto", "articulations", -3}},
    {{"EngraverFontSet"}, {{253}, "snap-pizzicato down", "technical", 0}},
};

bool hasChar(const ClassRow& row, int c) {
  for (const int k : row.chars)
    if (k == c) return true;
  return false;
}

// How a created definition's symbol is chosen.
enum class Symbol {
  Plain,         // main, and flipped = main unless a flipped character is given
  ByFont,        // staccatissimo and accent tenuto: characters by the font
  Arpeggio,      // the arpeggio of the music-text font
  SnapPizzicato  // always in "EngraverFontSet"
};

// The recipe for one definition. An optional left empty means that its setter is not called, so
// the new record keeps the value it already had, which is not the same as writing 0. The rows use
// designated initializers, which must follow the declaration order, so a new field's position here
// fixes its place in each row that names it.
struct MakeRow {
  const char* name;
  Symbol symbol = Symbol::Plain;
  // Character code, added to the preferences' Efx word. For Symbol::ByFont rows this is the
  // Maestro character, which CreateDefinition may swap for another font's.
  int main = 0;
  int flipped = -1;  // -1: the same as main
  bool flagReplaced = false;  // Flag = flag rather than Flag Or flag
  std::int16_t flag = 0;
  // Adds bit 0x200 to Flag when the Finale version passed in is 2002 or later.
  bool flag200From2002 = false;
  // "Flag2 = 1 then Or": the value ORed into 1; Flag2Or: ORed into what was there.
  std::optional<std::int16_t> flag2Set = {};
  std::optional<std::int16_t> flag2Or = {};
  // Written to the definition field of the same name only when set. DefVertPos later becomes the
  // starting Noteadd of each assignment, and Yoffset takes part in deciding which side the mark is
  // on.
  std::optional<std::int16_t> defVertPos = {}, xoffset = {}, yoffset = {}, x2offset = {}, y2offset = {};
  // `dur` and `amp` are each written to both the bottom and the top note, while the start offsets
  // are separate: an upward arpeggio sets the bottom one to -256, a downward one the top.
  std::optional<std::int16_t> dur = {}, amp = {}, startBot = {}, startTop = {};
  std::optional<std::int16_t> posadd = {};  // none: unchanged
  const char* parent = "";
};

// The definitions the import makes. An ornament (a trill, a mordent, a
// turn) stands above its note whatever the stem, as a reader draws one
// written without a placement: its placement mode is above (the low bits
// 2), never the notehead's side, which would put it below a note whose
// stem is up.
const MakeRow kMakeRows[] = {
    {.name = "staccato", .main = 46, .flag200From2002 = true, .flag2Set = 96, .defVertPos = 16, .yoffset = -4,
     .y2offset = -4, .dur = 40, .posadd = 7, .parent = "articulations"},
    {.name = "accent", .main = 62, .flag = 0x1000, .flag2Or = 72, .defVertPos = 14, .yoffset = -4, .y2offset = -23,
     .amp = 125, .posadd = -3, .parent = "articulations"},
    {.name = "strong-accent", .main = 94, .flipped = 118, .flag = 0x5000, .defVertPos = 16, .yoffset = -8,
     .y2offset = -32, .posadd = -3, .parent = "articulations"},
    {.name = "tenuto", .main = 45, .flag200From2002 = true, .flag2Set = 96, .defVertPos = 13, .y2offset = -16,
     .dur = 105, .posadd = -1, .parent = "articulations"},
    {.name = "detached-legato", .main = 248, .flipped = 60, .flag = 0x4000, .flag200From2002 = true, .flag2Set = 96,
     .defVertPos = 16, .yoffset = -2, .y2offset = -21, .dur = 75, .posadd = 1, .parent = "articulations"},
    {.name = "strong-accent staccato", .main = 172, .flipped = 232, .flag = 0x5000, .defVertPos = 16, .yoffset = -8,
     .y2offset = -34, .posadd = 1, .parent = "articulations"},
    {.name = "accent staccato", .main = 249, .flipped = 223, .flag = 0x5000, .defVertPos = 19, .y2offset = -35,
     .posadd = 3, .parent = "articulations"},
    {.name = "caesura", .main = 34, .flagReplaced = true, .flag = 0x100A, .defVertPos = 12, .xoffset = 36,
     .yoffset = -36, .posadd = 11, .parent = "articulations"},
    {.name = "breath-mark", .main = 44, .flagReplaced = true, .flag = 0x100A, .defVertPos = 36, .xoffset = 24,
     .yoffset = 8, .posadd = -1, .parent = "articulations"},
    {.name = "staccatissimo", .symbol = Symbol::ByFont, .main = 171, .flipped = 216, .flag = 0x1000, .flag2Set = 96,
     .defVertPos = 16, .yoffset = -8, .y2offset = -32, .dur = 30, .posadd = -1, .parent = "articulations"},
    {.name = "accent tenuto", .symbol = Symbol::ByFont, .main = 137, .flipped = 138, .flag = 0x1000, .flag2Or = 72,
     .y2offset = -30, .amp = 125, .posadd = -3, .parent = "articulations"},
    {.name = "trill-mark", .main = 217, .flagReplaced = true, .flag = 0x100A, .defVertPos = 36, .posadd = 20,
     .parent = "ornaments"},
    {.name = "inverted-mordent", .main = 109, .flag = 0x1002, .defVertPos = 36, .yoffset = -13, .y2offset = -13,
     .posadd = -10, .parent = "ornaments"},
    {.name = "inverted-mordent long", .main = 181, .flag = 0x1002, .defVertPos = 36, .yoffset = -13, .y2offset = -13,
     .posadd = -22, .parent = "ornaments"},
    {.name = "mordent", .main = 77, .flag = 0x1002, .defVertPos = 36, .yoffset = -13, .y2offset = -13, .posadd = -1,
     .parent = "ornaments"},
    {.name = "turn", .main = 84, .flag = 0x1002, .defVertPos = 48, .yoffset = 10, .posadd = -14,
     .parent = "ornaments"},
    {.name = "fermata", .main = 85, .flipped = 117, .flag = 0x5000, .defVertPos = 23, .posadd = -1,
     .parent = "notations"},
    {.name = "arpeggiate", .main = 103, .flagReplaced = true, .flag = 0x50, .flag2Or = 64, .xoffset = -36,
     .yoffset = -36, .startBot = -256, .posadd = 0, .parent = "notations"},
    {.name = "arpeggiate up", .symbol = Symbol::Arpeggio, .main = 73, .flagReplaced = true, .flag = 0x10,
     .flag2Or = 64, .xoffset = -36, .yoffset = -36, .startBot = -256, .posadd = 0, .parent = "notations"},
    {.name = "arpeggiate down", .symbol = Symbol::Arpeggio, .main = 76, .flagReplaced = true, .flag = 0x10,
     .flag2Or = 64, .xoffset = -36, .yoffset = -36, .startTop = -256, .posadd = 0, .parent = "notations"},
    {.name = "up-bow", .main = 178, .flag = 0x1002, .defVertPos = 12, .posadd = 4, .parent = "technical"},
    {.name = "down-bow", .main = 179, .flag = 0x1002, .defVertPos = 12, .posadd = -1, .parent = "technical"},
    {.name = "harmonic", .main = 111, .flag2Or = 1, .defVertPos = 14, .posadd = 7, .parent = "technical"},
    {.name = "stopped", .main = 43, .flag2Or = 1, .defVertPos = 23, .posadd = 0, .parent = "technical"},
    {.name = "snap-pizzicato up", .symbol = Symbol::SnapPizzicato, .main = 169, .flag = 0x1002, .defVertPos = 16,
     .xoffset = 8, .x2offset = 8, .parent = "technical"},
    {.name = "snap-pizzicato down", .symbol = Symbol::SnapPizzicato, .main = 253, .flag = 0x1002, .defVertPos = 16,
     .xoffset = 8, .x2offset = 8, .parent = "technical"},
    {.name = "sharp", .main = 73, .flag = 0x1002, .defVertPos = 48, .yoffset = 10, .y2offset = 10, .posadd = 4,
     .parent = "accidental-mark"},
    {.name = "flat", .main = 105, .flag = 0x1002, .defVertPos = 48, .yoffset = 10, .y2offset = 10, .posadd = 5,
     .parent = "accidental-mark"},
    {.name = "natural", .main = 233, .flag = 0x1002, .defVertPos = 48, .yoffset = 10, .y2offset = 10, .posadd = 5,
     .parent = "accidental-mark"},
};

// The digit of a "fingering-0" .. "fingering-5" name, or -1.
int fingeringDigit(std::string_view name) {
  // Eleven characters are the ten of "fingering-" and one digit, so "fingering-12" and a bare
  // "fingering-" are both refused before the last character is looked at.
  if (name.size() != 11 || !StartsWith(name, "fingering-")) return -1;
  const char d = name.back();
  return d >= '0' && d <= '5' ? d - '0' : -1;
}

// The mask gives 0 to 255 even for a negative word, so character codes above 127 compare correctly
// with the tables: -3 becomes 253.
std::int16_t lowByte(std::int16_t v) { return static_cast<std::int16_t>(v & 0xFF); }

// Packs two bytes into one word, the layout that lowByte takes apart: word(24, 46) is 24 * 256 +
// 46 = 6190, and its low byte is 46 again. Each argument is cut to 8 bits, and a high byte of 128
// or more makes the result negative without changing its bits.
std::int16_t word(int high, int low) { return static_cast<std::int16_t>(((high & 0xFF) << 8) | (low & 0xFF)); }

}  // namespace

// A place of exactly 0 counts as not flipped in every mode. XmlArticulation::CreateForFinale
// relies on this when it draws a mark at 0 to keep it on its normal side.
bool ArticulationFlipped(std::int16_t mode, std::int32_t place) { return mode == 3 ? place > 0 : place < 0; }

// Tests the special forms before the general ones: fingerings and accidentals carry their value as
// text, a Name without a blank is itself the tag, and only then is the Name split. Both outputs
// are cleared first, so an empty Name yields two null nodes.
void ArticulationElements(std::string_view name, dom::Document& score, dom::Node& element, dom::Node& element2) {
  element = {};
  element2 = {};
  if (name.empty()) return;
  const int digit = fingeringDigit(name);
  if (digit >= 0) {
    element = score.createElement("fingering");
    element.setText(std::string(1, static_cast<char>('0' + digit)));
    return;
  }
  // These Names are the text of an accidental-mark element, not tags of their own;
  // ArticulationName returns that text to get the Name back.
  if (name == "sharp" || name == "flat" || name == "natural") {
    element = score.createElement("accidental-mark");
    element.setText(name);
    return;
  }
  const auto blank = name.find(' ');
  if (blank == std::string_view::npos) {
    element = score.createElement(name);
    if (name == "wavy-line") element.setAttribute("type", "start");
    return;
  }
  // The split is at the first blank. The second word is either a qualifier that becomes an
  // attribute, as in "pedal start" with type "start", or the tag of a second element, as in
  // "accent tenuto".
  const std::string_view first = name.substr(0, blank);
  const std::string_view second = name.substr(blank + 1);
  element = score.createElement(first);
  if (first == "pedal") {
    element.setAttribute("type", second);
  } else if (first == "arpeggiate") {
    element.setAttribute("direction", second);
  } else if (first == "inverted-mordent" && second == "long") {
    element.setAttribute("long", "yes");
  } else if (first == "snap-pizzicato") {
    // The direction lives only in the definition's symbol.
  } else {
    // Reached by any first word not handled above, so a new qualified Name needs its own branch,
    // or its qualifier would be turned into an element.
    element2 = score.createElement(second);
  }
}

// Reverses ArticulationElements for a single element. The text of a fingering is not checked here:
// a text of "7" gives "fingering-7", which CreateDefinition then refuses because only 0 to 5 have
// a digit.
std::string ArticulationName(const dom::Node& element) {
  if (!element) return {};
  const std::string tag = element.tagName();
  if (tag == "fingering") return "fingering-" + element.text();
  if (tag == "accidental-mark") return element.text();
  if (tag == "pedal") {
    const auto type = element.getAttribute("type");
    return type ? "pedal " + *type : tag;
  }
  if (tag == "arpeggiate") {
    const auto direction = element.getAttribute("direction");
    // Any other direction value, or none, falls back to the plain "arpeggiate", which has its own
    // row in both tables.
    return direction && (*direction == "up" || *direction == "down") ? "arpeggiate " + *direction : tag;
  }
  if (tag == "inverted-mordent" && element.getAttribute("long") == std::optional<std::string>("yes"))
    return "inverted-mordent long";
  return tag;
}

// The order of the arguments matters: "accent" and "tenuto" give "accent tenuto", but the reverse
// pair gives an empty string. A caller that does not know the order has to try both.
std::string CompoundArticulationName(std::string_view first, std::string_view second) {
  const std::string name = std::string(first) + " " + std::string(second);
  if (name == "accent tenuto" || name == "accent staccato" || name == "strong-accent staccato") return name;
  return {};
}

// Goes from font kind to character: a music-text font can only give an arpeggio, a text or unnamed
// font only a fingering, and a music font a fingering or a table row. A character that fits none
// leaves the Name and elements empty but keeps the loaded definition.
void XmlArticulation::Create(std::int16_t number, dom::Document& score) {
  GuardSaving(
      "XmlArticulationCreate error ", Code(0x800403F4),
      [&] {
        // Cleared before anything can return early or raise, so that a reused object does not show
        // the Name or elements of the definition it held before.
        element_ = {};
        element2_ = {};
        parent_.clear();
        name_.clear();
        number_ = number;
        definition_ = std::make_shared<ArticulationDefinition>();
        definition_->Load(number, 0);

        // The low byte of each word is the font number and the character; the high bytes, where
        // CreateDefinition puts size and Efx, play no part in the classification.
        const auto font = lowByte(definition_->SizefontMain());
        const int c = lowByte(definition_->EfxsymbolMain());
        // A font number missing from the font table counts as an unnamed
        // text font, as for text expressions; the lookup has logged it.
        std::string fontName;
        model::Answered({kFontNotFound}, [&] { fontName = FxFontNumToName(font); });
        // With this bit set the main character is not looked up at all: the definition stays
        // loaded, but the articulation has no Name.
        if ((definition_->Flag2() & 2) != 0) return;

        const ClassRow* found = nullptr;
        if (!fontName.empty() && IsMusicTextFont(fontName)) {
          if (c >= 72 && c <= 74) {
            name_ = "arpeggiate up";
          } else if (c >= 75 && c <= 77) {
            name_ = "arpeggiate down";
          } else {
            return;
          }
          parent_ = "notations";
          // Offsets the definition's own shift so that the symbol lands 36 left of the note. The
          // arpeggios made here have an Xoffset of -36, giving -36 + 36 = 0, the Posadd of their
          // rows; an Xoffset of 0 gives -36.
          posadd_ = static_cast<std::int16_t>(-36 - definition_->Xoffset());
        } else if (fontName.empty() || !IsMusicFont(fontName)) {
          // 48 to 53 are the character codes of the digits 0 to 5, which also index
          // kFingeringPosadd once 48 is taken off.
          if (c < 48 || c > 53) return;
          name_ = "fingering-" + std::string(1, static_cast<char>(c));
          parent_ = "technical";
          posadd_ = kFingeringPosadd[static_cast<std::size_t>(c - 48)];
        } else {
          if (c >= 48 && c <= 53) {
            name_ = "fingering-" + std::string(1, static_cast<char>(c));
            parent_ = "technical";
            posadd_ = kFingeringPosadd[static_cast<std::size_t>(c - 48)];
          }
          for (const ClassRow& row : kCommonRows) {
            // A digit already named as a fingering ends the search at once, so the table cannot
            // replace it.
            if (!name_.empty()) break;
            // An excepted font skips only this row and the search goes on. In Jazz, character 84
            // is not a turn, and since no later row lists it, it stays without a Name.
            if (hasChar(row, c) && !(row.except && fontName == row.except)) found = &row;
            if (found) break;
          }
          if (!found && name_.empty()) {
            for (const FontRow& f : kFontRows) {
              bool forFont = false;
              for (const char* n : f.fonts) forFont = forFont || fontName == n;
              if (forFont && hasChar(f.row, c)) {
                found = &f.row;
                break;
              }
            }
          }
          if (found) {
            name_ = found->name;
            parent_ = found->parent;
            posadd_ = found->posadd == kArpeggioPosadd ? static_cast<std::int16_t>(-36 - definition_->Xoffset())
                                                       : found->posadd;
          }
        }
        ArticulationElements(name_, score, element_, element2_);
      },
      [&](const rt::Error& e) {
        // Source and number must both match, so another component's error with the same number is
        // not taken for an absent definition. The reset is needed because definition_ was assigned
        // before Load raised.
        if (e.source() == kSource && e.number() == answers::ArticulationDefinitionAbsent) {
          definition_.reset();
          return true;
        }
        return false;
      });
}

// Checks font and Name before a record is created, then fills the record with common defaults,
// lays the row's values over them and saves. The score elements are not made here: Element() and
// Element2() stay as they were.
bool XmlArticulation::CreateDefinition(std::string_view name, const DefaultFontPrefs& prefs,
                                       std::int32_t finaleVersion) {
  return Guard("XmlArticulation CreateDefinition error ", Code(0x8004075F), [&]() -> bool {
    const std::string fontName = prefs.FontName();
    // A text font is accepted for fingerings only, since digits exist in any text font; every
    // other Name needs a music font.
    if (!IsMusicFont(fontName) && !(IsTextFont(fontName) && StartsWith(name, "fingering"))) return false;
    const int digit = fingeringDigit(name);
    const MakeRow* row = nullptr;
    for (const MakeRow& r : kMakeRows)
      if (name == r.name) row = &r;
    if (!row && digit < 0) return false;

    auto d = std::make_shared<ArticulationDefinition>();
    // The call passes -1 instead of a number, so the definition's number is read back from the
    // record afterwards.
    d->Create(-1, 0);
    number_ = d->Cmper();
    std::int16_t sizefont = word(prefs.Size(), prefs.Font());
    d->SizefontMain(sizefont);
    d->SizefontFlipped(sizefont);
    // The low byte is left at 0 so that a character can simply be added. The codes used stay below
    // 256 and do not carry into the high byte: with an Efx of 1, 256 + 46 = 302, and Create reads
    // 46 back.
    const std::int16_t efx = word(prefs.Efx(), 0);
    d->EfxsymbolMain(efx);
    d->EfxsymbolFlipped(efx);
    // The base value of 0x18 that row flags are ORed into, unless the row replaces it.
    d->Flag(24);

    if (!row) {  // a fingering
      const auto symbol = static_cast<std::int16_t>(efx + 48 + digit);
      d->EfxsymbolMain(symbol);
      d->EfxsymbolFlipped(symbol);
      d->Flag(static_cast<std::int16_t>(d->Flag() | 2));
      d->DefVertPos(14);
      posadd_ = kFingeringPosadd[static_cast<std::size_t>(digit)];
      parent_ = "technical";
    } else {
      int main = row->main;
      int flipped = row->flipped;
      // Changes only the font; the size stays that of the preferences. Main and flipped symbols
      // are switched together because their character codes belong to the same font.
      auto inFont = [&](const std::string& font) {
        sizefont = word(prefs.Size(), FxFontNameToNum(font));
        d->SizefontMain(sizefont);
        d->SizefontFlipped(sizefont);
      };
      switch (row->symbol) {
        case Symbol::Plain:
          // Character 84 is not read as a turn in Jazz, so both symbols get character 0 here,
          // while the remaining values still come from the row.
          if (std::string_view(row->name) == "turn" && fontName == "Jazz") main = flipped = 0;
          break;
        case Symbol::ByFont: {
          const bool staccatissimo = std::string_view(row->name) == "staccatissimo";
          // The empty branch keeps the row's own characters, which are Maestro's. Fonts with a
          // known equivalent swap the characters, and any other font keeps them but switches the
          // definition to Maestro, where they are valid.
          if (fontName == "Maestro" || fontName == "Maestro Wide") {
          } else if (staccatissimo && fontName == "EngraverFontSet") {
            main = 94, flipped = 118;
          } else if (!staccatissimo && fontName == "Jazz") {
            main = 146, flipped = 252;
          } else if (!staccatissimo && fontName == "EngraverFontSet") {
            main = 240, flipped = 251;
          } else if (!staccatissimo && fontName == "GoldenAgeMusic") {
            main = 68, flipped = 100;
          } else {
            inFont("Maestro");
          }
          break;
        }
        case Symbol::Arpeggio:
          // 3072 is 12 * 256, a high byte of 12, so these arpeggios have a fixed size whatever the
          // preferences say.
          sizefont = static_cast<std::int16_t>(FxFontNameToNum("EngraverTextT") + 3072);
          d->SizefontMain(sizefont);
          d->SizefontFlipped(sizefont);
          break;
        case Symbol::SnapPizzicato:
          inFont("EngraverFontSet");
          break;
      }
      if (row->symbol == Symbol::Arpeggio) {
        // The character is stored without the Efx bits, and the flipped symbol keeps its earlier
        // value. The codes 73 and 76 lie inside the ranges 72 to 74 and 75 to 77 by which Create
        // tells up from down.
        d->EfxsymbolMain(static_cast<std::int16_t>(main));
      } else {
        d->EfxsymbolMain(static_cast<std::int16_t>(efx + main));
        d->EfxsymbolFlipped(static_cast<std::int16_t>(flipped < 0 ? efx + main : efx + flipped));
      }
      // A strong accent gives 0x18 | 0x5000 = 0x5018, whereas a caesura replaces the base and gets
      // exactly 0x100A.
      std::int16_t flag = row->flagReplaced ? row->flag : static_cast<std::int16_t>(d->Flag() | row->flag);
      if (row->flag200From2002 && finaleVersion >= 2002) flag = static_cast<std::int16_t>(flag | 0x200);
      d->Flag(flag);
      // This discards the Flag2 the record had, so 96 gives 97; the next line instead keeps the
      // existing bits and adds to them.
      if (row->flag2Set) d->Flag2(static_cast<std::int16_t>(1 | *row->flag2Set));
      if (row->flag2Or) d->Flag2(static_cast<std::int16_t>(d->Flag2() | *row->flag2Or));
      if (row->defVertPos) d->DefVertPos(*row->defVertPos);
      if (row->xoffset) d->Xoffset(*row->xoffset);
      if (row->yoffset) d->Yoffset(*row->yoffset);
      if (row->x2offset) d->X2offset(*row->x2offset);
      if (row->y2offset) d->Y2offset(*row->y2offset);
      if (row->dur) {
        d->DurBotNote(*row->dur);
        d->DurTopNote(*row->dur);
      }
      if (row->amp) {
        d->AmpBotNote(*row->amp);
        d->AmpTopNote(*row->amp);
      }
      if (row->startBot) d->StartBotNote(*row->startBot);
      if (row->startTop) d->StartTopNote(*row->startTop);
      // The snap-pizzicato rows have no Posadd, so the object's present value stays.
      if (row->posadd) posadd_ = *row->posadd;
      parent_ = row->parent;
    }
    // The definition and Name are taken over only after Save has returned, so an error there does
    // not leave the object pointing at an unsaved record.
    d->Save();
    definition_ = d;
    name_ = std::string(name);
    return true;
  });
}

// Works in two stages: it first sets offsets from the definition, the Name and `flip`, then tests
// them with ArticulationFlipped and corrects Noteadd if the mark would read back on the wrong
// side.
std::unique_ptr<Articulation> XmlArticulation::CreateForFinale(std::int32_t entry, std::int16_t mode, bool flip) {
  return Guard("XmlArticulation CreateForFinale error ", Code(0x8004052B), [&] {
    auto mark = std::make_unique<Articulation>();
    mark->Create(entry, -1);
    mark->Imrkdef(number_);
    const std::int16_t vert = definition_ ? definition_->DefVertPos() : std::int16_t{0};
    // Positive offsets lie above, so a definition placed below needs the sign turned: a vertical
    // position of 16 starts at -16 in mode 3. Without a definition the start is 0.
    mark->Noteadd(mode == 3 ? static_cast<std::int16_t>(-vert) : vert);
    mark->Posadd(posadd_);
    // Only the plain arpeggio gets these fixed offsets, which replace the Noteadd just set;
    // "arpeggiate up" and "arpeggiate down" do not match this exact comparison.
    if (name_ == "arpeggiate") {
      mark->Noteadd(-7);
      mark->Lonoadd(-31);
    } else if (name_ == "wavy-line") {
      mark->Posadder(41);
      mark->Noteadd(48);
      mark->Lonoadd(48);
    }
    if (name_ != "arpeggiate" && flip) {
      // Mirrors an offset and moves it 100 further out: 16 becomes -116 and -16 becomes 116. Zero
      // stays 0, which is why a mark without a vertical position depends on the correction below.
      auto away = [](std::int16_t v) -> std::int16_t {
        const std::int32_t n = -std::int32_t{v};
        return static_cast<std::int16_t>(n < 0 ? n - 100 : n > 0 ? n + 100 : 0);
      };
      mark->Noteadd(away(mark->Noteadd()));
      mark->Lonoadd(away(mark->Lonoadd()));
    }
    // The side is read back from where the symbol is drawn, its own offset
    // included (an arpeggio has no side). Where the definition would leave
    // the mark on the other side (a caesura's symbol lies 36 below its
    // vertical position of 12; a definition without a vertical position
    // has nothing to flip), the symbol is drawn at 0, or 100 over to the
    // other side where flipped.
    if (!StartsWith(name_, "arpeggiate") && definition_) {
      const std::int32_t yoffset = definition_->Yoffset();
      // For an unflipped caesura in mode 0, Noteadd 12 and Yoffset -36 give -24, which reads as
      // flipped. Place 0 then makes Noteadd 0 + 36 = 36, and 36 - 36 = 0 reads as unflipped.
      if (ArticulationFlipped(mode, std::int32_t{mark->Noteadd()} + yoffset) != flip) {
        const std::int32_t place = !flip ? 0 : mode == 3 ? 100 : -100;
        // Yoffset is subtracted because it is added again when the side is read. The sum is formed
        // in 64 bits and clamped, so an extreme Yoffset cannot wrap round to the opposite side.
        mark->Noteadd(rt::clamped16(std::int64_t{place} - yoffset));
      }
    }
    return mark;
  });
}

std::unique_ptr<Articulation> XmlArticulations::CreateForFinale(std::int32_t entry, const std::string& key,
                                                                 PlacementSide& side, const std::string& placement,
                                                                 const std::string& stem) {
  if (key.empty()) return nullptr;
  return model::GuardWithWords(
      "XmlArticulations CreateForFinale error ", Code(0x8004052C),
      [&] { return " for articulation \"" + key + "\""; }, model::AddFailure::Logged, [&] {
        const auto item = List().item(key);  // an absent key is runtime error 5
        // An entry catalogued without a definition is treated as mode 0, the note-head side.
        const std::int16_t mode =
            item->Definition() ? static_cast<std::int16_t>(item->Definition()->Placement()) : std::int16_t{0};
        // Asks for the definition's unflipped side; only modes 0 and 1 use the answer, because
        // their side depends on the stem.
        const std::string defaultSide = side.ConvertPlacement(mode, false, stem);
        bool flip = false;
        if (mode == 0 || mode == 1) {
          // A rest has no stem to give the side: its marks stand above it
          // unless they are placed below, as the export reads them back.
          const std::string normal = stem.empty() ? std::string("above") : defaultSide;
          // Flips only when both sides are known and differ. A mark on a rest with placement
          // "below" is flipped, while an empty placement leaves the mark on its default side.
          flip = !normal.empty() && !placement.empty() && normal != placement;
        } else if (mode == 2) {
          // Modes 2 and 3 have a fixed side, so only an explicit request for the opposite one
          // flips them, and the stem has no influence.
          flip = placement == "below";
        } else if (mode == 3) {
          flip = placement == "above";
        }
        return item->CreateForFinale(entry, mode, flip);
      });
}

}  // namespace trelmont
