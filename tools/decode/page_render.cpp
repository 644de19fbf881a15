#include "decode/page_render.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <span>

#include "picture/ink_model.h"

namespace qv::decode {
namespace {

namespace ink = picture::ink;

constexpr int32_t kCmyTwoBit = 13, kCmykTwoBit = 14, kSixColour = 15, kSixColourTwoBit = 20;

bool hasSixInks(int32_t code) { return code == kSixColour || code == kSixColourTwoBit; }
// Cyan, magenta and yellow, the first inks of the decoder's order, ride the
// colour pen; only they come in two sizes.
constexpr size_t kColourPenInks = 3;

// sRGB bytes of linear light, in steps fine enough for the darkest tones.
constexpr size_t kEncodeSteps = 4096;
const std::array<uint8_t, kEncodeSteps + 1>& encodeTable() {
  static const auto table = [] {
    std::array<uint8_t, kEncodeSteps + 1> t{};
    for (size_t i = 0; i <= kEncodeSteps; ++i)
      t[i] = static_cast<uint8_t>(std::lround(ink::srgbEncode(static_cast<double>(i) / kEncodeSteps) * 255));
    return t;
  }();
  return table;
}

uint8_t bitAt(std::span<const uint8_t> bits, size_t byte) { return byte < bits.size() ? bits[byte] : 0; }

}  // namespace

bool hasTwoDropSizes(int32_t code) { return code == kCmyTwoBit || code == kCmykTwoBit || code == kSixColourTwoBit; }

PictureFrame ownFrame(const DecodedPage& page) {
  const uint32_t across = std::max<uint32_t>(1, page.dotsAcrossPerInch);
  const uint32_t down = std::max<uint32_t>(1, page.rowsDownPerInch);
  const uint32_t ppi = std::max<uint32_t>(1, std::min(across, down / std::max<uint32_t>(1, page.rowsPerLine)));
  uint32_t columns = 1, rows = 1;
  for (const DotPlane& p : page.planes) {
    columns = std::max(columns, p.columns());
    rows = std::max(rows, p.rows());
  }
  PictureFrame f;
  f.pixelsPerInch = ppi;
  f.width = static_cast<uint32_t>(std::max<uint64_t>(1, (uint64_t{columns} * ppi + across - 1) / across));
  f.height = static_cast<uint32_t>(std::max<uint64_t>(1, (uint64_t{rows} * ppi + down - 1) / down));
  return f;
}

// Each picture pixel covers a block of dot cells. Every ink covers the share
// of the block that its drops fill (never more than all of it; a drop larger
// than its cell fills where it lands, near a pixel's edge partly the pixel
// beyond), and its drops wet the bare rest of the block as densely as they
// fall around it, in the four pixels beside it (ink::coverageOf's relation,
// pixel by pixel). Within a pixel the inks fall on one another at random, so
// the light let through is the product over inks of (1 - coverage x
// absorption); the pixel is that in linear light, written as sRGB.
picture::RgbImage renderPage(const DecodedPage& page, const PictureFrame& frame) {
  picture::RgbImage pic;
  pic.width = frame.width;
  pic.height = frame.height;
  pic.pixels.assign(size_t{pic.width} * pic.height * 3, 0xFF);
  if (pic.width == 0 || pic.height == 0 || frame.pixelsPerInch == 0) return pic;
  const uint64_t ppi = frame.pixelsPerInch;
  const uint64_t across = std::max<uint32_t>(1, page.dotsAcrossPerInch);
  const uint64_t down = std::max<uint32_t>(1, page.rowsDownPerInch);
  const bool twoSizes = hasTwoDropSizes(page.printModeCode);
  const bool six = hasSixInks(page.printModeCode);
  const float colourDrop =
      page.dropCells > 0 ? page.dropCells : static_cast<float>(ink::dropCells(page.dotsAcrossPerInch, true, six));
  const float otherDrop =
      page.dropCells > 0 ? page.dropCells : static_cast<float>(ink::dropCells(page.dotsAcrossPerInch, false, six));

  auto cellStart = [&](uint64_t p, uint64_t perInch) { return p * perInch / ppi; };
  uint32_t planeColumns = 0, planeRows = 0;
  for (const DotPlane& p : page.planes) {
    planeColumns = std::max(planeColumns, p.columns());
    planeRows = std::max(planeRows, p.rows());
  }
  std::vector<uint32_t> columnOfDot(planeColumns);  // picture column of each plane column
  for (uint32_t x = 0; x < planeColumns; ++x)
    columnOfDot[x] = static_cast<uint32_t>(std::min<uint64_t>((x + frame.left) * ppi / across, pic.width));

  // A drop fills the area of dropCells cells: a block of the cell's shape,
  // sqrt(dropCells) cells and rows on a side, centred on the cell it was
  // fired at. One larger than its cell lays its ink where that block lands,
  // part of it in the next pixel when it is fired near the pixel's edge;
  // one no larger stays in its cell, as it always did.
  struct Footprint {
    float cells = 1;                // its area, in cells
    double half = 0.5;              // half its side, in cells across and in rows
    bool spreads = false;           // reaches beyond its own cell
    uint32_t span = 1;              // pixels across it can touch
    std::vector<uint32_t> first;    // per plane column: the leftmost pixel it touches
    std::vector<float> across;      // per plane column: its share in each of `span` pixels from there
  };
  const double cellsPerPixel = static_cast<double>(across) / static_cast<double>(ppi);
  const double rowsPerPixel = static_cast<double>(down) / static_cast<double>(ppi);
  auto footprint = [&](float cells) {
    Footprint f;
    f.cells = cells;
    f.half = std::sqrt(static_cast<double>(cells)) / 2;
    f.spreads = f.half > 0.5;
    if (!f.spreads) return f;
    f.span = static_cast<uint32_t>(std::ceil(2 * f.half / cellsPerPixel)) + 1;
    f.first.resize(planeColumns);
    f.across.assign(size_t{planeColumns} * f.span, 0.0f);
    for (uint32_t x = 0; x < planeColumns; ++x) {
      const double centre = static_cast<double>(x + frame.left) + 0.5;
      const double from = centre - f.half, to = centre + f.half;
      const auto px0 = static_cast<uint64_t>(std::max(0.0, std::floor(from / cellsPerPixel)));
      f.first[x] = static_cast<uint32_t>(std::min<uint64_t>(px0, pic.width));
      for (uint32_t k = 0; k < f.span; ++k) {
        const double lo = static_cast<double>(px0 + k) * cellsPerPixel, hi = lo + cellsPerPixel;
        const double in = std::min(to, hi) - std::max(from, lo);
        if (in > 0) f.across[size_t{x} * f.span + k] = static_cast<float>(in / (2 * f.half));
      }
    }
    return f;
  };
  // Large colour drops, small colour drops, the other pens' drops.
  enum Kind { kLarge, kSmall, kOther, kKinds };
  const std::array<Footprint, kKinds> footprints{footprint(colourDrop),
                                                 footprint(colourDrop * static_cast<float>(ink::kSmallDropArea)),
                                                 footprint(otherDrop)};
  double reach = 0;  // rows beyond a pixel row's own whose drops land in it
  for (const Footprint& f : footprints)
    if (f.spreads) reach = std::max(reach, f.half - 0.5);
  // A row more where pixel rows do not start on a row.
  const auto reachRows = static_cast<uint64_t>(std::ceil(reach)) + (reach > 0 && down % ppi != 0 ? 1 : 0);

  // Drop area per pixel and ink, in cells; spare pixels past the picture's
  // right edge take what the larger drops lay beyond it.
  uint32_t spare = 0;
  for (const Footprint& f : footprints) spare = std::max(spare, f.span);
  std::vector<float> area(size_t{pic.width + spare} * kInkCount);
  // The share of each pixel of row py that each ink's drops fill; false for
  // a row without ink.
  auto fillShares = [&](uint32_t py, std::vector<float>& share) {
    const uint64_t row0 = cellStart(py, down);
    const uint64_t row1 = std::max(row0 + 1, cellStart(py + 1, down));
    const uint64_t first = row0 > reachRows ? row0 - reachRows : 0, last = row1 + reachRows;
    if (last <= frame.top || first >= frame.top + planeRows) return false;
    std::fill(area.begin(), area.end(), 0.0f);
    bool any = false;
    const double top = static_cast<double>(py) * rowsPerPixel, bottom = top + rowsPerPixel;
    for (uint64_t sr = std::max(first, frame.top); sr < last && sr - frame.top < planeRows; ++sr) {
      // The area each kind of drop fired on this row lays in this pixel row.
      std::array<float, kKinds> laid{};
      bool lays = false;
      for (size_t k = 0; k < kKinds; ++k) {
        const Footprint& f = footprints[k];
        float vertical = sr >= row0 && sr < row1 ? 1.0f : 0.0f;
        if (f.spreads) {
          const double centre = static_cast<double>(sr) + 0.5;
          const double in = std::min(centre + f.half, bottom) - std::max(centre - f.half, top);
          vertical = in > 0 ? static_cast<float>(in / (2 * f.half)) : 0.0f;
        }
        laid[k] = f.cells * vertical;
        lays = lays || laid[k] > 0;
      }
      if (!lays) continue;
      const auto r = static_cast<uint32_t>(sr - frame.top);
      for (size_t i = 0; i < kInkCount; ++i) {
        const bool colourPen = i < kColourPenInks;
        const bool sized = twoSizes && colourPen;
        const Kind large = colourPen ? kLarge : kOther;
        if (laid[large] <= 0 && !(sized && laid[kSmall] > 0)) continue;
        const std::span<const uint8_t> bits = page.planes[i].rowBits(r);
        const std::span<const uint8_t> again = page.planes[i].repeatedBits(r);
        float* const inkArea = area.data() + i;
        // A drop that reaches beyond its cell lays its share in each of the
        // pixels from the first it touches.
        auto spread = [&](const Footprint& f, size_t x, float amount) {
          const float* part = f.across.data() + x * f.span;
          float* at = inkArea + size_t{f.first[x]} * kInkCount;
          for (uint32_t k = 0; k < f.span; ++k) at[k * kInkCount] += amount * part[k];
        };
        if (!sized && !footprints[large].spreads) {
          // Every drop of this ink stays in its cell's pixel.
          const float amount = laid[large];
          const uint32_t* const column = columnOfDot.data();
          for (size_t j = 0; j < bits.size(); ++j) {
            // The set bits one by one, lowest first; the sums come out the
            // same in any order, every drop here laying the same area.
            for (unsigned v = bits[j]; v != 0; v &= v - 1) {
              const uint32_t px = column[j * 8 + 7 - static_cast<size_t>(std::countr_zero(v))];
              if (px >= pic.width) continue;
              inkArea[size_t{px} * kInkCount] += amount;
              any = true;
            }
          }
          continue;
        }
        if (!sized) {
          // Every drop of this ink reaches beyond its cell.
          for (size_t j = 0; j < bits.size(); ++j)
            for (unsigned v = bits[j]; v != 0; v &= v - 1) {
              spread(footprints[large], j * 8 + 7 - static_cast<size_t>(std::countr_zero(v)), laid[large]);
              any = true;
            }
          continue;
        }
        for (size_t j = 0; j < bits.size(); ++j) {
          if (!bits[j]) continue;
          for (int b = 0; b < 8; ++b) {
            const uint8_t bit = static_cast<uint8_t>(0x80 >> b);
            if (!(bits[j] & bit)) continue;
            const size_t x = j * 8 + static_cast<size_t>(b);
            const Kind kind = !(bitAt(again, j) & bit) ? kSmall : large;
            const Footprint& f = footprints[kind];
            any = true;
            if (!f.spreads) {
              const uint32_t px = columnOfDot[x];
              if (px < pic.width) inkArea[size_t{px} * kInkCount] += laid[kind];
              continue;
            }
            spread(f, x, laid[kind]);
          }
        }
      }
    }
    if (!any) return false;
    const float rows = static_cast<float>(row1 - row0);
    // Ink beyond what covers a pixel wets its neighbour, up to half of it:
    // halftoning never lays full ink evenly in every pixel, and a pixel short
    // of a dot next to one with a dot too many is still covered on paper.
    std::array<float, kInkCount> spill{};
    for (uint32_t px = 0; px < pic.width; ++px) {
      const uint64_t col0 = cellStart(px, across);
      const uint64_t col1 = std::max(col0 + 1, cellStart(px + 1, across));
      const float cells = rows * static_cast<float>(col1 - col0);
      for (size_t i = 0; i < kInkCount; ++i) {
        const float a = area[size_t{px} * kInkCount + i] + spill[i];
        spill[i] = std::clamp(a - cells, 0.0f, cells / 2);
        share[size_t{px} * kInkCount + i] = std::min(1.0f, a / cells);
      }
    }
    return true;
  };

  const auto& encode = encodeTable();
  const size_t rowFloats = size_t{pic.width} * kInkCount;
  std::vector<float> above(rowFloats), here(rowFloats), below(rowFloats);
  bool inkAbove = false, inkHere = fillShares(0, here), inkBelow = false;
  const auto wet = static_cast<float>(ink::kWetBeyondCell / 4);
  for (uint32_t py = 0; py < pic.height; ++py) {
    inkBelow = py + 1 < pic.height && fillShares(py + 1, below);
    if (inkAbove || inkHere || inkBelow) {
      uint8_t* out = pic.pixels.data() + size_t{py} * pic.width * 3;
      for (uint32_t px = 0; px < pic.width; ++px) {
        ink::Filter t{1, 1, 1};
        bool inked = false;
        for (size_t i = 0; i < kInkCount; ++i) {
          const size_t at = size_t{px} * kInkCount + i;
          const float own = inkHere ? here[at] : 0.0f;
          float around = (inkAbove ? above[at] : 0.0f) + (inkBelow ? below[at] : 0.0f);
          if (inkHere) around += (px > 0 ? here[at - kInkCount] : 0.0f) + (px + 1 < pic.width ? here[at + kInkCount] : 0.0f);
          const float coverage = own + wet * around * (1 - own);
          if (coverage > 0) {
            t = ink::covered(t, ink::kInks[i], std::min(1.0f, coverage));
            inked = true;
          }
        }
        if (!inked) continue;
        const double light[3] = {t.r, t.g, t.b};
        for (int c = 0; c < 3; ++c)
          out[px * 3 + c] = encode[static_cast<size_t>(std::clamp(light[c], 0.0, 1.0) * kEncodeSteps + 0.5)];
      }
    }
    std::swap(above, here);
    std::swap(here, below);
    inkAbove = inkHere;
    inkHere = inkBelow;
  }
  return pic;
}

}  // namespace qv::decode
