// Text repeats: a sound jump or jump target becomes a text repeat style (its
// text, font and frame) and the text repeat that places it in its measure.
#include <cstdint>
#include <string>
#include <vector>

#include "common/errors.hpp"
#include "common/skipped_marks.hpp"
#include "import/loading_support.hpp"
#include "import/measure_pass.hpp"
#include "import/run.hpp"
#include "records/answers.hpp"
#include "records/measure.hpp"
#include "records/repeats.hpp"
#include "runtime/numbers.hpp"

namespace trelmont::importing {

namespace {

using answers::Code;

// The signs in the music font.
constexpr std::string_view kSegnoSign = "%";
constexpr std::string_view kCodaSign = "\u00DE";

struct RepeatText {
  std::string text;
  bool music = false;
  bool rehearsal = false;
  bool bold = false;
  bool italic = false;
  bool placeholder = false;
};

bool IsText(const std::string& tag) { return tag == "words" || tag == "rehearsal"; }

// Bold and italic from a text element's attributes, each only where given.
void TakeStyle(const dom::Node& element, RepeatText& r) {
  if (auto weight = element.getAttribute("font-weight")) r.bold = *weight == "bold";
  if (auto style = element.getAttribute("font-style")) r.italic = *style == "italic";
}

std::string_view SignOf(const std::string& tag) {
  if (tag == "coda") return kCodaSign;
  if (tag == "segno") return kSegnoSign;
  return {};
}

// What the direction shows, as the text of a repeat style.
RepeatText BuildText(const dom::Node& direction, bool isTarget) {
  RepeatText r;
  std::vector<dom::Node> children;
  for (const dom::Node& child : direction.selectNodes("direction-type/*")) children.push_back(child);
  std::vector<std::string> tags;
  for (const dom::Node& child : children) tags.push_back(child.tagName());

  if (children.size() == 1) {
    if (IsText(tags[0])) {
      r.text = children[0].text();
      r.rehearsal = tags[0] == "rehearsal";
      TakeStyle(children[0], r);
    } else if (!SignOf(tags[0]).empty()) {
      r.text = SignOf(tags[0]);
      r.music = true;
    }
  } else if (children.size() == 2 && tags[0] == tags[1]) {
    if (IsText(tags[0])) {
      r.text = children[0].text() + children[1].text();
      r.rehearsal = tags[0] == "rehearsal";
      TakeStyle(children[0], r);
    } else if (!SignOf(tags[0]).empty()) {
      r.text = std::string(SignOf(tags[0])) + std::string(SignOf(tags[0]));
      r.music = true;
    }
  } else if (children.size() == 2) {
    // Words with a sign: a jump keeps a place for the sign.
    if (IsText(tags[0])) {
      r.text = children[0].text();
      if (!isTarget) {
        r.text += " #";
        r.placeholder = true;
      }
      TakeStyle(children[0], r);
    } else if (IsText(tags[1])) {
      r.text = children[1].text();
      if (!isTarget) {
        r.text = "# " + r.text;
        r.placeholder = true;
      }
      TakeStyle(children[1], r);
    }
  } else {
    for (std::size_t i = 0; i < children.size(); ++i) {
      if (IsText(tags[i])) {
        r.text += children[i].text();
        TakeStyle(children[i], r);
      } else if (!SignOf(tags[i]).empty() && !isTarget && !r.placeholder) {
        r.text += " #";
        r.placeholder = true;
      }
    }
  }
  return r;
}

// The signs of the direction that the text does not show: those beside a
// target's words, and those beside a jump's words past the one its text
// keeps a place for.
std::vector<dom::Node> SignsLeftOut(const dom::Node& direction, const RepeatText& r) {
  if (r.music) return {};
  std::vector<dom::Node> signs;
  for (const dom::Node& child : direction.selectNodes("direction-type/*"))
    if (!SignOf(child.tagName()).empty()) signs.push_back(child);
  if (r.placeholder && !signs.empty()) signs.erase(signs.begin());
  return signs;
}

// The direction of the entry's sound; null for a sound outside a direction.
dom::Node DirectionOf(const JumpEntry& entry) {
  const dom::Node parent = entry.Element.parentNode();
  return parent && parent.nodeName() == "direction" ? parent : dom::Node();
}

RepeatText TextOf(const JumpEntry& entry) {
  const dom::Node direction = DirectionOf(entry);
  return direction ? BuildText(direction, entry.IsTarget) : RepeatText{};
}

// Whether the direction stands at its measure's start: the notes, backups
// and forwards before it in the measure come to no time.
bool AtMeasureStart(const dom::Node& direction) {
  std::int64_t time = 0;
  for (dom::Node c = direction.parentNode().firstChild(); c && !(c == direction); c = c.nextSibling()) {
    if (!c.isElement("note") && !c.isElement("backup") && !c.isElement("forward")) continue;
    if (c.isElement("note") && (loading::hasChild(c, "grace") || loading::hasChild(c, "chord"))) continue;
    const std::int64_t duration = rt::int32Of(loading::childText(c, "duration")).value_or(0);
    time += c.isElement("backup") ? -duration : duration;
  }
  return time <= 0;
}

// The text repeat of one entry; where it goes `nowhere` (a jump whose sound
// is left out), its words alone, acting on no pass, at the measure's start
// where its direction stands there, else at its end: no place is kept for a
// target's text.
void WriteTextRepeat(Run& run, JumpEntry& entry, std::int16_t target, bool nowhere) {
  Guard("FromXml LoadTextRepeat error ", Code(0x800404CA), [&] {
    const MarkPlace place{entry.PartNumber, entry.MeasureText, "sound", entry.Measure};
    const dom::Node direction = DirectionOf(entry);
    const RepeatText r = direction ? BuildText(direction, entry.IsTarget || nowhere) : RepeatText{};
    if (r.text.empty()) {
      SkipMark(place, "the " + entry.Kind + " shows no text or sign for the host's text repeat to hold");
      return;
    }
    if (!r.music)
      loading::NoteReplacedCharacters(run, place, entry.Measure, r.rehearsal ? "rehearsal" : "words", r.text);
    for (const dom::Node& sign : SignsLeftOut(direction, r))
      SkipMark({entry.PartNumber, entry.MeasureText, sign.tagName(), entry.Measure},
               "the host's text repeat of the " + entry.Kind + " shows its words" +
                   (r.placeholder ? " and one sign" : ", not the sign beside them"));

    TextRepeatStyle style;
    style.Create(-1, 0);
    if (r.music) {
      style.Font(Prefs(run.MusicFontPrefs).Font());
      style.Size(Prefs(run.MusicFontPrefs).Size());
    } else {
      style.Font(Prefs(run.TextFontPrefs).Font());
      style.Size(Prefs(run.TextFontPrefs).Size());
      if (r.italic) style.Efx(static_cast<std::int16_t>(style.Efx() | 2));
      if (r.bold) style.Efx(static_cast<std::int16_t>(style.Efx() | 1));
    }
    style.Lineadd(30);
    if (r.placeholder) style.Flag(TextRepeatStyle::kHashIsTargetText);
    if (!entry.IsTarget) style.Flag(static_cast<std::int16_t>(style.Flag() | TextRepeatStyle::kJumpText));
    if (r.rehearsal) style.Flag(static_cast<std::int16_t>(style.Flag() | TextRepeatStyle::kEnclosed));
    style.Save();
    const std::int16_t number = style.Cmper();

    TextRepeatStyleText text;
    text.Create(number, 0);
    text.Text(r.text);
    text.Save();

    if (r.rehearsal) {
      RepeatEnclosure enclosure;
      enclosure.Create(number, 0);
      enclosure.XAdd(0);
      enclosure.YAdd(0);
      enclosure.XMargin(18);
      enclosure.YMargin(18);
      enclosure.LineWidth(run.EnclosureLineWidth);
      enclosure.Flag(RepeatEnclosure::kImportedFrame);
      enclosure.Save();
    }

    TextRepeat repeat;
    repeat.Create(entry.Measure, -1);
    repeat.Repnum(number);
    if (entry.Kind == "segno" || entry.Kind == "coda") {
      repeat.Flag(TextRepeat::kAtMeasureStart);
    } else if (nowhere && StandsAtMeasureStart(entry)) {
      repeat.Flag(TextRepeat::kAtMeasureStart);
    } else if (nowhere) {
      repeat.Flag(TextRepeat::kJumpWhenActuated);
      repeat.Actuate(0);
    } else if (entry.Kind == "dalsegno" || entry.Kind == "tocoda") {
      repeat.Target(target);
      repeat.Flag(TextRepeat::kJumpWhenActuated | TextRepeat::kTargetIsDefinition);
      repeat.Actuate(entry.Kind == "dalsegno" ? 1 : 2);
    } else if (entry.Kind == "dacapo") {
      repeat.Target(1);
      repeat.Flag(TextRepeat::kJumpWhenActuated);
      repeat.Actuate(1);
    } else if (entry.Kind == "fine") {
      repeat.Flag(TextRepeat::kFine);
      repeat.Actuate(2);
    }
    repeat.Save();

    MeasureSpec measure;
    measure.Load(entry.Measure, 0);
    measure.Meflag(static_cast<std::int16_t>(measure.Meflag() | 1));
    measure.Save();

    entry.Repnum = number;
  });
}

}  // namespace

bool ShowsText(const JumpEntry& entry) { return !TextOf(entry).text.empty(); }

bool StandsAtMeasureStart(const JumpEntry& entry) {
  const dom::Node direction = DirectionOf(entry);
  return direction && AtMeasureStart(direction);
}

void LoadTextRepeat(Run& run, JumpEntry& entry, std::int16_t target) { WriteTextRepeat(run, entry, target, false); }

void LoadJumpWords(Run& run, JumpEntry& entry) { WriteTextRepeat(run, entry, 0, true); }

}  // namespace trelmont::importing
