/*
 * Each class describes itself to the shared record code through a constant table, kInfo, which
 * info() returns; creating, loading and saving are inherited and take their host names and codes
 * from it. Four of the classes also override Subscript, so that an array access is checked by a
 * LoggedSubscript with the class's own messages and code. The classes add no data members of their
 * own: the fields come from the data type named in the base.
 */
#pragma once
// The tables of a key given by its steps: how many chromatic and diatonic
// steps it has (KeyFormat), on which chromatic step each diatonic step lies
// (KeyMap), which steps carry an accidental and in which order
// (AccidentalOrder), by how much (AccidentalAmount), and the tonic
// (ToneCenter). Their arrays check subscripts with a log line and a code.
#include "records/answers.hpp"
#include "records/record.hpp"

namespace trelmont {

// The one class here without a Subscript override, so it has no subscript messages or code of its
// own.
class KeyFormat : public records::CreateLoadSave<records::data::KeyFormat> {
 public:
  // The sites are the answers for single failures, such as a record that is absent; the handlers
  // are the codes under which a whole operation is guarded. Neither a next nor a noNext code is
  // set, as the class does not bring in GetNext.
  static constexpr records::ClassInfo kInfo{
      .className = "KeyFormat",
      .record = "KeyFormat",
      .textName = "KeyFormat",
      .sites = {.createFailed = answers::Code(0x80040414), .loadNewFailed = answers::Code(0x80040415),
                .absent = answers::KeyFormatAbsent, .saveFailed = answers::Code(0x80040417)},
      .handlers = {.create = answers::Code(0x80040411), .load = answers::Code(0x80040412),
                   .save = answers::Code(0x80040413)},
  };

 protected:
  // The reference stays valid for the whole run, since kInfo is static and shared by all objects
  // of the class.
  const records::ClassInfo& info() const override { return kInfo; }
};

class KeyMap : public records::CreateLoadSave<records::data::KeyMap> {
 public:
  static constexpr records::ClassInfo kInfo{
      .className = "KeyMap",
      .record = "KeyMap",
      .textName = "KeyMap",
      .sites = {.createFailed = answers::Code(0x8004042B), .loadNewFailed = answers::Code(0x8004042C),
                .absent = answers::Code(0x8004042D), .saveFailed = answers::Code(0x8004042E)},
      .handlers = {.create = answers::Code(0x80040428), .load = answers::Code(0x80040429),
                   .save = answers::Code(0x8004042A)},
  };
  // The bounds in the words are fixed text, while the check works from the lo and n it is given.
  // If the array's range changes, both messages must change with it. Get and let share one code,
  // so only the message tells a read from a write.
  static constexpr records::LoggedSubscript kSteps{"KeyMap Get Steps subscript must be between 0 and 11, not ",
                                                   "KeyMap Let Steps subscript must be between 0 and 11, not ",
                                                   answers::Code(0x8004042F)};

 protected:
  const records::ClassInfo& info() const override { return kInfo; }
  // The unnamed first argument is ignored: whatever array is asked about, the message speaks of
  // Steps. A second checked array in this record would need a test of that argument here.
  bool Subscript(std::string_view, std::int32_t i, int lo, int n, bool let) const override {
    return kSteps.Check(i, lo, n, let);
  }
};

class AccidentalOrder : public records::CreateLoadSave<records::data::AccidentalOrder> {
 public:
  // The seven codes run from 0x8004040A to 0x80040410 and do not overlap those of
  // AccidentalAmount, 0x80040403 to 0x80040409, so a code tells which of the two tables failed and
  // at which step.
  static constexpr records::ClassInfo kInfo{
      .className = "AccidentalOrder",
      .record = "AccidentalOrder",
      .textName = "AccidentalOrder",
      .sites = {.createFailed = answers::Code(0x8004040D), .loadNewFailed = answers::Code(0x8004040E),
                .absent = answers::Code(0x8004040F), .saveFailed = answers::Code(0x80040410)},
      .handlers = {.create = answers::Code(0x8004040A), .load = answers::Code(0x8004040B),
                   .save = answers::Code(0x8004040C)},
  };
  // Units count from 1, unlike the steps of KeyMap, which count from 0: here 7 is in range and 0
  // is not.
  static constexpr records::LoggedSubscript kUnits{
      "Accidental order get units subscript must be between 1 and 7, not ",
      "Accidental order let units subscript must be between 1 and 7, not ", answers::Code(0x80040419)};

 protected:
  const records::ClassInfo& info() const override { return kInfo; }
  bool Subscript(std::string_view, std::int32_t i, int lo, int n, bool let) const override {
    return kUnits.Check(i, lo, n, let);
  }
};

class AccidentalAmount : public records::CreateLoadSave<records::data::AccidentalAmount> {
 public:
  static constexpr records::ClassInfo kInfo{
      .className = "AccidentalAmount",
      .record = "AccidentalAmount",
      .textName = "AccidentalAmount",
      .sites = {.createFailed = answers::Code(0x80040406), .loadNewFailed = answers::Code(0x80040407),
                .absent = answers::Code(0x80040408), .saveFailed = answers::Code(0x80040409)},
      .handlers = {.create = answers::Code(0x80040403), .load = answers::Code(0x80040404),
                   .save = answers::Code(0x80040405)},
  };
  // The code differs from the one AccidentalOrder uses for its units, so the two arrays can be
  // told apart by number as well as by message.
  static constexpr records::LoggedSubscript kUnits{
      "Accidental amount get units subscript must be between 1 and 7, not ",
      "Accidental amount let units subscript must be between 1 and 7, not ", answers::Code(0x80040418)};

 protected:
  const records::ClassInfo& info() const override { return kInfo; }
  bool Subscript(std::string_view, std::int32_t i, int lo, int n, bool let) const override {
    return kUnits.Check(i, lo, n, let);
  }
};

class ToneCenter : public records::CreateLoadSave<records::data::ToneCenter> {
 public:
  static constexpr records::ClassInfo kInfo{
      .className = "ToneCenter",
      .record = "ToneCenter",
      .textName = "ToneCenter",
      .sites = {.createFailed = answers::Code(0x80040422), .loadNewFailed = answers::Code(0x80040423),
                .absent = answers::ToneCenterAbsent, .saveFailed = answers::Code(0x80040425)},
      .handlers = {.create = answers::Code(0x8004041F), .load = answers::Code(0x80040420),
                   .save = answers::Code(0x80040421)},
  };
  // The let's message says "Set".
  static constexpr records::LoggedSubscript kUnits{"ToneCenter Get Units subscript must be between 1 and 7, not ",
                                                   "ToneCenter Set Units subscript must be between 1 and 7, not ",
                                                   answers::Code(0x80040426)};

 protected:
  const records::ClassInfo& info() const override { return kInfo; }
  // The result of the check goes back unchanged, so the caller in the base learns whether the
  // subscript was accepted.
  bool Subscript(std::string_view, std::int32_t i, int lo, int n, bool let) const override {
    return kUnits.Check(i, lo, n, let);
  }
};

}  // namespace trelmont
