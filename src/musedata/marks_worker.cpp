// The worker's side of the notation, direction, figured-bass and suggestion
// units: it hands them the record and the elements being built, and reads
// and writes their records through them.
#include "musedata/codes.hpp"
#include "musedata/directions.hpp"
#include "musedata/document.hpp"
#include "musedata/figured_bass.hpp"
#include "musedata/notations.hpp"
#include "musedata/quavrel.hpp"
#include "musedata/suggestions.hpp"

namespace vannoway {

bool Quavrel::ParseDirection() { return vannoway::ParseDirection(*this); }
bool Quavrel::ParseFiguredBass() { return vannoway::ParseFiguredBass(*this); }
bool Quavrel::ParsePrintSuggestion() {
  const bool read = vannoway::ParsePrintSuggestion(*this);
  if (currentNote_ && currentNote_ == heldRest_.rest)
    for (const char* name : {"print-object", "print-dot"})
      if (const std::optional<std::string> value = currentNote_.getAttribute(name))
        for (dom::Node& piece : heldRest_.pieces) piece.setAttribute(name, *value);
  return read;
}
bool Quavrel::ParseSoundSuggestion() { return vannoway::ParseSoundSuggestion(*this); }

bool Quavrel::ParseNotations() {
  growTieTables(track_);
  NoteFieldState state{currentNote_, currentAccidental_, accidentalPlaceholder_,
                       tiedStarts_[static_cast<std::size_t>(track_)], pitchText_};
  return vannoway::ParseNotations(*this, state);
}

std::string Quavrel::SaveNotations(const std::vector<dom::Node>& notations, bool cautionary, bool editorial,
                                   bool tiedStart, const TrillPlan::Marks& trill) {
  return vannoway::SaveNotations(*this, notations, cautionary, editorial, tiedStart, trill);
}

void Quavrel::placeMark(SavedMark& mark) const {
  mark.part = partIndex_;
  // The header's marks are the part's, of no measure.
  if (!currentMeasure_) return;
  mark.measure = currentMeasure_.getAttribute("number").value_or("");
  mark.order = measureOrder_;
}

// A part may carry a mark its records cannot hold by the hundred (a string
// number on every note): each is told with its place and its words for
// many, and the listener says a part's marks of a kind as one line.
void Quavrel::leftOut(SavedMark mark) {
  if (!listener_) return;
  placeMark(mark);
  listener_->LeftOut(mark);
}

void Quavrel::held(SavedMark mark) const {
  if (!listener_) return;
  placeMark(mark);
  listener_->Held(mark);
}

void Quavrel::addText(dom::Node& node, const std::string& text) { AddText(node, text); }
std::string Quavrel::convertDigit(const std::string& text) { return ConvertDigit(text); }
std::string Quavrel::convertToDigit(const std::string& text) { return ConvertToDigit(text); }

void Quavrel::setTremolo(bool repeater, bool fromFirstBeam, bool oneNote) {
  tremoloRepeater_ = repeater;
  tremoloFromFirstBeam_ = fromFirstBeam;
  tremoloOneNote_ = oneNote;
}

}  // namespace vannoway
