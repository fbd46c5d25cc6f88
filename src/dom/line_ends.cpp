// A CR that no LF follows, handed to the parser as the LF it reads it as.
#include <algorithm>
#include <cstring>

#include <libxml/encoding.h>

#include "dom/internal.hpp"

namespace dom::detail {

namespace {

constexpr unsigned kCarriageReturn = 0x0D;
constexpr unsigned kLineFeed = 0x0A;

}  // namespace

// The encoding family from the first bytes, as libxml2 tells it: the width
// of a unit of its text and its byte order. Encodings whose CR is not the
// unit 0x0D (EBCDIC) and the unusual byte orders of UCS-4 are left alone.
void LineEnds::decide(const unsigned char* b, std::size_t n) {
  width_ = 1;
  switch (xmlDetectCharEncoding(b, static_cast<int>(n))) {
    case XML_CHAR_ENCODING_UCS4BE:
      width_ = 4;
      bigEndian_ = true;
      break;
    case XML_CHAR_ENCODING_UCS4LE:
      width_ = 4;
      break;
    case XML_CHAR_ENCODING_UCS4_2143:
    case XML_CHAR_ENCODING_UCS4_3412:
    case XML_CHAR_ENCODING_EBCDIC:
      width_ = -1;
      break;
    case XML_CHAR_ENCODING_UTF16BE:
      width_ = 2;
      bigEndian_ = true;
      break;
    case XML_CHAR_ENCODING_UTF16LE:
      width_ = 2;
      break;
    default:
      break;
  }
}

int LineEnds::pull(char* buffer, int length, const std::function<int(char*, int)>& read) {
  if (length <= 0) return read(buffer, length);
  const auto size = static_cast<std::size_t>(length);
  for (;;) {
    // What was held back is at most a CR and a unit begun: it fits the
    // parser's smallest request.
    std::size_t n = std::min(held_.size(), size);
    std::memcpy(buffer, held_.data(), n);
    held_.erase(0, n);
    if (!ended_ && n < size) {
      const int got = read(buffer + n, static_cast<int>(size - n));
      if (got < 0) return got;
      if (got == 0) ended_ = true;
      n += static_cast<std::size_t>(got);
    }
    auto* bytes = reinterpret_cast<unsigned char*>(buffer);
    if (width_ == 0) {
      if (n < 4 && n < size && !ended_) {
        held_.insert(0, buffer, n);
        continue;
      }
      decide(bytes, n);
    }
    if (width_ < 0) return static_cast<int>(n);

    const auto w = static_cast<std::size_t>(width_);
    const std::size_t units = n / w;
    const auto unit = [&](std::size_t i) {
      unsigned v = 0;
      for (std::size_t k = 0; k < w; ++k) v = v << 8 | bytes[i * w + (bigEndian_ ? k : w - 1 - k)];
      return v;
    };
    const auto makeLineFeed = [&](std::size_t i) {
      std::memset(bytes + i * w, 0, w);
      bytes[i * w + (bigEndian_ ? w - 1 : 0)] = static_cast<unsigned char>(kLineFeed);
    };
    // A unit begun and not ended waits for its other bytes.
    std::size_t keep = ended_ ? n : units * w;
    for (std::size_t i = 0; i < units; ++i) {
      if (w == 1) {
        const void* cr = std::memchr(bytes + i, static_cast<int>(kCarriageReturn), units - i);
        if (!cr) break;
        i = static_cast<std::size_t>(static_cast<const unsigned char*>(cr) - bytes);
      } else if (unit(i) != kCarriageReturn) {
        continue;
      }
      if (i + 1 < units) {
        if (unit(i + 1) != kLineFeed) makeLineFeed(i);
      } else if (ended_) {
        makeLineFeed(i);
      } else {
        // What follows the last CR is still to come.
        keep = i * w;
      }
    }
    // A request too small to look past the CR takes it as it is.
    if (keep == 0 && n == size) keep = n;
    held_.insert(0, buffer + keep, n - keep);
    if (keep > 0 || ended_) return static_cast<int>(keep);
  }
}

}  // namespace dom::detail
