// Writing: the Save driver, the part body walk and comments.
#include "musedata/columns.hpp"
#include "musedata/document.hpp"
#include "musedata/errors.hpp"
#include "musedata/directions.hpp"
#include "musedata/figured_bass.hpp"
#include "musedata/quavrel.hpp"
#include "musedata/suggestions.hpp"
#include "runtime/codepage.hpp"
#include "runtime/numbers.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

namespace vannoway {

void Quavrel::raiseSaving() {
  if (listener_) listener_->Saving(current_, size_, cancel_);
}

namespace {

// Bytes that every step of a written line (the code page to the document's
// text, the filter of characters XML cannot hold, back to the code page)
// leaves as they are, where the code page keeps ASCII.
bool plainAscii(std::string_view bytes) {
  for (char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    if (b >= 0x80 || (b < 0x20 && b != '\t' && b != '\n' && b != '\r')) return false;
  }
  return true;
}

bool keepsAscii(int codePage) {
  std::string probe = "\t\n\r";
  for (int c = 0x20; c < 0x80; ++c) probe += static_cast<char>(c);
  return rt::fromAnsi(probe, codePage) == probe && rt::toAnsi(probe, codePage) == probe;
}

}  // namespace

void Quavrel::writeLine(const std::string& line) {
  if (asciiLines_ && plainAscii(line) && rt::systemCodePage() == lineCodePage_) {
    out_->writeBytes(line);
    out_->writeBytes("\r\n");
    return;
  }
  out_->writeLine(toDoc(line));
}

dom::Node Quavrel::partAt(std::int32_t n) const {
  if (n < 1) return {};
  std::int32_t k = 0;
  for (const dom::Node& c : root_.children())
    if (c.isElement("part") && ++k == n) return c;
  return {};
}

void Quavrel::noPart(std::int32_t n) const {
  std::int32_t parts = 0;
  for (const dom::Node& c : root_.children())
    if (c.isElement("part")) ++parts;
  Fail(codes::NoPart, "No part number " + std::to_string(n) + " found: the score has " + std::to_string(parts) +
                          (parts == 1 ? " part" : " parts"));
}

bool Quavrel::Save(const std::string& fileName, std::int32_t partNumber) {
  return Guard("MuseData Save error ", codes::Save, [&] {
    cancel_ = false;
    if (!doc_) return false;
    root_ = doc_->documentElement();
    if (!root_ || root_.nodeName() != "score-partwise") return false;
    parts_.assign(1, dom::Node());
    for (const dom::Node& p : childElements(root_, "part")) parts_.push_back(p);
    scoreParts_.assign(1, dom::Node());
    for (const dom::Node& sp : childElements(childElement(root_, "part-list"), "score-part")) scoreParts_.push_back(sp);
    in_.reset();
    out_.reset();
    // Nothing reaches the target until the whole part is written.
    const int codePage = rt::systemCodePage();
    out_ = std::make_unique<rt::fs::LineWriter>(fileName, codePage, true);
    asciiLines_ = keepsAscii(codePage);
    lineCodePage_ = codePage;
    partIndex_ = partNumber;
    // The header belongs to no measure (the last one read or written is
    // another part's or document's).
    currentMeasure_ = dom::Node();
    measureOrder_ = 0;
    marks_.wedgesWritten = {};
    marks_.slursLeftOut.clear();
    if (!SaveHeader(fileName, partNumber)) return false;
    if (!SaveData(fileName, partNumber)) return false;
    out_->close();
    return true;
  });
}

bool Quavrel::SaveData(const std::string& fileName, std::int32_t partNumber) {
  (void)fileName;
  return Guard("MuseData SaveData error ", codes::SaveData, [&] {
    const dom::Node part = partAt(partNumber);
    if (!part) noPart(partNumber);
    ScanPart(part);
    std::int64_t k = 0;
    for ([[maybe_unused]] const dom::Node& c : part.children()) ++k;
    size_ = rt::checked32(k + 4);
    current_ = 3;
    raiseSaving();
    if (cancel_) return false;
    bool firstMeasure = true;
    dom::Node pendingRight;
    for (const dom::Node& child : part.children()) {
      const dom::NodeType type = child.nodeType();
      if (type == dom::NodeType::Element) {
        currentMeasure_ = child;
        const bool trillCrosses = trillPlan_.crosses(++measureOrder_);
        times_.startMeasure();
        bool firstChild = true;
        // Comments before the measure's first element wait for its measure
        // line: written before it, they would read back into the measure
        // before.
        std::vector<dom::Node> leading;
        auto saveLeading = [&] {
          for (const dom::Node& c : leading)
            if (!SaveComment(c)) return false;
          leading.clear();
          return true;
        };
        for (const dom::Node& e : child.children()) {
          const dom::NodeType t = e.nodeType();
          if (t == dom::NodeType::Comment) {
            if (firstChild) leading.push_back(e);
            else if (!SaveComment(e)) return false;
            continue;
          }
          if (t != dom::NodeType::Element) continue;
          const std::string name = e.nodeName();
          const bool isBarline = name == "barline";
          if (firstChild) {
            const std::optional<std::string> location = isBarline ? e.getAttribute("location") : std::nullopt;
            if (!isBarline) {
              if (!SaveMeasure(child, pendingRight, dom::Node(), firstMeasure, trillCrosses)) return false;
              pendingRight = dom::Node();
            } else if (location == "right") {
              if (!SaveMeasure(child, pendingRight, dom::Node(), firstMeasure, trillCrosses)) return false;
              pendingRight = e;
            } else if (location == "left") {
              if (!SaveMeasure(child, pendingRight, e, firstMeasure, trillCrosses)) return false;
              pendingRight = dom::Node();
            }
            if (!saveLeading()) return false;
          } else if (isBarline) {
            pendingRight = e;
          }
          bool ok = true;
          if (name == "note") ok = SaveNote(e);
          else if (name == "attributes") ok = SaveAttributes(e);
          else if (name == "backup" || name == "forward") ok = SaveBackupForward(e);
          else if (name == "direction") ok = vannoway::SaveDirection(*this, e);
          else if (name == "figured-bass") ok = vannoway::SaveFiguredBass(*this, e);
          else if (name == "print") ok = vannoway::SavePrint(*this, e);
          else if (name == "sound") ok = vannoway::SaveSound(*this, e);
          if (!ok) return false;
          firstChild = false;
        }
        if (!saveLeading()) return false;
        firstMeasure = false;
      } else if (type == dom::NodeType::Comment) {
        if (!SaveComment(child)) return false;
      }
      ++current_;
      raiseSaving();
      if (cancel_) return false;
    }
    if (pendingRight) {
      currentMeasure_ = dom::Node();
      SaveMeasure(dom::Node(), pendingRight, dom::Node(), false);
    }
    writeLine("/END");
    ++current_;
    raiseSaving();
    return true;
  });
}

namespace {

// The value of a number of the score, or none for a text that is no number
// or past what a double holds.
std::optional<double> NumberOf(const std::string& text) {
  if (const std::optional<std::int64_t> whole = WholeNumber(text)) return static_cast<double>(*whole);
  if (!rt::isNumeric(text)) return std::nullopt;
  try {
    return rt::toDouble(text);
  } catch (const rt::Error&) {
    return std::nullopt;
  }
}

}  // namespace

// The walk is the one pass over the whole part besides the writing: a part's
// tree is far larger than the caches, and each pass waits on memory.
void Quavrel::ScanPart(const dom::Node& part) {
  trackCodes_.assign(17, std::string());
  tiePlan_.clear();
  trillPlan_.clear();
  noteRecords_ = NoteRecords();
  chordColumns_.clear();
  DurationScale scale;
  const dom::Node::Descendants below = part.descendants();
  for (auto it = below.begin(); it != below.end(); ++it) {
    const dom::Node& e = *it;
    if (e.nodeType() != dom::NodeType::Element) continue;
    if (it.depth() == 1) {
      scale.startMeasure();
      tiePlan_.startMeasure();
      trillPlan_.startMeasure();
    }
    if (it.depth() == 2) {
      if (e.isElement("note")) {
        TrillPlan::Note trill;
        tiePlan_.add(scanNote(e, scale, trill));
        trillPlan_.add(trill);
      } else {
        scale.take(e);
      }
    }
    if (e.isElement("voice")) addTrack(e);
  }
  numberTracks();
  times_ = WrittenTimes(scale.scale());
  tiePlan_.settle(times_, trackCodes_);
}

std::string Quavrel::measurePlace() const {
  const std::string part = "Part " + std::to_string(partIndex_);
  if (!currentMeasure_) return part + ": ";
  return part + ", measure " + currentMeasure_.getAttribute("number").value_or("") + ": ";
}

// A record is one line: a line break inside a text would make its second
// line a record of its own (in the header, every later line shifts, and
// reading back skips the part). Each is written as a blank, which reads
// back as a blank, and the listener hears of the change.
std::string Quavrel::recordText(const dom::Node& element, const std::string& what) {
  const std::string text = GetText(element);
  if (text.find_first_of("\r\n") == std::string::npos) return text;
  const std::string shown = what + " \"" + withBlanksForLineBreaks(element.text()) + "\"";
  held(savedMark(
      {}, shown + " is written with a blank for each line break: a MuseData record holds one line",
      [](long n) {
        return "the part's " + std::to_string(n) +
               " texts with line breaks are written with a blank for each: a MuseData record holds one line";
      },
      shown, "line breaks"));
  return withBlanksForLineBreaks(text);
}

std::string Quavrel::headerLine(const dom::Node& element, const std::string& what) {
  return headerLine(recordText(element, what), what, element);
}

// A header line that begins with "@" or "&" is read as a comment (and "&"
// opens a comment block), and every later header line shifts: a blank in
// front keeps it a header line, which the reader takes trimmed or as a text.
std::string Quavrel::headerLine(const std::string& line, const std::string& what, const dom::Node& element) {
  if (line.empty() || (line[0] != '@' && line[0] != '&')) return line;
  if (listener_)
    listener_->Notice(measurePlace() + what + " \"" + withBlanksForLineBreaks(element.text()) +
                      "\" is written after a blank: a MuseData line that begins with \"" + line.substr(0, 1) +
                      "\" is a comment");
  return " " + line;
}

std::string Quavrel::writtenDivisions(const std::string& text) {
  const std::optional<std::int64_t> value = WholeNumber(text);
  return value ? std::to_string(times_.divisions(*value)) : text;
}

// Written as 999, or cut to three columns, a duration would read back as
// another time, and every later time of its measure with it: a time the
// part's divisions do not hold goes to its nearest place (see times.hpp),
// the listener hears of each note and mark so moved, and what still does
// not fit ends the save.
std::string Quavrel::durationColumns(const std::string& text, WrittenTimes::Kind kind, std::uint32_t failure,
                                     const std::string& what) {
  const std::optional<std::int64_t> value = WholeNumber(text);
  return columnsOf(text, value ? std::optional(times_.span(kind, *value)) : std::nullopt, failure, what);
}

std::string Quavrel::spanText(const WrittenTimes::Span& span) const {
  return "at " + std::to_string(span.from) + " lasting " + std::to_string(span.to - span.from) + " of " +
         std::to_string(times_.divisionsInForce()) + " divisions a quarter";
}

std::string Quavrel::roundedAway(const WrittenTimes::Span& span, const std::string& what) const {
  const std::string time = spanText(span);
  return (what.empty() ? time + " it is" : what + " " + time + " is") + " rounded to nothing in the part's " +
         std::to_string(times_.scale().held) + " divisions a quarter";
}

void Quavrel::roundedRestLeftOut(const std::string& element, const WrittenTimes::Span& span) {
  const std::string quarters = std::to_string(times_.scale().held);
  leftOut(savedMark(
      element, roundedAway(span) + ": " + kNoDivisionsHold,
      [element, quarters](long n) {
        return "the part's " + std::to_string(n) + " " + element.substr(0, 4) + "s" + element.substr(4) +
               " that its " + quarters + " divisions a quarter round to nothing are not written: " + kNoDivisionsHoldThem;
      },
      spanText(span), element + " rounded to nothing"));
}

std::string Quavrel::columnsOf(const std::string& text, const std::optional<WrittenTimes::Span>& span,
                               std::uint32_t failure, const std::string& what) {
  std::string written = trim(text);
  if (span) {
    written = std::to_string(span->written());
    if (span->moved() && !what.empty()) {
      // "the note D5", "the rest", "the figured bass": many of them are
      // notes, rests, figured basses, each named by its pitch and times.
      const bool note = what.starts_with("the note ");
      const std::string kinds = note ? "notes" : what.substr(4) + (what.ends_with("s") ? "es" : "s");
      const std::string to = "rounded to " + std::to_string(span->writtenFrom) + " lasting " + written;
      const std::string quarters = std::to_string(times_.scale().held);
      held(savedMark(
          {}, what + " " + spanText(*span) + " is " + to + " of " + quarters + ": " + kNoDivisionsHold,
          [kinds, quarters](long n) {
            return "the times of the part's " + std::to_string(n) + " " + kinds + " that its " + quarters +
                   " divisions a quarter do not hold are rounded to the nearest places they hold: " +
                   kNoDivisionsHoldThem;
          },
          (note ? what.substr(9) + " " : std::string()) + spanText(*span) + ", " + to, "rounded " + kinds));
    }
  }
  if (written.size() <= 3) return alignRight(written, 3);
  const std::string& why = times_.scale().fixed;
  const std::string measure = currentMeasure_ ? currentMeasure_.getAttribute("number").value_or("") : "";
  Fail(failure, "The duration " + trim(text) + " in measure " + measure + " of part " + std::to_string(partIndex_) +
                    " does not fit MuseData's three duration columns" +
                    (why.empty() ? std::string() : ", and the part cannot be written in other divisions: " + why));
}

std::string Quavrel::figureDuration(const std::string& text, std::uint32_t failure) {
  return durationColumns(text, WrittenTimes::Kind::Figure, failure, "the figured bass");
}

// A direction's offset as its three columns write it. A number that needs
// no scaling and fits stands as it is; any other is written as the whole
// number of the part's divisions nearest to it, within what three columns
// hold (-99 to 999), and the listener hears where one moved. Cut to three
// characters, "1234" would read back as 123.
std::string Quavrel::scaledOffset(const std::string& text) const {
  const std::string t = trim(text);
  const std::string place = "a direction's offset ";
  const std::optional<double> value = NumberOf(t);
  if (!value) {
    // Any three of its characters may read back as a number it is not.
    if (!t.empty())
      held(savedMark(
          {}, place + "\"" + toDoc(t) + "\" is no number; it is written as none",
          [](long n) {
            return "the part's " + std::to_string(n) + " direction offsets that are no numbers are written as none";
          },
          "\"" + toDoc(t) + "\"", "offset no number"));
    return {};
  }
  if (times_.held()) {
    // From the place the part's time has reached, which may itself be a
    // rounded one: the direction stands at the nearest place to its own.
    // An offset past a thousand written divisions is held at the columns'
    // edge all the same, so it is taken no further than that.
    const double reach = 1000.0 * static_cast<double>(times_.divisionsInForce()) /
                             static_cast<double>(times_.scale().held) + 1;
    const std::int64_t whole = std::llround(std::clamp(*value, -reach, reach));
    const WrittenTimes::Span span = times_.offset(whole);
    const std::int64_t written = std::clamp<std::int64_t>(span.written(), -99, 999);
    const bool moved = static_cast<double>(whole) != *value || (whole != 0 && span.toMoved);
    if (moved || written != span.written()) {
      const bool columns = written != span.written();
      const std::string quarter = std::to_string(times_.divisionsInForce());
      const std::string quarters = std::to_string(times_.scale().held);
      held(savedMark(
          {},
          place + "of " + t + " divisions (" + quarter + " a quarter) is written as " + std::to_string(written) +
              " of the part's " + quarters + " divisions a quarter, the nearest place " +
              (columns ? "its three columns hold" : "they hold"),
          [columns, quarters](long n) {
            return "the part's " + std::to_string(n) + " direction offsets " +
                   (columns ? "past their three columns" : "that the part's divisions do not hold") +
                   " are written at the nearest places " + (columns ? "their three columns hold" : "they hold") +
                   ", in the part's " + quarters + " divisions a quarter";
          },
          t + " of " + quarter + " as " + std::to_string(written), columns ? "offset past the columns" : "offset held"));
    }
    return std::to_string(written);
  }
  const std::int64_t divisor = times_.scale().divisor;
  if (divisor == 1 && t.size() <= 3) return t;
  const double scaled = *value / static_cast<double>(divisor);
  const std::int32_t kept = rt::toInt32(std::clamp(scaled, -99.0, 999.0));
  const std::int64_t at = std::int64_t{kept} * divisor;
  if (static_cast<double>(at) != *value) {
    const bool columns = scaled < -99 || scaled > 999 || divisor == 1;
    const std::string nearest = columns ? "three columns hold" : "the part's three-column durations leave";
    held(savedMark(
        {}, place + "of " + t + " divisions is moved to " + std::to_string(at) + ", the nearest place " +
                (columns ? "its " : "") + nearest,
        [columns, nearest](long n) {
          return "the part's " + std::to_string(n) + " direction offsets are moved to the nearest places " +
                 (columns ? "their " : "") + nearest;
        },
        t + " to " + std::to_string(at), columns ? "offset moved within the columns" : "offset moved"));
  }
  return std::to_string(kept);
}

bool Quavrel::SaveComment(const dom::Node& comment) {
  return Guard("MuseData SaveComment error ", codes::SaveComment, [&] {
    const std::string raw = fromDoc(comment.text());
    // A carriage return before a line feed belongs to the line end; kept, it
    // would add a line on every round trip.
    std::string text;
    text.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i)
      if (!(raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n')) text += raw[i];
    if (text.size() < 79 && text.find('\n') == std::string::npos) {
      writeLine("@" + text);
      return true;
    }
    writeLine("&");
    // Lines end at line feeds; a line longer than 80 characters keeps its
    // first 80 and the rest joins the line after it. The text is walked once
    // (a long comment is written in time linear in its length).
    bool first = true;
    auto put = [&](std::string_view line) {
      if (!(first && line.empty())) writeLine(std::string(line));
      first = false;
    };
    std::string line;
    std::size_t at = 0;
    while (at < text.size() || !line.empty()) {
      const std::size_t lf = text.find('\n', at);
      const std::size_t end = lf == std::string::npos ? text.size() : lf;
      line.append(text, at, end - at);
      at = lf == std::string::npos ? text.size() : lf + 1;
      std::size_t written = 0;
      for (; line.size() - written > 80; written += 80) put(std::string_view(line).substr(written, 80));
      if (written > 0) {
        line.erase(0, written);
        continue;
      }
      put(line);
      line.clear();
    }
    writeLine("&");
    return true;
  });
}

}  // namespace vannoway
