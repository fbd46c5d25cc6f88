#include "host/new_document.hpp"

#include <initializer_list>
#include <utility>

#include "runtime/codepage.hpp"
#include "runtime/error.hpp"

namespace host {

namespace {

using Values = std::initializer_list<std::pair<std::string_view, std::int32_t>>;

void add(Document& doc, std::string_view kindName, Key key, Values values = {}, std::string_view textField = {},
         std::string_view text = {}) {
  const KindSpec& kind = *findKind(kindName);
  Record r = doc.blank(kind);
  for (const auto& [name, value] : values) r.nums[kind.field(name)->slot] = value;
  if (!textField.empty()) r.texts[kind.field(textField)->slot] = rt::toAnsi(text, 1252);
  doc.put(kind, key, std::move(r));
}

Key k(std::int32_t a, std::int32_t b = 0, std::int32_t c = 0) { return Key{{a, b, c}}; }

}  // namespace

Document newDocument(const TemplateShape& shape) {
  if (shape.measures < 1 || shape.measures > 32767 || shape.staves < 1 || shape.staves > 32767)
    rt::raiseRuntime(rt::err::InvalidCall, "document template shape");
  Document doc;

  // Measures in common time (a quarter is 1024 EDU) with ordinary barlines.
  for (int m = 1; m <= shape.measures; ++m)
    add(doc, "MeasureSpec", k(m), {{"Beats", 4}, {"DivBeat", 1024}, {"Meflag", kOrdinaryBarline}});
  // Staves, each in its slot of the score's staff list.
  for (int s = 1; s <= shape.staves; ++s) {
    add(doc, "StaffSpec", k(s),
        {{"StaffID", s}, {"AltFlag", kEveryLayerShown}, {"TopLines", kFiveLines}, {"MoreFlags", kItemsShown}});
    add(doc, "InstrumentUsed", k(0, s - 1), {{"Inst", s}});
  }

  // Fonts: font 0, the default text font that a text whose font was never
  // set is read in, then the fonts numbered from 1; and the font
  // preferences that the import reads.
  if (shape.fontZero) add(doc, "FontInfo", k(0), {}, "Text", "Times New Roman");
  add(doc, "FontInfo", k(1), {}, "Text", "Times New Roman");
  add(doc, "FontInfo", k(2), {}, "Text", "Arial");
  add(doc, "FontInfo", k(3), {}, "Text", "Maestro");
  add(doc, "FontInfo", k(4), {}, "Text", "EngraverFontSet");
  add(doc, "DefaultFontPrefs", k(0), {{"Font", 3}, {"Size", 24}});
  for (int pref : {8, 9, 10, 11, 19, 24, 27, 28}) add(doc, "DefaultFontPrefs", k(pref), {{"Font", 1}, {"Size", 12}});
  for (int layer = 0; layer < 4; ++layer) add(doc, "LayerPrefs", k(layer), {{"Flag", 0x3000}});
  add(doc, "TupletPrefs", k(0), {{"Tupnum", 3}, {"Tupsymdur", 512}, {"Refnum", 2}, {"Refdur", 512}});

  // Document option records.
  const Key opt = k(-2);
  add(doc, "Settings09", opt, {{"FinalBarline", 1}});
  add(doc, "Settings12", opt, {{"KeysigCancelOutgoing", 1}});
  add(doc, "Settings13", opt, {{"MetronomeBeat", 1024}, {"ClefPercent", 75}});
  add(doc, "Settings19", opt, {{"AbbrCommon", 1}, {"AbbrCut", 1}, {"SymCommon", 67}, {"SymCut", 99}});
  add(doc, "Settings25", opt, {{"MeasureWidth", 288}, {"StartNumbering", 2}, {"SymbolMeasures", 9}});
  add(doc, "Settings27", opt, {{"EnclosureWidth", 4}});
  add(doc, "Settings39", opt, {{"MetronomeSpeed", 96}});
  add(doc, "Settings41", opt);
  add(doc, "Settings44", opt);
  add(doc, "Settings51", opt);
  add(doc, "Settings56", opt);
  add(doc, "Settings72", opt, {{"FrontHookLength", 24}, {"Textpos", 12}, {"Textline", -36}});
  add(doc, "Settings76", opt, {{"BackHookLength", 24}});
  add(doc, "Settings92", opt);
  add(doc, "Settings93", opt);
  add(doc, "FieldInfo", k(11), {{"Field1", 18}});  // default opening of wedges

  // Lyric baselines and the MIDI patch record.
  add(doc, "VerseBaseline", k(1), {{"Offset", -168}});
  add(doc, "ChorusBaseline", k(1), {{"Offset", -168}});
  add(doc, "SectionBaseline", k(1), {{"Offset", -168}});
  add(doc, "MidiPatch", k(0));
  // One measure-number region over the whole score, counting from 1, as a
  // new document has: the import renumbers from it (a pickup, implicit
  // measures) and the export reads the numbers back.
  add(doc, "MeasNumberRegion", k(1),
      {{"StartMeas", 1}, {"EndMeas", shape.measures + 1}, {"Base", 10}, {"Flag", 0x1000}});
  return doc;
}

}  // namespace host
