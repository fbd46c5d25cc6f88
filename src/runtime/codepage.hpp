#pragma once
// Code pages. Text inside the system is UTF-8; it crosses to the host module,
// to Win32-style services and to 8-bit files in an ANSI code page (the
// system's is Windows-1252). A character that the code page lacks becomes "?";
// so does a malformed UTF-8 sequence.
#include <string>
#include <string_view>

namespace rt {

inline constexpr int kSystemCodePage = 1252;

// The ANSI code page of the system (Windows-1252 unless a test changes it).
int systemCodePage();
void setSystemCodePage(int codePage);

// UTF-8 to the bytes of `codePage`; unmappable characters become '?'.
std::string toAnsi(std::string_view utf8, int codePage);
inline std::string toAnsi(std::string_view utf8) { return toAnsi(utf8, systemCodePage()); }

// Bytes of `codePage` to UTF-8. Every byte of a single-byte code page has a
// character, so bytes read from a file come back unchanged when written again.
std::string fromAnsi(std::string_view bytes, int codePage);
inline std::string fromAnsi(std::string_view bytes) { return fromAnsi(bytes, systemCodePage()); }

// The text as it comes back from a round trip through the code page.
inline std::string throughAnsi(std::string_view utf8, int codePage) { return fromAnsi(toAnsi(utf8, codePage), codePage); }
inline std::string throughAnsi(std::string_view utf8) { return throughAnsi(utf8, systemCodePage()); }

// Whether a code page can be used (iconv knows it).
bool codePageSupported(int codePage);

// Unicode code points of a UTF-8 text (malformed sequences give U+FFFD), and back.
std::u32string utf8ToCodePoints(std::string_view utf8);
std::string codePointsToUtf8(std::u32string_view codePoints);
void appendUtf8(std::string& out, char32_t codePoint);

}  // namespace rt
