#pragma once
// The header of the open document: its type text, the host's copyright
// line, four status words, the created, modified and printed stamps, and the
// title, composer and the user's copyright notice. One a document, so no
// keys; Load and Save take no arguments. Status subscripts outside 1 to 4
// are ignored without an error.
#include "records/answers.hpp"
#include "records/record.hpp"

namespace trelmont {

class Header : public records::Record<records::data::Header> {
 public:
  using Record::Load;
  using Record::Save;
  static constexpr records::ClassInfo kInfo{
      .className = "Header",
      .record = "Header",
      .textName = "Header",
      .sites = {.absent = answers::HeaderAbsent, .saveFailed = answers::Code(0x80040468)},
      .handlers = {.load = answers::Code(0x80040465), .save = answers::Code(0x80040467)},
      .showSave = 0,  // "Finale save of Header failed"
  };

 protected:
  const records::ClassInfo& info() const override { return kInfo; }
};

}  // namespace trelmont
