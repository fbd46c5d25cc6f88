// Figured-bass records ("f") to `figured-bass` fragments and back.
#include <gtest/gtest.h>

#include "marks_fake_host.hpp"
#include "musedata/figured_bass.hpp"
#include "musedata/suggestions.hpp"
#include "runtime/error.hpp"

namespace vannoway::testing {
namespace {

std::string read(FakeHost& host, const std::string& rec) {
  host.current = rec;
  EXPECT_TRUE(ParseFiguredBass(host));
  EXPECT_EQ(host.note(), host.measure().lastChild());
  return childrenShape(host.measure().lastChild());
}

TEST(FiguredBass, ReadFigures) {
  const std::pair<std::string, std::string> cases[] = {
      {at(at("f2", 8, "8"), 17, "6 4#"),
       "<figure><figure-number>6</figure-number></figure>"
       "<figure><figure-number>4</figure-number><suffix>#</suffix></figure><duration>8</duration>"},
      {at(at("f2", 8, "8"), 17, "6    4#  "),
       "<figure><figure-number>6</figure-number></figure>"
       "<figure><figure-number>4</figure-number><suffix>#</suffix></figure><duration>8</duration>"},
      {at(at("f4", 7, "16"), 17, "# #6 #11 b"),
       "<figure><prefix>#</prefix></figure><figure><prefix>#</prefix><figure-number>6</figure-number></figure>"
       "<figure><prefix>#</prefix><figure-number>11</figure-number></figure><figure><figure-number/></figure>"
       "<duration>16</duration>"},
      {at(at("f3", 13, "*1"), 17, "n+ +b5 b#"),
       "<figure><prefix>n</prefix><suffix>+</suffix></figure>"
       "<figure><prefix>+</prefix><figure-number/><suffix>5</suffix></figure>"
       "<figure><figure-number/><suffix>#</suffix></figure><footnote>*</footnote><level>1</level>"},
      {at(at("f1", 8, "4"), 17, "65+"), "<figure><figure-number>65</figure-number><suffix>+</suffix></figure><duration>4</duration>"},
      // Figures that last as long as their bass note leave the duration blank.
      {at("f1", 17, "6"), "<figure><figure-number>6</figure-number></figure>"},
      // An accidental in brackets after a figure is that figure's where the
      // record counts them so ("6 (#)" is one figure), a figure of its own
      // where it counts it, or gives no count.
      {at("f1", 17, "6 (#)"), "<figure><figure-number>6</figure-number><suffix>(#)</suffix></figure>"},
      {at("f2", 17, "6 (#) 4# (n)"),
       "<figure><figure-number>6</figure-number><suffix>(#)</suffix></figure>"
       "<figure><figure-number>4</figure-number><suffix>#(n)</suffix></figure>"},
      {at("f2", 17, "6 (#)"),
       "<figure><figure-number>6</figure-number></figure><figure><prefix>(</prefix><suffix>#)</suffix></figure>"},
      {at("f", 17, "6 (#)"),
       "<figure><figure-number>6</figure-number></figure><figure><prefix>(</prefix><suffix>#)</suffix></figure>"},
      {at("f1", 17, "(#) 6"),
       "<figure><prefix>(</prefix><suffix>#)</suffix></figure><figure><figure-number>6</figure-number></figure>"},
  };
  for (const auto& [rec, expected] : cases) {
    FakeHost host;
    EXPECT_EQ(read(host, rec), expected) << "'" << rec << "'";
  }
}

// A short record and one whose figure columns are blank both lack figures: a
// figured bass without one would be no score.
TEST(FiguredBass, RecordWithoutFiguresIsRefused) {
  for (const std::string& rec : {at(at("f1", 8, "8"), 16, " "), at(at("f0", 8, "4"), 17, "    ")}) {
    FakeHost host;
    host.current = rec;
    try {
      ParseFiguredBass(host);
      ADD_FAILURE() << "no error: '" << rec << "'";
    } catch (const rt::Error& e) {
      EXPECT_EQ(e.number(), static_cast<std::int32_t>(0x8004178D));
      EXPECT_EQ(e.source(), "MuseDataQuavrel");
      EXPECT_EQ(e.description(), "No figures in figured bass record");
    }
    EXPECT_FALSE(host.measure().hasChildNodes());
  }
}

TEST(FiguredBass, WriteRecordAndItsPrintLine) {
  const std::pair<std::string, std::vector<std::string>> cases[] = {
      {"<figured-bass><figure><figure-number>6</figure-number></figure><figure><figure-number>4</figure-number>"
       "</figure><duration>8</duration></figured-bass>",
       {at(at("f2", 8, "8"), 17, "6 4")}},
      {"<figured-bass default-y=\"-20\" relative-x=\"5\"><figure><prefix>#</prefix><figure-number>6"
       "</figure-number><suffix>+</suffix></figure><duration>12</duration><voice>1</voice></figured-bass>",
       {at(at(at("f1", 7, "12"), 15, "1"), 17, "#6+"), "P C1:Y20x5"}},
      {"<figured-bass print-object=\"no\"><figure><figure-number/></figure><figure><figure-number>5"
       "</figure-number></figure><duration>4</duration></figured-bass>",
       {at(at("f2", 8, "4"), 17, "b 5"), "P C1:p2"}},
      // No duration: blank duration columns, as such records are read.
      {"<figured-bass><figure><figure-number>6</figure-number></figure></figured-bass>", {at("f1", 17, "6")}},
      // Ten figures or more: the count widens, the duration stays in 6-8.
      {"<figured-bass>" + [] {
         std::string f;
         for (int i = 0; i < 10; ++i) f += "<figure><figure-number>" + std::to_string(i) + "</figure-number></figure>";
         return f;
       }() + "<duration>2</duration></figured-bass>",
       {at(at("f10", 8, "2"), 17, "0 1 2 3 4 5 6 7 8 9")}},
      {"<figured-bass print-dot=\"no\" print-object=\"yes\" default-x=\"3\"><figure/><duration>4</duration>"
       "</figured-bass>",
       {at("f1", 8, "4"), "P C1:X3p3"}},
      {"<figured-bass print-dot=\"no\" print-object=\"no\"><duration>4</duration></figured-bass>",
       {at("f0", 8, "4"), "P C1:p1"}},
      {"<figured-bass relative-x=\"5 \"><duration>4</duration></figured-bass>", {at("f0", 8, "4"), "P C1:x5"}},
  };
  for (const auto& [xml, expected] : cases) {
    FakeHost host;
    host.print = "P C1:X9";  // left by an earlier note: not written again
    EXPECT_TRUE(SaveFiguredBass(host, fragment(host, xml)));
    EXPECT_EQ(host.lines, expected) << xml;
  }
}

TEST(FiguredBass, WrittenPrintLineReadsBack) {
  FakeHost host;
  SaveFiguredBass(host, fragment(host,
                                 "<figured-bass default-y=\"-20\" print-object=\"no\"><figure><figure-number>7"
                                 "</figure-number></figure><duration>8</duration></figured-bass>"));
  ASSERT_EQ(host.lines.size(), 2u);
  host.current = host.lines[0];
  ParseFiguredBass(host);
  host.current = host.lines[1];
  ParsePrintSuggestion(host);
  EXPECT_EQ(shape(host.measure().lastChild()),
            "<figured-bass default-y=\"-20\" print-object=\"no\" print-dot=\"yes\"><figure><figure-number>7"
            "</figure-number></figure><duration>8</duration></figured-bass>");
}

// A figure with its accidental in brackets is written as one, and the
// record counts it so, as it was read.
TEST(FiguredBass, ABracketedAccidentalReadsBackWithItsFigure) {
  FakeHost host;
  host.current = at(at("f1", 8, "4"), 17, "6 (#)");
  ParseFiguredBass(host);
  const std::string read = shape(host.measure().lastChild());
  SaveFiguredBass(host, host.measure().lastChild());
  EXPECT_EQ(host.lines, std::vector<std::string>{at(at("f1", 8, "4"), 17, "6(#)")});
  host.current = host.lines[0];
  ParseFiguredBass(host);
  EXPECT_EQ(shape(host.measure().lastChild()), read);
}

// A duration its three columns cannot hold ends the save with the writer's
// number, before its line is written.
TEST(FiguredBass, WriterFailures) {
  FakeHost host;
  try {
    SaveFiguredBass(host, fragment(host, "<figured-bass><duration>1024</duration></figured-bass>"));
    ADD_FAILURE() << "no error";
  } catch (const rt::Error& e) {
    EXPECT_EQ(e.number(), static_cast<std::int32_t>(0x800417AB));
    EXPECT_EQ(e.description(), "The duration 1024 does not fit MuseData's three duration columns");
  }
  EXPECT_TRUE(host.lines.empty());
}

}  // namespace
}  // namespace vannoway::testing
