// The header lines of a MuseData part file: read into the score's work,
// identification and part list; written back from them.
#include <iterator>
#include <string_view>

#include "musedata/columns.hpp"
#include "musedata/document.hpp"
#include "musedata/errors.hpp"
#include "musedata/quavrel.hpp"
#include "runtime/numbers.hpp"

namespace vannoway {

namespace {

// The score's header elements in the order the score keeps them.
constexpr std::string_view kHeaderOrder[] = {"work", "movement-number", "movement-title", "identification",
                                              "part-list", "part"};

}  // namespace

void Quavrel::insertInHeader(const dom::Node& element) {
  // A later file may bring a movement number or title that the first one
  // lacked: it goes in front of whatever the score keeps after it, not at
  // the end, so the score keeps its order.
  const std::string name = element.nodeName();
  // A name that is not in the list gets a rank past its end, so no child is found to stand after
  // it and `before` stays null.
  std::size_t rank = 0;
  while (rank < std::size(kHeaderOrder) && kHeaderOrder[rank] != name) ++rank;
  // The search stops at the first child that ranks after the new element. With an identification
  // and a part already in the score, a movement title goes in front of the identification.
  dom::Node before;
  for (dom::Node c = root_.firstChild(); c && !before; c = c.nextSibling()) {
    if (c.nodeType() != dom::NodeType::Element) continue;
    for (std::size_t k = rank + 1; k < std::size(kHeaderOrder); ++k)
      if (c.nodeName() == kHeaderOrder[k]) before = c;
  }
  root_.insertBefore(element, before);
}

dom::Node& Quavrel::partList() {
  // Made when the first part enters it, so that a file of another group
  // leaves no empty part list behind.
  if (!partList_) {
    partList_ = doc_->createElement("part-list");
    insertInHeader(partList_);
  }
  return partList_;
}

bool Quavrel::ParseInitialLine() {
  const std::int32_t h = rt::checked32(static_cast<std::int64_t>(LineNumber()) - 1 - extraHeader_ + groupCount_);
  return rt::guardSaving(
      kConvention, "MuseData ParseInitialLine error ", code(codes::ParseInitialLine),
      [&] { return readInitialLine(h); },
      [&](const rt::Error& e) -> std::optional<bool> {
        // The line as the file counts it, comment lines included, so that a
        // user finds it.
        if (!isOwn(e)) {
          // Only a foreign error is reworded here, with the line number in the first wording and
          // without it in the second. The converter's own errors already carry their words and are
          // left as they are.
          const std::string number = std::to_string(e.number());
          refuseWorded(codes::ParseInitialLine,
                       "MuseData ParseInitialLine error " + number + " at line " + std::to_string(recordLine_) + ": " +
                           e.description(),
                       ": MuseData ParseInitialLine error " + number + ": " + e.description());
        }
        return std::nullopt;
      });
}

bool Quavrel::readInitialLine(std::int32_t h) {
  // Group names are compared and the other lines copied: a damaged file's
  // control characters are taken out first.
  const std::string r = withoutControls(currentRecord_);
  // The description names the line in the header's own words; the cause
  // names the file and the line once.
  auto notUnderstood = [&](std::uint32_t n, const std::string& line, const std::string& rest) {
    refuseWorded(n, line + rest, rest);
  };
  if (h <= 3) {
    if (r.empty()) return true;
    if (h == 1 && r.find("<?xml") != std::string::npos) mayBeXml_ = true;
    dom::Node comment = doc_->createComment("");
    AddText(comment, r);
    identification_.appendChild(comment);
    return true;
  }
  if (h == 4) {
    if (r.empty()) return true;
    std::optional<Date> date;
    std::string encoder;
    bool dateAlone = false;
    // Only the text before the first blank is tried as a date. If it is none, the whole line is
    // the encoder, first word included, so nothing of the line is lost.
    const std::size_t blank = r.find(' ');
    if (blank == std::string::npos) {
      date = recogniseDate(r);
      if (date) dateAlone = true;
      else encoder = trim(r);
    } else {
      date = recogniseDate(r.substr(0, blank));
      encoder = date ? trim(r.substr(blank + 1)) : trim(r);
    }
    dom::Node encoding = appendElement(identification_, "encoding");
    if (date) appendElement(encoding, "encoding-date", isoDate(*date));
    // A line that is nothing but a date makes no encoder element.
    if (!dateAlone) AddText(appendElement(encoding, "encoder"), encoder);
    return true;
  }
  if (h == 5) {
    if (r.empty()) return true;
    // Example: in "WK#:581 MV#:3c" the marks stand at 0 and 8. The work number is the trimmed text
    // from 4 up to 8, "581", and the movement number is the text from 12 on, "3c". Either mark may
    // be absent, but not both.
    const std::size_t wk = r.find("WK#:"), mv = r.find("MV#:");
    if (wk == std::string::npos && mv == std::string::npos) {
      if (mayBeXml_) notUnderstood(codes::MaybeXml, "MuseData line 5", " not understood; file may be in XML format");
      notUnderstood(codes::Line5, "MuseData Line 5", " not understood: WK#: or MV#: not found");
    }
    std::string workNumber, movementNumber;
    if (wk != std::string::npos) {
      const std::size_t start = wk + 4;
      // MV#: in front of WK#: is refused. Without this test the unsigned length `mv - start` below
      // would wrap around to a huge value.
      if (mv != std::string::npos && mv < start) rt::raiseRuntime(rt::err::InvalidCall);
      workNumber = trim(r.substr(start, mv == std::string::npos ? std::string::npos : mv - start));
    }
    if (mv != std::string::npos) movementNumber = trim(r.substr(mv + 4));
    if (!workNumber.empty() && !childElement(work_, "work-number")) {
      // In front of a title that an earlier file gave.
      dom::Node e = doc_->createElement("work-number");
      e.setText(toDoc(workNumber));
      dom::Node(work_).insertBefore(e, childElement(work_, "work-title"));
    }
    if (!movementNumber.empty() && !childElement(root_, "movement-number")) {
      dom::Node e = doc_->createElement("movement-number");
      e.setText(toDoc(movementNumber));
      insertInHeader(e);
    }
    return true;
  }
  if (h == 6) {
    if (r.empty()) return true;
    AddText(appendElement(identification_, "source"), trimRight(r));
    return true;
  }
  if (h == 7 || h == 8) {
    const std::string t = trimRight(r);
    const dom::Node parent = h == 7 ? work_ : root_;
    const char* name = h == 7 ? "work-title" : "movement-title";
    if (t.empty() || childElement(parent, name)) return true;
    dom::Node e = doc_->createElement(name);
    if (h == 7) dom::Node(work_).appendChild(e);
    else insertInHeader(e);
    AddText(e, t);
    return true;
  }
  if (h == 9) {
    dom::Node scorePart = doc_->createElement("score-part");
    scoreParts_[partIndex_] = scorePart;
    scorePart.appendChild(identification_);
    AddText(appendElement(scorePart, "part-name"), trimRight(r));
    return true;
  }
  if (h == 10) {
    const std::string t = trim(r);
    if (t.empty()) return true;
    dom::Node misc = appendElement(identification_, "miscellaneous");
    std::int32_t k = 0;
    for (const std::string& piece : splitBlanks(t)) {
      dom::Node field = appendElement(misc, "miscellaneous-field");
      // The pieces have no names of their own, so their position, counted from 1, serves as the
      // name.
      field.setAttribute("name", std::to_string(++k));
      AddText(field, piece);
    }
    return true;
  }
  dom::Node scorePart = required(scoreParts_[partIndex_]);
  if (h == 11) {
    const std::size_t colon = r.find(':');
    // The text up to the colon is only a caption. "Group memberships: sound score" leaves "sound
    // score", while a line without a colon is taken as names throughout.
    const std::string names = trim(colon == std::string::npos ? r : r.substr(colon + 1));
    // With no group asked for, any file is admitted. Otherwise one of the names must equal
    // groupType_; the names are put in lower case for this but groupType_ is not, so it must
    // already be in lower case.
    bool admitted = groupType_.empty();
    std::string named;
    for (const std::string& word : splitBlanks(names)) {
      const std::string w = lower(trim(word));
      if (w.empty()) continue;
      ++extraHeader_;
      ++groupCount_;
      if (w == groupType_) admitted = true;
      named += (named.empty() ? "" : " ") + w;
    }
    if (!admitted) {
      const std::string line = "its group memberships (line " + std::to_string(recordLine_) + ")";
      skipFile(named.empty() ? line + " name no group, so it is not of the group \"" + groupType_ + "\""
                             : line + " are \"" + toDoc(named) + "\", which do not include \"" + groupType_ + "\"");
      // This leaves before partList() is called, so a file of another group puts no score part
      // into the score.
      skip_ = true;
      return false;
    }
    // Without a group the part is numbered by its index and entered in file order. With one, the
    // id has to wait for the group's own line, which holds the part number.
    if (groupType_.empty()) {
      partId_ = prefixed('P', partIndex_);
      scorePart.setAttribute("id", partId_);
      partList().appendChild(scorePart);
    }
    return true;
  }
  // A group line: "name: part n of m".
  const std::string t = trim(r);
  if (t.empty()) return true;
  std::vector<std::string> words = splitBlanks(t);
  // Two blanks after the name leave an empty second piece. "score:  part 1 of 4" splits into six,
  // and without that piece into the expected five: name, "part", 1, "of", 4.
  if (words.size() == 6 && words[1].empty()) words.erase(words.begin() + 1);
  if (words.size() != 5) {
    const std::string line = "MuseData line " + std::to_string(recordLine_);
    if (mayBeXml_) notUnderstood(codes::MaybeXml, line, " not understood; \r\nfile may be in XML format");
    notUnderstood(codes::GroupLine, line,
                  " not understood: " + std::to_string(words.size()) + " group tokens found instead of 5");
  }
  std::string groupName = words[0];
  if (!groupName.empty() && groupName.back() == ':') groupName.pop_back();
  // The score keeps the name as the file spells it, for every group line; only the comparison
  // below uses lower case.
  appendElement(scorePart, "group", toDoc(groupName));
  const std::string name = lower(trim(groupName));
  const std::int32_t n = rt::toInt32(words[2]);
  // Just the line of the wanted group settles the part's number, id and place. The lines of other
  // groups add their group element and nothing more.
  if (!groupType_.empty() && name == groupType_) {
    groupPartNumber_ = n;
    partId_ = prefixed('P', n);
    scorePart.setAttribute("id", partId_);
    // Parts stay in ascending order of their numbers within the group.
    insertPosition_ = 0;
    // partList() must be called before partList_ is used below, since it makes the list when there
    // is none. Example: with P1 and P4 in the list and n = 3, the loop stops at P4 with
    // insertPosition_ 2, and the new part goes in front of it.
    for (const dom::Node& other : childElements(partList(), "score-part")) {
      ++insertPosition_;
      const std::optional<std::string> id = other.getAttribute("id");
      // An empty id must be passed over, as substr(1) on an empty string throws. An id whose rest
      // is not a number has no place in the order and is skipped too.
      if (!id || id->empty()) continue;
      const std::string number = fromDoc(id->substr(1));
      if (!rt::isNumeric(number)) continue;
      // Strictly greater, so a part with a number already present goes after the one that has it.
      if (rt::toDouble(number) > n) {
        partList_.insertBefore(scorePart, other);
        return true;
      }
    }
    partList_.appendChild(scorePart);
    // Zero stands for "added at the end", in contrast to the count from 1 that an insertion
    // leaves.
    insertPosition_ = 0;
  }
  return true;
}

// Writes the header in the order in which readInitialLine counts it. The reader knows a line by
// its number alone, so a missing value still needs its blank line; dropping one would shift the
// meaning of all that follow. After the group lines come the score's comments.
bool Quavrel::SaveHeader(const std::string& fileName, std::int32_t partNumber) {
  (void)fileName;
  return Guard("MuseData SaveHeader error ", codes::SaveHeader, [&] {
    const std::string n = std::to_string(partNumber);
    const dom::Node partList = childElement(root_, "part-list");
    const dom::Node part = partAt(partNumber);
    if (!part) noPart(partNumber);
    // Compared as a value: an id from the document never becomes query text.
    const std::string id = part.getAttribute("id").value_or(std::string());
    dom::Node scorePart;
    for (const dom::Node& sp : childElements(partList, "score-part"))
      if (sp.getAttribute("id") == id) {
        scorePart = sp;
        break;
      }
    if (!scorePart) Fail(codes::NoScorePart, "No score-part number " + n + " found");
    const dom::Node work = childElement(root_, "work");
    // Looks in the score part first, then in the score, then in the work. The search is made anew
    // for each name, so the rights may come from one holder and the source from another.
    auto identificationChild = [&](std::string_view name) {
      for (const dom::Node& holder : {scorePart, root_, work})
        if (dom::Node found = childElement(childElement(holder, "identification"), name)) return found;
      return dom::Node();
    };

    if (const dom::Node rights = identificationChild("rights")) {
      // Only the first line of the rights: the header has one line for it,
      // and a line break inside it would shift every later header line.
      const std::string whole = fromDoc(rights.text());
      std::string t = whole.substr(0, whole.find_first_of("\r\n"));
      t = t.substr(0, 75);
      if (t.size() < whole.size() && listener_)
        listener_->Notice(measurePlace() + "the rights \"" + withBlanksForLineBreaks(rights.text()) +
                          "\" are written as their first line, at most 75 characters: a MuseData header "
                          "holds one line for them");
      std::string line;
      for (char c : t) {
        if (c == '\xA9') line += "(c)";
        else line += c;
      }
      writeLine(headerLine(line, "the rights", rights));
      writeLine("");
      writeLine("");
    } else {
      writeLine("");
      writeLine("");
      writeLine("");
    }

    if (const dom::Node encoding = identificationChild("encoding")) {
      std::string line;
      const dom::Node date = childElement(encoding, "encoding-date");
      if (date) {
        const std::string t = fromDoc(date.text());
        const std::optional<Date> d = recogniseDate(t);
        // A date that is not recognised is written as it stands instead of being dropped.
        line = d ? museDataDate(*d) : t;
      }
      // The line begins with the date, else with the encoder.
      const bool dated = !line.empty();
      const dom::Node encoder = childElement(encoding, "encoder");
      if (encoder) {
        if (dated) line += ' ';
        line += recordText(encoder, "the encoder");
      }
      writeLine(headerLine(line, dated ? "the encoding date" : "the encoder", dated ? date : encoder));
    } else {
      writeLine("");
    }

    std::string line5;
    if (const dom::Node number = childElement(work, "work-number"))
      line5 = "WK#:" + recordText(number, "the work number");
    // The blank separates the two numbers, as in "WK#:581 MV#:3c". It is also written after a work
    // number that stands alone, and the reader trims it off.
    if (!line5.empty()) line5 += ' ';
    if (const dom::Node movement = childElement(root_, "movement-number"))
      line5 += "MV#:" + recordText(movement, "the movement number");
    writeLine(line5);

    if (const dom::Node source = identificationChild("source")) {
      std::string t = headerLine(source, "the source");
      if (t.size() > 75) {
        const std::size_t dot = t.find('.');
        // A full stop at position 40 keeps 41 characters. One at position 74 is the last that
        // counts and keeps exactly 75.
        t = dot != std::string::npos && dot < 75 ? t.substr(0, dot + 1) : t.substr(0, 75);
        if (listener_)
          listener_->Notice(measurePlace() + "the source \"" + withBlanksForLineBreaks(source.text()) +
                            "\" is written as \"" + shownText(t) + "\": the header's source line is kept to 75 "
                            "characters, and a longer source is cut after its first full stop, else at the 75th "
                            "character");
      }
      writeLine(t);
    } else {
      writeLine("");
    }

    writeLine(headerLine(childElement(work, "work-title"), "the work title"));
    writeLine(headerLine(childElement(root_, "movement-title"), "the movement title"));
    writeLine(headerLine(childElement(scorePart, "part-name"), "the part name"));
    writeLine("");
    if (const dom::Node abbreviation = childElement(scorePart, "part-abbreviation"))
      if (!trim(abbreviation.text()).empty())
        leftOut(savedMark("part abbreviation",
                          "the abbreviation \"" + abbreviation.text() +
                              "\" is not written: a MuseData header holds the part's name alone",
                          {}, {}, "part abbreviation"));

    const std::vector<dom::Node> groups = childElements(scorePart, "group");
    const std::string count = std::to_string(childElements(root_, "part").size());
    if (groups.empty()) {
      writeLine("Group memberships: score");
      writeLine("score: part " + n + " of " + count);
    } else {
      std::string line = "Group memberships:";
      for (const dom::Node& g : groups) {
        line += ' ';
        line += trim(fromDoc(g.text()));
      }
      writeLine(line);
      // Each group gets the part's number in the whole score and the count of all its parts, not
      // numbers of its own: part 2 of 4 in the group "sound" becomes "sound: part 2 of 4".
      for (const dom::Node& g : groups)
        writeLine(headerLine(trim(fromDoc(g.text())) + ": part " + n + " of " + count, "the group", g));
    }

    // Takes every comment among the score's children in front of this part, also those that stand
    // before earlier parts.
    for (dom::Node c = root_.firstChild(); c && !(c == part); c = c.nextSibling())
      if (c.nodeType() == dom::NodeType::Comment) SaveComment(c);
    return true;
  });
}

}  // namespace vannoway
