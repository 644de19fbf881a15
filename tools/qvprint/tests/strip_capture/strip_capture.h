// What the strip capture (strip_capture.cpp, preloaded into the road's
// processes) writes to the file named by QV_STRIP_CAPTURE, little-endian:
//   'P' u32 print-mode code, u32 row stride, u32 page length (1/300 inch),
//       u32 media type
//   'S' u32 line, u32 first byte, u32 end byte, then the Raster_Line: the
//       rows of rasterLineInks(print-mode code), each of the row stride
// and the reading of it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "raster_line_inks.h"

namespace qv::qvprint::capture {

struct Strip {
  uint32_t line = 0, first = 0, end = 0;
  std::vector<uint8_t> rows;  // a row of the page's stride per ink of its Raster_Line
};

struct Page {
  uint32_t printModeCode = 0, stride = 0, length = 0, mediaType = 0;
  std::vector<Strip> strips;
};

// The pages of a capture file; false with a reason when it is cut short or
// holds a record of no known kind.
inline bool readCapture(const std::vector<uint8_t>& bytes, std::vector<Page>& pages, std::string& error) {
  size_t at = 0;
  auto u32 = [&](uint32_t& v) {
    if (bytes.size() - at < 4) return false;
    v = uint32_t{bytes[at]} | uint32_t{bytes[at + 1]} << 8 | uint32_t{bytes[at + 2]} << 16 |
        uint32_t{bytes[at + 3]} << 24;
    at += 4;
    return true;
  };
  bool cut = false;
  while (at < bytes.size() && !cut) {
    const size_t record = at;
    const uint8_t kind = bytes[at++];
    if (kind == 'P') {
      Page p;
      cut = !u32(p.printModeCode) || !u32(p.stride) || !u32(p.length) || !u32(p.mediaType);
      if (!cut) pages.push_back(std::move(p));
      continue;
    }
    Strip s;
    if (kind != 'S' || pages.empty()) {
      error = "offset " + std::to_string(record) + ": no page record before it, or a record of no known kind";
      return false;
    }
    if (!u32(s.line) || !u32(s.first) || !u32(s.end)) {
      cut = true;
      break;
    }
    const Page& p = pages.back();
    const size_t length =
        size_t{p.stride} * decode::testing::rasterLineInks(static_cast<int32_t>(p.printModeCode)).size();
    if (bytes.size() - at < length) {
      cut = true;
      break;
    }
    s.rows.assign(bytes.begin() + static_cast<ptrdiff_t>(at), bytes.begin() + static_cast<ptrdiff_t>(at + length));
    at += length;
    pages.back().strips.push_back(std::move(s));
  }
  if (!cut) return true;
  error = "the capture is cut short";
  return false;
}

}  // namespace qv::qvprint::capture
