// The text-expression vocabulary: the key of a direction, the definition made
// for it, and the classification of definitions.
#include "model/text_expressions.hpp"

#include <optional>
#include <string>
#include <vector>

#include "records/text_blocks.hpp"
#include "runtime/msgbox.hpp"
#include "vocabulary_fixture.hpp"

namespace trelmont::test {
namespace {

class TextExpressions : public VocabularyTest {
 protected:
  // An element's child elements with their texts, in order.
  static std::string Children(const dom::Node& element) {
    std::string text;
    for (const dom::Node& child : element.selectNodes("*")) text += " " + child.nodeName() + ":" + child.text();
    return text;
  }
  // The direction-type child and sound element of a direction's text.
  void direction(const std::string& xml, dom::Node& element, dom::Node& sound) {
    dom::Document d = dom::Document::create();
    ASSERT_TRUE(d.loadXML("<direction>" + xml + "</direction>")) << xml;
    element = d.documentElement().selectSingleNode("*[not(self::sound)]");
    sound = d.documentElement().selectSingleNode("sound");
    keep.push_back(d);
  }
  std::shared_ptr<XmlTextExpression> make(const dom::Node& element, const dom::Node& sound, const std::string& key,
                                          std::int32_t version) {
    auto e = std::make_shared<XmlTextExpression>();
    e->MusicFontNumber(font("Maestro"));
    e->MusicFontSize(24);
    e->TextFontNumber(font("Times New Roman"));
    e->TextFontSize(12);
    e->FromXml(element, sound, key, version, 4);
    return e;
  }
  std::vector<dom::Document> keep;
};

// A direction's key makes a definition that classifies back to the same key,
// in both host forms.
TEST_F(TextExpressions, KeysRoundTripThroughTheirDefinitions) {
  struct Case {
    std::string xml, key;
  };
  std::vector<Case> cases = {
      {"<words>Allegro</words>", "words-Allegro"},
      {"<words font-weight=\"bold\" font-style=\"italic\">poco a poco</words>", "words-poco a poco-bold-italic"},
      {"<words font-style=\"italic\">dolce</words>", "words-dolce-italic"},
      {"<rehearsal>B</rehearsal>", "rehearsal-B"},
      {"<rehearsal font-weight=\"bold\">C</rehearsal>", "rehearsal-C-bold"},
      {"<dynamics><ff/></dynamics>", "dynamics-ff"},
      {"<dynamics><sfz/></dynamics>", "dynamics-sfz"},
      {"<dynamics><mp/></dynamics>", "dynamics-mp"},
      {"<fermata/>", "fermata-upright"},
      {"<fermata type=\"inverted\"/>", "fermata-inverted"},
      {"<pedal type=\"start\"/>", "pedal-start"},
      {"<pedal type=\"stop\"/>", "pedal-stop"},
      // A mark with a number plays its tempo, in quarters a minute.
      {"<metronome><beat-unit>quarter</beat-unit><per-minute>120</per-minute></metronome>",
       "metronome-quarter-120-tempo-120"},
      {"<metronome><beat-unit>eighth</beat-unit><beat-unit-dot/><beat-unit>half</beat-unit></metronome>",
       "metronome-eighth-dot-half"},
      {"<metronome><beat-unit>quarter</beat-unit><beat-unit>quarter</beat-unit><beat-unit-dot/></metronome>",
       "metronome-quarter-quarter-dot"},
      {"<metronome parentheses=\"yes\"><beat-unit>half</beat-unit><beat-unit-dot/><beat-unit>quarter</beat-unit>"
       "<beat-unit-dot/><beat-unit-dot/></metronome>",
       "metronome-half-dot-quarter-dot-dot-paren"},
      {"<metronome parentheses=\"yes\"><beat-unit>quarter</beat-unit><per-minute>88</per-minute></metronome>",
       "metronome-quarter-88-paren-tempo-88"},
      {"<metronome><beat-unit>half</beat-unit><beat-unit-dot/><per-minute>60</per-minute></metronome>",
       "metronome-half-dot-60-tempo-180"},
      {"<metronome><beat-unit>quarter</beat-unit><per-minute>120</per-minute></metronome><sound tempo=\"100\"/>",
       "metronome-quarter-120-tempo-100"},
      {"<metronome><beat-unit>quarter</beat-unit><per-minute/></metronome>", "metronome-quarter-"},
      {"<metronome parentheses=\"yes\"><beat-unit>eighth</beat-unit><beat-unit-dot/><per-minute></per-minute>"
       "</metronome><sound tempo=\"50\"/>",
       "metronome-eighth-dot--paren-tempo-50"},
      {"<sound tempo=\"96\"/>", "sound-tempo-96"},
      {"<sound dynamics=\"80\"/>", "sound-dynamics-80"},
      {"<words>Allegro</words><sound tempo=\"132\"/>", "words-Allegro-tempo-132"},
      {"<dynamics><p/></dynamics><sound dynamics=\"54\"/>", "dynamics-p-dynamics-54"},
      {"<eyeglasses/>", "eyeglasses"},
      {"<segno/>", "segno"},
      {"<coda/>", "coda"},
      {"<coda/><sound tempo=\"80\"/>", "coda-tempo-80"},
      {"<metronome parentheses=\"yes\"><beat-unit>eighth</beat-unit><beat-unit-dot/><per-minute>60</per-minute>"
       "</metronome>",
       "metronome-eighth-dot-60-paren-tempo-45"},
      // A measure's directive is the words it shows, its blanks kept.
      {"<directive>Allegro  ma non troppo</directive>", "words-Allegro  ma non troppo"},
      {"<directive number=\"2\" font-style=\"italic\">Trio</directive>", "words-Trio-italic"},
  };
  for (const std::string dynamic : {"mf", "mp", "sf", "fz", "f", "p", "sfp", "sffz", "sfz", "pppp", "sfpp", "ppp", "pp",
                                    "ff", "fp", "ffff", "fff", "ppppp", "pppppp", "fffff", "ffffff", "rfz", "rf"})
    cases.push_back({"<dynamics><" + dynamic + "/></dynamics>", "dynamics-" + dynamic});
  for (const std::int32_t version : {2003, 2004}) {
    doc.setVersion(version);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(version) + " " + c.xml);
      dom::Node element, sound;
      direction(c.xml, element, sound);
      ASSERT_EQ(TextExpressionName(element, sound), c.key);
      const auto made = make(element, sound, c.key, version);
      ASSERT_NE(made->Number(), 0);
      EXPECT_EQ(made->Name(), c.key);

      XmlTextExpression back;
      back.FromFinale(made->Number(), score, version);
      const bool plays = c.key.find("-tempo-") != std::string::npos || c.key.find("-dynamics-") != std::string::npos;
      EXPECT_EQ(plays ? back.SoundName() : back.Name(), c.key);
      EXPECT_EQ(bool(back.Sound()), plays);
      if (element) {
        ASSERT_TRUE(back.Element());
        EXPECT_EQ(back.Element().tagName(), element.tagName() == "directive" ? "words" : element.tagName());
        // A metronome mark's parts come back in their order, each beat
        // unit with its own dots.
        if (element.tagName() == "metronome") {
          EXPECT_EQ(Children(back.Element()), Children(element));
        }
      }
    }
  }
  EXPECT_TRUE(log.empty()) << log[0];
}

TEST_F(TextExpressions, KeysOfDirections) {
  struct Case {
    std::string xml, key;
  };
  const Case cases[] = {
      {"<words>  </words>", ""},
      {"<sound/>", ""},
      {"<sound tempo=\"fast\"/>", "sound"},
      {"<sound tempo=\"fast\" dynamics=\"70\"/>", "sound"},
      {"<metronome><beat-unit>quarter</beat-unit></metronome>", ""},
      {"<coda/>", "coda"},
      {"<segno/><sound/>", "segno"},
      {"<dynamics><other-dynamics>sfzp</other-dynamics></dynamics>", "dynamics-sfzp"},
      {"<pedal/>", "pedal-"},
      {"<directive> </directive>", ""},
      {"<directive>Tempo I</directive><sound tempo=\"72\"/>", "words-Tempo I-tempo-72"},
      {"<image/>", ""},
      // A metronome mark written as notes that the host holds is keyed as
      // the same mark written with beat units; one it cannot hold has none.
      {"<metronome><metronome-note><metronome-type>quarter</metronome-type><metronome-dot/></metronome-note>"
       "<metronome-relation>equals</metronome-relation><metronome-note><metronome-type>eighth</metronome-type>"
       "</metronome-note></metronome>",
       "metronome-quarter-dot-eighth"},
      {"<metronome parentheses=\"yes\"><metronome-note><metronome-type>half</metronome-type></metronome-note>"
       "</metronome>",
       "metronome-half--paren"},
      {"<metronome><metronome-note><metronome-type>quarter</metronome-type></metronome-note>"
       "<metronome-relation>equals</metronome-relation><metronome-note><metronome-type>eighth</metronome-type>"
       "<metronome-tuplet type=\"start\"/></metronome-note></metronome><sound tempo=\"80\"/>",
       ""},
  };
  for (const Case& c : cases) {
    dom::Node element, sound;
    direction(c.xml, element, sound);
    EXPECT_EQ(TextExpressionName(element, sound), c.key) << c.xml;
  }
  EXPECT_EQ(TextExpressionName({}, {}), "");
}

TEST_F(TextExpressions, DefinitionsMadeFromDirections) {
  doc.setVersion(2004);
  dom::Node element, sound;

  // Playback counts only with a tempo or dynamics.
  direction("<sound><midi-instrument><midi-program>5</midi-program></midi-instrument></sound>", element, sound);
  EXPECT_EQ(make(element, sound, "sound", 2004)->Number(), 0);

  // A channel of 1 is not replaced by a program in the same element.
  direction("<words>x</words><sound tempo=\"x\"><midi-instrument><midi-channel>1</midi-channel>"
            "<midi-program>7</midi-program></midi-instrument></sound>",
            element, sound);
  auto made = make(element, sound, "words-x", 2004);
  EXPECT_EQ(made->Expression()->Value(), 0);
  EXPECT_EQ(made->Expression()->Flag() & 0xFF, 5);

  // A tempo-only sound: no text, the music font, the tempo as value.
  direction("<sound tempo=\"72\"/>", element, sound);
  made = make(element, sound, "sound-tempo-72", 2004);
  EXPECT_TRUE(made->MusicFont());
  EXPECT_EQ(made->Text(), "");
  EXPECT_EQ(made->Expression()->Value(), 72);
  EXPECT_EQ(made->Expression()->Auxdata1(), 1024);

  // Metronome texts for the music-text font.
  direction("<metronome><beat-unit>eighth</beat-unit><beat-unit-dot/><per-minute>ca. 60</per-minute></metronome>",
            element, sound);
  EXPECT_EQ(make(element, sound, "metronome-eighth-dot-ca. 60", 2004)->Text(), "ed = " + Chars({130}) + " 60");
  direction("<metronome parentheses=\"yes\"><beat-unit>quarter</beat-unit><per-minute>c.80</per-minute></metronome>",
            element, sound);
  EXPECT_EQ(make(element, sound, "metronome-quarter-c.80-paren", 2004)->Text(), "{q = c80}");

  // Dynamics come from the key; one the table lacks makes nothing.
  direction("<dynamics><ff/></dynamics>", element, sound);
  EXPECT_EQ(make(element, sound, "dynamics-ff-position-2004", 2004)->Text(), Chars({196}));
  EXPECT_EQ(make(element, sound, "dynamics-zz", 2004)->Number(), 0);
  EXPECT_TRUE(log.empty());

  // Out-of-range numbers are held at the limit and logged.
  direction("<words>Presto</words><sound tempo=\"90000\"/>", element, sound);
  auto big = std::make_shared<XmlTextExpression>();
  big->TextFontNumber(font("Times New Roman"));
  big->TextFontSize(200);
  big->FromXml(element, sound, "words-Presto-tempo-90000", 2004, 4);
  EXPECT_EQ(big->Expression()->Value(), 32767);
  EXPECT_EQ(big->FontSize(), 127);
  EXPECT_EQ(log.size(), 2u);
}

// A metronome mark with a number and a beat the host plays gives its
// definition the tempo it shows, kept as the host keeps a metronome's beat
// (beats of the unit's EDU a minute) and written back in quarters a minute;
// a sound beside it that gives a playback of its own wins. A mark without a
// number, a metric modulation and a number or beat the host cannot play
// give no tempo, the last with the reason; a range or fraction plays in the
// form the note names.
TEST_F(TextExpressions, AMetronomeMarkPlaysTheTempoItShows) {
  struct Case {
    const char* name;
    std::string xml;
    std::string key;
    int value, beat;     // the definition's playback; beat 0: none
    const char* tempo;   // the sound written back, "" for none
    const char* held;    // what the note names, "" for none
    const char* why;     // why it plays no tempo, "" for none
    std::optional<std::string> back = std::nullopt;  // the key read back where the text holds less
  };
  auto mark = [](const std::string& units, const std::string& perMinute) {
    return "<metronome>" + units + "<per-minute>" + perMinute + "</per-minute></metronome>";
  };
  const std::string quarter = "<beat-unit>quarter</beat-unit>";
  const std::string dotted = quarter + "<beat-unit-dot/>";
  const Case cases[] = {
      {"a dotted quarter at 140", mark(dotted, "140"), "metronome-quarter-dot-140-tempo-210", 140, 1536, "210", "", ""},
      {"an eighth", mark("<beat-unit>eighth</beat-unit>", "92"), "metronome-eighth-92-tempo-46", 92, 512, "46", "", ""},
      {"a breve", mark("<beat-unit>breve</beat-unit>", "30"), "metronome-breve-30-tempo-240", 30, 8192, "240", "", ""},
      {"an approximate number", mark(quarter, "c. 80"), "metronome-quarter-c. 80-tempo-80", 80, 1024, "80", "", ""},
      {"a range", mark(quarter, "80-92"), "metronome-quarter-80-92-tempo-80", 80, 1024, "80",
       "range 80-92 plays at its first number, 80", ""},
      {"a range with a dash", mark(quarter, "ca. 60\u201372"), "metronome-quarter-ca. 60\u201372-tempo-60", 60, 1024,
       "60", "range ca. 60\u201372 plays at its first number", "", "metronome-quarter-ca. 60-72-tempo-60"},
      {"a fraction", mark(quarter, "80.6"), "metronome-quarter-80.6-tempo-81", 81, 1024, "81",
       "80.6 beats a minute play as 81", "", "metronome-quarter-80-tempo-81"},
      {"a sound tempo beside it", mark(dotted, "140") + "<sound tempo=\"200\"/>",
       "metronome-quarter-dot-140-tempo-200", 200, 1024, "200", "", ""},
      {"a sound tempo that is no number", mark(dotted, "140") + "<sound tempo=\"fast\"/>",
       "metronome-quarter-dot-140-tempo-210", 140, 1536, "210", "", ""},
      {"a sound dynamics beside it", mark(quarter, "60") + "<sound dynamics=\"80\"/>",
       "metronome-quarter-60-dynamics-80", 72, 0, "", "", ""},
      {"no number", mark(quarter, ""), "metronome-quarter-", 0, 0, "", "", ""},
      {"a metric modulation", "<metronome>" + quarter + dotted + "</metronome>", "metronome-quarter-quarter-dot", 0, 0,
       "", "", ""},
      {"a word for a number", mark(quarter, "fast"), "metronome-quarter-fast", 0, 0, "", "",
       "its number \"fast\" is no count of beats a minute", ""},
      {"a number past what the host plays", mark("<beat-unit>long</beat-unit>", "3000"), "metronome-long-3000", 0, 0,
       "", "", "a tempo of 3000 is past what the host plays"},
      {"nothing a minute", mark(quarter, "0"), "metronome-quarter-0", 0, 0, "", "",
       "a tempo of 0 is past what the host plays"},
  };
  for (const std::int32_t version : {2003, 2004}) {
    doc.setVersion(version);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(version) + " " + c.name);
      dom::Node element, sound;
      direction(c.xml, element, sound);
      std::string held, why;
      TempoOfMetronome(element, &held, &why);
      EXPECT_NE(held.find(c.held), std::string::npos) << held;
      EXPECT_EQ(held.empty(), std::string(c.held).empty()) << held;
      EXPECT_NE(why.find(c.why), std::string::npos) << why;
      EXPECT_EQ(why.empty(), std::string(c.why).empty()) << why;

      ASSERT_EQ(TextExpressionName(element, sound), c.key);
      const auto made = make(element, sound, c.key, version);
      ASSERT_NE(made->Number(), 0);
      EXPECT_EQ(made->Expression()->Value(), c.value);
      if (c.beat != 0) {
        EXPECT_EQ(made->Expression()->Auxdata1(), c.beat);
      }
      XmlTextExpression back;
      back.FromFinale(made->Number(), score, version);
      EXPECT_EQ(back.Sound() ? back.Sound().getAttribute("tempo").value_or("") : "", c.tempo);
      EXPECT_EQ(back.SoundName().empty() ? back.Name() : back.SoundName(), c.back.value_or(c.key));
    }
  }
  EXPECT_TRUE(log.empty()) << log[0];
}

// Each beat unit of a metric modulation keeps its own dots: in the text the
// host shows, in the key, and in the mark the definition is read back as; a
// quarter for a dotted quarter is not a dotted quarter for a quarter, and
// a bracketed one is read back too.
TEST_F(TextExpressions, EachBeatUnitKeepsItsOwnDots) {
  struct Case {
    std::string xml, text, key, children;
  };
  const Case cases[] = {
      {"<metronome><beat-unit>quarter</beat-unit><beat-unit>quarter</beat-unit><beat-unit-dot/></metronome>",
       "q = qd", "metronome-quarter-quarter-dot", " beat-unit:quarter beat-unit:quarter beat-unit-dot:"},
      {"<metronome><beat-unit>quarter</beat-unit><beat-unit-dot/><beat-unit>quarter</beat-unit></metronome>",
       "qd = q", "metronome-quarter-dot-quarter", " beat-unit:quarter beat-unit-dot: beat-unit:quarter"},
      {"<metronome parentheses=\"yes\"><beat-unit>half</beat-unit><beat-unit>quarter</beat-unit></metronome>",
       "{h = q}", "metronome-half-quarter-paren", " beat-unit:half beat-unit:quarter"},
      {"<metronome parentheses=\"yes\"><beat-unit>eighth</beat-unit><beat-unit>eighth</beat-unit><beat-unit-dot/>"
       "<beat-unit-dot/></metronome>",
       "{e = edd}", "metronome-eighth-eighth-dot-dot-paren",
       " beat-unit:eighth beat-unit:eighth beat-unit-dot: beat-unit-dot:"},
  };
  for (const std::int32_t version : {2003, 2004}) {
    doc.setVersion(version);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(version) + " " + c.text);
      dom::Node element, sound;
      direction(c.xml, element, sound);
      ASSERT_EQ(TextExpressionName(element, sound), c.key);
      const auto made = make(element, sound, c.key, version);
      EXPECT_EQ(made->Text(), c.text);
      XmlTextExpression back;
      back.FromFinale(made->Number(), score, version);
      EXPECT_EQ(back.Name(), c.key);
      ASSERT_TRUE(back.Element());
      EXPECT_EQ(Children(back.Element()), c.children);
      EXPECT_FALSE(back.Sound());
    }
  }
}

// A metronome mark without a number shows its note alone ("q", not the
// "q = " of a number left out). With the words of its direction it is one
// text, each mark in its font and in its order, under a key that holds each
// mark's key; the host before 2004 holds no such text, and a direction
// whose metronome marks all have numbers, or that holds other marks, is no
// such text.
TEST_F(TextExpressions, AMetronomeMarkWithoutANumberAndItsWordsAreOneText) {
  dom::Node element, sound;
  direction("<metronome parentheses=\"yes\"><beat-unit>half</beat-unit><per-minute/></metronome>", element, sound);
  EXPECT_EQ(make(element, sound, "metronome-half--paren", 2004)->Text(), "{h}");

  auto parsed = [&](const std::string& xml) {
    dom::Document d = dom::Document::create();
    EXPECT_TRUE(d.loadXML(xml)) << xml;
    keep.push_back(d);
    return d.documentElement();
  };
  const dom::Node tempo = parsed(
      "<direction><direction-type><words font-weight=\"bold\">Tempo (</words></direction-type>"
      "<direction-type><metronome><beat-unit>quarter</beat-unit><beat-unit-dot/><per-minute/></metronome>"
      "</direction-type><direction-type><words> </words></direction-type>"
      "<direction-type><words font-style=\"italic\">ca. 80)</words></direction-type><sound tempo=\"80\"/></direction>");
  ASSERT_EQ(MarksOfOneText(tempo).size(), 3u);  // the blank words are no mark
  const std::string key = TextExpressionName(tempo, tempo.selectSingleNode("sound"));
  EXPECT_EQ(key, "marks-18:words-Tempo (-bold22:metronome-quarter-dot-20:words-ca. 80)-italic-tempo-80");
  doc.setVersion(2004);
  const auto made = make(tempo, tempo.selectSingleNode("sound"), key, 2004);
  ASSERT_NE(made->Number(), 0);
  EXPECT_EQ(made->Text(), "Tempo (qdca. 80)");
  EXPECT_EQ(made->Expression()->Value(), 80);
  TextBlock block;
  block.FinaleVersion(2004);
  block.Load(made->Expression()->TextIDKey(), 0);
  EXPECT_EQ(block.Text(),
            "^font(Times New Roman,8192)^size(12)^efx(plain)^efx(bold)Tempo ("
            "^font(EngraverTextT,8194)^size(12)^efx(plain)qd"
            "^font(Times New Roman,8192)^size(12)^efx(plain)^efx(italic)ca. 80)");
  doc.setVersion(2003);
  EXPECT_EQ(make(tempo, tempo.selectSingleNode("sound"), key, 2003)->Number(), 0);

  for (const char* other :
       {"<direction><direction-type><words>Allegro</words></direction-type><direction-type><metronome>"
        "<beat-unit>quarter</beat-unit><per-minute>120</per-minute></metronome></direction-type></direction>",
        "<direction><direction-type><dynamics><p/></dynamics></direction-type><direction-type><metronome>"
        "<beat-unit>quarter</beat-unit><per-minute/></metronome></direction-type></direction>",
        "<direction><direction-type><metronome><beat-unit>quarter</beat-unit><per-minute/></metronome>"
        "</direction-type></direction>"}) {
    const dom::Node d = parsed(other);
    EXPECT_TRUE(MarksOfOneText(d).empty()) << other;
    EXPECT_EQ(TextExpressionName(d, {}), "") << other;
  }
  EXPECT_TRUE(log.empty()) << log[0];
}

// A caret of the file's text stays a caret: the host text doubles it. (From
// 2004 on the host's portion reader splits a text at a literal caret, so such
// a text classifies as two portions, that is as nothing.)
TEST_F(TextExpressions, CaretsOfTheFileStayText) {
  dom::Node element, sound;
  direction("<words>a^b</words>", element, sound);
  doc.setVersion(2004);
  auto made = make(element, sound, "words-a^b", 2004);
  TextBlock block;
  block.FinaleVersion(2004);
  block.Load(made->Expression()->TextIDKey(), 0);
  EXPECT_EQ(block.Text(), "^font(Times New Roman,8192)^size(12)^efx(plain)a^^b");

  doc.setVersion(2003);
  made = make(element, sound, "words-a^b", 2003);
  XmlTextExpression back;
  back.FromFinale(made->Number(), score, 2003);
  EXPECT_EQ(back.Name(), "words-a^b");
}

// A failure reaches the caller once: logged where it happened, no box shown.
TEST_F(TextExpressions, AFailedCreationShowsNoBox) {
  auto boxes = std::make_shared<rt::RecordingMessageBoxes>();
  rt::setMessageBoxService(boxes);
  doc.setVersion(2004);
  module.raiseOnCall("SaveTextExpression2004");
  dom::Node element, sound;
  direction("<words>Vivo</words>", element, sound);
  XmlTextExpression e;
  e.TextFontNumber(font("Arial"));
  const rt::Error error = Raised([&] { e.FromXml(element, sound, "words-Vivo", 2004, 4); });
  EXPECT_EQ(error.source(), "RarureRodoDi");
  EXPECT_NE(error.number(), 0);
  EXPECT_EQ(e.Number(), 0);
  EXPECT_TRUE(boxes->calls().empty());
  EXPECT_EQ(log.size(), 1u);
  rt::setMessageBoxService(std::make_shared<rt::RecordingMessageBoxes>());
}

TEST_F(TextExpressions, OlderHostsKeepTheTextInTheExpression) {
  doc.setVersion(2003);
  dom::Node element, sound;
  direction("<words font-weight=\"bold\">Lento</words>", element, sound);
  const auto blocks = doc.records(*host::findKind("TextBlock")).size();
  const auto made = make(element, sound, "words-Lento-bold", 2003);
  EXPECT_EQ(doc.records(*host::findKind("TextBlock")).size(), blocks);
  EXPECT_EQ(made->Expression()->Text(), "Lento");
  EXPECT_EQ(made->Expression()->Sizefont(), 12 * 256 + font("Times New Roman"));
  EXPECT_EQ(made->Expression()->Efx(), 1);
}

class ClassifiedExpressions : public TextExpressions {
 protected:
  std::int16_t define2004(const std::string& text, std::int16_t flag, std::int16_t value = 0, bool aligned = true) {
    doc.setVersion(2004);
    TextBlock block;
    block.FinaleVersion(2004);
    block.Create(-1, 0);
    block.TextTag(tags::Expression);
    block.Text(text);
    block.Save();
    TextExpression e;
    e.FinaleVersion(2004);
    e.Create(-1, 0, 0);
    e.TextIDKey(block.Cmper());
    e.Flag(flag);
    e.Value(value);
    e.Auxdata1(1024);
    if (aligned) {
      // The alignment of the definitions the import makes: no default offset.
      e.MeasAlign(3);
      e.VertMeasAlign(2);
      e.NoteAlign(1);
      e.VertNoteAlign(3);
    }
    e.Save();
    return e.Cmper();
  }
  std::int16_t define2003(const std::string& text, std::int16_t sizefont, std::int16_t flag) {
    doc.setVersion(2003);
    TextExpression e;
    e.FinaleVersion(2003);
    e.Create(-1, 0, static_cast<std::int16_t>(text.size()));
    e.Text(text);
    e.Sizefont(sizefont);
    e.Flag(flag);
    e.Save();
    return e.Cmper();
  }
};

TEST_F(ClassifiedExpressions, TwoPortionsClassifyAsNothingEvenWithPlayback) {
  XmlTextExpression e;
  e.FromFinale(define2004("^font(Times New Roman,8192)^size(12)^efx(plain)Allegro ^font(Arial,8192)molto",
                          static_cast<std::int16_t>(0xC001), 120),
               score, 2004);
  EXPECT_EQ(e.Name(), "");
  EXPECT_EQ(e.SoundName(), "");
  EXPECT_EQ(e.Text(), "");
  EXPECT_FALSE(e.Element());
  EXPECT_FALSE(e.Sound());
}

TEST_F(ClassifiedExpressions, EnclosureFlagWithoutAFrameIsWords) {
  XmlTextExpression e;
  e.FromFinale(define2004("^font(Times New Roman,8192)^size(12)^efx(plain)A", static_cast<std::int16_t>(0xC800)),
               score, 2004);
  EXPECT_EQ(e.Name(), "words-A");
  TextExpEnclosure frame;
  frame.Create(e.Number(), 0);
  frame.LineWidth(0);
  frame.Save();
  e.FromFinale(e.Number(), score, 2004);
  EXPECT_EQ(e.Name(), "words-A");
  EXPECT_TRUE(log.empty());
}

TEST_F(ClassifiedExpressions, HiddenTexts) {
  XmlTextExpression e;
  e.FromFinale(define2004("^font(Times New Roman,8192)^size(12)^efx(plain)cue <hidden> text", 0x200), score, 2004);
  EXPECT_EQ(e.Name(), "cue <hidden> text");
  EXPECT_FALSE(e.Element());
  e.FromFinale(define2003("cue <hidden> text", static_cast<std::int16_t>(12 * 256 + font("Arial")), 0x200), score,
               2003);
  // The key keeps the whole text; only what is shown loses the hidden part.
  EXPECT_EQ(e.Name(), "words-cue <hidden> text");
  ASSERT_TRUE(e.Element());
  EXPECT_EQ(e.Element().text(), "cue  text");
}

TEST_F(ClassifiedExpressions, UnknownMusicCharacterWithPlaybackIsSound) {
  XmlTextExpression e;
  e.FromFinale(define2004("^font(Maestro,8194)^size(24)^efx(plain)" + Chars({1}), static_cast<std::int16_t>(0xD001),
                          100),
               score, 2004);
  EXPECT_FALSE(e.Element());
  EXPECT_EQ(e.Name(), "sound");
  EXPECT_EQ(e.SoundName(), "sound-tempo-100");
}

TEST_F(ClassifiedExpressions, ADefaultOffsetMarksBothKeys) {
  XmlTextExpression e;
  e.FromFinale(define2004("^font(Maestro,8194)^size(24)^efx(plain)", static_cast<std::int16_t>(0xD001), 100, false),
               score, 2004);
  EXPECT_EQ(e.Name(), "sound-position-2004");
  EXPECT_EQ(e.SoundName(), "sound-tempo-100-position-2004");
}

// A font missing from the font table is an unnamed text font: the text is
// still classified, and the missing font is logged.
TEST_F(ClassifiedExpressions, AFontMissingFromTheTableIsLoggedNotFatal) {
  XmlTextExpression e;
  e.FromFinale(define2003("Adagio", static_cast<std::int16_t>(12 * 256 + 77), 0), score, 2003);
  EXPECT_EQ(e.Name(), "words-Adagio");
  EXPECT_FALSE(log.empty());
}

}  // namespace
}  // namespace trelmont::test
