#pragma once
// The worker of the MuseData converter: the whole state of reading MuseData
// part files into one score document, or of writing one part of a score
// document as one MuseData file. Only `MuseData` makes it.
//
// Records are held as 8-bit text (one byte per column, see columns.hpp).
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "dom/dom.hpp"
#include "musedata/marks_host.hpp"
#include "musedata/ties.hpp"
#include "musedata/times.hpp"
#include "musedata/trill_lines.hpp"
#include "runtime/fs.hpp"

namespace vannoway {

// Receives the worker's progress events; `cancel` is the worker's cancel flag.
class ProgressListener {
 public:
  virtual ~ProgressListener() = default;
  virtual void Loading(std::int32_t current, std::int32_t size, bool& cancel) = 0;
  virtual void Saving(std::int32_t current, std::int32_t size, bool& cancel) = 0;
  // Something read in a form its record does not give outright, or a
  // header line written in the nearest form the format holds; `text` says
  // what and where ("Line <n> of MuseData file <name>: ...", "Part <p>:
  // ...").
  virtual void Notice(const std::string& text) = 0;
  // Something read over: a record or a code that cannot be used, or a file
  // that adds nothing to the group. `where` names the file, and the line
  // where there is one ("line 14 of MuseData file a.md"); `why` says why;
  // `marks`: how many the line names (a part's codes of a kind, one line).
  virtual void Skipped(const std::string& where, const std::string& why, long marks) = 0;
  // A mark a save leaves out, or writes in another form, with its place.
  virtual void LeftOut(const SavedMark& mark) = 0;
  virtual void Held(const SavedMark& mark) = 0;
};

class Quavrel : private MarkHost {
 public:
  Quavrel();
  ~Quavrel();
  Quavrel(const Quavrel&) = delete;
  Quavrel& operator=(const Quavrel&) = delete;

  const std::string& CurrentLine() const { return currentLine_; }
  const std::string& CurrentRecord() const { return currentRecord_; }
  std::int32_t CurrentRecordLength() const { return currentRecordLength_; }
  const std::string& GroupType() const { return groupType_; }
  void setGroupType(const std::string& value);
  std::int32_t LineNumber() const;
  const std::string& SystemIdentifier() const { return systemIdentifier_; }
  void setSystemIdentifier(const std::string& value) { systemIdentifier_ = value; }
  const std::optional<dom::Document>& XML() const { return doc_; }
  bool Load(const std::string& fileName);
  bool Save(const std::string& fileName, std::int32_t partNumber);
  // The document to write (inside the converter only).
  void setXML(const std::optional<dom::Document>& doc) { doc_ = doc; }

  void setListener(ProgressListener* listener) { listener_ = listener; }

  // "File <name>, measure <number>"; empty when either is missing.
  std::string GetLocation() const;

 private:
  // Driver pieces.
  bool Reset();
  bool CreateIdentification();
  void raiseLoading(std::int32_t current, std::int32_t size);
  void raiseSaving();

  // Record reader.
  bool NextRecord();
  std::string readLine();
  void refillLookAhead();
  bool ParseCommentToggle();
  bool ParseComment();
  bool ParseSingleLineComment();
  bool ParseEnd();
  bool ParseAfterFine();
  bool SaveComment(const dom::Node& comment);
  void appendComment(const std::string& text, bool toRoot);
  // Makes the file's part and first measure at its first body record; false
  // (and the skip flag) for a file that no group line placed in the group.
  bool startPart();
  // Fails with NoMusic or NoMeasure for a file read to its end that made no
  // part, or a part without a measure that holds anything; with
  // OpenCommentBlock for a comment block of the body that never closes.
  void requireMusic(const std::string& fileName);
  // Reads one record; an error of the converter leaves it with the file's
  // name and the record's line in front of its description, as its cause.
  bool nextRecordAt();
  // "MuseData file <name>, line <n>" and "line <n> of MuseData file <name>".
  std::string recordPlace(std::int64_t line) const;
  std::string lineOfFile(std::int64_t line) const;
  // Refuses the file at a record that the rest of the file (or the time of
  // what follows) cannot be read past: code n with the description
  // "MuseData line <n>: what" and, as cause, the file's place of the line
  // and what, so that the line is named once. `refuseRecord` names the
  // current record's line.
  [[noreturn]] void refuseRecord(std::uint32_t n, const std::string& what);
  [[noreturn]] void refuseLine(std::int64_t line, std::uint32_t n, const std::string& what);
  // The same for a description in the header's own wording, which names the
  // line itself: the cause is the current record's place and `rest`.
  [[noreturn]] void refuseWorded(std::uint32_t n, const std::string& description, const std::string& rest);
  // Tells the listener that the current record is read over, and why.
  void skipRecord(const std::string& why);
  // Tells the listener that a field of the current record is left out
  // (`what` names it, as `clef "C:x"`), and why.
  void skipField(const std::string& what, const std::string& why);
  // Tells the listener of a value taken in a form its record does not give
  // outright: "Line <n> of MuseData file <name>: text".
  void noticeLine(std::int64_t line, const std::string& text);
  // Tells the listener that the current file adds nothing, and why.
  void skipFile(const std::string& why);

  // Header.
  bool ParseInitialLine();
  bool readInitialLine(std::int32_t h);
  // Puts a score-level header element in its place among the root's children.
  void insertInHeader(const dom::Node& element);
  // The score's part list, made in its place when first needed.
  dom::Node& partList();
  bool SaveHeader(const std::string& fileName, std::int32_t partNumber);

  // Body writer.
  bool SaveData(const std::string& fileName, std::int32_t partNumber);
  dom::Node partAt(std::int32_t n) const;
  // Raises NoPart for part n, naming how many parts the score has.
  [[noreturn]] void noPart(std::int32_t n) const;
  void writeLine(const std::string& line) override;

  // Notes, cue and grace notes, lyrics, voices.
  bool ParseNoteRecord();
  bool ParseCueGrace();
  bool ParseStage2Data(bool typeMade, bool isRest);
  dom::Node CreateNoteType(bool cueRecord);
  std::string CueGraceType(const std::string& code, bool& slash);
  // Appends the pitch or rest; answers what ties match on (step, accidental
  // and octave as read). A pitch without octave is error NoOctave.
  std::string readPitch(const dom::Node& note, std::size_t first, bool cueRecord);
  void growTieTables(std::int32_t track);
  bool ParseNotations();
  std::string NormalNotes(const std::string& actual, const dom::Node& note) const;
  // The duration that a note's written value (type, dots, tuplet) gives
  // under the divisions in force; "" when it gives none.
  std::string DurationOfValue(const dom::Node& note, bool rest) const;
  // Gives the current note, read without a duration (no number in its
  // columns or a negative one, or blank ones that no duration came before:
  // `why`), the duration of its written value; refuses the file where that
  // gives none.
  void timeByWrittenValue(const std::string& why, bool rest);
  // Gives the current rest, read without a written value while the part's
  // time signature is unread, the value its duration gives: one value, else
  // rests of the values it sums to (`heldRest_`), else a value at a ratio.
  void valueOfRest();
  // Divisions whose "Q:" code holds no number, waiting for the first note
  // whose written value and duration give them.
  struct PendingDivisions {
    dom::Node attributes;  // where the divisions go
    std::int64_t line = 0;
    std::string code;    // the code as it stands ("Q:x")
    bool timed = false;  // a record read since then may be timed by them
  };
  // What is wrong with the value of a "Q:" code that gives no divisions:
  // "no number", "past 32 bits" or "less than one division a quarter".
  static std::string DivisionsFault(const std::string& value);
  // Takes the pending divisions from the current note when its written
  // value and duration give them.
  void divisionsByNote();
  // Ends the pending divisions (a new "Q:" code, the end of the file):
  // refused where a record read since may be timed by them.
  void settleDivisions();
  void readLyrics();
  bool SaveNote(const dom::Node& note);
  // The pitch as the note record's pitch columns write it ("F#4"): an
  // `alter` that is no whole number (a quarter tone) held at the nearest
  // half step, and one past a double accidental respelt to the same pitch
  // (`held`: the alter written then, and a notice to the listener). Fails
  // when the pitch still does not fit.
  struct WrittenPitch {
    std::string columns;
    std::optional<int> held;
  };
  WrittenPitch writtenPitch(const std::string& step, const std::string& alter, const std::string& octave);
  // A note as the tie plan takes it, timed by the part's time scale, and as
  // the trill plan takes it (`trill`; one walk over its children serves
  // all).
  TiePlan::Note scanNote(const dom::Node& note, DurationScale& scale, TrillPlan::Note& trill);
  // Tells the listener of a tie that the note being written starts or ends
  // and that its record cannot hold (`pitch`: the note's pitch columns).
  void lostTies(const TiePlan::Ties& ties, const std::string& pitch);
  // Tells the listener that an unpitched note is written as the pitch of
  // its display place (`columns`; `shown`: it has a display place).
  void tellUnpitched(const std::string& columns, bool shown);
  // Tells the listener that a cue note with a duration is written as a
  // note that plays (`pitch`: its pitch columns).
  void tellTimedCues(const std::string& pitch);
  std::string SaveNotations(const std::vector<dom::Node>& notations, bool cautionary, bool editorial,
                            bool tiedStart, const TrillPlan::Marks& trill);
  std::string SaveLyrics(const std::vector<dom::Node>& lyrics);
  // Tells the listener that a note's syllables of one verse (`syllables`,
  // of verse `verse`) are written as one (`joined`).
  void joinedSyllables(const std::vector<std::string>& syllables, const std::string& joined, std::size_t verse);
  // One walk over the part before anything of it is written: numbers the
  // tracks from every `voice` below it (`addTrack`, then `numberTracks`) and
  // chooses how its times are written (`times_`).
  void ScanPart(const dom::Node& part);
  void addTrack(const dom::Node& voice);
  void numberTracks();
  std::string SaveVoice(const dom::Node& element);
  std::string SaveVoice(const dom::Node& footnote, const dom::Node& level, const dom::Node& voice);
  std::string trackCode(const std::string& voiceText);
  // "Part <p>, measure <m>: " for the listener ("Part <p>: " outside a
  // measure).
  std::string measurePlace() const;
  // Tells the listener of a mark written in another form (`held`) or left
  // out, at the part and measure being written. Every mark is told: the
  // listener may say a part's marks of a kind as one line.
  void held(SavedMark mark) const;
  void leftOut(SavedMark mark) override;
  void placeMark(SavedMark& mark) const;
  // The three duration columns of a record that lasts `text` divisions of
  // the part, written as `times_` chose; `what` names a note or mark whose
  // time moved, for the listener (empty: none is told). A duration they
  // cannot hold ends the save with `failure`.
  std::string durationColumns(const std::string& text, WrittenTimes::Kind kind, std::uint32_t failure,
                              const std::string& what);
  // Why a time is written in other divisions than the part's own.
  static constexpr const char* kNoDivisionsHold =
      "no divisions hold it and the part's longest notes within MuseData's three duration columns";
  static constexpr const char* kNoDivisionsHoldThem =
      "no divisions hold them and the part's longest notes within MuseData's three duration columns";
  // "<what> at <from> lasting <length> of <d> divisions a quarter is
  // rounded to nothing in the part's <h> divisions a quarter" ("at ... it
  // is rounded ..." without `what`).
  std::string roundedAway(const WrittenTimes::Span& span, const std::string& what = "") const;
  // "at <from> lasting <length> of <d> divisions a quarter".
  std::string spanText(const WrittenTimes::Span& span) const;
  // Tells the listener of a rest (`element`: "rest", "rest not printed")
  // left out as its time `span` is rounded to nothing.
  void roundedRestLeftOut(const std::string& element, const WrittenTimes::Span& span);
  // The columns of a duration as `span` writes it (none: as `text` stands).
  std::string columnsOf(const std::string& text, const std::optional<WrittenTimes::Span>& span,
                        std::uint32_t failure, const std::string& what);
  std::string figureDuration(const std::string& text, std::uint32_t failure) override;
  // The divisions of a "Q:" code as written.
  std::string writtenDivisions(const std::string& text);
  std::string scaledOffset(const std::string& text) const override;
  void writeSuggestions();

  // Measures, attributes, backup and forward.
  bool ParseBarLine();
  // Measure lines left out, told to the listener: any measure the part
  // reads longer than its time, at the line that closes it (`closedAt`, 0:
  // the part's end, told at the last line read; `section`: that line parts
  // sections, as a repeat's does); measures one after another that each
  // last as long, past their time and no whole number of measures of it,
  // are held as a run, with the shorter ones that sections part off
  // between them, and told once.
  void weighMeasure(const dom::Node& measure, std::int64_t closedAt, bool section);
  // Tells the run `weighMeasure` holds, if any: where anything but a
  // measure like them follows, and at the part's end.
  void tellOverlongRun();
  // Tells the codes `skipCode` holds, one line a kind naming every line and
  // value: at the part's end.
  void tellHeldCodes();
  // `trillCrosses`: a trill line of the notes crosses the line ("~").
  bool SaveMeasure(const dom::Node& measure, const dom::Node& rightBarline, const dom::Node& leftBarline,
                   bool firstMeasure, bool trillCrosses = false);
  bool ParseAttributes();
  bool SaveAttributes(const dom::Node& attributes);
  bool ParseBackupForward();
  bool SaveBackupForward(const dom::Node& element);

  // Directions, figured bass and suggestions (marks_worker.cpp), and what
  // those units ask of the worker.
  bool ParseDirection();
  bool ParseFiguredBass();
  bool ParsePrintSuggestion();
  bool ParseSoundSuggestion();
  MarkState& marks() override { return marks_; }
  dom::Document& document() override { return *doc_; }
  const std::string& record() override { return currentRecord_; }
  dom::Node measure() override { return currentMeasure_; }
  dom::Node note() override { return currentNote_; }
  void setNote(const dom::Node& element) override { currentNote_ = element; }
  std::string location() override { return GetLocation(); }
  void addText(dom::Node& node, const std::string& text) override;
  std::string recordText(const dom::Node& element, const std::string& what) override;
  // A header line's text: one line, and not read as a comment (`what` names
  // it for the notice where it is changed). Every header line goes through
  // it: one made of an element's text, or one made otherwise (`line`, with
  // `element` the text it begins with).
  std::string headerLine(const dom::Node& element, const std::string& what);
  std::string headerLine(const std::string& line, const std::string& what, const dom::Node& element);
  std::string voiceColumns(const dom::Node& element) override { return SaveVoice(element); }
  std::string convertDigit(const std::string& text) override;
  std::string convertToDigit(const std::string& text) override;
  void setTremolo(bool repeater, bool fromFirstBeam, bool oneNote) override;
  std::string& printSuggestion() override { return printSuggestion_; }
  std::string& soundSuggestion() override { return soundSuggestion_; }
  void skipCode(const SkippedCode& code) override;

  ProgressListener* listener_ = nullptr;

  std::string currentLine_, currentRecord_;
  std::int32_t currentRecordLength_ = 0;
  std::string groupType_, systemIdentifier_;
  std::optional<dom::Document> doc_;

  std::unique_ptr<rt::fs::LineReader> in_;
  std::string inPath_;
  std::unique_ptr<rt::fs::LineWriter> out_;

  std::string lookAhead_;
  // Physical line numbers of the look-ahead line and of the current record's
  // first line, for messages.
  std::int64_t lookAheadLine_ = 0, recordLine_ = 0;
  // The line that opened the comment block being read (0 outside one).
  std::int64_t commentBlockLine_ = 0;
  bool ended_ = false, endOfStream_ = false, commentBlock_ = false, afterFine_ = false;
  std::int32_t groupCount_ = 0, extraHeader_ = 0;
  std::string commentText_;
  std::int32_t groupPartNumber_ = 0, insertPosition_ = 0;
  bool skip_ = false, attributeWarned_ = false, mayBeXml_ = false;

  dom::Node root_, identification_, currentMeasure_, work_, partList_;
  std::vector<dom::Node> parts_, scoreParts_;  // 1-based; slot 0 unused
  std::int32_t partIndex_ = 0;
  std::string partId_;
  std::int32_t measureCounter_ = 0;
  bool firstBarLine_ = false;
  // The measure being read: the line that opened it (0: the part's start),
  // what was in force there (`divisions_` and `timeInForce_`), that line's
  // number (trimmed) and what it puts on the barlines (its word and the
  // columns from 13), whether no record but comments has come since, and
  // whether the line parts sections (a repeat's, an ending's, a double
  // bar's).
  struct OpenedMeasure {
    std::int64_t line = 0;
    std::string divisions, time, number, marks;
    bool empty = true;
    bool section = false;
  } measureOpened_;
  // Measures read longer than their time one after another, each as long as
  // the first and no whole number of measures of its time, and the shorter
  // ones of that time that sections part off between them and after them:
  // the lines that open the first and close the last (0: the part's start,
  // its end), the line the notice names, the numbers of the first and last
  // measure ("": none from the file), how long each lasts and the time, and
  // what is told of the first where it stands alone.
  struct OverlongRun {
    std::int64_t count = 0, shorter = 0;
    std::int64_t from = 0, to = 0, toldAt = 0;
    std::string first, last;
    double quarters = 0;
    std::string time;
    double timeQuarters = 0;
    std::string alone;
    // While the run is one measure: the shorter ones past their time among
    // those held with it, with their line and what is told of each alone.
    std::vector<std::pair<std::int64_t, std::string>> pieces;
  } overlongRun_;
  // The codes of one kind left out of the part's records (`skipCode`): the
  // first, where and why (the line for one), how many, each value with its
  // count in the order first met, and the lines they stand on. A part gives
  // few kinds and few values of each.
  struct HeldCodes {
    SkippedCode first;
    std::int64_t line = 0;
    long count = 0;
    std::vector<std::pair<std::string, long>> values;
    std::unordered_map<std::string, std::size_t> valueAt;
    std::vector<std::int64_t> lines;
  };
  std::vector<HeldCodes> heldCodes_;

  std::int32_t size_ = 0, current_ = 0;
  bool cancel_ = false;

  std::vector<PendingTies> tieStarts_, tiedStarts_;  // indexed by track from 0
  std::vector<bool> verseContinues_;                 // indexed by verse from 1
  MarkState marks_;  // kept per file, like the rest of the reader state

  // Note reader.
  dom::Node currentNote_, currentAccidental_, accidentalPlaceholder_;
  std::string lastDuration_, pitchText_;  // pitchText_: the pitch as ties match it
  std::string divisions_;                 // the divisions in force (Q:), "" before any or while pending
  std::optional<PendingDivisions> pendingDivisions_;
  // The last time signature of the part could not be read (its "T:" code is
  // kept as a comment): a rest without a written value is then given the
  // value its duration gives (`valueOfRest`).
  bool timeUnread_ = false;
  // The time signature in force ("3/4", "3+2/8"): empty before any, and
  // after one that could not be read.
  std::string timeInForce_;
  // The last rest that `valueOfRest` held as several, and the rests after
  // it: while it is the current note, a print suggestion that shows or hides
  // it does so to them too.
  struct HeldRest {
    dom::Node rest;
    std::vector<dom::Node> pieces;
  } heldRest_;
  std::int32_t track_ = 0;
  bool tremoloRepeater_ = false, tremoloFromFirstBeam_ = false, tremoloOneNote_ = false;

  // Writer.
  std::string printSuggestion_, soundSuggestion_;
  std::vector<std::string> trackCodes_;  // indexed by voice number from 1
  WrittenTimes times_;
  TiePlan tiePlan_;
  TrillPlan trillPlan_;
  NoteRecords noteRecords_;
  // The duration columns of the last note record that starts a chord.
  std::string chordColumns_;
  // The place in the part of the measure being written, from 1.
  std::int32_t measureOrder_ = 0;
  // The output's code page keeps ASCII as it is: a line of printable ASCII
  // is written as its bytes, without the round through the document's text.
  bool asciiLines_ = false;
  int lineCodePage_ = 0;  // the output's code page
};

}  // namespace vannoway
