#pragma once
// The one set of text rules of the system: what a blank is where a text is
// trimmed, and how letters change case (ASCII letters only; every other
// byte, UTF-8 included, is left as it is).
#include <string>
#include <string_view>

namespace rt {

// Spaces only: the runtime's Trim, and the padding of column records.
inline constexpr std::string_view kSpaces = " ";
// Blanks and tabs: the blanks around a number in a text.
inline constexpr std::string_view kBlanksAndTabs = " \t";
// White space: space, tab, carriage return and line feed (what XML counts as
// white space in a text).
inline constexpr std::string_view kWhiteSpace = " \t\r\n";

// The text less the leading and trailing characters found in `blanks`.
std::string trim(std::string_view text, std::string_view blanks = kSpaces);
std::string trimLeft(std::string_view text, std::string_view blanks = kSpaces);
std::string trimRight(std::string_view text, std::string_view blanks = kSpaces);

// The text with its ASCII letters in lower (upper) case.
std::string lower(std::string_view text);
std::string upper(std::string_view text);

// The two texts are the same but for the case of ASCII letters.
bool sameIgnoringCase(std::string_view a, std::string_view b);

// The text as a terminal may be given it: every control character but line
// feed and tab (C0, DEL, and C1, whose UTF-8 forms some terminals obey too) and
// every byte that is not UTF-8 is written as its escape, "\xHH" for a byte and
// "\u00HH" for a C1 character; the rest stays as it is.
std::string printableText(std::string_view text);

// The same on one line: line feed and tab are escaped too ("\x0A", "\x09"),
// so that the text is one line of a file read line by line and field by
// field (the error log).
std::string oneLineText(std::string_view text);

}  // namespace rt
