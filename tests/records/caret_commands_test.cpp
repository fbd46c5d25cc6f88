// The caret-command prefix of a default font, classed by the document's
// font table: 8192 for a text font, 8194 for a music font.
#include <gtest/gtest.h>

#include "host/new_document.hpp"
#include "host/services.hpp"
#include "record_test_util.hpp"
#include "records/fonts.hpp"

namespace trelmont::test {
namespace {

class CaretCommands : public RecordTest {};

TEST_F(CaretCommands, TextAndMusicFonts) {
  doc.adopt(host::newDocument());
  host::Services services(module);
  DefaultFontPrefs music;
  music.Load(0);  // Maestro, 24
  EXPECT_EQ(music.CaretCommands(), "^font(Maestro,8194)^size(24)^efx(plain)");
  DefaultFontPrefs text;
  text.Load(8);  // Times New Roman, 12
  text.Efx(3);
  EXPECT_EQ(text.CaretCommands(), "^font(Times New Roman,8192)^size(12)^efx(plain)^efx(bold)^efx(italic)");
  EXPECT_TRUE(log.empty());
}

}  // namespace
}  // namespace trelmont::test
