#pragma once
// The seam between the converter's worker and the readers and writers of the
// notation field, directions, figured bass, font numbers and the print and
// sound suggestions. Those units keep their own state in `MarkState` and ask
// the worker, through `MarkHost`, for everything the worker owns: the
// document, the record being read, the note and measure being built, the
// text codes, the voice columns, the pending suggestion lines and the output.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dom/dom.hpp"
#include "musedata/musedata.hpp"
#include "musedata/trill_lines.hpp"
#include "runtime/collection.hpp"

namespace vannoway {

// The ties (or tied marks) still open on one track, by the pitch a later
// note closes them with. A track holds several at once: every tied tone of
// a chord keeps its own.
struct PendingTies {
  std::vector<std::string> pitches;

  // True, and the tie closed, when one is open on `pitch`.
  bool close(const std::string& pitch) {
    const auto at = std::find(pitches.begin(), pitches.end(), pitch);
    if (at == pitches.end()) return false;
    pitches.erase(at);
    return true;
  }
  void open(const std::string& pitch) {
    if (!pitch.empty() && std::find(pitches.begin(), pitches.end(), pitch) == pitches.end()) pitches.push_back(pitch);
  }
  void clear() { pitches.clear(); }
};

// A code of a record that the reader leaves out. A part may give its kind
// at every place ("più p", its "p" in the music font, in every direction):
// the part's codes of a kind are told as one line.
struct SkippedCode {
  // What the codes are, a plural ("print suggestions"), and their kind ("at
  // a column inside a direction's text"): the part's line for many names
  // "<codes> on <its lines>" and reads "the part's <n> <codes> <kind> are
  // left out<whyMany>".
  std::string codes, kind;
  // What it is (`print suggestion "C32:f14"`) and why it is left out: the
  // line for one code alone.
  std::string what, why;
  // Its own value among the kind's (`"C32:f14"`): the line for many names
  // each with its count.
  std::string value;
  // Why for many, after the kind (" (the score holds a direction's font as
  // a whole)"); may be empty where the kind says it.
  std::string whyMany;
};

// State that belongs to these units and lives in the worker.
struct MarkState {
  // The notation elements of the last note record whose notation field was
  // not blank, by column ("32" to "43"); print and sound suggestions address
  // them.
  rt::Collection<dom::Node> NotationColumns;
  // The direction of the last "*" record, for print suggestions of columns
  // 17 and 18.
  dom::Node CurrentDirection;
  // The trill lines of the notes, and the measure lines' "~" they may yet
  // cross.
  TrillLinesRead trillLines;
  // One run of that record's text (columns 25 on): its escape's column (or
  // its first), the column of its first character other than a blank, the
  // column past its end, its text, and the element that holds it (null
  // where the record's letters take no text).
  struct DirectionRun {
    std::size_t from = 0;
    std::size_t start = 0;
    std::size_t end = 0;
    std::string text;
    dom::Node element;
  };
  std::vector<DirectionRun> DirectionText;
  // Whether the record that a print suggestion refines is that direction:
  // the reader clears it at every record but a suggestion or a comment. A
  // suggestion's columns 25 on then address the direction's text, not the
  // notation field of an earlier note.
  bool FollowsDirection = false;
  // The writer's wedges of the part: the one open (by its number, with its
  // type) and the numbers of those left out whose stop is still to come.
  struct WedgesWritten {
    struct Open {
      std::string number;
      std::string type;
    };
    std::optional<Open> open;
    std::vector<std::string> leftOut;
  } wedgesWritten;
  // The numbers of the part's slurs left out (a number the notation field
  // has no code for) whose stop is still to come.
  std::vector<std::string> slursLeftOut;

  // Per file: a suggestion in one file must never reach an element of another.
  void reset() {
    NotationColumns.clear();
    CurrentDirection = {};
    trillLines.reset();
    DirectionText.clear();
    FollowsDirection = false;
  }
};

// A mark as the units tell it, without its place (the worker gives it).
inline SavedMark savedMark(std::string element, std::string words, std::function<std::string(long)> many,
                           std::string value, std::string kind) {
  SavedMark mark;
  mark.element = std::move(element);
  mark.words = std::move(words);
  mark.many = std::move(many);
  mark.value = std::move(value);
  mark.kind = std::move(kind);
  return mark;
}

class MarkHost {
 public:
  virtual ~MarkHost() = default;

  virtual MarkState& marks() = 0;
  virtual dom::Document& document() = 0;
  // The record being read (continuation lines merged).
  virtual const std::string& record() = 0;
  // The measure that records are added to; null before the first one.
  virtual dom::Node measure() = 0;
  // The last element made by a note, cue, grace or figured-bass record.
  virtual dom::Node note() = 0;
  virtual void setNote(const dom::Node& element) = 0;
  // "File <name>, measure <number>" for messages.
  virtual std::string location() = 0;

  // MuseData text codes in both directions. A text written into a record
  // holds no line break (`what` names it for the notice where one is
  // changed).
  virtual void addText(dom::Node& node, const std::string& text) = 0;
  virtual std::string recordText(const dom::Node& element, const std::string& what) = 0;
  // The footnote, level and track columns (13 to 15) of an element.
  virtual std::string voiceColumns(const dom::Node& element) = 0;
  // Base-36 single-column counts.
  virtual std::string convertDigit(const std::string& text) = 0;
  virtual std::string convertToDigit(const std::string& text) = 0;

  // Tremolo repeaters for the beams of the following note records.
  virtual void setTremolo(bool repeater, bool fromFirstBeam, bool oneNote) = 0;

  // The print ("P") and sound ("S") lines of the record being written.
  virtual std::string& printSuggestion() = 0;
  virtual std::string& soundSuggestion() = 0;
  // A figured bass's three duration columns, in the divisions the part is
  // written in, from where the part's time is; one that they cannot hold
  // ends the save with `failure`.
  virtual std::string figureDuration(const std::string& text, std::uint32_t failure) = 0;
  // A direction's offset the same way, within its three columns; one that
  // the divisions written or the columns do not hold is written at the
  // nearest place they do, with a notice.
  virtual std::string scaledOffset(const std::string& text) const = 0;
  // Writes one record line to the output.
  virtual void writeLine(const std::string& line) = 0;
  // Tells of a code of the record being read that is left out (`code`): a
  // part may give such codes at every place, so each kind is told once, at
  // the part's end, naming every line and value.
  virtual void skipCode(const SkippedCode& code) = 0;
  // Tells of a mark the record being written leaves out (`mark`: what it
  // is, its words for one and for many, its value and kind; the host gives
  // its part and measure). Each mark is told: a part may carry a kind by
  // the hundred, and the listener says them as one line.
  virtual void leftOut(SavedMark mark) = 0;
  // The same for a kind whose every mark is left out alike: "the <kind> is
  // not written: <why>", and for many "the part's <n> <kinds> are not
  // written: <whyMany>" (`why` where it is empty).
  void leftOutKind(const std::string& kind, const std::string& kinds, const std::string& why,
                   const std::string& whyMany = {}) {
    leftOut(savedMark(
        kind, "the " + kind + " is not written: " + why,
        [kinds, why = whyMany.empty() ? why : whyMany](long n) {
          return "the part's " + std::to_string(n) + " " + kinds + " are not written: " + why;
        },
        {}, kind));
  }
};

}  // namespace vannoway
