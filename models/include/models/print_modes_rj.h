// The mode tables of the three-group head in its family-B form: per
// resolution code, per print-mode code (and media or document type) the
// paper steps, pass cycle, masks, directions and planes. The configuration
// only selects and applies a row.
#pragma once

#include <cstdint>
#include <span>

#include "models/formatter_tables.h"

namespace qv::modes_rj {

using namespace qv::formatter;

constexpr int32_t kAnyMode = -1;  // the black-only row: also every code a table does not list
constexpr int8_t kAny = -1;
// Media-type class of coated paper, which some modes print with rows of their own.
constexpr int32_t kCoatedMedia = 2;

// Direction modes: 0 alternating, 1 left to right, 2 right to left.
constexpr int8_t kAlternate = 0;

// Mask slots in order; mask codes (the configuration's CreateMask maps them):
// 0 full, 1 checker, 2 diagonal of three, 3 diagonal of four, 9 dense three.
enum Slot : uint8_t { kColour0, kColour1, kColour2, kSecondPlane, kPhoto, kIdle, kBlackMain, kBlackAlt, kSlots };
constexpr uint8_t kFull = 0, kChecker = 1, kDiagonal3 = 2, kDiagonal4 = 3, kDense3 = 9;

struct ModeRow {
  int32_t code;
  int8_t photo;          // kAny, 0 not photo, 1 photo (document-type class 2)
  int8_t coated;         // kAny, 0 any other media-type class, 1 media-type class 2
  uint16_t steps[2];     // steps[1] 0: a one-step cycle
  uint16_t swathHeight;  // 0: the sum of the step cycle
  const char* passes;    // pass cycle: C colour pen, K black pen, P photo pen
  uint8_t singlePass;
  uint8_t masks[kSlots];
  int8_t colourDirection, blackDirection, photoDirection;
  uint8_t colourPlanes, secondPlanes;
};

// Which slots a table creates masks for, and its shift table (the same for
// every pen: the sub-row each swath prints, each on two swaths in turn).
struct ModeTable {
  std::span<const ModeRow> rows;
  uint8_t slots;
  std::span<const uint8_t> shift;
};

namespace detail {
constexpr uint8_t bit(Slot s) { return static_cast<uint8_t>(1u << s); }
inline constexpr uint8_t kSlotsAll = 0xFF & ~bit(kIdle);
inline constexpr uint8_t kSlots300 = kSlotsAll & ~bit(kSecondPlane);
inline constexpr uint8_t kSlotsFine = kSlots300 & ~bit(kBlackAlt);
inline constexpr uint8_t kShift1[] = {0};
inline constexpr uint8_t kShift2[] = {0, 0, 1, 1};
inline constexpr uint8_t kShift4[] = {0, 0, 1, 1, 2, 2, 3, 3};
}  // namespace detail

using namespace detail;

// code, document, media, steps, swath height, passes, single pass, mask codes
// by slot (colour 0/1/2, second plane, photo, idle, black main/alternate),
// colour / black / photo direction, colour / second pen planes.
inline constexpr ModeRow kModes300[] = {
    {kModeCmy, kAny, kAny, {64, 0}, 0, "C", 1, {}, kAlternate, kAlternate, kAlternate, 3, 0},
    {kModeCmyk, kAny, kAny, {64, 0}, 0, "CK", 1, {}, kAlternate, kAlternate, kAlternate, 3, 1},
    {kModeSixColour, kAny, kAny, {64, 0}, 0, "CP", 1, {}, kAlternate, kAlternate, kAlternate, 3, 3},
    {kAnyMode, kAny, kAny, {208, 0}, 0, "K", 1, {}, kAlternate, kAlternate, kAlternate, 0, 1},
};

// Media-type classes other than 1 to 3.
inline constexpr ModeRow kModes600[] = {
    {kModeCmy, 0, kAny, {64, 0}, 0, "C", 1, {}, 2, kAlternate, 1, 3, 0},
    {kModeCmy, 1, kAny, {32, 0}, 0, "C", 0, {1, 1, 1}, 2, kAlternate, 1, 3, 0},
    {kModeCmyk, 0, kAny, {64, 0}, 0, "CK", 1, {0, 0, 0, 0, 0, 0, 2, 0}, 2, kAlternate, 1, 3, 1},
    {kModeCmyk, 1, kAny, {32, 0}, 0, "CK", 0, {1, 1, 1, 0, 0, 0, 2, 1}, 2, 1, 1, 3, 1},
    {kModeCmy2Bit, 0, kAny, {64, 0}, 0, "C", 1, {}, 2, kAlternate, 1, 6, 0},
    {kModeCmy2Bit, 1, kAny, {32, 0}, 0, "C", 0, {1, 1, 1}, 2, kAlternate, 1, 6, 0},
    {kModeCmyk2Bit, 0, kAny, {64, 0}, 0, "CK", 1, {0, 0, 0, 0, 0, 0, 2, 0}, 2, kAlternate, 1, 6, 1},
    {kModeCmyk2Bit, 1, kAny, {32, 0}, 0, "CK", 0, {1, 1, 1, 0, 0, 0, 2, 1}, 2, 1, 1, 6, 1},
    {kModeSixColour, 0, kAny, {64, 0}, 0, "CP", 1, {}, 2, kAlternate, 1, 3, 3},
    {kModeSixColour, 1, kAny, {32, 0}, 0, "CP", 0, {1, 1, 1, 0, 1}, 2, kAlternate, 1, 3, 3},
    {kModeSixColour2Bit, kAny, kAny, {32, 0}, 0, "CP", 0, {1, 1, 1, 0, 1}, 2, kAlternate, 1, 6, 3},
    {kAnyMode, 0, kAny, {208, 0}, 0, "K", 1, {}, 2, kAlternate, 1, 0, 1},
    {kAnyMode, 1, kAny, {68, 0}, 0, "K", 0, {0, 0, 0, 0, 0, 0, 2, 0}, 2, kAlternate, 1, 0, 1},
};

// Media-type classes 1 to 3; class 2 (coated) has rows of its own.
inline constexpr ModeRow kModes600Media[] = {
    {kModeCmy, kAny, 0, {32, 0}, 0, "C", 0, {1, 1, 1}, kAlternate, kAlternate, 1, 3, 0},
    {kModeCmy, kAny, 1, {16, 0}, 0, "C", 0, {3, 3, 3}, kAlternate, kAlternate, 1, 3, 0},
    {kModeCmyk, kAny, kAny, {32, 0}, 64, "CK", 0, {1, 1, 1, 0, 0, 0, 2, 1}, kAlternate, 1, 1, 3, 1},
    {kModeCmy2Bit, kAny, kAny, {16, 0}, 0, "C", 0, {3, 3, 3, 1}, kAlternate, kAlternate, 1, 6, 0},
    {kModeCmyk2Bit, kAny, kAny, {16, 0}, 64, "CCCCK", 0, {3, 3, 3, 1, 0, 0, 2, 2}, kAlternate, 1, 1, 6, 1},
    {kModeSixColour, kAny, kAny, {32, 0}, 0, "CP", 0, {1, 1, 1, 0, 1}, 2, kAlternate, 1, 3, 3},
    {kModeSixColour2Bit, kAny, 0, {20, 0}, 0, "CP", 0, {2, 2, 2, 9, 2}, 2, kAlternate, 1, 6, 3},
    {kModeSixColour2Bit, kAny, 1, {16, 0}, 0, "CP", 0, {3, 3, 3, 1, 3}, 2, kAlternate, 1, 6, 3},
    {kAnyMode, kAny, 0, {68, 0}, 0, "K", 0, {0, 0, 0, 0, 0, 0, 2, 0}, 2, kAlternate, 1, 0, 1},
    {kAnyMode, kAny, 1, {52, 0}, 0, "K", 0, {0, 0, 0, 0, 0, 0, 3, 0}, 2, kAlternate, 1, 0, 1},
};

inline constexpr ModeRow kModes1200[] = {
    {kModeCmy, kAny, 0, {35, 29}, 0, "C", 0, {}, kAlternate, kAlternate, 1, 3, 0},
    {kModeCmy, kAny, 1, {13, 19}, 0, "C", 0, {1, 1, 1}, kAlternate, kAlternate, 1, 3, 0},
    {kModeCmyk, kAny, 0, {35, 29}, 0, "CCCK", 0, {}, kAlternate, kAlternate, 1, 3, 1},
    {kModeCmyk, kAny, 1, {13, 19}, 0, "CCCK", 0, {1, 1, 1, 0, 0, 0, 1}, kAlternate, kAlternate, 1, 3, 1},
    {kModeSixColour, kAny, kAny, {35, 29}, 0, "CP", 0, {}, 2, kAlternate, 1, 3, 3},
    {kAnyMode, kAny, kAny, {99, 93}, 0, "K", 0, {}, kAlternate, kAlternate, 1, 0, 1},
};

inline constexpr ModeRow kModes2400[] = {
    {kModeCmy, kAny, 0, {13, 19}, 0, "C", 0, {}, kAlternate, kAlternate, 1, 3, 0},
    {kModeCmy, kAny, 1, {13, 19}, 0, "C", 0, {}, 1, kAlternate, 1, 3, 0},
    {kModeCmyk, kAny, 0, {13, 19}, 0, "CCCK", 0, {}, kAlternate, 1, 1, 3, 1},
    {kModeCmyk, kAny, 1, {13, 19}, 0, "CCCK", 0, {}, 1, 1, 1, 3, 1},
    {kModeSixColour, kAny, kAny, {13, 19}, 0, "CP", 0, {}, 2, kAlternate, 1, 3, 3},
    {kAnyMode, kAny, kAny, {45, 51}, 0, "K", 0, {}, kAlternate, 1, 1, 0, 1},
};

inline constexpr ModeTable kTable300{kModes300, kSlots300, kShift1};
inline constexpr ModeTable kTable600{kModes600, kSlotsAll, kShift1};
inline constexpr ModeTable kTable600Media{kModes600Media, kSlotsAll, kShift1};
inline constexpr ModeTable kTable1200{kModes1200, kSlotsFine, kShift2};
inline constexpr ModeTable kTable2400{kModes2400, kSlotsFine, kShift4};

// The row of a table for a print-mode code, document and media: the code's
// own row, else the table's black-only row.
inline const ModeRow& selectRow(std::span<const ModeRow> rows, int32_t code, bool photo, bool coated) {
  const auto fits = [&](const ModeRow& r, int32_t want) {
    return r.code == want && (r.photo == kAny || (r.photo == 1) == photo) &&
           (r.coated == kAny || (r.coated == 1) == coated);
  };
  for (const ModeRow& r : rows)
    if (fits(r, code)) return r;
  for (const ModeRow& r : rows)
    if (fits(r, kAnyMode)) return r;
  return rows.back();
}

// Pen settings per print-mode code once the pens are built.
struct PenUse {
  uint8_t enabled, altOffset, planes;
};
struct ModePens {
  int32_t code;
  PenUse colour, second;
};
inline constexpr ModePens kModePens[] = {
    {kModeCmy, {1, 1, 3}, {0, 1, 0}},       {kModeCmyk, {1, 1, 3}, {1, 1, 1}},
    {kModeCmy2Bit, {1, 2, 6}, {0, 1, 0}},   {kModeCmyk2Bit, {1, 2, 6}, {1, 1, 1}},
    {kModeSixColour, {1, 1, 3}, {1, 1, 3}}, {kModeSixColour2Bit, {1, 2, 6}, {1, 1, 3}},
    {kAnyMode, {0, 1, 0}, {1, 1, 1}},
};
inline const ModePens& pensFor(int32_t code) {
  for (const ModePens& m : kModePens)
    if (m.code == code) return m;
  return kModePens[std::size(kModePens) - 1];
}

// Active nozzles of the black pen: 192 or 208.
constexpr uint16_t blackNozzles(int32_t resolutionCode, int32_t printModeCode) {
  const bool fine = resolutionCode == kRes1200 || resolutionCode == kRes2400;
  if (printModeCode == kModeBlack || printModeCode == kModeCmy || printModeCode == kModeCmy2Bit)
    return fine ? 192 : 208;
  return resolutionCode == kRes300 ? 208 : 192;
}

// Print-direction test override (the profile's low byte): the direction
// modes it forces; -1 keeps the table's.
struct DirectionOverride {
  int8_t black, colour, photo;
};
constexpr DirectionOverride directionOverride(uint8_t value) {
  switch (value) {
    case 1: return {1, 1, -1};
    case 2: return {2, 2, -1};
    case 3: return {kAlternate, kAlternate, -1};
    case 4: return {2, 1, -1};
    case 5: return {1, 2, -1};
    case 6: return {-1, 2, 1};
    default: return {-1, -1, -1};
  }
}

}  // namespace qv::modes_rj

namespace qv::modes_rj {

// The tables of one model of the three-group head in its family-B form, and
// what its head carries besides the colour and black pens.
struct HeadTables {
  ModeTable t300, t600, t600Media, t1200, t2400;
  bool photoPen;           // kind 3 prints through its own mask, layout and direction
  bool directionOverride;  // reads the print-direction test override at every page
};

inline constexpr HeadTables kHeadRj{kTable300, kTable600, kTable600Media, kTable1200, kTable2400, true, true};

}  // namespace qv::modes_rj
