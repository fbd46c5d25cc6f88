#include "host/document_file.hpp"

#include <charconv>
#include <limits>
#include <set>

#include "runtime/codepage.hpp"
#include "runtime/error.hpp"
#include "runtime/fs.hpp"

namespace host {

namespace {

constexpr std::string_view kMagic = "KestrinHostDocument 1";
constexpr int kFileCodePage = 1252;

// The bytes that the code page leaves without a printable character (controls
// and the five undefined positions) are written as \xHH.
bool escapedByte(unsigned char b) {
  return b < 0x20 || b == 0x7F || b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D;
}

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
    run = i + 1;
    if (esc) {
      out += esc;
    } else {
      out += "\\x";
      out += hex[b >> 4];
      out += hex[b & 15];
    }
  }
  flush(bytes.size());
  out += '"';
}

void appendNumber(std::string& out, std::int64_t v) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

[[noreturn]] void bad(std::string_view file, std::size_t line, const std::string& what) {
  rt::raise(kBadDocumentFile, std::string(rt::kRuntimeSource),
            "Invalid file format (" + std::string(file) + ", line " + std::to_string(line) + ": " + what + ")");
}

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
  std::string_view word() {
    skipBlanks();
    const std::size_t start = pos;
    while (pos < s.size() && s[pos] != ' ' && s[pos] != '\t' && s[pos] != '=') ++pos;
    return s.substr(start, pos - start);
  }
  std::int64_t number(std::string_view what) {
    skipBlanks();
    std::int64_t v = 0;
    const char* b = s.data() + pos;
    auto r = std::from_chars(b, s.data() + s.size(), v);
    if (r.ec != std::errc() || r.ptr == b) fail("expected a number for " + std::string(what));
    pos += static_cast<std::size_t>(r.ptr - b);
    return v;
  }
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
  std::vector<std::int32_t> list(std::string_view what, bool wide) {
    if (pos >= s.size() || s[pos] != '[') fail("expected [ for " + std::string(what));
    ++pos;
    std::vector<std::int32_t> v;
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
  std::string text(std::string_view what) {
    if (pos >= s.size() || s[pos] != '"') fail("expected a quoted text for " + std::string(what));
    ++pos;
    std::string bytes;
    std::size_t run = pos;
    auto flush = [&](std::size_t end) {
      const std::string_view utf8 = s.substr(run, end - run);
      if (utf8.empty()) return;
      std::string ansi = rt::toAnsi(utf8, kFileCodePage);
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
          if (r.ec != std::errc() || r.ptr != s.data() + pos + 2) fail("bad \\x escape in the text of " + std::string(what));
          bytes += static_cast<char>(v);
          pos += 2;
          break;
        }
        default: fail("bad escape \\" + std::string(1, e) + " in the text of " + std::string(what));
      }
      run = pos;
    }
  }
};

void readRecord(Parser& p, const KindSpec& kind, Document& doc) {
  Key key;
  for (int i = 0; i < kind.keyCount(); ++i) {
    p.skipBlanks();
    if (p.pos >= p.s.size()) p.fail(std::string(kind.name) + " needs " + std::to_string(kind.keyCount()) + " keys");
    key.v[i] = p.bounded(kind.keyName(i), kind.keyIs32(i));
  }
  if (doc.find(kind, key)) p.fail("a second " + std::string(kind.name) + " record with the same keys");
  Record rec = doc.blank(kind);
  std::set<std::string_view> seen;
  while (!p.atEnd()) {
    const std::string_view name = p.word();
    if (p.pos >= p.s.size() || p.s[p.pos] != '=') p.fail("expected name=value after " + std::string(kind.name) + " keys, found \"" + std::string(name) + "\"");
    ++p.pos;
    const FieldSpec* f = kind.field(name);
    if (!f) p.fail(std::string(kind.name) + " has no field \"" + std::string(name) + "\"");
    if (!seen.insert(f->name).second) p.fail("field " + std::string(name) + " given twice");
    const bool wide = f->type == FieldType::I32;
    switch (f->type) {
      case FieldType::Text: rec.texts[f->slot] = p.text(name); break;
      case FieldType::List16: {
        auto v = p.list(name, false);
        rec.lists[f->slot].assign(v.begin(), v.end());
        break;
      }
      default:
        if (f->count == 1 && (p.pos >= p.s.size() || p.s[p.pos] != '[')) {
          rec.nums[f->slot] = p.bounded(name, wide);
        } else {
          auto v = p.list(name, wide);
          if (static_cast<int>(v.size()) > f->count)
            p.fail(std::string(name) + " has " + std::to_string(f->count) + " elements, not " + std::to_string(v.size()));
          for (std::size_t e = 0; e < v.size(); ++e) rec.nums[f->slot + e] = v[e];
        }
        break;
    }
    if (p.pos < p.s.size() && p.s[p.pos] != ' ' && p.s[p.pos] != '\t') p.fail("unexpected text after " + std::string(name));
  }
  doc.put(kind, key, std::move(rec));
}

}  // namespace

std::string documentText(const Document& doc) {
  std::string out;
  out += kMagic;
  out += "\nversion ";
  appendNumber(out, doc.version());
  out += '\n';
  for (const KindSpec& kind : recordKinds()) {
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
  return out;
}

void readDocumentText(std::string_view text, Document& into, std::string_view fileName) {
  Document doc;
  bool haveMagic = false, haveVersion = false;
  std::size_t lineNo = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!haveMagic) {
      if (line != kMagic) bad(fileName, lineNo, "not a host document (the first line must be \"" + std::string(kMagic) + "\")");
      haveMagic = true;
      continue;
    }
    Parser p{fileName, lineNo, line};
    if (p.atEnd() || line[p.pos] == '#') continue;
    const std::string_view head = p.word();
    if (head == "version") {
      if (haveVersion) p.fail("a second version line");
      const std::int64_t year = p.number("version");
      if (year < 2000 || year > 2005 || !p.atEnd()) p.fail("the version must be a year from 2000 to 2005");
      doc.setVersion(static_cast<int>(year));
      haveVersion = true;
      continue;
    }
    const KindSpec* kind = findKind(head);
    if (!kind) p.fail("unknown record kind \"" + std::string(head) + "\"");
    readRecord(p, *kind, doc);
  }
  if (!haveMagic) bad(fileName, 1, "not a host document (the file is empty)");
  into.adopt(std::move(doc));
}

void saveDocument(const Document& doc, const std::string& path) { rt::fs::WriteAllBytes(path, documentText(doc)); }

void loadDocument(const std::string& path, Document& into) {
  readDocumentText(rt::fs::ReadAllBytes(path), into, rt::fs::GetFileName(path));
}

}  // namespace host
