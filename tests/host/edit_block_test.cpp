// Edit blocks: cancelling restores the document exactly, ending keeps it.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "host/document_module.hpp"
#include "host_test_util.hpp"

namespace host {
namespace {

using test::call;

// Random stores of frames and settings of raw and lyric texts, new and
// replacing, straight on the document.
void randomContentEdit(Document& doc, std::mt19937& rng) {
  std::uniform_int_distribution<int> pick(-1, 3);
  switch (rng() % 4) {
    case 0: {
      FrameData f;
      for (int i = pick(rng); i >= 0; --i) {
        EntryData e;
        e.Entnum = doc.newEntnum();
        e.Dura = static_cast<std::int16_t>(pick(rng) * 512);
        e.NumNotes = static_cast<std::int16_t>(pick(rng) + 1);
        e.Notes[0].Tcd = static_cast<std::int16_t>(pick(rng));
        f.Entries.push_back(e);
      }
      doc.storeFrame(static_cast<std::int16_t>(pick(rng)), std::move(f));
      break;
    }
    case 1: {
      std::optional<FrameData> back;
      if (pick(rng) > 0) back = FrameData{};
      doc.restoreFrame(static_cast<std::int16_t>(pick(rng) + 2), back);
      break;
    }
    case 2:
      doc.setRawText(static_cast<std::int16_t>(pick(rng)), static_cast<std::int16_t>(pick(rng) + 2),
                     std::string(static_cast<std::size_t>(pick(rng) + 1), 'r'));
      break;
    default:
      doc.setLyricText(static_cast<int>(rng() % kLyricKinds), static_cast<std::int16_t>(pick(rng) + 2),
                       std::string(static_cast<std::size_t>(pick(rng) + 1), 'l'));
      break;
  }
}

// Random creates, saves and deletes through the module's functions, over
// kinds with every key shape that can be written, and now and then a change
// of the document's frames or texts.
void randomEdits(DocumentModule& m, std::mt19937& rng, int steps) {
  const char* kinds[] = {"MeasureSpec", "GroupSpec", "InstrumentUsed", "FreezeMeasures", "StaffSpec",
                         "Articulation", "TextBlock", "MeasureText", "ClefElement", "EndingRepeat"};
  std::uniform_int_distribution<int> pickKind(0, std::size(kinds) - 1), pickKey(-1, 4), pickOp(0, 3),
      pickValue(-40000, 40000);
  for (int s = 0; s < steps; ++s) {
    const KindSpec& kind = *findKind(kinds[pickKind(rng)]);
    const int op = pickOp(rng);
    if (op == 3) {
      randomContentEdit(m.document(), rng);
      continue;
    }
    std::int16_t k16[3] = {static_cast<std::int16_t>(pickKey(rng)), static_cast<std::int16_t>(pickKey(rng)),
                           static_cast<std::int16_t>(pickKey(rng))};
    std::int32_t k32 = 1000 + pickKey(rng);
    if (op == 0) {
      std::vector<Arg> args;
      for (ArgKind k : *m.signature("Create" + std::string(kind.name))) {
        if (k == ArgKind::I32Ref) args.push_back(ref32(k32));
        else if (k == ArgKind::I16Ref) args.push_back(ref16(k16[args.size()]));
        else args.push_back(val16(0));
      }
      m.call("Create" + std::string(kind.name), args);
      continue;
    }
    // Save or delete an existing record, or an absent one now and then.
    const auto& recs = m.document().records(kind);
    Key key{{k32, k16[1], k16[2]}};
    if (!recs.empty() && pickKey(rng) >= 0) {
      auto it = recs.begin();
      std::advance(it, static_cast<long>(rng() % recs.size()));
      key = it->first;
    }
    if (op == 2 && kind.has(OpD)) {
      std::vector<Arg> args{val16(static_cast<std::int16_t>(key.v[0])), val16(static_cast<std::int16_t>(key.v[1]))};
      m.call("Delete" + std::string(kind.name), args);
      continue;
    }
    const std::string name = "Save" + std::string(kind.name);
    std::vector<std::int16_t> n16(64);
    std::vector<std::int32_t> n32(64);
    std::vector<std::string> texts(4, "t\xE9xt");
    std::vector<std::int16_t> words(8, 7);
    std::vector<Arg> args;
    for (ArgKind k : *m.signature(name)) {
      const std::size_t i = args.size();
      const bool isKey = static_cast<int>(i) < kind.keyCount();
      switch (k) {
        case ArgKind::I16:
          args.push_back(val16(isKey ? static_cast<std::int16_t>(key.v[i]) : static_cast<std::int16_t>(pickValue(rng))));
          break;
        case ArgKind::I32: args.push_back(val32(isKey ? key.v[i] : pickValue(rng) * 1000)); break;
        case ArgKind::I16Ref: n16[i] = -1; args.push_back(ref16(n16[i])); break;
        case ArgKind::Text: args.push_back(text(texts[0])); break;
        case ArgKind::Block: args.push_back(block(words)); break;
        default: args.push_back(ref32(n32[i])); break;
      }
    }
    m.call(name, args);
  }
}

TEST(EditBlock, CancelRestoresTheDocumentExactly) {
  int changed = 0;
  for (unsigned seed = 1; seed <= 40; ++seed) {
    std::mt19937 rng(seed);
    Document doc;
    DocumentModule m(doc);
    randomEdits(m, rng, 40);  // what the user's document held
    const Document before = doc;

    doc.beginEdit();
    randomEdits(m, rng, 60);
    doc.beginEdit();  // blocks nest
    randomEdits(m, rng, 20);
    doc.endEdit();
    randomEdits(m, rng, 20);
    changed += doc.sameContent(before) ? 0 : 1;
    doc.cancelEdit();

    EXPECT_TRUE(doc.sameContent(before)) << "seed " << seed;
    EXPECT_EQ(doc.editDepth(), 0);
  }
  EXPECT_GT(changed, 30);  // the edits did change the documents
}

// Blocks opened, ended and cancelled at random depths, with records and
// frames made in one block and changed, removed or made again in the blocks
// around it: every cancel gives back the document as its block found it.
TEST(EditBlock, EveryCancelAtAnyDepthRestoresItsBlocksStart) {
  int cancels = 0;
  for (unsigned seed = 1; seed <= 30; ++seed) {
    std::mt19937 rng(seed);
    Document doc;
    DocumentModule m(doc);
    randomEdits(m, rng, 20);
    std::vector<Document> starts;  // the document as each open block found it
    for (int step = 0; step < 60; ++step) {
      const unsigned what = rng() % 6;
      if (what == 0 || starts.empty()) {
        starts.push_back(doc);
        doc.beginEdit();
      } else if (what == 1) {
        starts.pop_back();
        doc.endEdit();
      } else if (what == 2) {
        doc.cancelEdit();
        EXPECT_TRUE(doc.sameContent(starts.back())) << "seed " << seed << ", step " << step;
        starts.pop_back();
        ++cancels;
      } else {
        randomEdits(m, rng, 8);
      }
    }
    while (!starts.empty()) {
      doc.cancelEdit();
      EXPECT_TRUE(doc.sameContent(starts.back())) << "seed " << seed << " at the end";
      starts.pop_back();
    }
    EXPECT_EQ(doc.editDepth(), 0);
  }
  EXPECT_GT(cancels, 100);
}

TEST(EditBlock, EndKeepsTheChangesAndAnInnerCancelOnlyItsOwn) {
  std::mt19937 rng(7);
  Document doc;
  DocumentModule m(doc);
  doc.beginEdit();
  randomEdits(m, rng, 50);
  const Document outer = doc;
  doc.beginEdit();
  randomEdits(m, rng, 50);
  doc.cancelEdit();
  EXPECT_TRUE(doc.sameContent(outer));
  doc.endEdit();
  EXPECT_TRUE(doc.sameContent(outer));
  EXPECT_GT(doc.size(), 0u);
  // Nothing is journaled outside a block: a later cancel has nothing to undo.
  doc.cancelEdit();
  EXPECT_TRUE(doc.sameContent(outer));
}

TEST(EditBlock, ACopyMadeInsideABlockUndoesItsOwnFramesAndTexts) {
  Document doc;
  doc.beginEdit();
  doc.storeFrame(0, FrameData{{EntryData{doc.newEntnum()}}});
  doc.setRawText(1, 1, "raw");
  doc.setLyricText(2, 1, "ly-ric");
  Document copy = doc;
  copy.cancelEdit();
  EXPECT_TRUE(copy.frames().All().empty());
  EXPECT_TRUE(copy.texts() == TextStore{});
  EXPECT_EQ(doc.frames().All().size(), 1u);
  EXPECT_EQ(doc.texts().Raw.at({1, 1}), "raw");
  EXPECT_EQ(doc.texts().Lyrics[2].at(1), "ly-ric");
  // Entry numbers taken in a cancelled block are not handed out again.
  doc.cancelEdit();
  EXPECT_TRUE(doc.sameContent(Document()));
  EXPECT_EQ(doc.newEntnum(), 2);
}

// The next free text number is one more than the highest a walk over the text
// blocks finds (0 when none is higher), however the highest record went:
// replaced by a lower value, erased, or made in a block that was cancelled.
TEST(EditBlock, TheNextTextNumberIsTheOneAWalkGives) {
  const KindSpec& kind = *findKind("TextBlock");
  const FieldSpec& textId = *kind.field("TextID");
  auto walked = [&](const Document& d) {
    std::int32_t high = 0;
    for (const auto& [key, rec] : d.records(kind)) high = std::max(high, rec.num(textId));
    return high + 1;
  };
  // Saves text block (cmper, inci) with `id`; answers the number it holds.
  auto save = [](DocumentModule& m, std::int16_t cmper, std::int16_t id, std::int16_t inci = 0) {
    std::vector<Arg> args;
    std::string words = "text";
    for (ArgKind k : *m.signature("SaveTextBlock")) {
      if (k == ArgKind::I16Ref) args.push_back(ref16(id));
      else if (k == ArgKind::Text) args.push_back(text(words));
      else args.push_back(val16(args.empty() ? cmper : args.size() == 1 ? inci : 0));
    }
    EXPECT_EQ(m.call("SaveTextBlock", args), 1);
    return id;
  };
  auto create = [](DocumentModule& m) {
    std::int16_t cmper = -1, inci = 0;
    std::vector<Arg> args{ref16(cmper), ref16(inci)};
    EXPECT_EQ(m.call("CreateTextBlock", args), 1);
    return cmper;
  };

  {
    Document doc;
    DocumentModule m(doc);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(save(m, create(m), -1), i + 1);
    doc.beginEdit();
    EXPECT_EQ(save(m, create(m), -1), 4);
    doc.cancelEdit();  // the creation rolled back
    EXPECT_EQ(save(m, create(m), -1), 4);
    doc.erase(kind, Key{{4, 0, 0}});  // the highest deleted
    EXPECT_EQ(save(m, create(m), -1), 4);
    save(m, 4, 2);  // the highest lowered: 3 is the highest again
    EXPECT_EQ(save(m, create(m), -1), 4);
    save(m, 5, 30000);
    EXPECT_EQ(save(m, create(m), -1), 30001);
  }

  std::uniform_int_distribution<int> pickId(-5, 12);
  for (unsigned seed = 1; seed <= 20; ++seed) {
    std::mt19937 rng(seed);
    Document doc;
    DocumentModule m(doc);
    for (int step = 0; step < 200; ++step) {
      const auto& recs = doc.records(kind);
      switch (rng() % 8) {
        case 0: doc.beginEdit(); break;
        case 1: doc.endEdit(); break;
        case 2: doc.cancelEdit(); break;
        case 3:
          if (!recs.empty()) {
            const Key key = std::next(recs.begin(), static_cast<long>(rng() % recs.size()))->first;
            doc.erase(kind, key);
          }
          break;
        case 4: {
          auto highest = std::max_element(recs.begin(), recs.end(), [&](const auto& a, const auto& b) {
            return a.second.num(textId) < b.second.num(textId);
          });
          if (highest != recs.end()) {
            const Key key = highest->first;
            doc.erase(kind, key);
          }
          break;
        }
        case 5: randomEdits(m, rng, 3); break;
        default: {
          Key key{{create(m), 0, 0}};
          if (rng() % 2) key = std::next(recs.begin(), static_cast<long>(rng() % recs.size()))->first;
          const int id = pickId(rng);
          save(m, static_cast<std::int16_t>(key.v[0]), static_cast<std::int16_t>(id > 8 ? -1 : id),
               static_cast<std::int16_t>(key.v[1]));
          break;
        }
      }
      ASSERT_EQ(doc.highestNumber(kind, textId) + 1, walked(doc)) << "seed " << seed << ", step " << step;
    }
    // A copy and a document adopting its records count the same numbers.
    const Document copy = doc;
    EXPECT_EQ(copy.highestNumber(kind, textId) + 1, walked(doc));
    Document adopter;
    Document taken = doc;
    adopter.adopt(std::move(taken));
    EXPECT_EQ(adopter.highestNumber(kind, textId) + 1, walked(doc));
    EXPECT_EQ(taken.highestNumber(kind, textId), 0);
  }
}

}  // namespace
}  // namespace host
