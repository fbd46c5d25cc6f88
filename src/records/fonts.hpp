#pragma once
// The document's font table (FontName, over the host record FontInfo) and
// three preference records read by their number: a layer's stem and rest
// rules (LayerPrefs), the default font of a kind of text (DefaultFontPrefs)
// and the default shape of tuplets (TupletPrefs).
#include <string>
#include <string_view>

#include "records/answers.hpp"
#include "records/record.hpp"

namespace trelmont {

// One entry of the font table: the name of a font number and its character
// set. After every successful create, load and next the object works out the
// locale of the set: a Windows font of the Russian set (204) has the locale
// 1049 and the language "ru", every other font none.
class FontName : public records::Record<records::data::FontInfo> {
 public:
  using Record::Create;
  using Record::GetNext;
  using Record::Load;
  static constexpr records::ClassInfo kInfo{
      .className = "FontName",
      .record = "FontInfo",
      .textName = "FontName",
      .sites = {.createFailed = answers::Code(0x80040440), .loadNewFailed = answers::Code(0x80040441),
                .absent = answers::FontNameAbsent, .noNext = answers::FontNameNoNext},
      .handlers = {.create = answers::Code(0x8004043D), .load = answers::Code(0x8004043E),
                   .next = answers::Code(0x800406AC)},
      .showCreate = 1,
  };

  std::string Language() const { return language_; }
  std::int32_t Locale() const { return locale_; }
  bool MacFont() const { return (CharsetAndOS_ & 0x1000) != 0; }
  bool SymbolFont() const { return (CharsetAndOS_ & 0xFFF) == 2; }
  bool WesternFont() const { return (CharsetAndOS_ & 0xFFF) == 0; }
  bool WindowsFont() const { return (CharsetAndOS_ & 0x2000) != 0; }

 protected:
  const records::ClassInfo& info() const override { return kInfo; }
  void afterLoad() override { ComputeLocale(); }

 private:
  void ComputeLocale();
  std::string language_;
  std::int32_t locale_ = 0;
};

// A layer's preferences; its two fields change only by Load.
class LayerPrefs : public records::Record<records::data::LayerPrefs> {
 public:
  using Record::Load;
  static constexpr records::ClassInfo kInfo{
      .className = "LayerPrefs",
      .record = "LayerPrefs",
      .textName = "LayerPrefs",
      .sites = {.absent = answers::Code(0x8004049A)},
      .handlers = {.load = answers::Code(0x8004049B)},
  };

  // Bits of `Flag` (2002 on): the layer's notes play and take space;
  // without them they are cue notes and take none.
  static constexpr std::int16_t kPlays = 0x1000;
  static constexpr std::int16_t kSpaces = 0x2000;

  std::int16_t Restoffset() const { return Record::Restoffset(); }
  std::int16_t Flag() const { return Record::Flag(); }
  // The stem direction that the layer imposes on its notes: "up", "down" or
  // empty. count2 counts when the flags say so (0x4000), else count1.
  std::string DefaultStem(std::int16_t count1, std::int16_t count2) const;

 protected:
  const records::ClassInfo& info() const override { return kInfo; }
};

// The default font, size and effects of one kind of text. Load also fetches
// the font's name, after a successful load only.
class DefaultFontPrefs : public records::Record<records::data::DefaultFontPrefs> {
 public:
  using Record::Load;
  static constexpr records::ClassInfo kInfo{
      .className = "DefaultFontPrefs",
      .record = "DefaultFontPrefs",
      .textName = "DefaultFontPrefs",
      .sites = {.absent = answers::Code(0x80040647)},
      .handlers = {.load = answers::Code(0x80040648)},
  };

  std::string FontName() const { return fontName_; }
  void FontName(std::string_view name) { fontName_ = name; }
  // The caret commands that select this font, size and effects.
  std::string CaretCommands() const;

 protected:
  const records::ClassInfo& info() const override { return kInfo; }
  void afterLoad() override;

 private:
  std::string fontName_;
};

class TupletPrefs : public records::Record<records::data::TupletPrefs> {
 public:
  using Record::Load;
  static constexpr records::ClassInfo kInfo{
      .className = "TupletPrefs",
      .record = "TupletPrefs",
      .textName = "TupletPrefs",
      .sites = {.absent = answers::Code(0x80040649)},
      .handlers = {.load = answers::Code(0x8004064A)},
  };

 protected:
  const records::ClassInfo& info() const override { return kInfo; }
};

}  // namespace trelmont
