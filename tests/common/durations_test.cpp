#include "common/durations.hpp"

#include <optional>
#include <utility>

#include "notation_support.hpp"
#include "xml_fixture.hpp"

namespace trelmont {
namespace {

using testing::code;
using testing::raisedBy;

class Durations : public testing::LoggedTest {};

TEST_F(Durations, BeatTypesAndBeatLengthsShareOneTable) {
  const std::pair<std::int16_t, std::int16_t> table[] = {{1, 4096}, {2, 2048}, {4, 1024}, {8, 512},   {16, 256},
                                                         {32, 128}, {64, 64},  {128, 32}, {256, 16},  {512, 8},
                                                         {1024, 4}, {2048, 2}, {4096, 1}};
  for (const auto& [arg, edu] : table) {
    EXPECT_EQ(EdusPerBeatType(arg), edu) << arg;
    EXPECT_EQ(EdusPerBeatType(edu), arg) << edu;
  }
}

TEST_F(Durations, BeatTypeOutsideTheTableIsAnUnloggedAnswer) {
  for (const std::int16_t bad : {0, -4, 3, 6, 12, 8192, -32768}) {
    const rt::Error e = raisedBy([&] { EdusPerBeatType(bad); });
    EXPECT_EQ(e.number(), code(0x800402E1)) << bad;
    EXPECT_EQ(e.source(), "RarureRodoDi");
    EXPECT_EQ(e.description(), "Unknown time signature beat type " + std::to_string(bad));
  }
  EXPECT_TRUE(log.empty());
}

TEST_F(Durations, SymbolicDurationsWithDots) {
  struct Case {
    const char* type;
    std::int16_t dots;
    std::int16_t edu;
  };
  const Case cases[] = {
      {"whole", 0, 4096},   {"half", 0, 2048},     {"quarter", 0, 1024}, {"eighth", 0, 512},
      {"16th", 0, 256},     {"sixteenth", 0, 256}, {"32nd", 0, 128},     {"64th", 0, 64},
      {"128th", 0, 32},     {"256th", 0, 16},      {"breve", 0, 8192},   {"long", 0, 16384},
      {"quarter", 1, 1536}, {"half", 2, 3584},     {"long", 3, 30720},   {"16th", 1, 384},
      {"sixteenth", 1, 384}, {"eighth", -1, 512},  {"256th", 5, 31},     {"long", 14, 32767},
      {"long", 32767, 32767}, {"Quarter", 0, 0},   {"", 3, 0},           {"quarter ", 0, 0},
      {"whole", 1, 6144},
  };
  for (const Case& c : cases) EXPECT_EQ(GetSymbolicDuration(c.type, c.dots), c.edu) << c.type << " " << c.dots;
}

// The other way: a time as the plain or dotted value it is drawn as, none
// for a time no value of up to four dots is.
TEST_F(Durations, NoteValueNames) {
  struct Case {
    std::int32_t edu;
    const char* name;
  };
  const Case cases[] = {
      {512, "eighth"},  {768, "dotted eighth"},  {1792, "double-dotted quarter"}, {31744, "long with 4 dots"},
      {16, "256th"},    {1280, ""},               {17, ""},                        {0, ""},
      {-512, ""},       {32768, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(NoteValueName(c.edu), c.name) << c.edu;
}

TEST_F(Durations, ActualDurationUndoesTheTupletBeforeConverting) {
  testing::XmlFixture xml;
  const dom::Node triplet = xml.element("<time-modification><actual-notes>3</actual-notes>"
                                        "<normal-notes>2</normal-notes></time-modification>");
  const dom::Node onlyActual = xml.element("<time-modification><actual-notes>3</actual-notes></time-modification>");
  const dom::Node nonNumeric = xml.element(
      "<time-modification><actual-notes>three</actual-notes><normal-notes>2</normal-notes></time-modification>");
  const dom::Node zero = xml.element(
      "<time-modification><actual-notes>0</actual-notes><normal-notes>2</normal-notes></time-modification>");
  const dom::Node rounded = xml.element(
      "<time-modification><actual-notes> 2.5 </actual-notes><normal-notes>1.5</normal-notes></time-modification>");
  struct Case {
    std::int32_t duration, divisions;
    dom::Node tm;
    std::int32_t edu;
  };
  const Case cases[] = {
      {2, 6, triplet, 512},      {1, 1, {}, 1024},         {1, 3, {}, 341},         {3, 6, onlyActual, 512},
      {3, 6, nonNumeric, 512},   {3, 6, zero, 512},         {2, 6, rounded, 341},    {-2, 6, {}, -341},
      {5, 3, triplet, 2560},      {2097151, 1, {}, 2147482624},
      // Past 32 bits times 1024, though the times are plain: a whole note
      // at 600,000 divisions, an eighth triplet at 6,000,000.
      {2400000, 600000, {}, 4096}, {2000000, 6000000, triplet, 512},
  };
  for (const Case& c : cases) EXPECT_EQ(GetActualDuration(c.duration, c.divisions, c.tm), c.edu) << c.duration;
  EXPECT_TRUE(log.empty());
}

// A note lasting a tuplet's share of its value, a time no whole EDU: the
// ratio that gives it; none where the time is whole or past 16 bits.
TEST_F(Durations, ShareOfItsValue) {
  struct Case {
    std::int32_t value, duration, divisions;
    std::optional<std::pair<std::int32_t, std::int32_t>> ratio;
  };
  const Case cases[] = {
      {512, 2, 6, {{3, 2}}},       // an eighth lasting a third of a quarter
      {256, 1, 6, {{3, 2}}},       // a sixteenth lasting a sixth
      {1024, 1, 3, {{3, 1}}},      // a quarter lasting a third
      {512, 1, 7, {{7, 2}}},       // an eighth lasting a seventh
      {768, 2, 3, {{9, 8}}},       // a dotted eighth lasting two thirds
      {512, 3, 6, std::nullopt},   // its own time
      {512, 1, 4, std::nullopt},   // a sixteenth's time: whole EDU
      {0, 1, 3, std::nullopt},     {512, 0, 3, std::nullopt}, {512, 1, 0, std::nullopt},
      {16384, 1, 100003, std::nullopt},  // 1,600,048 in the time of 1
  };
  for (const Case& c : cases) {
    const std::optional<TimeRatio> r = ShareOfItsValue(c.value, c.duration, c.divisions);
    ASSERT_EQ(r.has_value(), c.ratio.has_value()) << c.value << " " << c.duration << " " << c.divisions;
    if (r) {
      EXPECT_EQ(std::make_pair(r->actual, r->normal), *c.ratio) << c.value << " " << c.duration;
    }
  }
}

TEST_F(Durations, ActualDurationFailures) {
  testing::XmlFixture xml;
  // The caller names where the divisions are missing: no internal line
  // stands before its message in the log.
  const rt::Error none = raisedBy([] { GetActualDuration(4, 0, {}); });
  EXPECT_OWN_ERROR(none, 0x80040313);
  EXPECT_TRUE(log.empty());

  log.clear();
  const rt::Error big = raisedBy([] { GetActualDuration(3000000, 1, {}); });
  EXPECT_OWN_ERROR(big, 0x80040314);
  EXPECT_EQ(log, std::vector<std::string>{"GetActualDuration overflow: duration = 3000000, divisions = 1"});

  // The scaled time past 32 bits; and one past 64 bits once times 1024.
  log.clear();
  const dom::Node huge = xml.element(
      "<time-modification><actual-notes>2000000</actual-notes><normal-notes>1</normal-notes></time-modification>");
  EXPECT_OWN_ERROR(raisedBy([&] { GetActualDuration(2000, 7, huge); }), 0x80040314);
  EXPECT_EQ(log, std::vector<std::string>{"GetActualDuration overflow: duration = 2000, divisions = 7"});
  log.clear();
  const dom::Node largest = xml.element(
      "<time-modification><actual-notes>2147483647</actual-notes><normal-notes>1</normal-notes></time-modification>");
  EXPECT_OWN_ERROR(raisedBy([&] { GetActualDuration(2147483647, 2147483647, largest); }), 0x80040314);

  // The smallest 32-bit value divided by -1 has no 32-bit quotient: an
  // overflow like the others, not a trap.
  log.clear();
  EXPECT_OWN_ERROR(raisedBy([] { GetActualDuration(-2097152, -1, {}); }), 0x80040314);
  EXPECT_EQ(log, std::vector<std::string>{"GetActualDuration overflow: duration = -2097152, divisions = -1"});
}

TEST_F(Durations, LeastCommonMultiple) {
  struct Case {
    std::int32_t a, b, lcm;
  };
  const Case cases[] = {{0, 0, 0}, {4, 6, 12}, {0, 5, 0}, {7, 0, 0}, {1024, 6, 3072}, {3, 3, 3},
                        {-4, 6, -12}, {4, -6, 12}, {46340, 2, 46340}};
  for (const Case& c : cases) EXPECT_EQ(LeastCommonMultiple(c.a, c.b), c.lcm) << c.a << " " << c.b;
  EXPECT_TRUE(log.empty());

  EXPECT_OWN_ERROR(raisedBy([] { LeastCommonMultiple(65536, 65536); }), 0x80040662);
  EXPECT_EQ(log, std::vector<std::string>{"LeastCommonMultiple error 6: Overflow"});
}

}  // namespace
}  // namespace trelmont
