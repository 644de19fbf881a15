// The ink model of the pictures: what a drop of each ink does to the light
// that white paper sends back. The preview, the decoder's pictures and the
// colour-table generator all read it from here, so a table calibrated against
// it prints, in the pictures, the tones it was made for.
//
// Full cyan, magenta and yellow together make a neutral near-black, as the
// composite black of 300-dpi pages needs. Inks are filters: a drop lets through, per linear-light channel (sRGB
// primaries, D65 white), the fraction given below; drops that overlap
// multiply. A full drop covers its dot cell and wets the cells beside it; the
// small drop of the two-bit modes covers part of its cell. Light inks are
// their dark partners diluted.
//
// Header only, so that the generator needs no decoder library.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

namespace qv::picture::ink {

struct Filter {
  double r, g, b;  // linear light let through, 0..1
};

inline constexpr Filter kCyan{0.0095, 0.30, 0.76};
inline constexpr Filter kMagenta{0.78, 0.03, 0.36};
inline constexpr Filter kYellow{0.93, 0.76, 0.025};
inline constexpr Filter kBlack{0.025, 0.025, 0.025};

// A light ink absorbs this share of what its dark partner absorbs.
inline constexpr double kLightStrength = 0.35;
constexpr Filter diluted(const Filter& f, double strength) {
  return {1 - strength * (1 - f.r), 1 - strength * (1 - f.g), 1 - strength * (1 - f.b)};
}
inline constexpr Filter kLightCyan = diluted(kCyan, kLightStrength);
inline constexpr Filter kLightMagenta = diluted(kMagenta, kLightStrength);
// The seven-ink set's light black, which no decoded page carries.
inline constexpr Filter kLightBlack = diluted(kBlack, kLightStrength);

// In the decoder's ink order: cyan, magenta, yellow, black, light cyan, light magenta.
inline constexpr std::array<Filter, 6> kInks{kCyan, kMagenta, kYellow, kBlack, kLightCyan, kLightMagenta};

// Dot cells one drop covers on a print grid. The heads fire drops sized to
// the grid's halftoning, so that full ink just covers the paper: a colour-pen
// drop (cyan, magenta, yellow) fills its cell up to 600 dpi across, 2 cells at
// 1200, 4 at 2400 and 16/3 at 4800 (those grids lay one colour dot in 2, 4 and
// 16/3 cells at full ink; at 4800 the six-ink halftoning lays them more
// sparsely, one in 8, and the drops are larger). Black and the light inks ride the black and photo
// pens, whose drops on the finer grids are larger and laid more sparsely: 4
// cells at 1200, 8 at 2400 and 16 at 4800. (A head that lays its drops
// otherwise on a grid says so in its decoded page.)
constexpr double dropCells(unsigned dotsAcross, bool colourPen, bool sixInks) {
  if (dotsAcross <= 600) return 1;
  if (dotsAcross >= 4800) return colourPen ? (sixInks ? 8 : 16.0 / 3) : 16;
  return (colourPen ? 1 : 2) * dotsAcross / 600.0;
}

// Share of its dot cell that the small drop of a two-bit mode covers; the
// large drop covers the whole cell. Half makes the two-bit ramp (small dots
// filling in below an amount of 128, large dots replacing them above) as even
// as the one-bit ramp.
inline constexpr double kSmallDropArea = 0.5;

// A drop is round. To cover its cell at full ink it must reach the cell's
// corners: on a square grid a disc sqrt(2) pitches across (on a grid of
// oblong cells the ellipse of the cell's shape, which shares out the same).
// Beyond its cell it wets pi/2 - 1 of a cell, a quarter of that in each of
// the four cells beside it, and only touches the diagonal ones. The one
// assumption of dot gain here; drops of other sizes (the small drop, the
// larger drops of the finer grids) wet in proportion to the area they fill.
inline constexpr double kWetBeyondCell = 3.14159265358979323846 / 2 - 1;

// Share of the paper an ink covers where a halftone lays it at `amount` (the
// share of cells its drops would fill were they square): the cells they
// fill, and of the bare rest the share the drops beside it wet, each bare
// cell's neighbours holding drops as often as the paper around it does.
constexpr double coverageOf(double amount) {
  const double a = std::clamp(amount, 0.0, 1.0);
  return a + kWetBeyondCell * a * (1 - a);
}

// The amount that covers `coverage`: coverageOf's inverse.
inline double amountFor(double coverage) {
  const double c = std::clamp(coverage, 0.0, 1.0);
  constexpr double g = kWetBeyondCell;
  return ((1 + g) - std::sqrt((1 + g) * (1 + g) - 4 * g * c)) / (2 * g);
}

// What a cell lets through when an ink covers `coverage` of it.
constexpr Filter covered(const Filter& light, const Filter& ink, double coverage) {
  return {light.r * (1 - coverage * (1 - ink.r)), light.g * (1 - coverage * (1 - ink.g)),
          light.b * (1 - coverage * (1 - ink.b))};
}

// ---------------------------------------------------------------------------
// Colour arithmetic shared by the pictures, the generator and the tests.

inline double srgbEncode(double linear) {
  linear = std::clamp(linear, 0.0, 1.0);
  return linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
}
inline double srgbDecode(double encoded) {
  encoded = std::clamp(encoded, 0.0, 1.0);
  return encoded <= 0.04045 ? encoded / 12.92 : std::pow((encoded + 0.055) / 1.055, 2.4);
}

struct Lab {
  double L, a, b;
  double chroma() const { return std::hypot(a, b); }
};

// Linear sRGB (D65) to CIELAB with the D65 white.
inline Lab labOfLinear(const Filter& c) {
  const double x = 0.4124 * c.r + 0.3576 * c.g + 0.1805 * c.b;
  const double y = 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b;
  const double z = 0.0193 * c.r + 0.1192 * c.g + 0.9505 * c.b;
  auto f = [](double t) { return t > 216.0 / 24389 ? std::cbrt(t) : (24389.0 / 27 * t + 16) / 116; };
  const double fx = f(x / 0.9505), fy = f(y), fz = f(z / 1.0890);
  return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

// L* of an sRGB grey byte.
inline double lightnessOfGrey(int byte) {
  const double y = srgbDecode(byte / 255.0);
  return labOfLinear({y, y, y}).L;
}

}  // namespace qv::picture::ink
