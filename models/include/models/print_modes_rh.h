// The mode tables of the paired-line model's print-mode configuration: per
// resolution code, per print-mode code (and document type) the paper steps,
// pass cycle, masks, directions, planes, shift tables and the end-of-page
// stepping values. The configuration only selects and applies a row.
#pragma once

#include <cstdint>
#include <span>

#include "models/formatter_tables.h"

namespace qv::modes_rh {

using namespace qv::formatter;

constexpr int32_t kAnyMode = -1;  // the black-only row: also every code a table does not list
constexpr int8_t kAnyDocument = -1;

// Direction modes: 0 alternating, 1 left to right, 2 right to left.
constexpr int8_t kAlternate = 0;

// Mask codes (the configuration's CreateMask maps them): 0 full, 1 checker,
// 3 diagonal of four, 7 and 8 swath-pair checkers of opposite phase.
constexpr uint8_t kFull = 0, kChecker = 1, kDiagonal4 = 3, kPairInverted = 7, kPair = 8;
constexpr int8_t kNoSecondPlane = -1;

struct ShiftTable {
  const uint8_t* entries;
  uint16_t length;
};

struct ModeRow {
  int32_t code;
  int8_t photo;             // kAnyDocument, 0 not photo, 1 photo (document-type class 2)
  uint16_t steps[2];        // steps[1] 0: a one-step cycle
  uint16_t swathHeight;
  const char* passes;       // pass cycle: C colour pen, K black pen
  uint8_t singlePass;
  int8_t colourDirection;
  int8_t blackDirection;
  bool colourForwardOnThickPaper;  // media-type class 2 prints colour left to right
  uint8_t colourMasks[3];
  uint8_t blackMain, blackAlt;
  int8_t secondPlaneMask;
  uint8_t colourPlanes;     // planes handed to the colour pen
  bool colourMerge;         // the colour pen merges row pairs
  ShiftTable colourShift, blackShift;
  uint16_t minimumStep, bottomDistance;
};

namespace detail {
inline constexpr uint8_t kShift0[] = {0};
inline constexpr uint8_t kShift01[] = {0, 1};
inline constexpr uint8_t kShift0011[] = {0, 0, 1, 1};
inline constexpr uint8_t kShift0123[] = {0, 1, 2, 3};
inline constexpr uint8_t kShift00001111[] = {0, 0, 0, 0, 1, 1, 1, 1};
inline constexpr uint8_t kShift00112233[] = {0, 0, 1, 1, 2, 2, 3, 3};
inline constexpr uint8_t kShiftFours[] = {0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3};
template <size_t N>
constexpr ShiftTable shift(const uint8_t (&t)[N]) { return {t, static_cast<uint16_t>(N)}; }
inline constexpr ShiftTable kNone{nullptr, 0};
inline constexpr ShiftTable kS0 = shift(kShift0);
inline constexpr ShiftTable kS01 = shift(kShift01);
inline constexpr ShiftTable kS0011 = shift(kShift0011);
inline constexpr ShiftTable kS0123 = shift(kShift0123);
inline constexpr ShiftTable kS00001111 = shift(kShift00001111);
inline constexpr ShiftTable kS00112233 = shift(kShift00112233);
inline constexpr ShiftTable kSFours = shift(kShiftFours);
}  // namespace detail

using namespace detail;

// code, document, steps, swath height, passes, single pass, colour / black
// direction, colour forward on thick paper, colour masks, black main / alt,
// second-plane mask, colour planes, colour merge, shift tables colour / black,
// minimum step, bottom distance.
inline constexpr ModeRow kModes300[] = {
    {kModeCmy, kAnyDocument, {160, 0}, 160, "C", 1, kAlternate, 1, false, {}, kFull, kFull, kNoSecondPlane, 3, false, kS0, kS0, 6, 0},
    {kModeCmyk, kAnyDocument, {160, 0}, 160, "CK", 1, kAlternate, kAlternate, false, {}, kFull, kFull, kNoSecondPlane, 3, false, kS0, kS0, 6, 0},
    {kAnyMode, kAnyDocument, {320, 0}, 320, "K", 1, 1, kAlternate, false, {}, kFull, kFull, kNoSecondPlane, 3, false, kS0, kS0, 6, 0},
};

inline constexpr ModeRow kModes600[] = {
    {kModeCmyHigh, 0, {152, 0}, 152, "C", 1, 1, 1, false, {}, kFull, kFull, kNoSecondPlane, 6, true, kS0, kS0, 6, 0},
    {kModeCmyHigh, 1, {75, 77}, 76, "C", 0, 1, 1, false, {}, kFull, kFull, kNoSecondPlane, 6, false, kS0, kS0, 5, 5},
    {kModeCmykHigh, 0, {152, 0}, 152, "CK", 1, 1, kAlternate, false, {}, kChecker, kFull, kNoSecondPlane, 6, true, kS0, kS0, 6, 0},
    {kModeCmykHigh, 1, {75, 77}, 76, "CK", 0, 1, 2, false, {}, kDiagonal4, kChecker, kNoSecondPlane, 6, false, kS0, kS0, 5, 5},
    {kAnyMode, 0, {320, 0}, 320, "K", 1, 1, kAlternate, false, {}, kFull, kFull, kNoSecondPlane, 6, false, kS0, kS0, 6, 0},
    {kAnyMode, 1, {160, 0}, 160, "K", 0, 1, 2, false, {}, kChecker, kFull, kNoSecondPlane, 6, false, kS0, kS0, 6, 6},
};

// Resolution code 1 with a non-zero media-type class.
inline constexpr ModeRow kModes600Media[] = {
    {kModeCmyMedia, kAnyDocument, {37, 39}, 76, "C", 0, kAlternate, 1, false, {kPairInverted, kPair, kPairInverted}, kFull, kFull, kFull, 12, false, kS0, kS0, 5, 15},
    {kModeCmykMedia, kAnyDocument, {37, 39}, 152, "CCCCK", 0, kAlternate, 2, false, {kPairInverted, kPair, kPairInverted}, kChecker, kChecker, kFull, 12, false, kS0, kS0, 5, 35},
    {kAnyMode, kAnyDocument, {160, 0}, 160, "K", 0, 1, 2, false, {}, kChecker, kChecker, kFull, 0, false, kS0, kS0, 6, 6},
};

inline constexpr ModeRow kModes1200[] = {
    {kModeCmyHigh, kAnyDocument, {35, 39}, 140, "C", 0, kAlternate, 1, false, {}, kFull, kChecker, kNoSecondPlane, 6, false, kS00001111, kS0011, 9, 63},
    {kModeCmykHigh, kAnyDocument, {35, 39}, 140, "CCCKCK", 0, kAlternate, 2, false, {}, kChecker, kChecker, kNoSecondPlane, 6, false, kS00001111, kS0011, 9, 63},
    {kAnyMode, kAnyDocument, {159, 161}, 320, "K", 0, 1, kAlternate, false, {}, kFull, kChecker, kNoSecondPlane, 0, false, kS00001111, kS0011, 9, 27},
};

inline constexpr ModeRow kModes1200Paired[] = {
    {kModeCmyHigh, 0, {75, 77}, 152, "C", 0, 1, 1, false, {}, kFull, kFull, kNoSecondPlane, 6, true, kS01, kS01, 6, 6},
    {kModeCmyHigh, 1, {37, 39}, 76, "C", 0, kAlternate, 1, false, {}, kFull, kFull, kNoSecondPlane, 6, false, kS0011, kS01, 5, 15},
    {kModeCmykHigh, 0, {75, 77}, 152, "CK", 0, 1, kAlternate, false, {}, kFull, kFull, kNoSecondPlane, 6, true, kS01, kS01, 6, 6},
    {kModeCmykHigh, 1, {37, 39}, 152, "CCCCK", 0, kAlternate, 2, false, {}, kFull, kFull, kNoSecondPlane, 6, false, kS0011, kS01, 5, 15},
    {kAnyMode, kAnyDocument, {80, 0}, 80, "K", 0, 1, kAlternate, false, {}, kChecker, kChecker, kNoSecondPlane, 6, false, kNone, kS01, 5, 15},
};

inline constexpr ModeRow kModes2400Paired[] = {
    {kModeCmyHigh, kAnyDocument, {19, 0}, 152, "C", 0, kAlternate, 1, false, {}, kFull, kFull, kNoSecondPlane, 6, false, kS00112233, kS0123, 5, 35},
    {kModeCmykHigh, kAnyDocument, {19, 0}, 152, "CCCCKCCCCK", 0, kAlternate, kAlternate, false, {}, kFull, kFull, kNoSecondPlane, 6, false, kS00112233, kS0123, 5, 35},
    {kAnyMode, kAnyDocument, {40, 0}, 320, "K", 0, 1, kAlternate, false, {}, kChecker, kFull, kNoSecondPlane, 6, false, kS00112233, kS0123, 5, 35},
};

inline constexpr ModeRow kModes2400[] = {
    {kModeCmyHigh, kAnyDocument, {17, 21}, 152, "C", 0, kAlternate, 1, true, {}, kFull, kFull, kNoSecondPlane, 6, false, kSFours, kS00112233, 9, 135},
    {kModeCmykHigh, kAnyDocument, {17, 21}, 152, "CCCCCCCKCK", 0, kAlternate, kAlternate, true, {}, kFull, kFull, kNoSecondPlane, 6, false, kSFours, kS00112233, 9, 135},
    {kAnyMode, kAnyDocument, {39, 41}, 320, "K", 0, 1, kAlternate, false, {}, kChecker, kChecker, kNoSecondPlane, 6, false, kSFours, kS00112233, 9, 56},
};

// The row of a table for a print-mode code and document: the code's own row
// for the document, else the table's black-only row for it.
inline const ModeRow& selectRow(std::span<const ModeRow> rows, int32_t code, bool photo) {
  const auto fits = [&](const ModeRow& r, int32_t want) {
    return r.code == want && (r.photo == kAnyDocument || (r.photo == 1) == photo);
  };
  for (const ModeRow& r : rows)
    if (fits(r, code)) return r;
  for (const ModeRow& r : rows)
    if (fits(r, kAnyMode)) return r;
  return rows.back();
}

// Active nozzles per colour (colour pen) and of the black pen.
struct NozzleCounts {
  uint16_t colour, black;
};
constexpr NozzleCounts nozzleCounts(int32_t resolutionCode, int32_t printModeCode) {
  if (printModeCode == kModeBlack || printModeCode == kModeCmy) return {160, 320};
  if (printModeCode == kModeCmyMedia || printModeCode == kModeCmykMedia) return {152, 304};
  if (resolutionCode == kRes300) return {160, 320};
  if (resolutionCode == kRes1200) return {148, 296};
  return {152, 304};
}

}  // namespace qv::modes_rh
