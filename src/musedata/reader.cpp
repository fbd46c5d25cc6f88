// Reading: the Load driver, the per-file reset, the record reader with its
// header zone, continuation lines, comments and end records.
#include <filesystem>
#include <string_view>
#include <system_error>
#include <utility>

#include "musedata/columns.hpp"
#include "musedata/document.hpp"
#include "musedata/errors.hpp"
#include "musedata/quavrel.hpp"
#include "runtime/numbers.hpp"

namespace vannoway {

namespace {
constexpr std::size_t kTableStep = 100;
}

Quavrel::Quavrel() {
  tieStarts_.assign(11, PendingTies());
  tiedStarts_.assign(11, PendingTies());
  parts_.assign(2, dom::Node());
  scoreParts_.assign(2, dom::Node());
}

Quavrel::~Quavrel() = default;

void Quavrel::setGroupType(const std::string& value) { groupType_ = lower(trim(value)); }

std::int32_t Quavrel::LineNumber() const {
  return in_ ? rt::checked32(static_cast<std::int64_t>(in_->lineNumber()) + 1) : 0;
}

void Quavrel::raiseLoading(std::int32_t current, std::int32_t size) {
  if (listener_) listener_->Loading(current, size, cancel_);
}

bool Quavrel::Load(const std::string& fileName) {
  return rt::guardSaving(
      kConvention, "MuseData Load error ", code(codes::Load),
      [&] {
        cancel_ = false;
        mayBeXml_ = false;
        in_.reset();
        in_ = std::make_unique<rt::fs::LineReader>(fileName);
        inPath_ = fileName;
        if (!doc_) {
          doc_ = InitializeXML(systemIdentifier_);
          root_ = doc_->documentElement();
          verseContinues_.assign(7, false);
          parts_.assign(kTableStep + 1, dom::Node());
          scoreParts_.assign(kTableStep + 1, dom::Node());
          partIndex_ = 1;
        } else {
          ++partIndex_;
          if (static_cast<std::size_t>(partIndex_) >= parts_.size()) {
            parts_.resize(parts_.size() + kTableStep);
            scoreParts_.resize(scoreParts_.size() + kTableStep);
          }
        }
        if (!CreateIdentification()) return false;
        if (!Reset()) return false;
        extraHeader_ = 0;
        groupCount_ = 0;
        while (!ended_) {
          const bool more = nextRecordAt();
          current_ = rt::checked32(static_cast<std::int64_t>(current_) + currentRecordLength_ + 2);
          raiseLoading(current_, size_);
          if (cancel_) return false;
          if (more) continue;
          if (!skip_) return false;
          raiseLoading(size_, size_);
          break;
        }
        if (!skip_) {
          marks_.trillLines.endFile();
          settleDivisions();
          requireMusic(fileName);
          // A part without a measure line is one measure, the first: it is
          // measure 1, as the document and the export number it, not the
          // reader's count of a measure no line numbers.
          if (!firstBarLine_ && currentMeasure_ && currentMeasure_.getAttribute("number") == prefixed('X', 1))
            currentMeasure_.setAttribute("number", "1");
          weighMeasure(currentMeasure_, 0, false);
          tellOverlongRun();
          tellHeldCodes();
        }
        in_.reset();
        return true;
      },
      [&](const rt::Error& e) -> std::optional<bool> {
        if (!isOwn(e) && e.number() == rt::err::FileNotFound) Fail(codes::FileNotFound, "File " + fileName + " not found");
        return std::nullopt;
      });
}

bool Quavrel::Reset() {
  return Guard("MuseData Reset error ", codes::Reset, [&] {
    currentLine_.clear();
    lookAhead_.clear();
    lookAheadLine_ = recordLine_ = commentBlockLine_ = 0;
    currentRecord_.clear();
    currentRecordLength_ = 0;
    ended_ = endOfStream_ = commentBlock_ = afterFine_ = false;
    extraHeader_ = groupCount_ = 0;
    commentText_.clear();
    partId_.clear();
    groupPartNumber_ = 0;
    measureCounter_ = 0;
    skip_ = attributeWarned_ = false;
    currentMeasure_ = dom::Node();
    firstBarLine_ = false;
    measureOpened_ = {};
    overlongRun_ = {};
    heldCodes_.clear();
    currentNote_ = currentAccidental_ = accidentalPlaceholder_ = dom::Node();
    lastDuration_.clear();
    divisions_.clear();
    pendingDivisions_.reset();
    timeUnread_ = false;
    timeInForce_.clear();
    heldRest_ = {};
    pitchText_.clear();
    track_ = 0;
    tremoloRepeater_ = tremoloFromFirstBeam_ = tremoloOneNote_ = false;
    marks_.reset();
    std::error_code ec;
    const auto bytes = std::filesystem::file_size(inPath_, ec);
    if (ec) rt::raiseRuntime(rt::err::PathFileAccess, inPath_);
    size_ = rt::checked32(static_cast<std::int64_t>(bytes));
    current_ = 0;
    for (std::size_t i = 0; i < tieStarts_.size(); ++i) {
      tieStarts_[i].clear();
      tiedStarts_[i].clear();
    }
    std::fill(verseContinues_.begin(), verseContinues_.end(), false);
    return true;
  });
}

bool Quavrel::CreateIdentification() {
  return Guard("MuseData CreateIdentification error ", codes::CreateIdentification, [&] {
    if (!work_) {
      work_ = doc_->createElement("work");
      root_.appendChild(work_);
    }
    identification_ = doc_->createElement("identification");
    appendElement(identification_, "rights",
                  "\xC2\xA9 1994 by the publisher of the MuseData encoding\r\n"
                  "Rights to all derivative electronic formats reserved.\r\n"
                  "Refer to licensing agreement for further details.\r\n");
    return true;
  });
}

std::string Quavrel::GetLocation() const {
  try {
    if (inPath_.empty() || !currentMeasure_) return {};
    return "File " + rt::fs::GetFileName(inPath_) + ", measure " +
           currentMeasure_.getAttribute("number").value_or(std::string());
  } catch (...) {
    return {};
  }
}

std::string Quavrel::readLine() { return fromDoc(in_->readLine()); }

void Quavrel::refillLookAhead() {
  if (in_->atEnd()) {
    endOfStream_ = true;
    lookAhead_.clear();
  } else {
    lookAhead_ = readLine();
    lookAheadLine_ = static_cast<std::int64_t>(in_->lineNumber());
  }
}

bool Quavrel::NextRecord() {
  return Guard("MuseData Next Record error ", codes::NextRecord, [&]() -> bool {
    if (endOfStream_) {
      ended_ = true;
      return true;
    }
    const std::int64_t bodyStart = static_cast<std::int64_t>(extraHeader_) + 12;
    const std::int64_t l = LineNumber();
    if (l <= bodyStart) {
      if (in_->atEnd()) {
        ended_ = true;
        return true;
      }
      currentLine_ = readLine();
      recordLine_ = static_cast<std::int64_t>(in_->lineNumber());
      if (l == bodyStart && !in_->atEnd()) {
        lookAhead_ = readLine();
        lookAheadLine_ = static_cast<std::int64_t>(in_->lineNumber());
      }
    } else {
      currentLine_ = lookAhead_;
      recordLine_ = lookAheadLine_;
      refillLookAhead();
    }
    currentRecord_ = currentLine_;
    if (!commentBlock_ && !afterFine_) {
      while (!lookAhead_.empty() && lookAhead_[0] == 'a') {
        currentLine_ = lookAhead_;
        refillLookAhead();
        currentRecord_ += currentLine_.substr(1);
      }
    }
    currentRecordLength_ = rt::checked32(static_cast<std::int64_t>(currentRecord_.size()));
    if (commentBlock_) return ParseComment();
    if (LineNumber() <= static_cast<std::int64_t>(extraHeader_) + 12) {
      const char c = at(currentRecord_, 1);
      if (c == '&') {
        const bool r = ParseCommentToggle();
        ++extraHeader_;
        return r;
      }
      if (c == '@') {
        const bool r = ParseSingleLineComment();
        ++extraHeader_;
        return r;
      }
      return ParseInitialLine();
    }
    if (afterFine_) return ParseAfterFine();
    if (!startPart()) return false;
    // A record that cannot be used costs that record, never the rest of
    // the part: it is read over and the listener is told.
    if (currentRecord_.empty()) {
      skipRecord("the line is empty");
      return true;
    }
    // A damaged record's control characters stand where a column is read:
    // they count as blanks, so every field is what the record shows without
    // them and no column moves. Comments drop them by their own rule.
    if (currentRecord_[0] != '&' && currentRecord_[0] != '@') {
      for (std::size_t i = 1; i < currentRecord_.size(); ++i) {
        const auto u = static_cast<unsigned char>(currentRecord_[i]);
        if (u < 32 && currentRecord_[i] != '\t') currentRecord_[i] = ' ';
      }
    }
    // A record other than a comment stands in the measure being read: a
    // measure line after it is no second giving of the one that opened it.
    if (std::string_view("m@&").find(currentRecord_[0]) == std::string_view::npos) measureOpened_.empty = false;
    // A print suggestion refines the record it follows, other suggestions
    // and comments aside: after a direction, its text's columns.
    if (std::string_view("*PS@&").find(currentRecord_[0]) == std::string_view::npos) marks_.FollowsDirection = false;
    // Divisions still to be learnt time every record that has a duration
    // or an offset.
    if (pendingDivisions_ && std::string_view("ABCDEFG rbif*").find(currentRecord_[0]) != std::string_view::npos)
      pendingDivisions_->timed = true;
    bool read = true;
    const char* why = "no record begins with its first character";
    switch (currentRecord_[0]) {
      case 'A': case 'B': case 'C': case 'D': case 'E': case 'F': case 'G': case ' ': case 'r':
        read = ParseNoteRecord();
        why = "the note record cannot be read";
        break;
      case 'c':
      case 'g':
        read = ParseCueGrace();
        why = "the cue or grace record cannot be read";
        break;
      case 'b':
      case 'i':
        read = ParseBackupForward();
        break;
      case 'm':
        read = ParseBarLine();
        break;
      case '$':
        read = ParseAttributes();
        break;
      case '*':
        read = ParseDirection();
        why = "its type columns (17 and 18) name no direction";
        break;
      case 'f':
        read = ParseFiguredBass();
        break;
      case 'P':
        read = ParsePrintSuggestion();
        break;
      case 'S':
        read = ParseSoundSuggestion();
        break;
      case '/':
        read = ParseEnd();
        break;
      case '&':
        commentBlockLine_ = recordLine_;
        read = ParseCommentToggle();
        break;
      case '@':
        read = ParseSingleLineComment();
        break;
      default:
        read = false;
        break;
    }
    if (!read) skipRecord(why);
    return true;
  });
}

void Quavrel::requireMusic(const std::string& fileName) {
  // A file that ends before its music would leave a score without the part
  // (or the part without a measure) that every score must hold.
  const std::string name = rt::fs::GetFileName(fileName);
  const dom::Node part = parts_[partIndex_];
  if (!part) Fail(codes::NoMusic, "MuseData file " + name + " ends before its music");
  // Nothing but an empty measure (a comment block left open from the first
  // body line) would be written as a file without any measure.
  bool measured = false;
  for (const dom::Node& measure : childElements(part, "measure"))
    if ((measured = measure.hasChildNodes())) break;
  if (!measured) Fail(codes::NoMeasure, "MuseData file " + name + " holds no measure");
  // A block that never closes took every record after its first line as
  // comment text: the rest of the part cannot be read.
  if (commentBlock_)
    Fail(codes::OpenCommentBlock, "MuseData file " + name + ": the comment block that line " +
                                      std::to_string(commentBlockLine_) + " opens is never closed");
}

bool Quavrel::nextRecordAt() {
  try {
    return NextRecord();
  } catch (const rt::Error& e) {
    // A cause that names the file already names its line too: the line is
    // named once.
    const std::string file = "MuseData file " + rt::fs::GetFileName(inPath_);
    if (!isOwn(e) || recordLine_ == 0 || e.cause().rfind(file, 0) == 0) throw;
    throw rt::Error(e.number(), e.source(), e.description(), recordPlace(recordLine_) + ": " + e.description());
  }
}

std::string Quavrel::recordPlace(std::int64_t line) const {
  return "MuseData file " + rt::fs::GetFileName(inPath_) + ", line " + std::to_string(line);
}

std::string Quavrel::lineOfFile(std::int64_t line) const {
  return "line " + std::to_string(line) + " of MuseData file " + rt::fs::GetFileName(inPath_);
}

void Quavrel::refuseRecord(std::uint32_t n, const std::string& what) { refuseLine(recordLine_, n, what); }

void Quavrel::refuseLine(std::int64_t line, std::uint32_t n, const std::string& what) {
  throw rt::Error(code(n), std::string(kSource), "MuseData line " + std::to_string(line) + ": " + what,
                  recordPlace(line) + ": " + what);
}

void Quavrel::refuseWorded(std::uint32_t n, const std::string& description, const std::string& rest) {
  throw rt::Error(code(n), std::string(kSource), description, recordPlace(recordLine_) + rest);
}

void Quavrel::skipRecord(const std::string& why) {
  if (listener_) listener_->Skipped(lineOfFile(recordLine_), why, 1);
}

void Quavrel::skipField(const std::string& what, const std::string& why) {
  if (listener_) listener_->Skipped(what + " on " + lineOfFile(recordLine_), why, 1);
}

void Quavrel::skipCode(const SkippedCode& code) {
  if (!listener_) return;
  auto held = std::find_if(heldCodes_.begin(), heldCodes_.end(), [&](const HeldCodes& h) {
    return h.first.kind == code.kind && h.first.codes == code.codes;
  });
  if (held == heldCodes_.end()) {
    HeldCodes first;
    first.first = code;
    first.line = recordLine_;
    held = heldCodes_.insert(held, std::move(first));
  }
  ++held->count;
  const auto [at, added] = held->valueAt.try_emplace(code.value, held->values.size());
  if (added) held->values.emplace_back(code.value, 0);
  ++held->values[at->second].second;
  // A record may give several codes of a kind: its line is named once.
  if (held->lines.empty() || held->lines.back() != recordLine_) held->lines.push_back(recordLine_);
}

namespace {

// "line 15", "lines 15, 19 and 23-25": every line in the file's order, three
// or more that follow one another as a range.
std::string LinesNamed(const std::vector<std::int64_t>& lines) {
  std::vector<std::string> items;
  for (std::size_t i = 0; i < lines.size();) {
    std::size_t last = i;
    while (last + 1 < lines.size() && lines[last + 1] == lines[last] + 1) ++last;
    if (last - i < 2) last = i;
    items.push_back(last == i ? std::to_string(lines[i])
                              : std::to_string(lines[i]) + "-" + std::to_string(lines[last]));
    i = last + 1;
  }
  std::string named = lines.size() == 1 ? "line " : "lines ";
  for (std::size_t i = 0; i < items.size(); ++i)
    named += (i == 0 ? "" : i + 1 == items.size() ? " and " : ", ") + items[i];
  return named;
}

// A value with its count: a quoted text alone as `"C31:f1" 3`, any other
// value with the count in brackets, so that the count never reads as part
// of the value.
std::string ValueCount(const std::string& value, long count) {
  const bool quoted = value.size() >= 2 && value.front() == '"' && value.find('"', 1) == value.size() - 1;
  return value + (quoted ? " " + std::to_string(count) : " (" + std::to_string(count) + ")");
}

}  // namespace

void Quavrel::tellHeldCodes() {
  for (const HeldCodes& held : std::exchange(heldCodes_, {})) {
    if (!listener_) continue;
    const std::string file = " of MuseData file " + rt::fs::GetFileName(inPath_);
    if (held.count == 1) {
      listener_->Skipped(held.first.what + " on line " + std::to_string(held.line) + file, held.first.why, 1);
      continue;
    }
    std::string why = "the part's " + std::to_string(held.count) + " " + held.first.codes + " " + held.first.kind +
                      " are left out" + held.first.whyMany + ": ";
    for (std::size_t i = 0; i < held.values.size(); ++i)
      why += (i == 0 ? "" : ", ") + ValueCount(held.values[i].first, held.values[i].second);
    listener_->Skipped(held.first.codes + " on " + LinesNamed(held.lines) + file, why, held.count);
  }
}

void Quavrel::noticeLine(std::int64_t line, const std::string& text) {
  if (!listener_) return;
  std::string where = lineOfFile(line);
  where[0] = 'L';
  listener_->Notice(where + ": " + text);
}

void Quavrel::skipFile(const std::string& why) {
  if (listener_) listener_->Skipped("MuseData file " + rt::fs::GetFileName(inPath_), why, 1);
}

bool Quavrel::startPart() {
  if (parts_[partIndex_]) return true;
  // Its line 11 named the group, but no group line gave its place in it:
  // the file adds nothing, like one of another group.
  if (!groupType_.empty() && partId_.empty()) {
    skipFile("its group memberships name \"" + groupType_ +
             "\", but none of its group lines gives its part in that group");
    skip_ = true;
    return false;
  }
  dom::Node part = doc_->createElement("part");
  part.setAttribute("id", toDoc(partId_));
  dom::Node before;
  if (!groupType_.empty() && insertPosition_ > 0) {
    std::int32_t k = 0;
    for (const dom::Node& p : childElements(root_, "part"))
      if (++k == insertPosition_) {
        before = p;
        break;
      }
  }
  root_.insertBefore(part, before);
  parts_[partIndex_] = part;
  dom::Node measure = doc_->createElement("measure");
  ++measureCounter_;
  measure.setAttribute("number", prefixed('X', measureCounter_));
  part.appendChild(measure);
  currentMeasure_ = measure;
  return true;
}

void Quavrel::appendComment(const std::string& text, bool toRoot) {
  dom::Node comment = doc_->createComment("");
  AddText(comment, text);
  dom::Node parent = toRoot || !currentMeasure_ ? root_ : currentMeasure_;
  parent.appendChild(comment);
}

bool Quavrel::ParseCommentToggle() {
  return Guard("MuseData ParseCommentToggle error ", codes::ParseCommentToggle, [&] {
    commentBlock_ = true;
    commentText_ = "\r\n";
    return true;
  });
}

bool Quavrel::ParseComment() {
  return Guard("MuseData ParseComment error ", codes::ParseComment, [&] {
    if (at(currentRecord_, 1) != '&') {
      commentText_ += currentRecord_ + "\r\n";
    } else {
      appendComment(commentText_, false);
      commentBlock_ = false;
    }
    if (LineNumber() <= static_cast<std::int64_t>(extraHeader_) + 12) ++extraHeader_;
    return true;
  });
}

bool Quavrel::ParseSingleLineComment() {
  return Guard("MuseData ParseSingleLineComment error ", codes::ParseSingleLineComment, [&] {
    appendComment(from(currentRecord_, 2), false);
    return true;
  });
}

bool Quavrel::ParseEnd() {
  return Guard("MuseData ParseEnd error ", codes::ParseEnd, [&] {
    const std::string k = cols(currentRecord_, 2, 5);
    if (k == "END" || k == "END ") {
      ended_ = endOfStream_ = true;
      if (currentMeasure_ && !currentMeasure_.hasChildNodes()) {
        dom::Node part = currentMeasure_.parentNode();
        if (part) part.removeChild(currentMeasure_);
      }
      return true;
    }
    if (k == "FINE") {
      afterFine_ = true;
      commentText_.clear();
      return true;
    }
    Fail(codes::BadEndRecord, "Unrecognized end-of-file record \"" + toDoc(k) + "\"");
  });
}

bool Quavrel::ParseAfterFine() {
  return Guard("MuseData ParseAfterFine error ", codes::ParseAfterFine, [&] {
    if (at(currentRecord_, 1) != '/') {
      commentText_ += currentRecord_ + "\r\n";
      return true;
    }
    appendComment(commentText_, true);
    ParseEnd();
    afterFine_ = false;
    return true;
  });
}

}  // namespace vannoway
