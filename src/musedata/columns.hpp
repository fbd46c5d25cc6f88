#pragma once
// Fixed-column records. Records are held as the file's 8-bit characters, one
// byte per column, so that column arithmetic never meets a multi-byte
// character; texts cross to the score document through `toDoc`/`fromDoc`.
// "Blank" is the space character only: tabs are text.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/strings.hpp"

namespace vannoway {

// Columns a to b (1-based, inclusive) of a record; shorter or empty where the
// record ends first.
std::string cols(std::string_view record, std::size_t a, std::size_t b);
// Column a to the end of the record.
std::string from(std::string_view record, std::size_t a);
// Column n as a one-character text, empty beyond the end.
std::string col(std::string_view record, std::size_t n);
// The character of column n, '\0' beyond the end.
char at(std::string_view record, std::size_t n);

// The runtime's trims, whose blank is the space.
using rt::trim;
using rt::trimLeft;
using rt::trimRight;

// Cut at every single blank: runs of blanks leave empty pieces.
std::vector<std::string> splitBlanks(std::string_view s);

// Pads with blanks to n characters; runtime error 5 when the text is already
// longer (callers rely on the failure).
void padTo(std::string& line, std::size_t n);
// The text right-aligned in n columns; runtime error 5 when it is longer.
std::string alignRight(std::string_view text, std::size_t n);

// Without the control characters other than carriage return, line feed and
// tab: comments and header lines are taken so, as a damaged file may hold
// such bytes (body records read them as blanks instead, keeping columns).
std::string withoutControls(std::string_view s);

// The text when it is a number, else the empty text: what the score holds
// as a number is written as one or not at all.
std::string numberOnly(std::string_view text);

using rt::lower;
// A letter followed by a number ("P3", "X12").
std::string prefixed(char letter, std::int64_t n);
bool isDigit(char c);

// 8-bit record text <-> the document's UTF-8; `toDoc` drops the characters
// that XML cannot hold (dom::xmlCharactersOnly).
std::string toDoc(std::string_view bytes);
std::string fromDoc(std::string_view utf8);
// Each line break (CR LF, CR or LF) a blank: a record is one line.
std::string withBlanksForLineBreaks(std::string_view text);

// Calendar dates in the forms the platform recognises: month/day/year (with
// "/", "-" or "."; a first field above 12 is taken as the day), and
// year-month-day. Two-digit years 30-99 are 19xx, 00-29 20xx.
struct Date {
  int year = 0, month = 0, day = 0;
};
std::optional<Date> recogniseDate(std::string_view text);
std::string isoDate(const Date& d);       // "yyyy-mm-dd"
std::string museDataDate(const Date& d);  // "mm/dd/yy"

}  // namespace vannoway
