// The staff record in force at a position, staff styles applied.
#include <gtest/gtest.h>

#include <deque>

#include "host/document_module.hpp"
#include "host_test_util.hpp"

namespace host {
namespace {

// Used both as the EndEdu of an assignment that runs to the end of its last measure and as the
// expected end of a stretch that fills its measure.
constexpr std::int32_t kEnd = 0x7FFFFFFF;

// Writes straight into the document, not through the module. Fields not listed keep what blank()
// gives them. The kind and field lookups are dereferenced unchecked, so a misspelt name crashes
// instead of failing an expectation.
void putRecord(Document& doc, std::string_view kindName, Key key,
               std::initializer_list<std::pair<std::string_view, std::int32_t>> values) {
  const KindSpec& kind = *findKind(kindName);
  Record r = doc.blank(kind);
  for (const auto& [name, v] : values) r.nums[kind.field(name)->slot] = v;
  doc.put(kind, key, std::move(r));
}

struct Current {
  std::int32_t answer;
  std::int32_t transposition, altFlag, startMeas, startEdu, endMeas, endEdu;
};

// Calls the load-current function of the form and picks fields by name.
Current loadCurrent(DocumentModule& m, const std::string& name, std::int16_t staff, std::int16_t meas, std::int32_t edu) {
  const Signature& sig = *m.signature(name);
  // Each reference argument points at an element here. A deque keeps those elements in place as it
  // grows, where a vector could move them and leave earlier arguments dangling.
  std::deque<std::int16_t> n16;
  std::deque<std::int32_t> n32;
  std::vector<Arg> args{val16(staff), val16(meas), val32(edu)};
  // The outputs start at -9, a value that no case expects, so a field the call leaves unwritten
  // shows up as a mismatch.
  for (std::size_t i = 3; i < sig.size(); ++i)
    args.push_back(sig[i] == ArgKind::I32Ref ? ref32(n32.emplace_back(-9)) : ref16(n16.emplace_back(-9)));
  Current c{};
  c.answer = m.call(name, args);
  // Positions of the fields in the argument list (both forms share 1-17 and 29-41).
  const std::size_t tail = sig.size() - 13;  // field 29 (StaffID) onwards
  // Reads through the pointer that the signature calls for. The indices 3 and 2 depend on the
  // order of the alternatives in Arg.
  auto at = [&](std::size_t i) -> std::int32_t {
    return sig[i] == ArgKind::I32Ref ? *std::get<3>(args[i]) : *std::get<2>(args[i]);
  };
  c.transposition = at(3 + 10);
  c.altFlag = at(3 + 2);
  // Counting from the end makes one offset serve both forms: with 33 arguments tail is 20 and this
  // reads argument 29, with 44 tail is 31 and it reads argument 40.
  c.startMeas = at(tail + 9);
  c.startEdu = at(tail + 10);
  c.endMeas = at(tail + 11);
  c.endEdu = at(tail + 12);
  return c;
}

TEST(CurrentStaffSpec, StylesApplyOverTheirStretchAndTheStretchIsMaximal) {
  Document doc;
  DocumentModule m(doc);
  putRecord(doc, "StaffSpec", Key{{1, 0, 0}}, {{"Transposition", 0}, {"AltFlag", 0}});
  // The mask lets only Transposition through: at 4/100 the expected AltFlag is still 0, although
  // the style holds 7.
  putRecord(doc, "StaffStyle", Key{{1, 0, 0}}, {{"Mask1", 0x0100}, {"Transposition", -2}, {"AltFlag", 7}});
  putRecord(doc, "StaffStyle", Key{{2, 0, 0}}, {{"Mask2", 0x1000}, {"AltFlag", 5}, {"Transposition", 9}});
  putRecord(doc, "StaffStyle", Key{{3, 0, 0}}, {{"Transposition", 4}});  // its masks set nothing
  putRecord(doc, "StaffStyleAssign", Key{{1, 0, 0}}, {{"Style", 1}, {"StartMeas", 3}, {"EndMeas", 5}, {"EndEdu", kEnd}});
  // Overlaps the first assignment from 5/512 to the end of measure 5, so both styles apply there,
  // each giving the field its mask selects.
  putRecord(doc, "StaffStyleAssign", Key{{1, 1, 0}},
            {{"Style", 2}, {"StartMeas", 5}, {"StartEdu", 512}, {"EndMeas", 7}, {"EndEdu", 1023}});
  putRecord(doc, "StaffStyleAssign", Key{{1, 2, 0}}, {{"Style", 3}, {"StartMeas", 9}, {"EndMeas", 10}, {"EndEdu", kEnd}});
  putRecord(doc, "StaffStyleAssign", Key{{2, 0, 0}}, {{"Style", 1}, {"StartMeas", 1}, {"EndMeas", 2}});  // another staff

  struct Case {
    std::int16_t meas;
    std::int32_t edu;
    Current want;
  };
  // Each stretch ends one edu before the next change: at 4/100 it stops at 5/511 because the
  // second style joins at 512, and after 7/1023 the plain staff resumes at 7/1024. The last one
  // runs on to measure 32767.
  const Case cases[] = {
      {1, 0, {1, 0, 0, 1, 0, 2, kEnd}},
      {4, 100, {1, -2, 0, 3, 0, 5, 511}},
      {5, 600, {1, -2, 5, 5, 512, 5, kEnd}},
      {6, 0, {1, 0, 5, 6, 0, 7, 1023}},
      {8, 0, {1, 0, 0, 7, 1024, 32767, kEnd}},  // the style at 9-10 changes nothing
  };
  for (const char* name : {"LoadCurrentStaffSpec", "LoadCurrentStaffSpec2003"}) {
    for (const Case& c : cases) {
      const Current got = loadCurrent(m, name, 1, c.meas, c.edu);
      EXPECT_EQ(std::tie(got.answer, got.transposition, got.altFlag, got.startMeas, got.startEdu, got.endMeas, got.endEdu),
                std::tie(c.want.answer, c.want.transposition, c.want.altFlag, c.want.startMeas, c.want.startEdu,
                         c.want.endMeas, c.want.endEdu))
          << name << " at " << c.meas << "/" << c.edu;
    }
  }
  // Staff 3 has no StaffSpec record, so there is nothing to apply styles to and the answer is 0.
  EXPECT_EQ(loadCurrent(m, "LoadCurrentStaffSpec", 3, 1, 0).answer, 0);
  // Three inputs plus 30 fields here, plus 41 in the 2003 form. The offsets in loadCurrent rest on
  // these sizes.
  EXPECT_EQ(m.signature("LoadCurrentStaffSpec")->size(), 33u);
  EXPECT_EQ(m.signature("LoadCurrentStaffSpec2003")->size(), 44u);
}

}  // namespace
}  // namespace host
