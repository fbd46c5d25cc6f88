// The score document: its creation from the initial text, the 0.6c transform
// and the output step.
#include <memory>
#include <optional>
#include <string>

#include "common/dom_utilities.hpp"
#include "common/errors.hpp"
#include "common/format.hpp"
#include "common/skipped_marks.hpp"
#include "export/procedures.hpp"
#include "export/run.hpp"
#include "export/to_xml.hpp"
#include "formats/score_doctype.hpp"
#include "musedata/musedata.hpp"
#include "records/answers.hpp"
#include "runtime/error.hpp"
#include "runtime/fs.hpp"

namespace trelmont::exporting {

namespace {

using answers::Code;

constexpr std::int32_t kMuseDataSaveNumber = 6006;  // the number of MuseData's own Save

[[noreturn]] void raiseOwn(std::int32_t code, const std::string& description) {
  throw rt::Error(code, std::string(kSource), description);
}

// The parse error of a document as the stylesheet messages show it.
std::string parseErrorText(std::int32_t lead, const dom::ParseError& e) {
  return LoadResString(lead) + "\r\n" + e.reason + "\r\n" + e.url + "\r\n" +
         FormatResString(177, {std::to_string(e.line), std::to_string(e.linepos), e.srcText});
}

}  // namespace

std::string InitialScoreText(bool partwise) {
  const std::string root = partwise ? "score-partwise" : "score-timewise";
  const std::string_view publicId = partwise ? quavrel::kPartwisePublicId : quavrel::kTimewisePublicId;
  const std::string_view location = partwise ? quavrel::kPartwiseLocation : quavrel::kTimewiseLocation;
  std::string text = "<?xml version=\"1.0\" standalone=\"no\"?>\r\n";
  text += "<!DOCTYPE " + root + " PUBLIC \r\n";
  text += "\t\"" + std::string(publicId) + "\"\r\n";
  text += "\t\"" + std::string(location) + "\">\r\n";
  text += "<" + root + ">\r\n";
  text += "</" + root + ">\r\n";
  return text;
}

void InitializeXml(Run& run, bool partwise) {
  bool creating = false;
  bool parsed = false;
  GuardSaving(
      "ToXml InitializeXml error ", Code(0x8004031C),
      [&] {
        creating = true;
        run.ScoreDocument.emplace(dom::Document::create());
        creating = false;
        PrepareDocument(run.Score(), false);
        parsed = run.Score().loadXML(InitialScoreText(partwise));
      },
      [&](const rt::Error& e) {
        const bool missing = e.number() == rt::err::CannotCreateObject || e.number() == rt::err::NoAutomation;
        if (creating && e.source() != kSource && missing) {
          LogError("Error " + std::to_string(e.number()) + " starting MSXML: " + e.description());
          raiseOwn(Code(0x800407CE), LoadResString(231));
        }
        return false;
      });
  if (!parsed) {
    const dom::ParseError& e = run.Score().parseError();
    raiseOwn(Code(0x8004031D), "XML initialization parsing error:\r" + e.reason + "\r" + e.url + "\rLine " +
                                   std::to_string(e.line) + ", position " + std::to_string(e.linepos) + ": " +
                                   e.srcText);
  }
  run.ScoreRoot = run.Score().documentElement();
}

dom::Document TransformTo06c(Run& run) {
  enum class Outcome { Done, Missing, StyleBroken, ResultBroken };
  Outcome outcome = Outcome::Done;
  std::optional<dom::Document> style, result;
  Guard("ToXml TransformTo06c error ", Code(0x800406D7), [&] {
    style.emplace(dom::Document::create());
    PrepareDocument(*style, true);
    // An empty folder would name a file of the current folder: never read.
    const std::string& folder = run.settings.SystemIdentifier;
    const std::string path = rt::fs::BuildPath(folder, "to06c.xsl");
    if (folder.empty() || !rt::fs::FileExists(path)) {
      outcome = Outcome::Missing;
      return;
    }
    if (!style->load(path)) {
      outcome = style->parseError().errorCode == dom::code::kFileNotFound ? Outcome::Missing : Outcome::StyleBroken;
      return;
    }
    result.emplace(dom::Document::create());
    PrepareDocument(*result, false);
    style->transformNodeToObject(run.Score(), *result);
    if (result->parseError().errorCode != 0) outcome = Outcome::ResultBroken;
  });
  switch (outcome) {
    case Outcome::Missing: raiseOwn(Code(0x800406DA), LoadResString(221));
    case Outcome::StyleBroken: raiseOwn(Code(0x800406D8), parseErrorText(178, style->parseError()));
    case Outcome::ResultBroken: raiseOwn(Code(0x800406D9), parseErrorText(179, result->parseError()));
    case Outcome::Done: break;
  }
  return *result;
}

namespace {

// What the converter wrote in the nearest form MuseData holds, or left out,
// goes to the log, as the export's own nearest forms and skips do: a mark
// with its place, so that the part's lines fold as the export's own do (a
// header line names its part already).
class MuseDataNotices : public vannoway::MuseDataEvents {
 public:
  void Notice(const std::string& text) override { HoldMark({}, text); }
  void Skipped(const std::string& where, const std::string& why, long marks) override {
    SkipMarks({{}, {}, where}, why, marks);
  }
  void LeftOut(const vannoway::SavedMark& mark) override {
    SkipMark(placeOf(mark, mark.element), mark.words, Many(mark.many, mark.value, mark.kind));
  }
  void Held(const vannoway::SavedMark& mark) override {
    HoldMark(placeOf(mark, {}), mark.words, Many(mark.many, mark.value, mark.kind));
  }

 private:
  static MarkPlace placeOf(const vannoway::SavedMark& mark, const std::string& element) {
    return {std::to_string(mark.part), mark.measure, element, mark.order};
  }
};

// Hands the score to the MuseData converter, which writes one part.
void WriteMuseData(Run& run) {
  MuseDataNotices notices;  // outlives the converter that tells it
  std::unique_ptr<vannoway::QuavrelConverter> converter = vannoway::CreateObject(vannoway::kMuseDataClassId);
  auto& museData = dynamic_cast<vannoway::MuseDataInterface&>(*converter);
  dynamic_cast<vannoway::MuseData&>(*converter).setEvents(&notices);
  const std::int32_t part = run.settings.MuseDataPartNumber > 0 ? run.settings.MuseDataPartNumber : 1;
  museData.setPartNumber(part);
  converter->setXML(run.ScoreDocument);
  bool saved = false;
  {
    // The part's lines are said, folded, when its save ends.
    PartLines lines(std::to_string(part));
    saved = converter->Save(run.settings.FileName);
  }
  if (saved) return;
  // A refusal without an error wrote nothing: it is a failure all the same.
  const std::string number = std::to_string(kMuseDataSaveNumber);
  LogError("Error " + number + " saving to MuseData: the converter wrote no file");
  raiseOwn(Code(0x800405B5), FormatResString(165, {number}));
}

}  // namespace

void WriteOutput(Run& run) {
  if (run.settings.FileType == mftMuseData) {
    WriteMuseData(run);
    return;
  }
  if (run.settings.Output06c) {
    run.ScoreDocument = TransformTo06c(run);
    run.ScoreRoot = run.Score().documentElement();
    run.Score().save(run.settings.FileName);
    return;
  }
  // The line breaks are written with the text, without reloading the score.
  SaveWithNewLines(run.Score(), run.settings.FileName);
  run.ScoreRoot = run.Score().documentElement();
}

}  // namespace trelmont::exporting
