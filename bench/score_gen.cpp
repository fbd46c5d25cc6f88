/*
 * Builds synthetic scores as strings in memory, some as MuseData records with fixed columns and
 * others as partwise MusicXML. Output depends on the arguments alone, so equal calls give equal
 * text and a benchmark can vary one size at a time. The MuseData builders join a header, note
 * records from the column writer, bar lines and an end mark; the MusicXML ones join a shared head,
 * measures and closing tags. The helpers return fragments, some with elements still open, so the
 * order in which a builder joins them is what makes the file well formed.
 */
#include "score_gen.hpp"

#include <initializer_list>
#include <utility>

#include "formats/score_doctype.hpp"

namespace bench {

namespace {

// One record: each text placed at its 1-based column, trailing blanks cut.
std::string Record(std::initializer_list<std::pair<int, std::string>> fields) {
  // For example, {1, "C5"}, {6, "16"}, {17, "w"} gives C5, three blanks, 16, nine blanks and w.
  // Fields are laid down in list order, so a text that runs into a later field's column is
  // overwritten there.
  std::string line;
  for (const auto& [column, text] : fields) {
    // Columns start at 1. The padding must come first, because replace throws when its position
    // lies past the end of the line.
    if (line.size() < static_cast<std::size_t>(column - 1)) line.resize(column - 1, ' ');
    // The replaced span is clipped at the line's end, so a text at the end simply extends the
    // line. An empty text changes nothing and leaves only padding, which the trim below removes if
    // no later field follows.
    line.replace(column - 1, text.size(), text);
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line + "\r\n";
}

// A note record: pitch, duration, track, type, stem, beam, notations, lyric.
std::string Note(const std::string& pitch, const std::string& dur, const std::string& type, const std::string& beam,
                 const std::string& marks, const std::string& lyric) {
  // Track and stem are the same for every note. Callers pass an empty string for a beam, mark or
  // lyric that is absent, and its columns stay blank.
  return Record({{1, pitch}, {6, dur}, {15, "1"}, {17, type}, {23, "u"}, {26, beam}, {32, marks}, {44, lyric}});
}

}  // namespace

std::string MuseDataPart(int part, int measures, int repeats) {
  static const char* const kNames[] = {"Soprano", "Alto", "Tenor", "Bass"};
  // Part 1 gets octave 5 here and 6 for the closing note; part 4 gets 2 and 3.
  const std::string o = std::to_string(6 - part);  // each part an octave lower
  const std::string o1 = std::to_string(7 - part);
  std::string s = "\r\n\r\n\r\n12/12/26 Bench\r\nWK#:1 MV#:1\r\nGenerated\r\nBench Work\r\nBench Movement\r\n";
  // Parts count from 1, so the name index starts at 0.
  s += std::string(kNames[(part - 1) % 4]) + "\r\n\r\nGroup memberships: score\r\nscore: part " + std::to_string(part) +
       " of 4\r\n$  K:0 Q:4 T:4/4 C:4\r\n";
  for (int m = 1; m <= measures; ++m) {
   // A repeat adds the whole content again before the same bar line, so repeats of 2 puts 32
   // divisions in a measure whose time signature holds 16.
   for (int r = 0; r < repeats; ++r) {
    // Measures 1, 5, 9 and so on get a mark, alternating p (1, 9) and f (5, 13). It sits inside
    // the repeat loop, so a long measure carries it once per repeat.
    if (m % 4 == 1) s += Record({{1, "*"}, {17, "G"}, {25, m % 8 == 1 ? "p" : "f"}});
    // With Q:4 a quarter lasts 4 divisions. The chord counts once, so one pass is 4 + 2 + 2 + 4 +
    // 4 = 16, a full 4/4 measure. The slur opened here closes on the last note of the same pass,
    // which keeps slurs balanced for any repeat count.
    s += Note("C" + o, "4", "q", "", "(", "la-");
    // The leading blank moves the pitch to column 2, which marks the note as a chord tone sounding
    // with the one before it, so it adds no time.
    s += Note(" E" + o, "4", "q", "", "", "");
    s += Note(" G" + o, "4", "q", "", "", "");
    s += Note("D" + o, "2", "e", "[", "", "ti");
    s += Note("E" + o, "2", "e", "]", "", "do");
    s += Note("F" + o, "4", "q", "", "", "re");
    s += Note("C" + o1, "4", "q", "", ")", "mi");
   }
    // A bar line record names the measure that follows it, so measure 1 has none before it and the
    // last measure ends with the heavy bar instead.
    s += m < measures ? "measure " + std::to_string(m + 1) + "\r\n" : "mheavy2\r\n";
  }
  s += "/END\r\n";
  return s;
}

std::string DirectionsScore(int measures) {
  static const char* const kDynamics[] = {"pp", "p", "mp", "mf", "f", "ff", "sf", "fp"};
  // Parallel to kDynamics: both are read with the same index, so an entry added to one needs its
  // partner in the other, and the modulus 8 below must change with them.
  static const int kVelocities[] = {36, 54, 69, 83, 98, 116, 112, 98};
  static const char* const kWords[] = {"dolce",  "cresc.",  "dim.",   "espress.",   "rit.",     "a tempo",
                                       "legato", "marcato", "sempre", "tranquillo", "con moto", "poco a poco"};
  static const char* const kSteps[] = {"C", "D", "E", "F", "G", "A", "B"};
  std::string s =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n<!DOCTYPE score-partwise PUBLIC \"" +
      std::string(quavrel::kPartwisePublicId) + "\" \"" + std::string(quavrel::kPartwiseLocation) +
      "\">\n<score-partwise>\n"
      "  <work><work-title>Directions</work-title></work>\n"
      "  <identification><encoding><software>Bench</software></encoding></identification>\n"
      "  <part-list>\n    <score-part id=\"P1\"><part-name>Violin</part-name></score-part>\n  </part-list>\n"
      "  <part id=\"P1\">\n";
  for (int m = 1; m <= measures; ++m) {
    // Measure 1 takes index 1 (p, 54), and index 0 first comes up at measure 8. With cycles of 8
    // and 12, a pairing of dynamic and words recurs every 24 measures.
    const std::size_t d = static_cast<std::size_t>(m) % 8;
    const std::size_t w = static_cast<std::size_t>(m) % 12;
    s += "    <measure number=\"" + std::to_string(m) + "\">\n";
    // Attributes stay in force until changed, so the first measure alone states them. Divisions of
    // 2 make a half note 4 units, and the two notes below fill the 4/4 measure.
    if (m == 1)
      s += "      <attributes>\n        <divisions>2</divisions>\n        <key><fifths>0</fifths></key>\n"
           "        <time><beats>4</beats><beat-type>4</beat-type></time>\n"
           "        <clef><sign>G</sign><line>2</line></clef>\n      </attributes>\n";
    s += "      <direction placement=\"below\">\n        <direction-type>\n          <dynamics default-y=\"-80\"><" +
         std::string(kDynamics[d]) + "/></dynamics>\n        </direction-type>\n        <sound dynamics=\"" +
         std::to_string(kVelocities[d]) + "\"/>\n      </direction>\n";
    s += "      <direction placement=\"above\">\n        <direction-type>\n          <words default-y=\"20\" "
         "font-style=\"italic\">" +
         std::string(kWords[w]) + "</words>\n        </direction-type>\n      </direction>\n";
    for (int n = 0; n < 2; ++n)
      s += "      <note>\n        <pitch><step>" + std::string(kSteps[(m + n) % 7]) +
           "</step><octave>5</octave></pitch>\n        <duration>4</duration>\n        <voice>1</voice>\n"
           "        <type>half</type>\n        <stem>down</stem>\n      </note>\n";
    s += "    </measure>\n";
  }
  return s + "  </part>\n</score-partwise>\n";
}

namespace {

// A score up to its part list's first part.
std::string ScoreStart() {
  // Leaves score-partwise and part-list open. The caller adds its score-part entries and closes
  // both.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE score-partwise PUBLIC \"" +
         std::string(quavrel::kPartwisePublicId) + "\" \"" + std::string(quavrel::kPartwiseLocation) +
         "\">\n<score-partwise>\n<part-list>\n";
}

std::string ScoreHead(int parts) {
  // Closes the part list but not score-partwise. The ids run P1 to P(parts), and the part elements
  // a caller writes must use the same ones.
  std::string s = ScoreStart();
  for (int p = 1; p <= parts; ++p)
    s += "<score-part id=\"P" + std::to_string(p) + "\"><part-name>Violin " + std::to_string(p) +
         "</part-name></score-part>\n";
  return s + "</part-list>\n";
}

// Four divisions to the quarter, so a whole note lasts 16 and a sixteenth 1; the durations passed
// to ScoreNote rely on this. Being a namespace-scope string, it is built during static
// initialization, so the builders that use it are for calls after that.
const std::string kAttributes =
    "<attributes><divisions>4</divisions><key><fifths>0</fifths></key><time><beats>4</beats>"
    "<beat-type>4</beat-type></time><clef><sign>G</sign><line>2</line></clef></attributes>\n";

// Duration and type are written as given, so the caller must keep them in agreement with the
// divisions in kAttributes.
std::string ScoreNote(const char* duration, const char* type) {
  return std::string("<note><pitch><step>C</step><octave>5</octave></pitch><duration>") + duration +
         "</duration><voice>1</voice><type>" + type + "</type><stem>down</stem></note>\n";
}

std::string OwnTextDirection(OwnText kind, int m) {
  // The measure number inside the text is what makes each mark differ from the others: measure 3
  // gives "Words 3", "R3" or "m3".
  const std::string n = std::to_string(m);
  std::string type;
  switch (kind) {
    case OwnText::Words: type = "<words>Words " + n + "</words>"; break;
    case OwnText::Rehearsal: type = "<rehearsal>R" + n + "</rehearsal>"; break;
    case OwnText::Dynamics: type = "<dynamics><other-dynamics>m" + n + "</other-dynamics></dynamics>"; break;
  }
  return "<direction placement=\"above\"><direction-type>" + type + "</direction-type></direction>\n";
}

}  // namespace

std::string OwnTextScore(OwnText kind, int measures) {
  std::string s = ScoreHead(1) + "<part id=\"P1\">\n";
  const std::string whole = ScoreNote("16", "whole");
  for (int m = 1; m <= measures; ++m)
    s += "<measure number=\"" + std::to_string(m) + "\">" + (m == 1 ? kAttributes : "") +
         OwnTextDirection(kind, m) + whole + "</measure>\n";
  return s + "</part>\n</score-partwise>\n";
}

namespace {

// The header of a MuseData file of one part named `name`, and its first
// attributes record.
std::string OnePartHead(const std::string& name) {
  // The name fills a header line of its own, so it must hold no line break. The closing $ record
  // sets 4 divisions to the quarter, which makes the whole notes that follow 16 long.
  return "\r\n\r\n\r\n12/12/26 Bench\r\nWK#:1 MV#:1\r\nGenerated\r\nBench Work\r\nBench Movement\r\n" + name +
         "\r\n\r\nGroup memberships: score\r\nscore: part 1 of 1\r\n$  K:0 Q:4 T:4/4 C:4\r\n";
}

// `measures` measures of one whole note, `records` after the note of the
// first, then the end of the file.
std::string WholeMeasures(int measures, const std::string& records = {}) {
  // The extra records are inserted verbatim between the first note and its bar line, so they must
  // bring their own line endings. With no measures they are not written.
  std::string s;
  for (int m = 1; m <= measures; ++m) {
    s += Record({{1, "C5"}, {6, "16"}, {17, "w"}});
    if (m == 1) s += records;
    s += m < measures ? "measure " + std::to_string(m + 1) + "\r\n" : "mheavy2\r\n";
  }
  return s + "/END\r\n";
}

}  // namespace

std::string OwnTextMuseData(OwnText kind, int measures) {
  std::string s = OnePartHead("Violin");
  // Two cases only: dynamics get the letter G and a text such as "m3", while Words and Rehearsal
  // alike get D and "Words 3".
  const std::string letter = kind == OwnText::Dynamics ? "G" : "D";
  for (int m = 1; m <= measures; ++m) {
    s += Record({{1, "*"}, {17, letter}, {25, (kind == OwnText::Dynamics ? "m" : "Words ") + std::to_string(m)}});
    s += Record({{1, "C5"}, {6, "16"}, {17, "w"}});
    s += m < measures ? "measure " + std::to_string(m + 1) + "\r\n" : "mheavy2\r\n";
  }
  return s + "/END\r\n";
}

std::string ManyPartsScore(int parts) {
  std::string s = ScoreHead(parts);
  const std::string whole = ScoreNote("16", "whole");
  // Attributes belong to a part, so every part states them again in its single measure.
  for (int p = 1; p <= parts; ++p)
    s += "<part id=\"P" + std::to_string(p) + "\"><measure number=\"1\">" + kAttributes + whole + "</measure></part>\n";
  return s + "</score-partwise>\n";
}

std::string LongMeasureScore(int notes) {
  std::string s = ScoreHead(1) + "<part id=\"P1\">\n<measure number=\"1\">" + kAttributes;
  const std::string sixteenth = ScoreNote("1", "16th");
  // Sixteen notes fill the 4/4 measure; a higher count makes it overfull on purpose, since the bar
  // line is never moved.
  for (int i = 0; i < notes; ++i) s += sixteenth;
  return s + "</measure>\n</part>\n</score-partwise>\n";
}

std::string ManyMeasuresScore(int measures) {
  std::string s = ScoreHead(1) + "<part id=\"P1\">\n";
  const std::string whole = ScoreNote("16", "whole");
  for (int m = 1; m <= measures; ++m)
    s += "<measure number=\"" + std::to_string(m) + "\">" + (m == 1 ? kAttributes : "") + whole + "</measure>\n";
  return s + "</part>\n</score-partwise>\n";
}

std::string JumpsScore(int jumps) {
  auto direction = [](const std::string& shown, const std::string& sound) {
    return "<direction placement=\"above\"><direction-type>" + shown + "</direction-type><sound " + sound +
           "/></direction>\n";
  };
  std::string s = ScoreHead(1) + "<part id=\"P1\">\n";
  const std::string whole = ScoreNote("16", "whole");
  for (int k = 1; k <= jumps; ++k) {
    // Pair 1 puts segno="1" in measure 1 and dalsegno="1" in measure 2; pair 2 puts coda="2" in
    // measure 3 and tocoda="2" in measure 4. The result has twice as many measures as jumps.
    const bool segno = k % 2 == 1;
    const std::string name = "=\"" + std::to_string(k) + "\"";
    s += "<measure number=\"" + std::to_string(2 * k - 1) + "\">" + (k == 1 ? kAttributes : "") +
         direction(segno ? "<segno/>" : "<coda/>", (segno ? "segno" : "coda") + name) + whole + "</measure>\n";
    // The jump follows the note, at the end of its measure, whereas the target above precedes its
    // note.
    s += "<measure number=\"" + std::to_string(2 * k) + "\">" + whole +
         direction(segno ? "<words>D.S.</words>" : "<words>To Coda</words>", (segno ? "dalsegno" : "tocoda") + name) +
         "</measure>\n";
  }
  return s + "</part>\n</score-partwise>\n";
}

std::string EndingBlanksScore(int blanks) {
  // With 3 blanks this is "1   2 3". At least one blank is needed for passes 1, 2 and 3, as none
  // would join the first two digits into 12.
  const std::string number = "1" + std::string(static_cast<std::size_t>(blanks), ' ') + "2 3";
  auto measure = [](int m, const std::string& left, const std::string& right) {
    return "<measure number=\"" + std::to_string(m) + "\">" + (m == 1 ? kAttributes : "") +
           (left.empty() ? "" : "<barline location=\"left\">" + left + "</barline>\n") + ScoreNote("16", "whole") +
           (right.empty() ? "" : "<barline location=\"right\"><bar-style>light-heavy</bar-style>" + right +
                                     "</barline>\n") +
           "</measure>\n";
  };
  // The backward repeat plays 4 times: passes 1 to 3 take the ending in measure 3 and pass 4 the
  // one in measure 4. Start and stop carry the same number text, so the long value occurs twice.
  // Within a barline the order is bar-style, ending, repeat, as the MusicXML schema requires.
  return ScoreHead(1) + "<part id=\"P1\">\n" + measure(1, "", "") +
         measure(2, "<bar-style>heavy-light</bar-style><repeat direction=\"forward\"/>", "") +
         measure(3, "<ending number=\"" + number + "\" type=\"start\"/>",
                 "<ending number=\"" + number + "\" type=\"stop\"/><repeat direction=\"backward\" times=\"4\"/>") +
         measure(4, "<ending number=\"4\" type=\"start\"/>", "<ending number=\"4\" type=\"discontinue\"/>") +
         "</part>\n</score-partwise>\n";
}

std::string NameCaretsScore(int carets) {
  const std::string name(static_cast<std::size_t>(carets), '^');
  // Starts from ScoreStart because ScoreHead would write its own part name and close the list.
  return ScoreStart() + "<score-part id=\"P1\"><part-name>" + name + "</part-name><part-abbreviation>" + name +
         "</part-abbreviation></score-part>\n</part-list>\n<part id=\"P1\">\n<measure number=\"1\">" +
         kAttributes + ScoreNote("16", "whole") + "</measure>\n</part>\n</score-partwise>\n";
}

std::string WordsCaretsScore(int measures, int carets) {
  const std::string words(static_cast<std::size_t>(carets), '^');
  std::string s = ScoreHead(1) + "<part id=\"P1\">\n";
  for (int m = 1; m <= measures; ++m)
    s += "<measure number=\"" + std::to_string(m) + "\">" + (m == 1 ? kAttributes : "") +
         "<direction placement=\"above\"><direction-type><words>" + words + " " + std::to_string(m) +
         "</words></direction-type></direction>\n" + ScoreNote("16", "whole") + "</measure>\n";
  return s + "</part>\n</score-partwise>\n";
}

std::string NameCaretsMuseData(int carets) {
  // The measure count is fixed, so the name is the only thing that grows.
  return OnePartHead(std::string(static_cast<std::size_t>(carets), '^')) + WholeMeasures(4);
}

std::string LongSuggestionMuseData(Suggestion kind, int codes) {
  std::string unit;
  std::string record;
  switch (kind) {
    case Suggestion::Print:
      unit = "s1";
      record = "P C0:";
      break;
    case Suggestion::Sound:
      unit = "W1";
      record = "S C0:";
      break;
    case Suggestion::Direction:
      // Column 25 is where the direction's text begins: its font.
      unit = "f33";
      // Record ends its line, so the suggestion starts a new one directly after the direction it
      // applies to. In the other two cases it comes directly after the whole note.
      record = Record({{1, "*"}, {17, "D"}, {25, "dolce"}}) + "P C25:";
      break;
  }
  record.reserve(record.size() + unit.size() * static_cast<std::size_t>(codes) + 2);
  // The units follow one another without separators: two print codes give "P C0:s1s1".
  for (int i = 0; i < codes; ++i) record += unit;
  return OnePartHead("Violin") + WholeMeasures(4, record + "\r\n");
}

std::string DirectionFontsMuseData(int changes) {
  std::string text;
  // Three characters for each change and one for the closing letter: two changes give "!31!31a".
  text.reserve(3 * static_cast<std::size_t>(changes) + 1);
  for (int i = 0; i < changes; ++i) text += "!31";
  text += 'a';
  return OnePartHead("Violin") + WholeMeasures(4, Record({{1, "*"}, {17, "D"}, {25, text}}));
}

}  // namespace bench
