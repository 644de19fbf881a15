// The ink each row of a Raster_Line prints as, by the print-mode code the
// formatter gives the page: each of cyan, magenta and yellow as one, two or
// four bit planes in turn, then light cyan and light magenta, black last.
// Written from the modes, not from the formatter's tables, so that the
// end-to-end tests predict the decoded dots on their own.
#pragma once

#include <cstdint>
#include <vector>

#include "decode/decoder.h"

namespace qv::decode::testing {

// Empty for a code no mode has.
inline std::vector<Ink> rasterLineInks(int32_t printModeCode) {
  using enum Ink;
  int perColour = 1;
  bool light = false, black = true;
  switch (printModeCode) {
    case 10: return {Black};
    case 11: black = false; break;
    case 12: break;
    case 13: perColour = 2, black = false; break;
    case 14: perColour = 2; break;
    case 15: light = true; break;
    case 16: perColour = 2, black = false; break;
    case 17: perColour = 2; break;
    case 18: perColour = 4, black = false; break;
    case 19: perColour = 4; break;
    case 20: perColour = 2, light = true; break;
    default: return {};
  }
  std::vector<Ink> rows;
  for (Ink c : {Cyan, Magenta, Yellow}) rows.insert(rows.end(), static_cast<size_t>(perColour), c);
  if (light) rows.insert(rows.end(), {LightCyan, LightMagenta});
  if (black) rows.push_back(Black);
  return rows;
}

// The planes of one ink in a line of the code, in row order.
inline std::vector<size_t> rowsOfInk(int32_t printModeCode, Ink ink) {
  const std::vector<Ink> inks = rasterLineInks(printModeCode);
  std::vector<size_t> rows;
  for (size_t r = 0; r < inks.size(); ++r)
    if (inks[r] == ink) rows.push_back(r);
  return rows;
}

}  // namespace qv::decode::testing
