// Builds protocol-B jobs (model rh) for the decoder's tests: drives the real
// protocol-B writer with swaths laid out from known page dots as the swath
// planner lays them out (nozzle windows, nozzle shifts, plane spacing,
// sub-rows, directions, advances).
#pragma once

#include <cstdint>
#include <random>
#include <set>
#include <vector>

#include "decode/decoder.h"
#include "support/job_builder.h"

namespace qv::decode::testing {

struct JobSettingsB {
  int32_t resolutionCode = 1;
  int32_t printModeCode = 17;
  uint16_t leftMargin = 0, topMargin = 0;
  // colour and mono bidirectional values, horizontal adjustment, vertical adjustment + 3
  uint8_t colourBidi = 10, monoBidi = 10, horizontal = 7, vertical = 7;
  uint8_t skewAdjust = 2;
  uint32_t mediaType = 0, mediaSource = 0;
  bool compress = true;
  uint16_t lineBytes = 600;
  uint16_t pageLines = 3300;
};

struct SwathSpecB {
  uint32_t pen;        // 1 colour, 2 black
  int32_t row;         // planning row
  uint32_t direction;  // 1, 2
  int32_t subRow = 0;
};

class JobBuilderB {
 public:
  explicit JobBuilderB(const JobSettingsB& settings) : job_(settings) {}

  DecodeSettings settings() const;
  // Random dots the swath can print: under its active nozzles, on its sub-row.
  std::set<Dot> randomDots(const SwathSpecB& s, std::mt19937& rng, int count) const;
  // A document of one page with these swaths, each printing its dots.
  Bytes build(const std::vector<SwathSpecB>& swaths, const std::vector<std::set<Dot>>& dots, bool abort = false) const;

 private:
  JobSettingsB job_;
};

}  // namespace qv::decode::testing
