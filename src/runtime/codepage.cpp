/*
 * Converts text between UTF-8 and ANSI code pages, with iconv as the source of the mappings. The
 * first use of a code page opens a converter each way and, for a single-byte page, asks iconv
 * about each of the 256 bytes to fill two lookup tables; the result stays cached under the page's
 * number. toAnsi and fromAnsi then copy plain ASCII as it is, use the tables for single-byte
 * pages, and call iconv a character at a time for the multi-byte ones. The UTF-8 reader and writer
 * here serve both directions.
 */
#include "runtime/codepage.hpp"

#include <iconv.h>
#include <sys/mman.h>

#include <array>
#include <cerrno>
#include <map>
#include <memory>
#include <new>
#include <unordered_map>

#include "runtime/error.hpp"

namespace rt {
namespace {

// Read at each call that names no code page, so a change affects later calls only; cached pages
// are kept by number and need no clearing.
int gSystemCodePage = kSystemCodePage;

std::string iconvName(int codePage) {
  switch (codePage) {
    case 932: return "CP932";
    case 936: return "CP936";
    case 949: return "CP949";
    case 950: return "CP950";
    case 65001: return "UTF-8";
    default: return "CP" + std::to_string(codePage);
  }
}

// Owns one iconv descriptor. A failed open leaves the handle at -1, which ok() reports and the
// destructor leaves alone.
struct IconvHandle {
  iconv_t h = reinterpret_cast<iconv_t>(-1);
  // iconv loads a code page's converter when first opened, and answers
  // that it knows no such conversion where the system refused the memory to
  // load it: a failure where not even a small mapping can be had is the
  // system's, not the code page's.
  IconvHandle(const std::string& to, const std::string& from) {
    // Cleared so that an ENOMEM left by an earlier call is not taken for this one's failure.
    errno = 0;
    h = iconv_open(to.c_str(), from.c_str());
    if (!ok() && (errno == ENOMEM || !memoryToSpare())) throw std::bad_alloc();
  }
  // Maps 1 MiB and releases it at once; the pages are never touched, so only the system's
  // willingness to map them is tested.
  static bool memoryToSpare() {
    constexpr std::size_t kProbe = std::size_t{1} << 20;
    void* probe = mmap(nullptr, kProbe, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (probe == MAP_FAILED) return false;
    munmap(probe, kProbe);
    return true;
  }
  ~IconvHandle() {
    if (ok()) iconv_close(h);
  }
  IconvHandle(const IconvHandle&) = delete;
  IconvHandle& operator=(const IconvHandle&) = delete;
  bool ok() const { return h != reinterpret_cast<iconv_t>(-1); }
};

// Converts one code unit sequence; answers false when iconv refuses it.
bool convertOne(iconv_t h, std::string_view in, std::string& out) {
  // Puts the shared descriptor back in its initial state, since an earlier refused sequence may
  // have left it part-way.
  iconv(h, nullptr, nullptr, nullptr, nullptr);
  char buf[16];
  char* inPtr = const_cast<char*>(in.data());
  std::size_t inLeft = in.size();
  char* outPtr = buf;
  std::size_t outLeft = sizeof buf;
  if (iconv(h, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1) || inLeft != 0) return false;
  std::size_t flushLeft = outLeft;
  // Writes out whatever the converter still holds, such as a closing shift sequence; without this
  // the last bytes could be missing.
  if (iconv(h, nullptr, nullptr, &outPtr, &flushLeft) == static_cast<std::size_t>(-1)) return false;
  out.assign(buf, static_cast<std::size_t>(outPtr - buf));
  return true;
}

// A single-byte code page as two tables, built once from iconv.
struct SingleByteTable {
  std::array<char32_t, 256> decode{};
  std::unordered_map<char32_t, unsigned char> encode;
};

struct CodePage {
  // Chooses the route in toAnsi and fromAnsi; the table is filled only where this is true.
  bool singleByte = false;
  // Bytes below 0x80 are the ASCII characters of the same value (so a text
  // of them only is the same in the code page and in UTF-8).
  bool asciiSame = true;
  SingleByteTable table;
  std::unique_ptr<IconvHandle> toCp;    // UTF-8 -> code page
  std::unique_ptr<IconvHandle> fromCp;  // code page -> UTF-8
};

bool allAscii(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// The reference stays valid as later pages are added, because each page sits behind its own
// pointer. A page that fails to open raises before it reaches the cache, so the next call tries
// again.
const CodePage& codePage(int cp) {
  static std::map<int, std::unique_ptr<CodePage>> cache;
  auto it = cache.find(cp);
  if (it != cache.end()) return *it->second;
  auto page = std::make_unique<CodePage>();
  const std::string name = iconvName(cp);
  page->toCp = std::make_unique<IconvHandle>(name, "UTF-8");
  page->fromCp = std::make_unique<IconvHandle>("UTF-8", name);
  if (!page->toCp->ok() || !page->fromCp->ok()) raiseRuntime(err::InvalidCall, "unknown code page " + std::to_string(cp));
  // Any number not listed here is handled as a single-byte page.
  const bool multiByte = cp == 932 || cp == 936 || cp == 949 || cp == 950 || cp == 65001;
  if (!multiByte) {
    page->singleByte = true;
    for (int b = 0; b < 256; ++b) {
      std::string out;
      const char in = static_cast<char>(b);
      char32_t c = static_cast<char32_t>(b);  // bytes the code page leaves undefined keep their own value
      if (convertOne(page->fromCp->h, std::string_view(&in, 1), out)) {
        std::u32string cps = utf8ToCodePoints(out);
        if (cps.size() == 1) c = cps[0];
      }
      page->table.decode[static_cast<std::size_t>(b)] = c;
      if (b < 0x80 && c != static_cast<char32_t>(b)) page->asciiSame = false;
      // emplace keeps the first entry, so where two bytes decode to one character the lower byte
      // is the one written back.
      page->table.encode.emplace(c, static_cast<unsigned char>(b));
    }
  }
  const CodePage& ref = *page;
  cache.emplace(cp, std::move(page));
  return ref;
}

}  // namespace

int systemCodePage() { return gSystemCodePage; }
void setSystemCodePage(int cp) { gSystemCodePage = cp; }

// Only an rt::Error means no: std::bad_alloc passes through, so a shortage of memory is not
// reported as an unknown code page.
bool codePageSupported(int cp) {
  try {
    codePage(cp);
    return true;
  } catch (const Error&) {
    return false;
  }
}

// Expects a code point up to 0x10FFFF. For example U+20AC takes the three-byte branch and gives E2
// 82 AC.
void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// A malformed sequence costs one byte and reading resumes at the next, so E2 82 41 gives U+FFFD
// twice and then "A".
std::u32string utf8ToCodePoints(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    int len = 0;
    char32_t c = 0;
    if (b < 0x80) {
      len = 1, c = b;
    } else if ((b & 0xE0) == 0xC0) {
      len = 2, c = b & 0x1F;
    } else if ((b & 0xF0) == 0xE0) {
      len = 3, c = b & 0x0F;
    } else if ((b & 0xF8) == 0xF0) {
      len = 4, c = b & 0x07;
    }
    // The length stays 0 for a stray continuation byte or one from 0xF8 up; the size test keeps
    // the loop below from reading past the end.
    bool valid = len > 0 && i + static_cast<std::size_t>(len) <= s.size();
    for (int k = 1; valid && k < len; ++k) {
      const auto cb = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
      if ((cb & 0xC0) != 0x80) valid = false;
      c = (c << 6) | (cb & 0x3F);
    }
    // Smallest code point allowed for each length: C0 80 decodes to 0, below 0x80, and is refused
    // as overlong. Surrogates are refused too.
    static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (valid && (c < kMin[len] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))) valid = false;
    if (!valid) {
      out += U'\uFFFD';
      ++i;
      continue;
    }
    out += c;
    i += static_cast<std::size_t>(len);
  }
  return out;
}

std::string codePointsToUtf8(std::u32string_view cps) {
  std::string out;
  out.reserve(cps.size());
  for (char32_t c : cps) appendUtf8(out, c);
  return out;
}

std::string toAnsi(std::string_view utf8, int cp) {
  const CodePage& page = codePage(cp);
  if (page.asciiSame && allAscii(utf8)) return std::string(utf8);
  std::string out;
  out.reserve(utf8.size());
  if (page.singleByte) {
    for (char32_t c : utf8ToCodePoints(utf8)) {
      auto it = page.table.encode.find(c);
      out += it == page.table.encode.end() ? '?' : static_cast<char>(it->second);
    }
    return out;
  }
  std::string one, converted;
  for (char32_t c : utf8ToCodePoints(utf8)) {
    if (c < 0x80) {
      out += static_cast<char>(c);
      continue;
    }
    one.clear();
    appendUtf8(one, c);
    // U+FFFD is kept from iconv because a page such as 65001 can encode it, and malformed input
    // has to come out as "?".
    out += (c != U'\uFFFD' && convertOne(page.toCp->h, one, converted)) ? converted : std::string("?");
  }
  return out;
}

std::string fromAnsi(std::string_view bytes, int cp) {
  const CodePage& page = codePage(cp);
  if (page.asciiSame && allAscii(bytes)) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size());
  if (page.singleByte) {
    for (char b : bytes) appendUtf8(out, page.table.decode[static_cast<unsigned char>(b)]);
    return out;
  }
  // Multi-byte code pages: convert the longest valid run at a time; a byte
  // that starts no valid sequence becomes U+FFFD.
  std::size_t i = 0;
  std::string converted;
  while (i < bytes.size()) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b < 0x80) {
      out += static_cast<char>(b);
      ++i;
      continue;
    }
    bool done = false;
    // Two bytes are tried before one so that a trail byte in the ASCII range stays with its lead:
    // in 932 the pair 83 5C is one character, not a stray byte and a backslash.
    for (std::size_t len = 2; len >= 1 && !done; --len) {
      if (i + len <= bytes.size() && convertOne(page.fromCp->h, bytes.substr(i, len), converted)) {
        out += converted;
        i += len;
        done = true;
      }
      if (len == 1) break;
    }
    if (!done) {
      appendUtf8(out, U'\uFFFD');
      ++i;
    }
  }
  return out;
}

}  // namespace rt
