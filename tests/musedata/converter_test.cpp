// The converter class: its members, the errors callers see, the progress
// events of writing, and the factory.
#include "helpers.hpp"

namespace vannoway::test {
namespace {

using Converter = ConverterTest;

// The answers a host gets before loading or saving. A changed default, such as HasOwnXML turning
// true, fails here without a score.
TEST_F(Converter, MembersAndTheirFixedAnswers) {
  std::unique_ptr<QuavrelConverter> c = CreateObject(kMuseDataClassId);
  ASSERT_TRUE(c);
  // The factory returns the base type, so the cast also proves that the object implements
  // MuseDataInterface. The object still belongs to c.
  auto* m = dynamic_cast<MuseDataInterface*>(c.get());
  ASSERT_TRUE(m);
  // Outer blanks are dropped and letters lowered, so "  SoUnd  " is kept as "sound".
  m->setGroupType("  SoUnd  ");
  EXPECT_EQ(m->GroupType(), "sound");
  EXPECT_EQ(m->PartNumber(), 1);
  // The setter does not check the range. Save refuses a number without a part, as ErrorTable shows
  // for 0 and 3.
  m->setPartNumber(-3);
  EXPECT_EQ(m->PartNumber(), -3);
  EXPECT_TRUE(c->CanLoad());
  EXPECT_TRUE(c->CanSave());
  EXPECT_FALSE(c->HasOwnXML());
  EXPECT_FALSE(c->OwnXML());
  EXPECT_FALSE(c->UseOwnXml());
  // The values meaning "no own document", nullopt and false, are accepted; a document or true
  // raises, as ErrorTable shows.
  c->setOwnXML(std::nullopt);
  c->setUseOwnXml(false);
  c->setCancelError(true);
  EXPECT_TRUE(c->CancelError());
  c->setSystemIdentifier("/dtd/folder");
  EXPECT_EQ(c->SystemIdentifier(), "/dtd/folder");
  EXPECT_EQ(raised([] { CreateObject("{00000000-0000-0000-0000-000000000000}"); }).number(), rt::err::CannotCreateObject);
}

TEST_F(Converter, ErrorTable) {
  // n goes through code() to become the signed number an error carries; description need only
  // match the beginning of the message.
  struct Case {
    const char* what;
    std::function<void(MuseData&)> call;
    std::uint32_t n;
    std::string description;
  };
  auto loadLines = [this](std::vector<std::string> l) {
    // The inner lambda copies l because the parameter is gone when the row runs. The file is
    // written at that moment too, so rows can share in.md.
    return [this, l](MuseData& m) { m.Load(write("in.md", l)); };
  };
  std::vector<std::string> xmlHeader = header();
  xmlHeader[0] = "<?xml version=\"1.0\"?>";
  std::vector<std::string> badLine5 = header(), xmlLine5 = xmlHeader, reversed = header();
  badLine5[4] = "no numbers here";
  xmlLine5[4] = "<score-partwise>";
  // Both markers are present, which gets past the Line5 error; their order then fails the parse
  // with runtime error 5, reported as ParseInitialLine.
  reversed[4] = "MV#:3 WK#:1";
  const std::string missing = path("missing.md");
  const dom::Document twoParts = [] {
    dom::Document d = scoreWith("<measure/>");
    dom::Node part = d.documentElement().selectSingleNode("part");
    // The copy makes two parts while the part-list gains no entry. The "no score-part" row depends
    // on that mismatch, so adding a score-part for P2 here would break it.
    dom::Node copy = part.cloneNode(true);
    copy.setAttribute("id", "P2");
    d.documentElement().appendChild(copy);
    return d;
  }();
  const std::vector<Case> cases = {
      {"missing file", [&](MuseData& m) { m.Load(missing); }, codes::FileNotFound, "File " + missing + " not found"},
      {"Quavrel file, line 5", loadLines(xmlLine5), codes::MaybeXml,
       "MuseData line 5 not understood; file may be in XML format"},
      {"Quavrel file, group line", loadLines(header("P", "score", {"<part-list>"}) + std::vector<std::string>{}),
       codes::GroupLine, "MuseData line 12 not understood: 1 group tokens found instead of 5"},
      {"Quavrel file, group line with xml", loadLines(std::vector<std::string>(xmlHeader.begin(), xmlHeader.end() - 1) +
                                                      std::vector<std::string>{"score: part 1"}),
       codes::MaybeXml, "MuseData line 12 not understood; \r\nfile may be in XML format"},
      {"line 5", loadLines(badLine5), codes::Line5, "MuseData Line 5 not understood: WK#: or MV#: not found"},
      {"group line of four words", loadLines(header("P", "score", {"score: part 1 of"})), codes::GroupLine,
       "MuseData line 12 not understood: 4 group tokens found instead of 5"},
      {"group number not a number", loadLines(header("P", "score", {"score: part x of 2"})), codes::ParseInitialLine,
       "MuseData ParseInitialLine error 13 at line 12: Type mismatch"},
      {"markers reversed", loadLines(reversed), codes::ParseInitialLine,
       "MuseData ParseInitialLine error 5 at line 5: Invalid procedure call or argument"},
      {"end record /FIN", loadLines(header() + std::vector<std::string>{"/FIN"}), codes::BadEndRecord,
       "Unrecognized end-of-file record \"FIN\""},
      {"end record /ENDX", loadLines(header() + std::vector<std::string>{"/ENDX"}), codes::BadEndRecord,
       "Unrecognized end-of-file record \"ENDX\""},
      {"no part 3",
       [&](MuseData& m) {
         m.setXML(twoParts);
         m.setPartNumber(3);
         m.Save(path("o.md"));
       },
       codes::NoPart, "No part number 3 found: the score has 2 parts"},
      {"no part 0",
       [&](MuseData& m) {
         m.setXML(twoParts);
         // Parts count from 1, so 0 is out of range just as 3 is.
         m.setPartNumber(0);
         m.Save(path("o.md"));
       },
       codes::NoPart, "No part number 0 found: the score has 2 parts"},
      {"no score-part",
       [&](MuseData& m) {
         m.setXML(twoParts);
         // Part 2 exists, so the save gets past NoPart and stops at the missing score-part.
         m.setPartNumber(2);
         m.Save(path("o.md"));
       },
       codes::NoScorePart, "No score-part number 2 found"},
      {"own document", [&](MuseData& m) { m.setOwnXML(twoParts); }, codes::SetOwnXml,
       "Setting OwnXML property in Quavrel MuseData converter is not supported"},
      {"own document used", [](MuseData& m) { m.setUseOwnXml(true); }, codes::SetUseOwnXml,
       "Setting UseOwnXML property in Quavrel MuseData converter is not supported"},
      {"from own", [](MuseData& m) { m.FromOwnXML(); }, codes::FromOwnXml,
       "FromOwnXML not supported in Quavrel MuseData converter"},
      {"to own", [](MuseData& m) { m.ToOwnXML(); }, codes::ToOwnXml, "ToOwnXML not supported in Quavrel MuseData converter"},
      {"unwritable path",
       [&](MuseData& m) {
         // The part number keeps its default of 1, which this document can satisfy, so the save
         // gets as far as the path. Error 76 then comes back under the converter's own Save code.
         m.setXML(twoParts);
         m.Save(path("no/such/folder/o.md"));
       },
       codes::Save, "MuseData Save error 76: Path not found"},
  };
  for (const Case& c : cases) {
    // A new converter per row keeps the document and part number set by one row out of the next.
    MuseData m;
    const rt::Error e = raised([&] { c.call(m); });
    EXPECT_EQ(e.number(), code(c.n)) << c.what;
    EXPECT_EQ(e.source(), "MuseDataQuavrel") << c.what;
    EXPECT_EQ(e.description().substr(0, c.description.size()), c.description) << c.what;
  }
  // The rows take their numbers from the codes constants and could follow a renumbering unnoticed;
  // these two lines fix the actual values callers see.
  EXPECT_EQ(code(codes::MaybeXml), static_cast<std::int32_t>(0x800417C2));
  EXPECT_EQ(code(codes::Save), static_cast<std::int32_t>(0x800417A5));
}

// A second Load adds its part and score-part to the converter's existing document instead of
// replacing it.
TEST_F(Converter, DocumentGrowsWithEveryLoad) {
  MuseData m;
  ASSERT_TRUE(m.Load(write("a.md", header() + std::vector<std::string>{"C4     1", "/END"})));
  const dom::Document first = *m.XML();
  ASSERT_TRUE(m.Load(write("b.md", header() + std::vector<std::string>{"D4     1", "/END"})));
  // first was taken when one part was loaded, yet it counts two below: a copied Document refers to
  // the same tree.
  EXPECT_TRUE(*m.XML() == first);
  EXPECT_EQ(first.documentElement().selectNodes("part").length(), 2);
  EXPECT_EQ(first.documentElement().selectNodes("part-list/score-part").length(), 2);
}

TEST_F(Converter, SavingEventsCancelAndFailuresLeaveNoFile) {
  const dom::Document doc = scoreWith(
      "<measure number=\"1\"><note><rest/><duration>1</duration></note><barline location=\"right\"/></measure>"
      "<measure number=\"2\"><attributes/><barline location=\"right\"/></measure>");
  RecordedEvents events;
  MuseData m;
  m.setEvents(&events);
  m.setXML(doc);
  ASSERT_TRUE(m.Save(path("o.md")));
  // Pairs of position and total: reporting begins at 3 here and ends when the position reaches the
  // total of 6.
  EXPECT_EQ(events.saving, (std::vector<std::pair<int, int>>{{3, 6}, {4, 6}, {5, 6}, {6, 6}}));
  // The right barline of measure 1 becomes the line that opens measure 2; the last barline has no
  // measure after it, so its line has no number.
  EXPECT_EQ(bodyLines(read(path("o.md"))), (std::vector<std::string>{"rest   1", "measure 2", "$", "measure", "/END"}));

  // Measures without elements (empty, or comments only) get no measure line.
  MuseData sparse;
  sparse.setXML(scoreWith("<measure number=\"1\"><note><rest/><duration>1</duration></note></measure><measure number=\"2\"/>"
                          "<measure number=\"3\"><!--c--></measure><measure number=\"4\"><harmony/></measure>"));
  ASSERT_TRUE(sparse.Save(path("s.md")));
  // The comment in measure 3 is still written, and the next measure line keeps the score's number
  // 4 although 2 and 3 got none.
  EXPECT_EQ(bodyLines(read(path("s.md"))), (std::vector<std::string>{"rest   1", "@c", "measure 4", "/END"}));

  // A cancelled save leaves what was there before.
  RecordedEvents cancelling;
  cancelling.cancelSavingAt = 1;
  m.setEvents(&cancelling);
  // The earlier save left a full score here, which a rewrite would reproduce; different bytes make
  // an overwrite visible.
  rt::fs::WriteAllBytes(path("o.md"), "before");
  EXPECT_FALSE(m.Save(path("o.md")));
  EXPECT_EQ(read(path("o.md")), "before");

  // No document, or one that is not partwise: no file at all.
  MuseData none;
  EXPECT_FALSE(none.Save(path("n.md")));
  dom::Document timewise = dom::Document::create();
  ASSERT_TRUE(timewise.loadXML("<score-timewise/>"));
  none.setXML(timewise);
  EXPECT_FALSE(none.Save(path("n.md")));
  // Both refused saves used this path, so one check covers them.
  EXPECT_FALSE(rt::fs::FileExists(path("n.md")));
}

TEST_F(Converter, InitialDocumentIsAnEmptyPartwiseScore) {
  const dom::Document a = InitializeXML("/ignored");
  const dom::Document b = InitializeXML("");
  EXPECT_EQ(a.documentElement().xml(), "<score-partwise/>");
  EXPECT_FALSE(a.documentElement().hasChildNodes());
  EXPECT_EQ(a.documentElement().selectNodes("part").length(), 0);
  EXPECT_NE(a.doctype().xml().find("-//Velorin//DTD Quavrel 1.0 Partwise//EN"), std::string::npos);
  // The copies refer to a's own tree, so this changes a. That b stays empty proves that each call
  // builds a separate document.
  dom::Node(a.documentElement()).appendChild(dom::Document(a).createElement("work"));
  EXPECT_FALSE(b.documentElement().hasChildNodes());
}

TEST_F(Converter, TextCodes) {
  dom::Document d = InitializeXML("");
  // in is MuseData text, xml the element it makes, and back what GetText writes. back differs from
  // in where the writer has one fixed form: \e7 returns as \7e, and a backslash that starts no
  // code returns doubled.
  struct Case {
    std::string in, xml, back;
  };
  const Case cases[] = {
      {"Caf\\7e", "<t>Café</t>", "Caf\\7e"},
      {"Caf\\e7", "<t>Café</t>", "Caf\\7e"},
      {"a&b", "<t>a&amp;b</t>", "a&b"},
      {"\\x1", "<t>\\x1</t>", "\\\\x1"},
      {"\\6a", "<t>\\6a</t>", "\\\\6a"},
      {"\\12", "<t>\\12</t>", "\\\\12"},
      {"end\\", "<t>end\\</t>", "end\\\\"},
      {"\\\\", "<t>\\</t>", "\\\\"},
      {"\\1A \\5s", "<t>Ã š</t>", "\\1A \\5s"},
      {"a\fb\tc", "<t>ab\tc</t>", "ab\tc"},
      {"<'\">", "<t>&lt;&apos;&quot;&gt;</t>", "<'\">"},
      {"pi\\u8 p", "<t>più p</t>", "pi\\8u p"},
  };
  for (const Case& c : cases) {
    dom::Node t = d.createElement("t");
    AddText(t, c.in);
    EXPECT_EQ(t.xml(), c.xml) << c.in;
    EXPECT_EQ(GetText(t), c.back) << c.in;
    // What a message quotes of the text is what the score shows.
    EXPECT_EQ(shownText(c.in), t.text()) << c.in;
  }
  dom::Node twice = d.createElement("t");
  // AddText appends to what the element holds; it does not replace it.
  AddText(twice, "a");
  AddText(twice, "b");
  EXPECT_EQ(twice.text(), "ab");
  dom::Node mixed = d.createElement("t");
  mixed.appendChild(d.createTextNode("N"));
  // An entity for an accented letter becomes its code, \1n, while the copy entity leaves nothing
  // in the result.
  mixed.appendChild(d.createEntityReference("ntilde"));
  mixed.appendChild(d.createEntityReference("copy"));
  mixed.appendChild(d.createTextNode("o"));
  EXPECT_EQ(GetText(mixed), "N\\1no");
  dom::Node comment = d.createComment("");
  // XML forbids a double hyphen inside a comment, so it shrinks to one. Codes are not decoded
  // there: \7e stays as typed.
  AddText(comment, "a--b \\7e");
  EXPECT_EQ(comment.text(), "a-b \\7e");
  // Adding text to a null node raises an error, but reading one gives an empty string.
  EXPECT_EQ(raised([] { AddText(dom::Node(), "x"); }).number(), code(codes::NoElement));
  EXPECT_EQ(GetText(dom::Node()), "");
}

}  // namespace
}  // namespace vannoway::test
