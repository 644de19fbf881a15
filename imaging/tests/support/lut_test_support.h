// Shared by the LUT engine tests: the colour converter sets every engine is
// run with, and random tables to run them over.
#pragma once

#include <random>
#include <vector>

#include "colour/lut_engine.h"

namespace qv::imaging::lut_test {

struct Engine_Set {
  const char* name;
  Lut_Converter_Set set;
  DWORD key;
  DWORD planes;
};
inline constexpr Engine_Set kColourSets[] = {
    {"CMY", Lut_Converter_Set::Standard, 1, 3},
    {"CMYK", Lut_Converter_Set::Standard, 2, 4},
    {"six inks", Lut_Converter_Set::Standard, 3, 6},
    {"seven inks", Lut_Converter_Set::Seven_Ink, 1, 7},
};

inline std::vector<BYTE> randomTable(DWORD bytes, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<BYTE> t(bytes);
  for (auto& b : t) b = BYTE(rng());
  return t;
}

}  // namespace qv::imaging::lut_test
