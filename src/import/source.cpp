// Reading the source: a score file (validated against the local definitions,
// a timewise score turned partwise), or MuseData part files read by the
// MuseData converter into one score document, which is then validated.
// Definitions are read only from `SystemIdentifier`: for the length of the
// reading it is the DOM's one folder of definitions, so an empty one reads
// none at all (nothing from the current folder, nothing from the network).
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "common/dom_utilities.hpp"
#include "common/errors.hpp"
#include "common/format.hpp"
#include "common/skipped_marks.hpp"
#include "import/procedures.hpp"
#include "musedata/musedata.hpp"
#include "records/answers.hpp"
#include "runtime/error.hpp"
#include "runtime/fs.hpp"
#include "runtime/strings.hpp"

namespace trelmont::importing {

namespace {

using answers::Code;

constexpr std::int32_t kParseFailed = Code(0x800402C9);
constexpr std::int32_t kStylesheetFailed = Code(0x8004045E);
constexpr std::int32_t kTransformFailed = Code(0x8004045F);
constexpr std::int32_t kNotPartwise = Code(0x80040460);
constexpr std::int32_t kNoXmlComponent = Code(0x800407CE);
constexpr std::int32_t kMuseDataFailed = Code(0x80040660);
constexpr std::int32_t kAddNewLinesFailed = Code(0x8004031F);
constexpr std::int32_t kMuseDataMaybeXml = Code(0x800417C2);
constexpr std::string_view kMuseDataSource = "MuseDataQuavrel";
constexpr std::string_view kLineBreak = "\r\n";

// The DOM's folder of definitions for the life of the object.
class DefinitionsFolder {
 public:
  explicit DefinitionsFolder(const std::string& folder) : saved_(dom::dtdFolder()) { dom::setDtdFolder(folder); }
  ~DefinitionsFolder() { dom::setDtdFolder(saved_); }
  DefinitionsFolder(const DefinitionsFolder&) = delete;
  DefinitionsFolder& operator=(const DefinitionsFolder&) = delete;

 private:
  std::string saved_;
};

// A new document; a missing XML component is the user's message.
dom::Document CreateDocument() {
  try {
    return dom::Document::create();
  } catch (const rt::Error& e) {
    if (e.source() != kSource && (e.number() == rt::err::CannotCreateObject || e.number() == rt::err::NoAutomation)) {
      LogError("Error " + std::to_string(e.number()) + " starting MSXML: " + e.description());
      RaiseOwn(kNoXmlComponent, LoadResString(231));
    }
    throw;
  }
}

std::string ReplaceAll(const std::string& text, const std::string& from, const std::string& to) {
  if (from.empty()) return text;
  // What is replaced starts with "<", as every tag of the text does: a
  // search that looks for the first character and compares from there
  // would stop at each of them.
  const std::boyer_moore_horspool_searcher search(from.begin(), from.end());
  std::string out;
  out.reserve(text.size() + to.size());
  auto start = text.cbegin();
  for (auto at = std::search(start, text.cend(), search); at != text.cend(); at = std::search(start, text.cend(), search)) {
    out.append(start, at);
    out += to;
    start = at + static_cast<std::ptrdiff_t>(from.size());
  }
  out.append(start, text.cend());
  return out;
}

// The failure is only that the file's own definitions could not be fetched.
bool OwnDefinitionsMissing(const dom::ParseError& e) {
  const bool fetch = e.errorCode == dom::code::kDtdNotLoaded || e.errorCode == dom::code::kFileNotFound ||
                     e.errorCode == Code(0x80070003);
  return fetch && rt::lower(e.reason).find(".dtd") != std::string::npos;
}

// The DOCTYPE's parts: its name, its identifiers and what follows them (an
// internal subset and the closing ">"); nothing when the text is not one.
struct DocTypeParts {
  std::string name, publicId, systemId, rest;
};

std::optional<DocTypeParts> SplitDocType(std::string_view text) {
  auto blank = [](char c) { return rt::kWhiteSpace.find(c) != std::string_view::npos; };
  auto skipBlanks = [&] {
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  };
  auto literal = [&](std::string& out) {
    skipBlanks();
    if (text.empty() || (text.front() != '"' && text.front() != '\'')) return false;
    const std::size_t close = text.find(text.front(), 1);
    if (close == std::string_view::npos) return false;
    out = std::string(text.substr(1, close - 1));
    text.remove_prefix(close + 1);
    return true;
  };
  constexpr std::string_view kOpen = "<!DOCTYPE";
  if (!text.starts_with(kOpen)) return std::nullopt;
  text.remove_prefix(kOpen.size());
  skipBlanks();
  DocTypeParts parts;
  while (!text.empty() && !blank(text.front()) && text.front() != '[' && text.front() != '>') {
    parts.name.push_back(text.front());
    text.remove_prefix(1);
  }
  std::string_view rest = text;
  skipBlanks();
  if (text.starts_with("PUBLIC")) {
    text.remove_prefix(6);
    if (!literal(parts.publicId) || !literal(parts.systemId)) return std::nullopt;
    rest = text;
  } else if (text.starts_with("SYSTEM")) {
    text.remove_prefix(6);
    if (!literal(parts.systemId)) return std::nullopt;
    rest = text;
  }
  parts.rest = std::string(rest);
  return parts;
}

// A score whose DOCTYPE names its definitions some other way than ours (by
// another public identifier or version, by a web address, by a file beside
// it) would need them fetched or read from elsewhere, which is never done:
// it is validated against our own definitions for its root instead, as our
// own identifier is. Answers the DOCTYPE naming them, or nothing when the
// document is not such a score (no DOCTYPE, no external definitions, a root
// that is not a score, or our own file named already), and in `note` the
// log line that says what is done.
std::string OwnDefinitionsInstead(const dom::Document& doc, const std::string& current, const std::string& folder,
                                  const std::string& fileName, std::string& note) {
  const std::optional<DocTypeParts> parts = SplitDocType(current);
  if (!parts || parts->systemId.empty()) return {};
  const std::string root = doc.documentElement().tagName();
  if (parts->name != root) return {};
  std::string file;
  if (root == "score-partwise") file = "partwise.dtd";
  if (root == "score-timewise") file = "timewise.dtd";
  if (file.empty()) return {};
  const std::string path = rt::fs::BuildPath(folder, file);
  if (rt::lower(parts->systemId) == rt::lower(path) || rt::lower(parts->systemId) == rt::lower("//" + path)) return {};
  const std::string named = parts->publicId.empty() ? "\"" + parts->systemId + "\""
                                                    : "\"" + parts->publicId + "\" \"" + parts->systemId + "\"";
  note = fileName + ": its DOCTYPE names definitions that are never read here (" + named +
         "); the score is validated against " + path + " instead";
  return "<!DOCTYPE " + root + " SYSTEM \"" + path + "\"" + parts->rest;
}

// Where a parse error lies: the lines with the file and with the line and
// position, each left out when the error has none (a definition that could
// not be read lies in no line of the score).
std::string ErrorPlace(const dom::ParseError& e) {
  std::string place;
  if (!e.url.empty()) place += std::string(kLineBreak) + e.url;
  if (e.line > 0)
    place += std::string(kLineBreak) + FormatResString(177, {std::to_string(e.line), std::to_string(e.linepos), e.srcText});
  return place;
}

// The layout of the stylesheet and transformation messages.
std::string StylesheetMessage(std::int32_t lead, const dom::ParseError& e) {
  return LoadResString(lead) + std::string(kLineBreak) + e.reason + ErrorPlace(e);
}

// Turns the timewise score in `doc` into a partwise one with "timepart.xsl".
dom::Document TimewiseToPartwise(Run& run, dom::Document& doc) {
  const std::string& folder = run.settings.SystemIdentifier;
  dom::Document sheet = CreateDocument();
  PrepareDocument(sheet, false);
  sheet.validateOnParse = true;
  if (folder.empty()) {
    dom::ParseError none;
    none.reason = "timepart.xsl is not read: no folder of definitions is set";
    RaiseOwn(kStylesheetFailed, StylesheetMessage(178, none));
  }
  if (!sheet.load(rt::fs::BuildPath(folder, "timepart.xsl")))
    RaiseOwn(kStylesheetFailed, StylesheetMessage(178, sheet.parseError()));
  dom::Document result = CreateDocument();
  PrepareDocument(result, false);
  result.validateOnParse = true;
  try {
    sheet.transformNodeToObject(doc, result);
  } catch (const rt::Error& e) {
    dom::ParseError failed;
    failed.errorCode = e.number();
    failed.reason = e.description();
    RaiseOwn(kTransformFailed, StylesheetMessage(179, failed));
  }
  if (result.parseError().errorCode != 0) RaiseOwn(kTransformFailed, StylesheetMessage(179, result.parseError()));
  return result;
}

// The plain reading of the whole file, without its definitions, as the
// first reading of a score file has always been: when it fails, its message
// is the one (the first fault of the file as it stands).
void RefuseIfNotWellFormed(const std::string& fileName) {
  dom::Document plain = CreateDocument();
  PrepareDocument(plain, false);
  plain.preserveWhiteSpace = true;
  if (!plain.load(fileName)) RaiseOwn(kParseFailed, ParseErrorMessage(plain.parseError()));
}

// The reading of the source reported to the host as a job of its own,
// started before the first byte is read: the parse of the text counts for
// three fifths, the check against the definitions for the rest. The user's
// stop ends the import as a cancel.
class ReadingJob {
 public:
  explicit ReadingJob(Run& run) : run_(run) { run_.ProgressJob.StartEdit(0, kSteps); }
  ReadingJob(const ReadingJob&) = delete;
  ReadingJob& operator=(const ReadingJob&) = delete;

  // Reports the loads of `doc` from now on.
  void Watch(dom::Document& doc) {
    doc.onProgress = [this](const dom::LoadProgress& p) { return Report(p); };
  }
  void RaiseIfStopped(const dom::Document& doc) const {
    if (doc.parseError().errorCode == dom::code::kAborted) RaiseOwn(kUserCancel, "User cancelled operation");
  }
  void End() {
    if (shown_ < kSteps) run_.ProgressJob.Progress(static_cast<std::int16_t>(kSteps - shown_), 0, 0, -1);
    run_.ProgressJob.EndEdit(false);
  }

 private:
  static constexpr std::int32_t kSteps = 1000;
  static constexpr std::int32_t kParseSteps = 600;

  static std::int32_t Share(std::uint64_t done, std::uint64_t of, std::int32_t steps) {
    if (of == 0) return 0;
    return static_cast<std::int32_t>(std::min(done, of) * static_cast<std::uint64_t>(steps) / of);
  }
  bool Report(const dom::LoadProgress& p) {
    const std::int32_t now =
        Share(p.bytesRead, p.bytes, kParseSteps) + Share(p.elementsChecked, p.elements, kSteps - kParseSteps);
    // A second reading of the file starts again from nothing: the job shows
    // the furthest any reading has come.
    if (now <= shown_) return true;
    const auto step = static_cast<std::int16_t>(now - shown_);
    shown_ = now;
    return run_.ProgressJob.Progress(step, 0, 0, -1);
  }

  Run& run_;
  std::int32_t shown_ = 0;
};

}  // namespace

std::string ParseErrorMessage(const dom::ParseError& e) {
  return FormatResString(176, {e.reason}) + ErrorPlace(e);
}

void InitializeFromXml(Run& run) {
  Guard("FromXml InitializeFromXml error ", Code(0x800402CA), [&] {
    run.Root = {};
    run.Document.reset();
    const Settings& s = run.settings;
    if (!rt::fs::FileExists(s.FileName)) RaiseOwn(kQuavrelFileMissing, FormatResString(174, {s.FileName}));
    DefinitionsFolder definitions(s.SystemIdentifier);
    ReadingJob job(run);

    dom::Document doc = CreateDocument();
    PrepareDocument(doc, false);
    // The first reading only finds the DOCTYPE and the root, which come
    // before the root's content: it reads no further. Whether the file is
    // well formed is asked of the plain reading of the whole file only where
    // a reading fails, so that its message names the file's first fault.
    if (!doc.loadProlog(s.FileName)) {
      RefuseIfNotWellFormed(s.FileName);
      RaiseOwn(kParseFailed, ParseErrorMessage(doc.parseError()));
    }

    std::string current, replacement, ownNote;
    GetXmlDocType(doc, s.SystemIdentifier, false, current, replacement);
    bool ownInstead = false;
    if (replacement.empty() && !s.SystemIdentifier.empty()) {
      replacement = OwnDefinitionsInstead(doc, current, s.SystemIdentifier, s.FileName, ownNote);
      ownInstead = !replacement.empty();
    }
    // Said once the file is known to be well formed, as after a reading of
    // it whole.
    const auto wellFormed = [&] {
      if (!ownNote.empty()) LogLine(LogKind::Notice, ownNote);
      ownNote.clear();
    };
    doc.resolveExternals = true;
    doc.validateOnParse = true;
    // The score is only read from here on: its white space need not be kept.
    doc.keepLayout = false;
    job.Watch(doc);
    std::string firstMessage;
    const std::optional<DocTypeParts> named = replacement.empty() ? std::nullopt : SplitDocType(replacement);
    if (named) {
      // The file read as its text would be with the DOCTYPE rewritten, in
      // one reading: no second tree, no text written out and read back.
      if (!doc.loadXMLOfFile(s.FileName, named->publicId, named->systemId)) {
        job.RaiseIfStopped(doc);
        RefuseIfNotWellFormed(s.FileName);
        wellFormed();
        dom::ParseError e = doc.parseError();
        if (e.url.empty()) e.url = s.FileName;  // the text read is the file's
        firstMessage = ParseErrorMessage(e);
        // The file's own definitions are never read here: our validation's
        // message is the one.
        if (ownInstead) RaiseOwn(kParseFailed, firstMessage);
        doc.load(s.FileName);
      }
      wellFormed();
    } else if (!doc.load(s.FileName)) {
      job.RaiseIfStopped(doc);
      RefuseIfNotWellFormed(s.FileName);
    }
    job.RaiseIfStopped(doc);
    if (const dom::ParseError& e = doc.parseError(); e.errorCode != 0) {
      // When the second attempt failed only for want of the file's own
      // definitions, the first attempt's message names the real fault.
      RaiseOwn(kParseFailed, !firstMessage.empty() && OwnDefinitionsMissing(e) ? firstMessage : ParseErrorMessage(e));
    }
    doc.onProgress = nullptr;

    dom::Node root = doc.documentElement();
    if (root.tagName() == "score-timewise") {
      doc = TimewiseToPartwise(run, doc);
      root = doc.documentElement();
    }
    if (root.tagName() != "score-partwise") RaiseOwn(kNotPartwise, FormatResString(180, {root.tagName()}));
    job.End();
    run.Document = doc;
    run.Root = root;
  });
}

namespace {

// What the converter reads over (a record or a code it cannot use, a file
// that adds nothing to the group) is a skipped mark of the log; a value it
// takes in a form its record does not give outright (a duration from the
// note's written value) is a held one (the text names the file and line).
class MuseDataSkips : public vannoway::MuseDataEvents {
 public:
  void Skipped(const std::string& where, const std::string& why, long marks) override {
    SkipMarks({{}, {}, where}, why, marks);
  }
  void Notice(const std::string& text) override { HoldMark({}, text); }
};

std::string MuseDataReadMessage() {
  return LoadResString(168) + std::string(kLineBreak) + LoadResString(169) + std::string(kLineBreak) +
         LoadResString(170);
}

}  // namespace

void InitializeFromMuseData(Run& run) {
  int count = 0;
  auto onError = [&](const rt::Error& e) -> bool {
    if (e.source() == kMuseDataSource) {
      auto number = static_cast<std::uint32_t>(e.number());
      if ((number & 0x80040000u) != 0) number -= 0x80040000u;
      // The converter's cause names the file and the line it failed at.
      const std::string& cause = e.cause().empty() ? e.description() : e.cause();
      LogError("Error " + std::to_string(number) + " reading from MuseData: " + cause);
      if (e.number() == kMuseDataMaybeXml)
        RaiseOwn(kMuseDataFailed, LoadResString(166) + std::string(kLineBreak) + LoadResString(167), cause);
      RaiseOwn(kMuseDataFailed, MuseDataReadMessage(), cause);
    }
    if (IsCode(e, kAddNewLinesFailed)) RaiseOwn(kMuseDataFailed, LoadResString(count > 1 ? 223 : 222));
    return false;
  };
  GuardSaving(
      "FromXml InitializeFromMuseData error ", Code(0x80040463),
      [&] {
        run.Root = {};
        run.Document.reset();
        const Settings& s = run.settings;
        DefinitionsFolder definitions(s.SystemIdentifier);
        MuseDataSkips skips;  // outlives the converter that tells it
        std::unique_ptr<vannoway::QuavrelConverter> converter = vannoway::CreateObject(vannoway::kMuseDataClassId);
        dynamic_cast<vannoway::MuseDataInterface&>(*converter).setGroupType(s.MuseDataType);
        dynamic_cast<vannoway::MuseData&>(*converter).setEvents(&skips);
        converter->setSystemIdentifier(s.SystemIdentifier);
        // A load that answers false stopped before the end of its file:
        // what followed would be missing from the score.
        auto load = [&](const std::string& path) {
          if (!converter->Load(path))
            RaiseOwn(kMuseDataFailed, MuseDataReadMessage(),
                     "MuseData file " + rt::fs::GetFileName(path) + " was not read to its end");
        };

        const std::size_t nul = s.FileName.find('\0');
        if (nul == std::string::npos) {
          if (!rt::fs::FileExists(s.FileName)) RaiseOwn(kMuseDataFileMissing, FormatResString(175, {s.FileName}));
          load(s.FileName);
          count = 1;
        } else {
          const std::string folder = s.FileName.substr(0, nul);
          std::size_t from = nul + 1;
          while (from < s.FileName.size()) {
            const std::size_t next = s.FileName.find('\0', from);
            const std::size_t end = next == std::string::npos ? s.FileName.size() : next;
            const std::string path = rt::fs::BuildPath(folder, std::string_view(s.FileName).substr(from, end - from));
            if (!rt::fs::FileExists(path)) RaiseOwn(kMuseDataFileMissing, FormatResString(175, {path}));
            load(path);
            ++count;
            if (next == std::string::npos) break;
            from = next + 1;
          }
        }

        std::optional<dom::Document> made = converter->XML();
        if (!made || !made->descendantElement("part")) {
          RaiseOwn(kMuseDataFailed,
                   s.MuseDataType.empty() ? LoadResString(225) : FormatResString(224, {s.MuseDataType}));
        }
        // The converter's score as the text that reloading it with a line
        // end between adjacent tags gives, made in one pass: that text is
        // what is kept and what is read, validating, into the score the
        // import reads. The converter's tree is freed before that reading,
        // so that one tree is held at a time.
        std::string text = TextWithNewLines(*made);
        if (!s.XmlFileName.empty()) rt::fs::WriteAllBytes(s.XmlFileName, text);
        std::string current, replacement;
        GetXmlDocType(*made, s.SystemIdentifier, true, current, replacement);
        made.reset();
        converter.reset();

        dom::Document doc = dom::Document::create();
        // Without a DOCTYPE to point at our definitions the score stays as
        // the converter made it, not validated.
        const bool validate = !replacement.empty();
        PrepareDocument(doc, validate);
        doc.resolveExternals = validate;
        doc.keepLayout = false;  // the score is only read from here on
        if (validate) text = ReplaceAll(text, current, replacement);
        if (!doc.loadXML(text)) {
          // Only a text that no reading takes at all (one past the parser's
          // size) fails as not well formed: the failure of the reload with
          // line ends, as it was reported when that came first.
          if (doc.parseError().errorCode == dom::code::kNotWellFormed) FailNewLines(doc.parseError());
          RaiseOwn(kParseFailed, ParseErrorMessage(doc.parseError()));
        }
        run.Document = doc;
        run.Root = doc.documentElement();
      },
      onError);
}

}  // namespace trelmont::importing
