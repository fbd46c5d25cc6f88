#pragma once
// A new document of two measures and one staff with the host's frame and
// metrics functions, and a helper that writes a frame through the frame
// classes the way the import does.
#include <cstdint>
#include <vector>

#include "host/frames.hpp"
#include "host/new_document.hpp"
#include "host/services.hpp"
#include "record_test_util.hpp"
#include "records/frames.hpp"

namespace trelmont::test {

struct EntrySpec {
  std::int16_t dura = 1024;
  std::int32_t ef = host::kEfNote;
  std::vector<std::int16_t> tcds;
};

class FrameTest : public RecordTest {
 protected:
  void SetUp() override {
    RecordTest::SetUp();
    doc.adopt(host::newDocument({.measures = 2, .staves = 1}));
  }

  // Appends the entries to layer 0 of measure `meas` (slot 1 of list 0),
  // each note with NoteID = its index, and stores the frame.
  void Write(std::int16_t meas, const std::vector<EntrySpec>& entries) {
    Tgf t;
    t.Load(0, 1, meas, 0, false);
    for (const EntrySpec& s : entries) {
      t.InsertEntry(t.NumEntries(), 1);
      const auto e = t.Entries(t.NumEntries());
      e->Dura(s.dura);
      e->Ef(s.ef);
      e->NumNotes(static_cast<std::int16_t>(s.tcds.size()));
      for (std::size_t i = 0; i < s.tcds.size(); ++i) {
        const auto n = e->Notes(static_cast<std::int16_t>(i + 1));
        n->Tcd(s.tcds[i]);
        n->NoteID(static_cast<std::int16_t>(i + 1));
      }
    }
    t.Save();
    t.Free();
    module.clearCalls();
  }

  host::Services services{module};
};

}  // namespace trelmont::test
