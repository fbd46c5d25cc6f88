#include "musedata/ties.hpp"

#include <algorithm>
#include <cstring>
#include <unordered_map>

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
  measure_ = 0;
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

// Where a note stands in the part: its measure, then its place there as a
// share of a quarter (measures may be in other divisions).
struct Moment {
  std::int32_t measure;
  std::int64_t at, inForce;  // `inForce` above 0
};

bool operator<(const Moment& a, const Moment& b) {
  if (a.measure != b.measure) return a.measure < b.measure;
  std::int64_t x = 0, y = 0;
  if (!__builtin_mul_overflow(a.at, b.inForce, &x) && !__builtin_mul_overflow(b.at, a.inForce, &y)) return x < y;
  return static_cast<long double>(a.at) / static_cast<long double>(a.inForce) <
         static_cast<long double>(b.at) / static_cast<long double>(b.inForce);
}

Moment StartOf(const TiePlan::Note& n) { return {n.measure, n.time->from, n.time->inForce}; }
Moment EndOf(const TiePlan::Note& n) { return {n.measure, n.time->to, n.time->inForce}; }

std::uint64_t KeyOf(const TiePlan::Note::Pitch& pitch) {
  static_assert(sizeof(pitch) == sizeof(std::uint64_t));
  std::uint64_t key = 0;
  std::memcpy(&key, pitch.data(), sizeof key);
  return key;
}

// A start that the reader closes on a note that ends no tie: the note it
// closes on (`closer`) and the mark it is (`written`).
struct Unended {
  std::size_t start, closer;
  bool TiePlan::Ties::*written;
  bool closerIsNote;  // a note record: a tied mark may close on a grace record
};

// The stops that no start of their own voice meets, by pitch, in time
// order: each stands where a tie from another voice ends.
class StrayStops {
 public:
  void add(const TiePlan::Note& n) { byPitch_[KeyOf(n.pitch)].push_back(StartOf(n)); }
  void sort() {
    for (auto& [pitch, stops] : byPitch_) std::sort(stops.begin(), stops.end());
  }
  // Whether one of `pitch` stands after `from` and no later than `to`.
  bool between(const TiePlan::Note::Pitch& pitch, const Moment& from, const Moment& to) const {
    const auto stops = byPitch_.find(KeyOf(pitch));
    if (stops == byPitch_.end()) return false;
    const auto next = std::upper_bound(stops->second.begin(), stops->second.end(), from);
    return next != stops->second.end() && !(to < *next);
  }

 private:
  std::unordered_map<std::uint64_t, std::vector<Moment>> byPitch_;
};

// Whether a start that its voice's next note of its pitch does not end is a
// start alone, which a reader joins to that note as every score reader
// does: that note is a note record that comes after the start ends, and no
// stray stop of its pitch stands between them (one would be its stop, in
// another voice). Where either is untimed nothing shows that.
bool JoinsAlone(const Unended& u, const std::vector<TiePlan::Note>& notes, const StrayStops& stray) {
  const TiePlan::Note& start = notes[u.start];
  const TiePlan::Note& closer = notes[u.closer];
  if (!u.closerIsNote || !start.time || !closer.time) return false;
  const Moment at = StartOf(closer);
  return !(at < EndOf(start)) && !stray.between(start.pitch, StartOf(start), at);
}

}  // namespace

void TiePlan::settle(const WrittenTimes& times, const std::vector<std::string>& trackCodes) {
  ties_.assign(notes_.size(), Ties());
  next_ = 0;
  NoteRecords records;
  OpenTies tie, tied;
  std::vector<Unended> unended;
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
    // A start the reader closes on a note that ends a tie is that note's
    // stop. One closed on a note that ends no tie is read as joined to it:
    // right for a start alone, wrong for one whose stop stands in another
    // voice (decided once every stray stop is known).
    bool stopped = false;
    const auto meet = [&](OpenTies& open, bool Ties::*written) {
      std::size_t start = 0;
      if (!open.close(lastTrack, n.pitch, start)) return;
      if (n.stop) stopped = true;
      else unended.push_back({start, i, written, noteRecord});
    };
    if (noteRecord) meet(tie, &Ties::tieStart);
    meet(tied, &Ties::tiedStart);
    t.stopLost = n.stop && !stopped;
    if (n.tieStart && noteRecord) tie.open(lastTrack, n.pitch, i);
    if (n.tiedStart) tied.open(lastTrack, n.pitch, i);
  }
  StrayStops stray;
  for (std::size_t i = 0; i < notes_.size(); ++i)
    if (ties_[i].stopLost && notes_[i].time) stray.add(notes_[i]);
  stray.sort();
  for (const Unended& u : unended)
    if (!JoinsAlone(u, notes_, stray)) ties_[u.start].*u.written = false;
  // A start is lost where neither of its marks is written.
  for (std::size_t i = 0; i < notes_.size(); ++i) {
    const Note& n = notes_[i];
    Ties& t = ties_[i];
    t.startLost = (n.tieStart || n.tiedStart) && !(n.tieStart && t.tieStart) && !(n.tiedStart && t.tiedStart);
  }
}

TiePlan::Ties TiePlan::next() { return next_ < ties_.size() ? ties_[next_++] : Ties(); }

}  // namespace vannoway
