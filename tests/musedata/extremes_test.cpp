// Inputs far beyond what real files hold: each ends with a correct result or
// the converter's own error, never a crash, a hang or a failure of another
// kind. (Hundreds of thousands of records are benchmarks: bench/.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "helpers.hpp"

namespace vannoway::test {
namespace {

class Extremes : public ConverterTest {};

TEST_F(Extremes, LinesOfAMegabyte) {
  const std::string mega(1 << 20, 'x');
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    bool save = true;  // written back too (for the comment, only its reading is checked here)
  };
  const Case cases[] = {
      {"title", {"Rights", "", "", "03/15/96 X", "WK#:1 MV#:1", "Source", mega, "Movement", "Violin", "",
                 "Group memberships: score", "score: part 1 of 1", "$  K:0 Q:4 T:4/4 C:4", "C4     4        q",
                 "/END"}},
      {"lyric", header() + std::vector<std::string>{"$  K:0 Q:4 T:4/4 C:4", "C4     4        q     u" +
                                                        std::string(20, ' ') + mega, "/END"}},
      {"comment", header() + std::vector<std::string>{"$  K:0 Q:4 T:4/4 C:4", "@" + mega, "C4     4        q", "/END"},
       false},
      {"measure number", header() + std::vector<std::string>{"$  K:0 Q:4 T:4/4 C:4", "C4     4        q",
                                                              "measure " + mega, "C4     4        q", "/END"}},
      {"no line end", header() + std::vector<std::string>{"$  K:0 Q:4 T:4/4 C:4"}},
  };
  for (const Case& c : cases) {
    std::string bytes = lines(c.lines);
    if (std::string(c.what) == "no line end") bytes += "C4     4        q" + mega;
    MuseData m;
    try {
      const bool ok = m.Load(write("mega.md", bytes));
      if (!ok) continue;
      EXPECT_TRUE(m.XML()->documentElement().selectSingleNode("part")) << c.what;
      if (c.save) {
        MuseData w;
        w.setXML(m.XML());
        EXPECT_TRUE(w.Save(path("mega.out.md"))) << c.what;
      }
    } catch (const rt::Error& e) {
      EXPECT_EQ(e.source(), "MuseDataQuavrel") << c.what << ": " << e.description();
    }
  }
}

}  // namespace
}  // namespace vannoway::test
