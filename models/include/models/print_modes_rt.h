// The mode tables of the three-group head with a colour and a black pen only
// (the rt formatter, also built as rn's): rows as in print_modes_rj.h, print-mode
// codes 10 to 14, no photo pen and so no photo mask slot.
#pragma once

#include "models/print_modes_rj.h"

namespace qv::modes_rt {

using namespace qv::modes_rj;

namespace detail {
inline constexpr uint8_t kSlotsAll = 0xFF & ~bit(kIdle) & ~bit(kPhoto);
inline constexpr uint8_t kSlots300 = kSlotsAll & ~bit(kSecondPlane);
inline constexpr uint8_t kSlotsFine = kSlots300 & ~bit(kBlackAlt);
}  // namespace detail

// code, document, media, steps, swath height, passes, single pass, mask codes
// by slot (colour 0/1/2, second plane, photo, idle, black main/alternate),
// colour / black / photo direction, colour / black pen planes.
inline constexpr ModeRow kModes300[] = {
    {kModeCmy, kAny, kAny, {64, 0}, 0, "C", 1, {}, kAlternate, kAlternate, 1, 3, 0},
    {kModeCmyk, kAny, kAny, {64, 0}, 0, "CK", 1, {}, kAlternate, kAlternate, 1, 3, 1},
    {kAnyMode, kAny, kAny, {208, 0}, 0, "K", 1, {}, kAlternate, kAlternate, 1, 0, 1},
};

// Media-type classes other than 1 to 3, by document (photo or not).
inline constexpr ModeRow kModes600[] = {
    {kModeCmy, 0, kAny, {64, 0}, 0, "C", 1, {}, 2, kAlternate, 1, 3, 0},
    {kModeCmy, 1, kAny, {32, 0}, 0, "C", 0, {1, 1, 1}, 2, kAlternate, 1, 3, 0},
    {kModeCmyk, 0, kAny, {64, 0}, 0, "CK", 1, {0, 0, 0, 0, 0, 0, 2, 0}, 2, kAlternate, 1, 3, 1},
    {kModeCmyk, 1, kAny, {32, 0}, 0, "CK", 0, {1, 1, 1, 0, 0, 0, 2, 1}, 2, 1, 1, 3, 1},
    {kModeCmy2Bit, 0, kAny, {64, 0}, 0, "C", 1, {}, 2, kAlternate, 1, 6, 0},
    {kModeCmy2Bit, 1, kAny, {32, 0}, 0, "C", 0, {1, 1, 1}, 2, kAlternate, 1, 6, 0},
    {kModeCmyk2Bit, 0, kAny, {64, 0}, 0, "CK", 1, {0, 0, 0, 0, 0, 0, 2, 0}, 2, kAlternate, 1, 6, 1},
    {kModeCmyk2Bit, 1, kAny, {32, 0}, 0, "CK", 0, {1, 1, 1, 0, 0, 0, 2, 1}, 2, 1, 1, 6, 1},
    {kAnyMode, 0, kAny, {208, 0}, 0, "K", 1, {}, kAlternate, kAlternate, 1, 0, 1},
    {kAnyMode, 1, kAny, {68, 0}, 0, "K", 0, {0, 0, 0, 0, 0, 0, 2, 0}, kAlternate, 1, 1, 0, 1},
};

// Media-type classes 1 to 3; class 2 (coated) has rows of its own.
inline constexpr ModeRow kModes600Media[] = {
    {kModeCmy, kAny, 0, {32, 0}, 0, "C", 0, {1, 1, 1}, 2, kAlternate, 1, 3, 0},
    {kModeCmy, kAny, 1, {16, 0}, 0, "C", 0, {3, 3, 3}, kAlternate, kAlternate, 1, 3, 0},
    {kModeCmyk, kAny, kAny, {32, 0}, 0, "CK", 0, {1, 1, 1, 0, 0, 0, 2, 1}, 2, 1, 1, 3, 1},
    {kModeCmy2Bit, kAny, 0, {32, 0}, 0, "C", 0, {1, 1, 1}, 2, kAlternate, 1, 6, 0},
    {kModeCmy2Bit, kAny, 1, {16, 0}, 0, "C", 0, {3, 3, 3, 1}, kAlternate, kAlternate, 1, 6, 0},
    {kModeCmyk2Bit, kAny, kAny, {32, 0}, 0, "CK", 0, {1, 1, 1, 0, 0, 0, 2, 1}, 2, 1, 1, 6, 1},
    {kAnyMode, kAny, 0, {68, 0}, 0, "K", 0, {0, 0, 0, 0, 0, 0, 2, 0}, kAlternate, 1, 1, 0, 1},
    {kAnyMode, kAny, 1, {52, 0}, 0, "K", 0, {0, 0, 0, 0, 0, 0, 3, 0}, kAlternate, 1, 1, 0, 1},
};

inline constexpr ModeRow kModes1200[] = {
    {kModeCmy, kAny, kAny, {35, 29}, 0, "C", 0, {}, 2, kAlternate, 1, 3, 0},
    {kModeCmyk, kAny, kAny, {35, 29}, 0, "CCCK", 0, {}, 2, 1, 1, 3, 1},
    {kAnyMode, kAny, kAny, {99, 93}, 0, "K", 0, {}, kAlternate, 1, 1, 0, 1},
};

inline constexpr ModeRow kModes2400[] = {
    {kModeCmy, kAny, kAny, {13, 19}, 0, "C", 0, {}, 2, kAlternate, 1, 3, 0},
    {kModeCmyk, kAny, kAny, {15, 17}, 0, "CCCK", 0, {}, 2, 1, 1, 3, 1},
    {kAnyMode, kAny, kAny, {45, 51}, 0, "K", 0, {}, kAlternate, 1, 1, 0, 1},
};

inline constexpr HeadTables kHeadRt{
    {kModes300, detail::kSlots300, modes_rj::detail::kShift1},
    {kModes600, detail::kSlotsAll, modes_rj::detail::kShift1},
    {kModes600Media, detail::kSlotsAll, modes_rj::detail::kShift1},
    {kModes1200, detail::kSlotsFine, modes_rj::detail::kShift2},
    {kModes2400, detail::kSlotsFine, modes_rj::detail::kShift4},
    false,
    false,
};

}  // namespace qv::modes_rt
