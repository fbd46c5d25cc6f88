/*
 * Writes the frames and texts held by a Services object as lines of words and reads them back.
 * Writing walks the frames, then the raw texts, then the lyrics, appending to one string. Reading
 * splits each line into a Line, whose checked accessors raise the error with file name and line
 * number, and gathers the content in local stores while a few variables remember the open frame,
 * the open entry and the notes it still lacks. The target services change only in the last step,
 * once the whole text has passed.
 */
#include "host/services_file.hpp"

#include <charconv>
#include <limits>
#include <map>
#include <set>
#include <vector>

#include "host/document_file.hpp"
#include "runtime/error.hpp"

namespace host {
namespace {

constexpr std::string_view kMagic = "KestrinHostFrames 1";

// Gives two digits a byte, high half first: the letter L is 0x4c and becomes 4c. An empty text
// becomes a hyphen, because the reader splits at blanks and would otherwise count one word too
// few.
void appendHex(std::string& out, std::string_view bytes) {
  static constexpr char hex[] = "0123456789abcdef";
  if (bytes.empty()) out += '-';
  for (unsigned char b : bytes) {
    out += hex[b >> 4];
    out += hex[b & 15];
  }
}

// The words are views into the text being read, so a Line must not outlive it. Word 0 names the
// item and its values start at index 1; the accessors do not check the index, so expect has to
// come first.
struct Line {
  std::string_view file;
  std::size_t number;
  std::vector<std::string_view> words;

  [[noreturn]] void fail(const std::string& what) const {
    rt::raise(kBadDocumentFile, std::string(rt::kRuntimeSource),
              "Invalid file format (" + std::string(file) + ", line " + std::to_string(number) + ": " + what + ")");
  }
  void expect(std::size_t n) const {
    if (words.size() != n) fail(std::string(words[0]) + " takes " + std::to_string(n - 1) + " values");
  }
  // Parses into 64 bits, so that 40000 in a 16-bit field is reported as out of range instead of
  // being cut. The number must fill the whole word, and both limits must fit 32 bits for the cast.
  std::int32_t num(std::size_t i, std::int64_t lo, std::int64_t hi) const {
    std::int64_t v = 0;
    const std::string_view w = words[i];
    auto r = std::from_chars(w.data(), w.data() + w.size(), v);
    if (r.ec != std::errc() || r.ptr != w.data() + w.size()) fail("\"" + std::string(w) + "\" is not a number");
    if (v < lo || v > hi) fail(std::to_string(v) + " is out of range");
    return static_cast<std::int32_t>(v);
  }
  std::int16_t n16(std::size_t i) const {
    return static_cast<std::int16_t>(num(i, std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max()));
  }
  std::int32_t n32(std::size_t i) const {
    return num(i, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max());
  }
  std::string bytes(std::size_t i) const {
    const std::string_view w = words[i];
    if (w == "-") return {};
    if (w.size() % 2) fail("odd number of hex digits");
    std::string out;
    for (std::size_t k = 0; k < w.size(); k += 2) {
      unsigned v = 0;
      // Each pair must be consumed to its end: for 4g the parse stops after the 4 and the line is
      // refused.
      auto r = std::from_chars(w.data() + k, w.data() + k + 2, v, 16);
      if (r.ec != std::errc() || r.ptr != w.data() + k + 2) fail("bad hex digits");
      out += static_cast<char>(v);
    }
    return out;
  }
};

}  // namespace

std::string servicesText(const Services& services) {
  std::string out(kMagic);
  out += "\nNextEntnum " + std::to_string(services.frames().NextEntnum()) + "\n";
  for (const auto& [number, frame] : services.frames().All()) {
    out += "Frame " + std::to_string(number) + "\n";
    for (const EntryData& e : frame.Entries) {
      out += "Entry " + std::to_string(e.Entnum) + " " + std::to_string(e.Dura) + " " + std::to_string(e.Orgposi) + " " +
             std::to_string(e.Ef) + " " + std::to_string(e.Xef) + " " + std::to_string(e.NumNotes) + "\n";
      for (int i = 0; i < e.NumNotes && i < kMaxNotes; ++i) {
        const NoteData& n = e.Notes[static_cast<std::size_t>(i)];
        out += "Note " + std::to_string(n.Tcd) + " " + std::to_string(n.Alteration) + " " + std::to_string(n.NoteID) +
               " " + std::to_string(n.Flag) + "\n";
      }
    }
  }
  for (const auto& [key, text] : services.texts().Raw) {
    out += "RawText " + std::to_string(key.first) + " " + std::to_string(key.second) + " ";
    appendHex(out, text);
    out += '\n';
  }
  for (int kind = 0; kind < 3; ++kind) {
    for (const auto& [number, text] : services.texts().Lyrics[kind]) {
      out += "LyricText " + std::to_string(kind) + " " + std::to_string(number) + " ";
      appendHex(out, text);
      out += '\n';
    }
  }
  return out;
}

void readServicesText(std::string_view text, Services& into, std::string_view fileName) {
  FrameStore frames;
  std::map<std::int16_t, FrameData> built;
  TextStore texts;
  FrameData* frame = nullptr;
  EntryData* entry = nullptr;
  int notesLeft = 0;
  bool haveMagic = false;
  std::set<std::int32_t> entnums;
  std::size_t lineNo = 0, start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view raw = text.substr(start, end - start);
    start = end + 1;
    ++lineNo;
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    Line line{fileName, lineNo, {}};
    for (std::size_t p = 0; p < raw.size();) {
      while (p < raw.size() && (raw[p] == ' ' || raw[p] == '\t')) ++p;
      const std::size_t b = p;
      while (p < raw.size() && raw[p] != ' ' && raw[p] != '\t') ++p;
      if (p > b) line.words.push_back(raw.substr(b, p - b));
    }
    if (!haveMagic) {
      if (raw != kMagic) line.fail("not a frames file (the first line must be \"" + std::string(kMagic) + "\")");
      haveMagic = true;
      continue;
    }
    if (line.words.empty() || line.words[0].front() == '#') continue;
    const std::string_view head = line.words[0];
    // Blank lines and # lines were skipped above, so they may stand between an entry and its
    // notes; any other item there is refused.
    if (notesLeft > 0 && head != "Note") line.fail("the entry has " + std::to_string(notesLeft) + " notes more");
    if (head == "NextEntnum") {
      line.expect(2);
      frames.SetNextEntnum(line.num(1, 1, std::numeric_limits<std::int32_t>::max()));
    } else if (head == "Frame") {
      line.expect(2);
      const std::int16_t n = static_cast<std::int16_t>(line.num(1, 1, std::numeric_limits<std::int16_t>::max()));
      if (built.count(n)) line.fail("a second frame " + std::to_string(n));
      // Map nodes do not move, so this pointer stays good while other frames are added. Clearing
      // the entry keeps a Note line from reaching back into the previous frame.
      frame = &built[n];
      entry = nullptr;
    } else if (head == "Entry") {
      line.expect(7);
      if (!frame) line.fail("an entry outside a frame");
      EntryData e;
      e.Entnum = line.n32(1);
      e.Dura = line.n16(2);
      e.Orgposi = line.n16(3);
      e.Ef = line.n32(4);
      e.Xef = line.n16(5);
      e.NumNotes = static_cast<std::int16_t>(line.num(6, 0, kMaxNotes));
      // The set spans the whole text, so two frames cannot share an entry number either.
      if (e.Entnum == 0 || !entnums.insert(e.Entnum).second) line.fail("entry number " + std::to_string(e.Entnum) + " is not unique");
      // Keeps the next number above those read: with NextEntnum 7, an entry 9 raises it to 10.
      if (e.Entnum >= frames.NextEntnum()) frames.SetNextEntnum(e.Entnum + 1);
      frame->Entries.push_back(e);
      entry = &frame->Entries.back();
      notesLeft = e.NumNotes;
    } else if (head == "Note") {
      line.expect(5);
      if (!entry || notesLeft == 0) line.fail("a note beyond its entry's count");
      // Notes fill the entry from the front: of 2 notes, the first has 2 left and goes to index 0,
      // the second has 1 left and goes to index 1.
      entry->Notes[static_cast<std::size_t>(entry->NumNotes - notesLeft)] =
          NoteData{line.n16(1), line.n16(2), line.n16(3), line.n32(4)};
      --notesLeft;
    } else if (head == "RawText") {
      line.expect(4);
      // A repeated tag and number replaces the earlier text, whereas a repeated frame is an error.
      texts.Raw[{line.n16(1), line.n16(2)}] = line.bytes(3);
    } else if (head == "LyricText") {
      line.expect(4);
      texts.Lyrics[line.num(1, 0, 2)][line.n16(2)] = line.bytes(3);
    } else {
      line.fail("unknown item \"" + std::string(head) + "\"");
    }
  }
  if (!haveMagic) Line{fileName, 1, {}}.fail("not a frames file (the file is empty)");
  if (notesLeft > 0) Line{fileName, lineNo, {}}.fail("the last entry lacks notes");
  for (auto& [n, f] : built) frames.Store(n, std::move(f));
  into.adoptContent(std::move(frames), std::move(texts));
}

}  // namespace host
