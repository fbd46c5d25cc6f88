#include "musedata/ties.hpp"

#include <algorithm>

namespace vannoway {

NoteRecord NoteRecords::next(bool graceRecord, bool chord, bool rest, bool vanishes) {
  if (graceRecord) {
    if (!chord) chordAsGrace_ = false;
    return NoteRecord::Grace;
  }
  if (chord) return chordAsGrace_ ? NoteRecord::Grace : NoteRecord::Note;
  chordAsGrace_ = vanishes && !rest;
  if (!vanishes) return NoteRecord::Note;
  return rest ? NoteRecord::None : NoteRecord::Grace;
}

void TiePlan::clear() {
  notes_.clear();
  ties_.clear();
  next_ = 0;
}

namespace {

// The starts still open on each track, as a reader keeps them: by pitch,
// each with the note that opened it.
class OpenTies {
 public:
  using Pitch = TiePlan::Note::Pitch;
  struct Open {
    Pitch pitch;
    std::size_t note;
  };
  // The start open on `pitch`, closed by the note at hand; none when none is.
  bool close(int track, const Pitch& pitch, std::size_t& note) {
    std::vector<Open>& open = tracks_[static_cast<std::size_t>(track)];
    const auto at = std::find_if(open.begin(), open.end(), [&](const Open& o) { return o.pitch == pitch; });
    if (at == open.end()) return false;
    note = at->note;
    open.erase(at);
    return true;
  }
  void open(int track, const Pitch& pitch, std::size_t note) {
    tracks_[static_cast<std::size_t>(track)].push_back({pitch, note});
  }

 private:
  std::vector<Open> tracks_[10];  // a reader's tracks: a digit, else 0
};

// The track a reader takes from a track column: a digit, else 0.
int TrackOf(char column) { return column >= '0' && column <= '9' ? column - '0' : 0; }

// The track column of a note's voice, as `trackCode` writes it.
char ColumnOf(const TiePlan::Note& n, const std::vector<std::string>& trackCodes) {
  if (n.voice <= 0) return n.column;
  const std::size_t v = static_cast<std::size_t>(n.voice);
  return v < trackCodes.size() && !trackCodes[v].empty() ? trackCodes[v][0] : ' ';
}

}  // namespace

void TiePlan::settle(const WrittenTimes& times, const std::vector<std::string>& trackCodes) {
  ties_.assign(notes_.size(), Ties());
  next_ = 0;
  NoteRecords records;
  OpenTies tie, tied;
  int lastTrack = 0;  // the track of the last note record
  for (std::size_t i = 0; i < notes_.size(); ++i) {
    const Note& n = notes_[i];
    Ties& t = ties_[i];
    const NoteRecord record = records.next(n.graceRecord, n.chord, n.rest, n.time && times.vanishes(*n.time));
    if (record == NoteRecord::None) {
      t.tieStart = t.tiedStart = false;
      continue;
    }
    const bool noteRecord = record == NoteRecord::Note;
    if (noteRecord) lastTrack = TrackOf(ColumnOf(n, trackCodes));
    if (!noteRecord) {
      t.tieStart = false;
      t.graceStart = n.tieStart && !n.tiedStart;
    }
    // A note without pitch columns is read as no note.
    if (n.pitch[0] == 0) continue;
    // A start the reader closes on a note that ends no tie would be read as
    // joined to it: it is not written. One closed on a note that ends a tie
    // is that note's stop.
    bool stopped = false;
    const auto meet = [&](OpenTies& open, bool Ties::*written) {
      std::size_t start = 0;
      if (!open.close(lastTrack, n.pitch, start)) return;
      if (n.stop) stopped = true;
      else ties_[start].*written = false;
    };
    if (noteRecord) meet(tie, &Ties::tieStart);
    meet(tied, &Ties::tiedStart);
    t.stopLost = n.stop && !stopped;
    if (n.tieStart && noteRecord) tie.open(lastTrack, n.pitch, i);
    if (n.tiedStart) tied.open(lastTrack, n.pitch, i);
  }
  // A start is lost where neither of its marks is written.
  for (std::size_t i = 0; i < notes_.size(); ++i) {
    const Note& n = notes_[i];
    Ties& t = ties_[i];
    t.startLost = (n.tieStart || n.tiedStart) && !(n.tieStart && t.tieStart) && !(n.tiedStart && t.tiedStart);
  }
}

TiePlan::Ties TiePlan::next() { return next_ < ties_.size() ? ties_[next_++] : Ties(); }

}  // namespace vannoway
