// Colour-data libraries for the core's tests: resource containers carrying a
// "CTABLEBLOCK" resource "#101" with dims (4, 6, 2, 4, 2), every key of an
// inkset pointing at one table in which ink grows with darkness (white gives
// no ink, black the most), so pages of black or white pixels give known dots.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/test_machine.h"
#include "platform/types.h"

namespace qv::testing {

// Where the tests put the library, as the caller names it.
inline constexpr std::string_view kColorDataPath = "C:\\WINDOWS\\system32\\spool\\drivers\\w32x86\\3\\qvtestclr1.dll";

// The CTABLEBLOCK bytes.
std::vector<BYTE> makeColorTableBlock();

enum class ColorDataKind { Good, WithoutColorTable, NotAContainer };

// Writes the library at kColorDataPath on the machine.
void writeColorData(const platform::ScopedMachine& machine, ColorDataKind kind = ColorDataKind::Good);

}  // namespace qv::testing
