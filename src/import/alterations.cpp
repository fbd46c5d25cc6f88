// Note-level overrides: the direction of a starting tie, an alternate or
// reduced notehead, and quarter-tone accidentals, which the host shows only
// as a character of the accidental font.
#include <cstdint>
#include <memory>
#include <string>

#include "common/errors.hpp"
#include "common/finale_com.hpp"
#include "common/music_font.hpp"
#include "common/pitches.hpp"
#include "import/catalogues.hpp"
#include "import/loading_support.hpp"
#include "import/run.hpp"
#include "model/element_access.hpp"
#include "model/xml_part.hpp"
#include "model/xml_percussion.hpp"
#include "records/answers.hpp"
#include "records/fonts.hpp"
#include "records/frames.hpp"
#include "records/note_mods.hpp"
#include "runtime/numbers.hpp"
#include "runtime/strings.hpp"

namespace trelmont::importing {

namespace {

constexpr std::int16_t kTieUnder = TieAlteration::kDirectionSet | TieAlteration::kUnder;
// The size of a cue-size note or rest, in percent.
constexpr std::int16_t kSmallPercent = 65;

using answers::Code;

std::int16_t Character(std::int16_t code) { return static_cast<std::int16_t>(0xFF00 | (code & 0xFF)); }

}  // namespace

void LoadTieAlteration(Run&, Entry& entry, Note& note, const std::string& orientation,
                       const std::string& placement) {
  Guard("FromXml LoadTieAlteration error ", Code(0x80040521), [&] {
    TieAlteration tie;
    tie.Create(entry.Entnum(), -1);
    tie.NoteID(note.NoteID());
    if (!orientation.empty())
      tie.Flag(orientation == "under" ? kTieUnder : TieAlteration::kDirectionSet);
    else if (!placement.empty())
      tie.Flag(placement == "below" ? kTieUnder : TieAlteration::kDirectionSet);
    tie.Save();
    entry.Ef(entry.Ef() | ef::TieAlterations);
  });
}

void LoadNoteAlterations(Run& run, Entry& entry, Note* note, bool small, XmlPart& part, const dom::Node& notehead,
                         const std::string& instrumentId) {
  Guard("FromXml LoadNoteAlterations error ", Code(0x800404EA), [&] {
    // A rest is drawn small as an entry: the entry's size, which a rest
    // without a place (and so without a note) has too.
    if (!(entry.Ef() & ef::Note)) {
      if (small) {
        NoteMods size;
        size.Create(entry.Entnum(), -1);
        size.Percent(kSmallPercent);
        size.Save();
        entry.Ef(entry.Ef() | ef::NoteDetails);
      }
      small = false;
    }
    if (!note) return;
    const bool closed = entry.Dura() < 2048;
    const bool percussion = part.PercussionStaff();
    DefaultFontPrefs& music = Prefs(run.MusicFontPrefs);
    DefaultFontPrefs& heads = Prefs(run.NoteheadFontPrefs);
    const std::string firstFont = percussion ? heads.FontName() : music.FontName();
    const std::string secondFont = percussion ? music.FontName() : heads.FontName();
    bool needed = false;
    if (notehead) {
      needed = true;
      if (percussion && !instrumentId.empty()) {
        if (const std::shared_ptr<XmlPercussion> map = part.Percussion(instrumentId)) {
          const std::int16_t own = closed ? map->ClosedNotehead() : map->OpenNotehead();
          needed = GetNotehead(notehead, heads.FontName(), closed) != own;
        }
      }
    }
    if (!needed && !small) return;

    const std::int16_t first = needed ? GetNotehead(notehead, firstFont, closed) : std::int16_t{0};
    std::int16_t shown = first;  // the character the note shows, 0 for its plain head
    if (run.FinaleVersion < 2001) {
      NoteheadMods mods;
      mods.Create(entry.Entnum(), -1);
      mods.NoteID(note->NoteID());
      mods.Percent(small ? kSmallPercent : 0);
      if (first > 0) mods.Altnhead(Character(first));
      mods.Save();
    } else {
      NoteAlterations mods;
      mods.Create(entry.Entnum(), -1);
      mods.NoteID(note->NoteID());
      mods.Percent(small ? kSmallPercent : 100);
      if (first > 0) {
        mods.Altnhead(Character(first));
      } else if (needed && run.FinaleVersion >= 2002) {
        const std::int16_t second = GetNotehead(notehead, secondFont, closed);
        if (second > 0) {
          shown = second;
          mods.Altnhead(Character(second));
          // The record names the font in which the character was found.
          std::int16_t font = percussion ? music.Font() : heads.Font();
          if (font < 0) font = FxFontNameToNum(secondFont);
          mods.Font(font);
          mods.Flag(1);
          mods.Size(music.Size());
          mods.Efx(music.Efx());
        }
      }
      mods.Save();
    }
    // Only a font's parenthesised normal head holds the parentheses; any
    // other head shows without them.
    if (needed && loading::Attribute(notehead, "parentheses") == "yes" && !(notehead.text() == "normal" && shown > 0))
      SkipMark(loading::MarkAt(part, "notehead"),
               "the parentheses round a \"" + notehead.text() + "\" notehead have no character in the note's font",
               Many(
                   [](long n) {
                     return "the parentheses round the part's " + std::to_string(n) +
                            " noteheads of these kinds have no character in the note's font";
                   },
                   "\"" + notehead.text() + "\""));
    entry.Ef(entry.Ef() | ef::NoteDetails);
  });
}

namespace {

// The quarter-tone accidental of the alter of the note's `pitch` as the
// host holds it (`HoldAlter`: a quarter or three quarters of a tone, the
// nearest to what is written); "" for a half step or no pitch.
std::string HeldQuarterTone(const dom::Node& note) {
  const dom::Node pitch = model::childElement(note, "pitch");
  const std::string alter = model::childText(pitch, "alter");
  const std::int16_t step = StepXmlToFinale(loading::StepLetter(model::childText(pitch, "step")));
  if (!rt::isNumeric(alter) || step < 0) return {};
  switch (HoldAlter(step, rt::toDouble(alter), true).quarters) {
    case 1: return "quarter-sharp";
    case -1: return "quarter-flat";
    case 3: return "three-quarters-sharp";
    case -3: return "three-quarters-flat";
    default: return {};
  }
}

}  // namespace

std::int16_t GetAccidentalChar(Run& run, const std::string& accidental) {
  return Guard("FromXml GetAccidentalChar error ", Code(0x80040736), [&]() -> std::int16_t {
    const std::string name = rt::lower(accidental);
    DefaultFontPrefs& prefs = Prefs(run.AccidentalFontPrefs);
    std::int16_t character = 0;
    if (name == "quarter-flat")
      character = 66;
    else if (name == "quarter-sharp")
      character = 181;
    else if (name == "three-quarters-flat")
      character = 73;
    else if (name == "three-quarters-sharp")
      character = prefs.FontName() == "EngraverFontExtras" ? 229 : 247;
    if (character > 0 && prefs.Font() < 0) prefs.Font(FxFontNameToNum(prefs.FontName()));
    return character;
  });
}

void LoadAcciAlterations(Run& run, Entry& entry, Note& note, const dom::Node& element) {
  Guard("FromXml LoadAcciAlterations error ", Code(0x80040738), [&] {
    if (run.FinaleVersion < 2001 || !element) return;
    const dom::Node accidental = model::firstDescendant(element, "accidental");
    std::int16_t character = accidental ? GetAccidentalChar(run, rt::trim(accidental.text(), rt::kSpaces)) : 0;
    const bool shown = character > 0;
    // The host holds a pitch to the half step; a quarter tone lives in this
    // record, whose character the export reads back as the `alter`. A note
    // whose accidental is not shown (or names no quarter tone) keeps its
    // quarter tone here too.
    if (!shown) character = GetAccidentalChar(run, HeldQuarterTone(element));
    if (character <= 0) return;
    const DefaultFontPrefs& music = Prefs(run.MusicFontPrefs);
    AcciAlterations mods;
    mods.Create(entry.Entnum(), -1);
    mods.NoteID(note.NoteID());
    mods.Altacc(Character(character));
    mods.Font(Prefs(run.AccidentalFontPrefs).Font());
    mods.Size(music.Size());
    mods.Efx(music.Efx());
    mods.Flag(1);
    mods.Save();
    entry.Ef(entry.Ef() | ef::NoteDetails);
    if (shown) note.Flag(note.Flag() | nf::Accidental);
  });
}

}  // namespace trelmont::importing
