// What the whole-page benchmarks share: a formatter that only counts strips,
// a made-up colour-table block, the job record and the band loop of a page
// sent one scan line per band as the rendering plug-in sends it.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "imaging/core_api.h"

namespace qv::bench {

// Strips the counting formatter was handed; reset it before a run.
inline DWORD gStrips = 0;

namespace strip_counter {
inline WORD startDoc(DVDATAREC*) { return 1; }
inline WORD startPage(DVDATAREC*) { return 1; }
inline WORD outputStrip(DVDATAREC*, const BYTE*, DWORD, DWORD, DWORD) {
  ++gStrips;
  return 1;
}
inline void endPage(DVDATAREC*) {}
inline void getInkUsage(DVDATAREC*, DWORD* usage) {
  for (int i = 0; i < kInkUsageCounters; ++i) usage[i] = 0;
}
inline void endDoc(DVDATAREC*) {}
}  // namespace strip_counter

// A formatter that only counts the strips it is handed.
inline const FormatterApi kStripCountingFormatter{&strip_counter::startDoc,   &strip_counter::startPage,
                                                  &strip_counter::outputStrip, &strip_counter::endPage,
                                                  &strip_counter::getInkUsage, &strip_counter::endDoc};

inline void put32(std::vector<BYTE>& out, size_t at, DWORD v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<BYTE>(v >> (8 * i));
}

// Grid points per axis of each colour table in the block.
constexpr DWORD kTableGrid = 17;

// A colour-table block whose every entry holds one table per inkset: the
// black inkset an identity ramp, the others planes of kTableGrid³ bytes,
// byte i of plane p being ramp(p, i).
template <class Ramp>
std::vector<BYTE> colorTableBlock(Ramp ramp) {
  constexpr DWORD kDims[5] = {4, 6, 2, 4, 2};
  constexpr DWORD kPlanes[4] = {0, 3, 4, 6};
  constexpr DWORD kGridBytes = kTableGrid * kTableGrid * kTableGrid;
  const DWORD n = 4 * 6 * 2 * 4 * 2, h = 4 + 20 + 8 * n;
  std::vector<BYTE> out(4 + h);
  put32(out, 0, h);
  put32(out, 4, 5);
  for (int i = 0; i < 5; ++i) put32(out, 8 + 4 * i, kDims[i]);
  for (DWORD inkset = 0; inkset < 4; ++inkset) {
    std::vector<BYTE> t;
    if (kPlanes[inkset] == 0)
      for (DWORD d = 0; d < 256; ++d) t.push_back(static_cast<BYTE>(d));
    for (DWORD p = 0; p < kPlanes[inkset]; ++p)
      for (DWORD i = 0; i < kGridBytes; ++i) t.push_back(ramp(p, i));
    const DWORD offset = static_cast<DWORD>(out.size() - (4 + h));
    out.insert(out.end(), t.begin(), t.end());
    for (DWORD e = inkset * n / 4; e < (inkset + 1) * n / 4; ++e) {
      put32(out, 28 + 4 * e, offset);
      put32(out, 28 + 4 * n + 4 * e, static_cast<DWORD>(t.size()));
    }
  }
  return out;
}

// Caller codes of a whole-page job on Letter, printer id 1.
struct PageJob {
  DWORD quality;
  DWORD inkset;
  DWORD media;
  DWORD document;
  DWORD width;         // pixels of a scan line, the right margin
  DWORD bottomMargin;
};

// The job record for `job` over the given colour table and alignment values,
// which must outlive it.
inline IPC_Block pageBlock(const PageJob& job, const std::vector<BYTE>& table,
                           std::array<BYTE, kAlignmentValueCount>& alignment) {
  IPC_Block b{};
  b.pColorTable = table.data();
  b.pAlignmentValues = alignment.data();
  b.dwPrinterId = 1;
  b.dwQuality = job.quality;
  b.dwInkset = job.inkset;
  b.dwPaperSize = 1;
  b.dwMediaType = job.media;
  b.dwDocumentType = job.document;
  b.dwRightMargin = job.width;
  b.dwBottomMargin = job.bottomMargin;
  return b;
}

// One page of `rows` scan lines of `width` RGB pixels, one band per line;
// rowAt(y) gives line y. Results are not checked: the job was accepted.
template <class RowAt>
void sendPage(const imaging::CoreBinding& core, IPC_Block& b, DWORD width, DWORD rows, RowAt rowAt) {
  b.dwBandY = 0;
  imaging::IPCstart_page(core, &b);
  for (DWORD y = 0; y < rows; ++y) {
    b.pBandData = rowAt(y);
    b.dwBandHeight = 1;
    b.dwBandLength = width;
    b.dwBandRowBytes = width * 3;
    b.dwBandY = y;
    imaging::IPCsend_rgb_image(core, &b);
  }
  imaging::IPCend_page(core, &b);
}

}  // namespace qv::bench
