/*
 * Cuts fixed-column records into fields, pads fields back to their width, cleans text that crosses
 * to or from the document, and reads and writes dates. The column readers answer a position
 * outside the record with an empty result, while the padding functions raise an error when text
 * does not fit. A date is split into three fields, checked against the calendar and handed on as a
 * Date, which the two formatters print.
 */
#include "musedata/columns.hpp"

#include "dom/dom.hpp"

#include <cstdio>

#include "runtime/codepage.hpp"
#include "runtime/error.hpp"
#include "runtime/numbers.hpp"

namespace vannoway {

std::string cols(std::string_view record, std::size_t a, std::size_t b) {
  // Only the start must lie inside the record; substr shortens the end by itself, so columns 4 to
  // 9 of "ABCDE" give "DE".
  if (a < 1 || b < a || a > record.size()) return {};
  return std::string(record.substr(a - 1, b - a + 1));
}

std::string from(std::string_view record, std::size_t a) {
  if (a < 1 || a > record.size()) return {};
  return std::string(record.substr(a - 1));
}

std::string col(std::string_view record, std::size_t n) { return cols(record, n, n); }

char at(std::string_view record, std::size_t n) { return n >= 1 && n <= record.size() ? record[n - 1] : '\0'; }

std::vector<std::string> splitBlanks(std::string_view s) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  for (;;) {
    const std::size_t blank = s.find(' ', start);
    if (blank == std::string_view::npos) {
      // The rest after the last blank is added even when empty, so the result has at least one
      // piece: "a  b" gives "a", "" and "b", and an empty text gives one empty piece.
      pieces.emplace_back(s.substr(start));
      return pieces;
    }
    pieces.emplace_back(s.substr(start, blank - start));
    start = blank + 1;
  }
}

void padTo(std::string& line, std::size_t n) {
  // The check must come before the subtraction, whose unsigned result would wrap to a huge count
  // for a longer text.
  if (line.size() > n) rt::raiseRuntime(rt::err::InvalidCall, "text longer than its columns");
  line.append(n - line.size(), ' ');
}

std::string alignRight(std::string_view text, std::size_t n) {
  if (text.size() > n) rt::raiseRuntime(rt::err::InvalidCall, "text longer than its columns");
  return std::string(n - text.size(), ' ') + std::string(text);
}

std::string numberOnly(std::string_view text) { return rt::isNumeric(text) ? std::string(text) : std::string(); }

std::string prefixed(char letter, std::int64_t n) {
  std::string s(1, letter);
  s += std::to_string(n);
  return s;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::string withoutControls(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    // Compared as unsigned, since accented characters above 127 would be negative in a signed char
    // and be dropped as controls.
    const auto u = static_cast<unsigned char>(c);
    if (u < 32 && c != '\r' && c != '\n' && c != '\t') continue;
    out += c;
  }
  return out;
}

// Record text enters the document only through here, so the characters XML
// cannot hold (control characters of a damaged file) are dropped here, by the
// document's own rule, as comment cleansing drops them.
std::string toDoc(std::string_view bytes) { return dom::xmlCharactersOnly(rt::fromAnsi(bytes)); }
std::string fromDoc(std::string_view utf8) { return rt::toAnsi(utf8); }

// Each line break (CR LF, CR or LF) a blank.
std::string withBlanksForLineBreaks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // The CR of a CR LF pair is skipped and its LF gives the blank, so the pair yields one blank,
    // not two.
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += c == '\r' || c == '\n' ? ' ' : c;
  }
  return out;
}

namespace {

bool allDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!isDigit(c)) return false;
  return true;
}

// Does no checking of its own: recogniseDate first makes sure that a field is all digits and at
// most four long, so the value cannot exceed 9999.
int number(std::string_view s) {
  int v = 0;
  for (char c : s) v = v * 10 + (c - '0');
  return v;
}

bool leapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The day is checked against the month's real length: 29 February passes for 2000 but not for
// 1900.
std::optional<Date> valid(int y, int m, int d) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (m < 1 || m > 12 || d < 1 || y < 100 || y > 9999) return std::nullopt;
  const int last = kDays[m - 1] + (m == 2 && leapYear(y) ? 1 : 0);
  if (d > last) return std::nullopt;
  return Date{y, m, d};
}

int fullYear(std::string_view s) {
  const int y = number(s);
  if (s.size() > 2) return y;
  return y < 30 ? 2000 + y : 1900 + y;
}

}  // namespace

std::optional<Date> recogniseDate(std::string_view text) {
  const std::string t = trim(text);
  std::vector<std::string> f;
  std::size_t start = 0;
  char separator = 0;
  for (std::size_t i = 0; i <= t.size(); ++i) {
    // The loop runs one step past the text so that its end closes the last field; testing for the
    // end first keeps t[i] within the text.
    if (i == t.size() || t[i] == '/' || t[i] == '-' || t[i] == '.') {
      if (i < t.size()) {
        // Mixed separators, as in "1/2-99", are refused.
        if (separator && t[i] != separator) return std::nullopt;
        separator = t[i];
      }
      f.push_back(t.substr(start, i - start));
      start = i + 1;
    }
  }
  if (f.size() != 3) return std::nullopt;
  for (const auto& p : f)
    if (!allDigits(p) || p.size() > 4) return std::nullopt;
  // Three or four digits in front mean that the year comes first, as in "1999-12-24".
  if (f[0].size() >= 3) return valid(number(f[0]), number(f[1]), number(f[2]));
  if (f[1].size() > 2 || f[2].size() == 3 || f[2].size() == 1) return std::nullopt;
  const int first = number(f[0]), second = number(f[1]), year = fullYear(f[2]);
  // Month first is tried before day first: "13/2/99" fails as month 13 and then gives 13 February
  // 1999, while "2/3/99" stays 3 February.
  if (auto d = valid(year, first, second)) return d;
  return valid(year, second, first);
}

std::string isoDate(const Date& d) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day);
  return buf;
}

std::string museDataDate(const Date& d) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d/%02d/%02d", d.month, d.day, d.year % 100);
  return buf;
}

}  // namespace vannoway
