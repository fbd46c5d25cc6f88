/*
 * Checks how CreateKeyNonLinear turns the stored accidental tables of a key into a key element.
 * The tests put records into the document, ask for the element and compare its text. Amounts and
 * steps come from two tables read in parallel, so entry n of one belongs to entry n of the other.
 * Some input gives no node, as an octave of 31 steps does, and a missing table raises an error.
 */
#include "model/key_non_linear.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/model_fixture.hpp"

namespace trelmont {
namespace {

class KeyNonLinear : public test::ModelTest {
 protected:
  // The element as text, "(none)" for no node.
  std::string KeyText(std::int16_t key) {
    const dom::Node node = CreateKeyNonLinear(key, score);
    if (!node) return "(none)";
    // The element comes back outside any tree, so the caller has to append it where it belongs.
    EXPECT_FALSE(node.parentNode());
    return node.xml();
  }
  dom::Document score = dom::Document::create();
};

TEST_F(KeyNonLinear, FlatsOnBAndEOfTheFixture) {
  UseFixture("score_defaults.txt");
  EXPECT_EQ(
      KeyText(16384),
      "<key><key-step>B</key-step><key-alter>-1</key-alter><key-step>E</key-step><key-alter>-1</key-alter></key>");
}

TEST_F(KeyNonLinear, KeysByTheirTables) {
  struct Case {
    const char* name;
    std::string records;
    std::string key;
  };
  // Steps count from C, so 0 is C, 3 is F and 6 is B. Entries run up to the last amount that is
  // not 0: [-1,0,-1,1,0,0,0] gives four pairs, with the inner 0 kept and the last three dropped.
  const std::vector<Case> cases = {
      {"first amount 0", "AccidentalAmount 1 0 Units=[0,1]\nAccidentalOrder 1 0 Units=[3,0]\n",
       "<key><key-step>F</key-step><key-alter>0</key-alter><key-step>C</key-step><key-alter>1</key-alter></key>"},
      {"a 0 between alterations, unused entries after the last",
       "AccidentalAmount 1 0 Units=[-1,0,-1,1,0,0,0]\nAccidentalOrder 1 0 Units=[5,6,1,2,0,0,0]\n",
       "<key><key-step>A</key-step><key-alter>-1</key-alter><key-step>B</key-step><key-alter>0</key-alter>"
       "<key-step>D</key-step><key-alter>-1</key-alter><key-step>E</key-step><key-alter>1</key-alter></key>"},
      {"no alteration at all", "KeyFormat 1 0 Chromatic=12 Diatonic=7\nAccidentalAmount 1 0 Units=[0]\n"
       "AccidentalOrder 1 0 Units=[3]\n", "<key/>"},
      {"seven accidentals in record order",
       "KeyFormat 1 0 Chromatic=12 Diatonic=7\nAccidentalAmount 1 0 Units=[1,2,1,1,1,1,-2]\n"
       "AccidentalOrder 1 0 Units=[3,0,4,1,5,2,6]\n",
       "<key><key-step>F</key-step><key-alter>1</key-alter><key-step>C</key-step><key-alter>2</key-alter>"
       "<key-step>G</key-step><key-alter>1</key-alter><key-step>D</key-step><key-alter>1</key-alter>"
       "<key-step>A</key-step><key-alter>1</key-alter><key-step>E</key-step><key-alter>1</key-alter>"
       "<key-step>B</key-step><key-alter>-2</key-alter></key>"},
      {"31 steps to the octave",
       "KeyFormat 1 0 Chromatic=31 Diatonic=7\nAccidentalAmount 1 0 Units=[1]\nAccidentalOrder 1 0 Units=[3]\n",
       "(none)"},
      {"a step outside 0 to 6, no format record", "AccidentalAmount 1 0 Units=[1]\nAccidentalOrder 1 0 Units=[9]\n",
       "<key><key-step/><key-alter>1</key-alter></key>"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // All cases use key 1, so the records of the case before must go.
    doc = host::Document();
    Add(k.records);
    EXPECT_EQ(KeyText(1), k.key);
  }
  EXPECT_TRUE(log.empty());
}

TEST_F(KeyNonLinear, MissingTablesReachTheCallerAsTheirOwnAnswers) {
  Add("KeyFormat 1 0 Chromatic=12 Diatonic=7\nAccidentalAmount 2 0 Units=[1]\n");
  // Key 1 has neither table and key 2 lacks only the order, so this code shows that the amounts
  // are asked for first.
  const rt::Error amount = test::Raised([&] { CreateKeyNonLinear(1, score); });
  EXPECT_EQ(amount.number(), test::Code(0x80040408));
  EXPECT_EQ(amount.source(), "RarureRodoDi");
  const rt::Error order = test::Raised([&] { CreateKeyNonLinear(2, score); });
  EXPECT_EQ(order.number(), test::Code(0x8004040F));
  EXPECT_TRUE(log.empty());

  // Without the fault key 1 would fail with the amount table's code, so the format is loaded
  // before the tables.
  module.raiseOnCall("LoadKeyFormat");
  test::ExpectOwn(test::Raised([&] { CreateKeyNonLinear(1, score); }), 0x80040412);
}

}  // namespace
}  // namespace trelmont
