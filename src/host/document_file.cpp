/*
 * Turns a document into line-based text and back. Writing walks records, frames, raw texts and
 * lyrics in turn and leaves out zero numbers and empty texts, so reading has to start from blank
 * values. Reading cuts the text into lines, gives each a Parser and dispatches on its first word;
 * records and texts go into a scratch Document at once, frames wait in a ContentReader. The
 * caller's document is replaced in the last step, so an error raised earlier leaves it as it was.
 * Note lines depend on the entry line before them, and entry lines on their frame line.
 */
#include "host/document_file.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <map>
#include <set>
#include <vector>

#include "runtime/codepage.hpp"
#include "runtime/error.hpp"
#include "runtime/fs.hpp"

namespace host {

namespace {

// Compared with the whole first line, so another number at its end, or trailing blanks, makes the
// file unreadable.
constexpr std::string_view kMagic = "KestrinHostDocument 1";
constexpr int kFileCodePage = 1252;

// The bytes that the code page leaves without a printable character (controls
// and the five undefined positions) are written as \xHH.
bool escapedByte(unsigned char b) {
  // The line feed falls under 0x20, so no text can break its line in the file, which the reader
  // relies on when it splits at line feeds.
  return b < 0x20 || b == 0x7F || b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D;
}

// Writes the bytes as a quoted UTF-8 text. Ordinary bytes are gathered into runs and converted
// together; an escape ends the run before it. The bytes 41 81 42 (hex) come out as "A\x81B": run
// A, escape, run B.
void appendText(std::string& out, const std::string& bytes) {
  static constexpr char hex[] = "0123456789ABCDEF";
  out += '"';
  std::size_t run = 0;  // start of the pending run of ordinary bytes
  auto flush = [&](std::size_t end) {
    if (end > run) out += rt::fromAnsi(std::string_view(bytes).substr(run, end - run), kFileCodePage);
  };
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    const char* esc = nullptr;
    // The named escapes are chosen first, so line feed, carriage return and tab get their short
    // form although escapedByte covers them too.
    switch (b) {
      case '\\': esc = "\\\\"; break;
      case '"': esc = "\\\""; break;
      case '\n': esc = "\\n"; break;
      case '\r': esc = "\\r"; break;
      case '\t': esc = "\\t"; break;
      default: break;
    }
    if (!esc && !escapedByte(b)) continue;
    flush(i);
    // The escaped byte belongs to no run; the next one starts behind it.
    run = i + 1;
    if (esc) {
      out += esc;
    } else {
      out += "\\x";
      out += hex[b >> 4];
      out += hex[b & 15];
    }
  }
  // The last run has no escape after it to flush it.
  flush(bytes.size());
  out += '"';
}

void appendNumber(std::string& out, std::int64_t v) {
  // The longest 64-bit value takes 20 characters with its sign. to_chars writes no terminating
  // zero, hence the append by range.
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

[[noreturn]] void bad(std::string_view file, std::size_t line, const std::string& what) {
  rt::raise(kBadDocumentFile, std::string(rt::kRuntimeSource),
            "Invalid file format (" + std::string(file) + ", line " + std::to_string(line) + ": " + what + ")");
}

// A cursor over one line. `s` and the words handed out are views into the text being read, which
// must outlive them. `pos` moves forward only, and each failure is reported with the file and
// line.
struct Parser {
  std::string_view file;
  std::size_t line;
  std::string_view s;
  std::size_t pos = 0;

  [[noreturn]] void fail(const std::string& what) const { bad(file, line, what); }

  void skipBlanks() {
    while (pos < s.size() && (s[pos] == ' ' || s[pos] == '\t')) ++pos;
  }
  bool atEnd() {
    skipBlanks();
    return pos >= s.size();
  }
  // Stops before a blank or '=' without consuming it, so that namedValues can tell a name with a
  // value from a bare word. The word is empty at the end of the line.
  std::string_view word() {
    skipBlanks();
    const std::size_t start = pos;
    while (pos < s.size() && s[pos] != ' ' && s[pos] != '\t' && s[pos] != '=') ++pos;
    return s.substr(start, pos - start);
  }
  // Skips blanks before the number but not after it, so callers can check which character follows
  // directly. A value beyond 64 bits fails like a missing number.
  std::int64_t number(std::string_view what) {
    skipBlanks();
    std::int64_t v = 0;
    const char* b = s.data() + pos;
    auto r = std::from_chars(b, s.data() + s.size(), v);
    if (r.ec != std::errc() || r.ptr == b) fail("expected a number for " + std::string(what));
    pos += static_cast<std::size_t>(r.ptr - b);
    return v;
  }
  // Parsing is done in 64 bits, so a value such as 40000 for a 16-bit field is refused here
  // instead of wrapping to a negative one.
  static bool fits(std::int64_t v, bool wide) {
    return wide ? v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max()
                : v >= std::numeric_limits<std::int16_t>::min() && v <= std::numeric_limits<std::int16_t>::max();
  }
  std::int32_t bounded(std::string_view what, bool wide) {
    const std::int64_t v = number(what);
    if (!fits(v, wide))
      fail(std::to_string(v) + " is out of the " + (wide ? "32" : "16") + "-bit range of " + std::string(what));
    return static_cast<std::int32_t>(v);
  }
  // Reads [a,b,c] with the cursor on the bracket. Blanks may stand before a number but not before
  // a comma or the closing bracket: [1, 2] is read, [1 ,2] fails.
  std::vector<std::int32_t> list(std::string_view what, bool wide) {
    if (pos >= s.size() || s[pos] != '[') fail("expected [ for " + std::string(what));
    ++pos;
    std::vector<std::int32_t> v;
    // The empty list needs its own case, as the loop below insists on a number first; for the same
    // reason [1,] fails.
    if (pos < s.size() && s[pos] == ']') {
      ++pos;
      return v;
    }
    for (;;) {
      v.push_back(bounded(what, wide));
      if (pos < s.size() && s[pos] == ',') {
        ++pos;
        continue;
      }
      if (pos < s.size() && s[pos] == ']') {
        ++pos;
        return v;
      }
      fail("expected , or ] in " + std::string(what));
    }
  }
  // Reads the name=value pairs up to the end of the line; `value` parses the
  // value of a name and answers false for a name `owner` does not have.
  template <class Value>
  void namedValues(std::string_view owner, Value&& value) {
    // A line names a few fields: the names seen are views into it, looked
    // through one by one (a set of strings cost more than the line's parse).
    std::vector<std::string_view> seen;
    while (!atEnd()) {
      const std::string_view name = word();
      if (pos >= s.size() || s[pos] != '=')
        fail("expected name=value in " + std::string(owner) + ", found \"" + std::string(name) + "\"");
      ++pos;
      // The value is parsed and stored before the check for a repeated name; that does no harm,
      // since a repeat abandons the whole read.
      if (!value(name)) fail(std::string(owner) + " has no field \"" + std::string(name) + "\"");
      if (std::find(seen.begin(), seen.end(), name) != seen.end()) fail("field " + std::string(name) + " given twice");
      seen.push_back(name);
      // Values must be parted by a blank, so that a value running straight into further characters
      // is an error and not the start of another name.
      if (pos < s.size() && s[pos] != ' ' && s[pos] != '\t') fail("unexpected text after " + std::string(name));
    }
  }
  void endOfLine(std::string_view what) {
    if (!atEnd()) fail("unexpected text after " + std::string(what));
  }
  // Reads a quoted text into code page bytes, undoing appendText. The cursor must be on the
  // opening quote and ends behind the closing one. Scanning byte by byte is sound in UTF-8, where
  // no byte of a multi-byte character equals a quote or backslash.
  std::string text(std::string_view what) {
    if (pos >= s.size() || s[pos] != '"') fail("expected a quoted text for " + std::string(what));
    ++pos;
    std::string bytes;
    std::size_t run = pos;
    auto flush = [&](std::size_t end) {
      const std::string_view utf8 = s.substr(run, end - run);
      if (utf8.empty()) return;
      std::string ansi = rt::toAnsi(utf8, kFileCodePage);
      // Converting back and comparing finds characters the code page lacks; without it they could
      // be replaced unnoticed and the text would change by being loaded.
      if (rt::fromAnsi(ansi, kFileCodePage) != utf8)
        fail("the text of " + std::string(what) + " does not decode to code page 1252");
      bytes += ansi;
    };
    for (;;) {
      if (pos >= s.size()) fail("the text of " + std::string(what) + " has no closing quote");
      const char c = s[pos];
      if (c == '"') {
        flush(pos);
        ++pos;
        return bytes;
      }
      if (c != '\\') {
        ++pos;
        continue;
      }
      flush(pos);
      // A backslash as the last character of the line has nothing to escape.
      if (pos + 1 >= s.size()) fail("bad escape in the text of " + std::string(what));
      const char e = s[pos + 1];
      pos += 2;
      switch (e) {
        case '\\': bytes += '\\'; break;
        case '"': bytes += '"'; break;
        case 'n': bytes += '\n'; break;
        case 'r': bytes += '\r'; break;
        case 't': bytes += '\t'; break;
        case 'x': {
          unsigned v = 0;
          auto r = std::from_chars(s.data() + pos, s.data() + std::min(pos + 2, s.size()), v, 16);
          // Exactly two hex digits are required: \x8D gives the byte 0x8D, while \x8 followed by a
          // quote stops after one digit and fails.
          if (r.ec != std::errc() || r.ptr != s.data() + pos + 2) fail("bad \\x escape in the text of " + std::string(what));
          bytes += static_cast<char>(v);
          pos += 2;
          break;
        }
        default: fail("bad escape \\" + std::string(1, e) + " in the text of " + std::string(what));
      }
      // The next run starts behind the whole escape, otherwise its characters would be taken over
      // as text as well.
      run = pos;
    }
  }
};

// Reads the keys and fields after a kind's name and stores the record once the whole line has
// parsed. Key places the kind does not use stay 0.
void readRecord(Parser& p, const KindSpec& kind, Document& doc) {
  Key key;
  for (int i = 0; i < kind.keyCount(); ++i) {
    p.skipBlanks();
    if (p.pos >= p.s.size()) p.fail(std::string(kind.name) + " needs " + std::to_string(kind.keyCount()) + " keys");
    key.v[i] = p.bounded(kind.keyName(i), kind.keyIs32(i));
  }
  // A file lists each kind's records in key order: a key above the highest
  // one read can be no second record, and needs no search.
  const RecordMap& table = doc.records(kind);
  // After key 3 a key 4 passes without a search, while a key 2 is looked up. Files out of key
  // order are therefore still read, just with more work.
  if (!table.empty() && !(table.rbegin()->first < key) && doc.find(kind, key))
    p.fail("a second " + std::string(kind.name) + " record with the same keys");
  // The blank comes from the scratch document, so defaults set on the caller's document do not
  // leak into fields the line leaves out.
  Record rec = doc.blank(kind);
  p.namedValues(kind.name, [&](std::string_view name) {
    const FieldSpec* f = kind.field(name);
    if (!f) return false;
    const bool wide = f->type == FieldType::I32;
    switch (f->type) {
      case FieldType::Text: rec.texts[f->slot] = p.text(name); break;
      case FieldType::List16: {
        auto v = p.list(name, false);
        // The narrowing to 16 bits loses nothing, as the list was read with the 16-bit bound.
        rec.lists[f->slot].assign(v.begin(), v.end());
        break;
      }
      default:
        // A single number may also be written in brackets; an array field must be.
        if (f->count == 1 && (p.pos >= p.s.size() || p.s[p.pos] != '[')) {
          rec.nums[f->slot] = p.bounded(name, wide);
        } else {
          auto v = p.list(name, wide);
          if (static_cast<int>(v.size()) > f->count)
            p.fail(std::string(name) + " has " + std::to_string(f->count) + " elements, not " + std::to_string(v.size()));
          // A shorter list is allowed and leaves the later elements at their blank values, which
          // matches the writer's dropping of trailing zeros.
          for (std::size_t e = 0; e < v.size(); ++e) rec.nums[f->slot + e] = v[e];
        }
        break;
    }
    return true;
  });
  doc.put(kind, key, std::move(rec));
}

// The numbers of an entry and of a note, named as in the host's calls, with
// their widths; written as name=value when not zero, like record fields.
struct NumberField {
  std::string_view name;
  bool wide;
};
// The order is shared with valuesOf and with the indexes v[0] to v[4] in readEntry; change all of
// them together.
constexpr NumberField kEntryFields[] = {
    {"Dura", false}, {"Orgposi", false}, {"Ef", true}, {"Xef", false}, {"NumNotes", false}};
// Same order as the members listed in valuesOf and in the NoteData built by readNote.
constexpr NumberField kNoteFields[] = {{"Tcd", false}, {"Alteration", false}, {"NoteID", false}, {"Flag", true}};
using EntryValues = std::array<std::int32_t, std::size(kEntryFields)>;
using NoteValues = std::array<std::int32_t, std::size(kNoteFields)>;

EntryValues valuesOf(const EntryData& e) { return {e.Dura, e.Orgposi, e.Ef, e.Xef, e.NumNotes}; }
NoteValues valuesOf(const NoteData& n) { return {n.Tcd, n.Alteration, n.NoteID, n.Flag}; }

// N is deduced from both the field table and the values, so a table and an array of different
// lengths do not compile.
template <std::size_t N>
void appendNamed(std::string& out, const NumberField (&fields)[N], const std::array<std::int32_t, N>& values) {
  for (std::size_t i = 0; i < N; ++i) {
    if (values[i] == 0) continue;
    out += ' ';
    out += fields[i].name;
    out += '=';
    appendNumber(out, values[i]);
  }
}

template <std::size_t N>
std::array<std::int32_t, N> readNamed(Parser& p, std::string_view owner, const NumberField (&fields)[N]) {
  // Starts at zero, the value appendNamed leaves out, so a missing name reads back as what was
  // written.
  std::array<std::int32_t, N> values{};
  p.namedValues(owner, [&](std::string_view name) {
    for (std::size_t i = 0; i < N; ++i) {
      if (fields[i].name != name) continue;
      values[i] = p.bounded(name, fields[i].wide);
      return true;
    }
    return false;
  });
  return values;
}

// Indexed by lyric kind; the position of a name is the number given to setLyricText.
constexpr std::string_view kLyricKindNames[kLyricKinds] = {"verse", "chorus", "section"};

// The frames, entries, notes and texts being read; they join the document
// at the end of the file, once every line has been checked.
struct ContentReader {
  std::map<std::int16_t, FrameData> frames;
  // Covers the entries of all frames, as entry numbers are unique across the document and not per
  // frame.
  std::set<std::int32_t> entnums;
  // One above the highest entry number read, or more when a nextentnum line asks for it.
  std::int32_t nextEntnum = 1;
  FrameData* frame = nullptr;  // the frame that entry lines join
  EntryData* entry = nullptr;  // the entry that note lines join
  // Notes still owed to `entry`. It is above 0 only while `entry` is set, because the main loop
  // calls checkNotes before it lets a line end the frame or start another entry.
  int notesLeft = 0;

  void checkNotes(const Parser& p) const {
    if (notesLeft > 0)
      p.fail("entry " + std::to_string(entry->Entnum) + " lacks " + std::to_string(notesLeft) + " of its " +
             std::to_string(entry->NumNotes) + " notes");
  }
  // Any other line ends the frame that entries join.
  void endFrame() {
    frame = nullptr;
    entry = nullptr;
  }

  void readFrame(Parser& p) {
    endFrame();
    p.skipBlanks();
    const std::int32_t n = p.bounded("the frame number", false);
    // The 16-bit bound has already limited the upper end. Numbers below 1 must not pass, as
    // storeFrame takes them as a request for a new number.
    if (n < 1) p.fail("frame number " + std::to_string(n) + " is not from 1 to 32767");
    p.endOfLine("the frame number");
    auto [it, fresh] = frames.try_emplace(static_cast<std::int16_t>(n));
    if (!fresh) p.fail("a second frame " + std::to_string(n));
    // Map nodes do not move, so the pointer holds while further frames are added.
    frame = &it->second;
  }

  void readEntry(Parser& p) {
    if (!frame) p.fail("an entry outside a frame");
    p.skipBlanks();
    const std::int32_t entnum = p.bounded("the entry number", true);
    if (entnum < 1) p.fail("entry number " + std::to_string(entnum) + " is not positive");
    if (!entnums.insert(entnum).second) p.fail("entry number " + std::to_string(entnum) + " is not unique");
    const EntryValues v = readNamed(p, "entry", kEntryFields);
    if (v[4] < 0 || v[4] > kMaxNotes)
      p.fail("NumNotes " + std::to_string(v[4]) + " is not from 0 to " + std::to_string(kMaxNotes));
    EntryData e;
    e.Entnum = entnum;
    e.Dura = static_cast<std::int16_t>(v[0]);
    e.Orgposi = static_cast<std::int16_t>(v[1]);
    e.Ef = v[2];
    e.Xef = static_cast<std::int16_t>(v[3]);
    e.NumNotes = static_cast<std::int16_t>(v[4]);
    frame->Entries.push_back(e);
    // A later push_back may move the entries, but it happens here alone and the pointer is renewed
    // right after it.
    entry = &frame->Entries.back();
    notesLeft = e.NumNotes;
    if (entnum >= nextEntnum)
      nextEntnum = entnum == std::numeric_limits<std::int32_t>::max() ? entnum : entnum + 1;
  }

  void readNote(Parser& p) {
    if (!entry) p.fail("a note outside an entry");
    if (notesLeft == 0)
      p.fail("a note beyond the " + std::to_string(entry->NumNotes) + " of entry " + std::to_string(entry->Entnum));
    const NoteValues v = readNamed(p, "note", kNoteFields);
    // Notes fill the places in file order: with NumNotes 3 and 3 left the index is 0, then 1, then
    // 2.
    entry->Notes[static_cast<std::size_t>(entry->NumNotes - notesLeft)] =
        NoteData{static_cast<std::int16_t>(v[0]), static_cast<std::int16_t>(v[1]), static_cast<std::int16_t>(v[2]), v[3]};
    --notesLeft;
  }
};

// The number of a raw or lyric text: from 1, as the host hands them out.
std::int16_t textNumber(Parser& p) {
  p.skipBlanks();
  const std::int32_t n = p.bounded("the text number", false);
  if (n < 1) p.fail("text number " + std::to_string(n) + " is not from 1 to 32767");
  return static_cast<std::int16_t>(n);
}

// Tag and number together identify a raw text, so the same number may occur under several tags.
void readRawText(Parser& p, Document& doc) {
  p.skipBlanks();
  const auto tag = static_cast<std::int16_t>(p.bounded("the tag", false));
  const std::int16_t number = textNumber(p);
  p.skipBlanks();
  std::string bytes = p.text("the raw text");
  p.endOfLine("the raw text");
  if (doc.texts().Raw.count({tag, number}))
    p.fail("a second raw text " + std::to_string(tag) + " " + std::to_string(number));
  doc.setRawText(tag, number, std::move(bytes));
}

void readLyricText(Parser& p, Document& doc) {
  const std::string_view kindName = p.word();
  int kind = 0;
  while (kind < kLyricKinds && kLyricKindNames[kind] != kindName) ++kind;
  if (kind == kLyricKinds) p.fail("unknown lyric kind \"" + std::string(kindName) + "\" (verse, chorus or section)");
  const std::int16_t number = textNumber(p);
  p.skipBlanks();
  std::string bytes = p.text("the lyric text");
  p.endOfLine("the lyric text");
  // Numbers are unique within a kind: verse 1 and chorus 1 can both exist.
  if (doc.texts().Lyrics[kind].count(number))
    p.fail("a second " + std::string(kindName) + " lyric " + std::to_string(number));
  doc.setLyricText(kind, number, std::move(bytes));
}

}  // namespace

// Builds the whole file in memory. Records, frames and texts come from ordered maps, so the same
// content gives the same text.
std::string documentText(const Document& doc) {
  std::string out;
  out += kMagic;
  out += "\nversion ";
  appendNumber(out, doc.version());
  out += '\n';
  // 1 is what the reader starts from. The line matters when the counter is ahead of the entries
  // left, for instance after deletions, so that used numbers are not handed out again.
  if (doc.frames().NextEntnum() != 1) {
    out += "nextentnum ";
    appendNumber(out, doc.frames().NextEntnum());
    out += '\n';
  }
  for (const KindSpec& kind : recordKinds()) {
    // A record with nothing but zeros and empty fields still gets a line with its keys, since its
    // existence is content. Ascending keys also spare the reader its duplicate search.
    for (const auto& [key, rec] : doc.records(kind)) {
      out += kind.name;
      for (int i = 0; i < kind.keyCount(); ++i) {
        out += ' ';
        appendNumber(out, key.v[i]);
      }
      for (const FieldSpec& f : kind.fields) {
        if (f.type == FieldType::Text) {
          if (rec.texts[f.slot].empty()) continue;
          out += ' ';
          out += f.name;
          out += '=';
          appendText(out, rec.texts[f.slot]);
          continue;
        }
        if (f.type == FieldType::List16) {
          const auto& l = rec.lists[f.slot];
          if (l.empty()) continue;
          out += ' ';
          out += f.name;
          out += "=[";
          for (std::size_t e = 0; e < l.size(); ++e) {
            if (e) out += ',';
            appendNumber(out, l[e]);
          }
          out += ']';
          continue;
        }
        // Counts the elements up to the last one that is not zero. With four elements 5,0,7,0
        // `used` becomes 3 and [5,0,7] is written: inner zeros must stay to keep the positions.
        int used = f.count;
        while (used > 0 && rec.nums[f.slot + used - 1] == 0) --used;
        if (used == 0) continue;
        out += ' ';
        out += f.name;
        out += '=';
        if (f.count == 1) {
          appendNumber(out, rec.nums[f.slot]);
          continue;
        }
        out += '[';
        for (int e = 0; e < used; ++e) {
          if (e) out += ',';
          appendNumber(out, rec.nums[f.slot + e]);
        }
        out += ']';
      }
      out += '\n';
    }
  }
  for (const auto& [number, frame] : doc.frames().All()) {
    out += "frame ";
    appendNumber(out, number);
    out += '\n';
    for (const EntryData& e : frame.Entries) {
      out += "  entry ";
      appendNumber(out, e.Entnum);
      appendNamed(out, kEntryFields, valuesOf(e));
      out += '\n';
      for (int i = 0; i < e.NumNotes && i < kMaxNotes; ++i) {
        // A note line is written even when all its numbers are zero, because the reader counts the
        // lines against NumNotes.
        out += "    note";
        appendNamed(out, kNoteFields, valuesOf(e.Notes[static_cast<std::size_t>(i)]));
        out += '\n';
      }
    }
  }
  for (const auto& [key, bytes] : doc.texts().Raw) {
    out += "rawtext ";
    appendNumber(out, key.first);
    out += ' ';
    appendNumber(out, key.second);
    out += ' ';
    appendText(out, bytes);
    out += '\n';
  }
  for (int kind = 0; kind < kLyricKinds; ++kind) {
    for (const auto& [number, bytes] : doc.texts().Lyrics[kind]) {
      out += "lyric ";
      out += kLyricKindNames[kind];
      out += ' ';
      appendNumber(out, number);
      out += ' ';
      appendText(out, bytes);
      out += '\n';
    }
  }
  return out;
}

// Parses the whole text into a scratch document and hands it to `into` at the end. `fileName`
// serves the error messages.
void readDocumentText(std::string_view text, Document& into, std::string_view fileName) {
  Document doc;
  ContentReader content;
  bool haveMagic = false, haveVersion = false, haveNextEntnum = false;
  std::size_t lineNo = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    // The last line may lack its line feed. `start` then lands beyond the end of the text, which
    // ends the loop.
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    ++lineNo;
    // Accepts files with CR LF line ends.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!haveMagic) {
      if (line != kMagic) bad(fileName, lineNo, "not a host document (the first line must be \"" + std::string(kMagic) + "\")");
      haveMagic = true;
      continue;
    }
    Parser p{fileName, lineNo, line};
    // Blank lines and lines starting with # are skipped before any state changes, so they may
    // stand between an entry and its notes.
    if (p.atEnd() || line[p.pos] == '#') continue;
    const std::string_view head = p.word();
    if (head == "note") {
      content.readNote(p);
      continue;
    }
    // Any line but a note closes the current entry, which must have all its notes by now.
    content.checkNotes(p);
    if (head == "entry") {
      content.readEntry(p);
      continue;
    }
    // The entries of a frame must follow it without other items between them; a frame cannot be
    // resumed, as its number would count as a second one.
    content.endFrame();
    if (head == "frame") {
      content.readFrame(p);
    } else if (head == "rawtext") {
      readRawText(p, doc);
    } else if (head == "lyric") {
      readLyricText(p, doc);
    } else if (head == "nextentnum") {
      if (haveNextEntnum) p.fail("a second nextentnum line");
      p.skipBlanks();
      const std::int32_t next = p.bounded("nextentnum", true);
      if (next < 1) p.fail("nextentnum " + std::to_string(next) + " is not positive");
      p.endOfLine("nextentnum");
      // The higher of the two wins, wherever the line stands: a nextentnum of 5 in a file with
      // entry 9 still gives 10, so no number in use is handed out.
      content.nextEntnum = std::max(content.nextEntnum, next);
      haveNextEntnum = true;
    } else if (head == "version") {
      if (haveVersion) p.fail("a second version line");
      const std::int64_t year = p.number("version");
      // The year is checked as a 64-bit number before it is cast, and nothing may follow it.
      if (year < 2000 || year > 2005 || !p.atEnd()) p.fail("the version must be a year from 2000 to 2005");
      doc.setVersion(static_cast<int>(year));
      haveVersion = true;
    } else if (const KindSpec* kind = findKind(head)) {
      readRecord(p, *kind, doc);
    } else {
      // The document's own items are the lower-case words.
      const bool item = head[0] >= 'a' && head[0] <= 'z';
      p.fail(std::string(item ? "unknown item" : "unknown record kind") + " \"" + std::string(head) + "\"");
    }
  }
  // Reached with an empty text alone; any other first line has either matched or failed in the
  // loop.
  if (!haveMagic) bad(fileName, 1, "not a host document (the file is empty)");
  // The last entry has no following line to trigger this check.
  content.checkNotes(Parser{fileName, lineNo, {}});
  for (auto& [number, frame] : content.frames) doc.storeFrame(number, std::move(frame));
  doc.setNextEntnum(content.nextEntnum);
  // The first and only change to `into`.
  into.adopt(std::move(doc));
}

void saveDocument(const Document& doc, const std::string& path) { rt::fs::WriteAllBytes(path, documentText(doc)); }

// Stamps the document's header with the save date, creating it when there is none; the creation
// date is set in that case alone. It writes no file, so it has to run before saveDocument for the
// dates to be in the file.
void markSaved(Document& doc, const SaveDate& date) {
  const KindSpec& kind = *findKind("Header");
  const Record* had = doc.find(kind, Key{});
  // Works on a copy and stores it with put, so that the change goes through the document and an
  // open edit block can take it back.
  Record header = had ? *had : doc.blank(kind);
  auto set = [&](std::string_view field, std::int32_t value) { header.nums[kind.field(field)->slot] = value; };
  if (!had) {
    set("CreatedYear", date.year);
    set("CreatedMonth", date.month);
    set("CreatedDay", date.day);
  }
  set("ModifiedYear", date.year);
  set("ModifiedMonth", date.month);
  set("ModifiedDay", date.day);
  doc.put(kind, Key{}, std::move(header));
}

// Errors name the file without its directory.
void loadDocument(const std::string& path, Document& into) {
  readDocumentText(rt::fs::ReadAllBytes(path), into, rt::fs::GetFileName(path));
}

}  // namespace host
