// Builds protocol-A jobs for the decoder's tests: drives the real command
// writer with swaths laid out from known page dots the way the swath planner
// lays them out (nozzle rows, nozzle shifts, sub-rows, directions, advances).
#pragma once

#include <cstdint>
#include <random>
#include <set>
#include <tuple>
#include <vector>

#include "protocol_a/command_writer_a.h"
#include "decode/decoder.h"

namespace qv::decode::testing {

using Bytes = std::vector<uint8_t>;

// One dot of the page: ink, row (print rows) and pixel (raster columns).
using Dot = std::tuple<Ink, int32_t, int32_t>;

struct JobSettings {
  ModelId model = ModelId::kf;
  uint8_t printerId = 0;
  int32_t resolutionCode = 1;
  int32_t printModeCode = 12;
  uint16_t leftMargin = 0, topMargin = 0;
  uint8_t colourBidi = 10, monoBidi = 10, horizontal = 7, vertical = 7;
  bool borderless = false;
  std::array<uint16_t, 4> overspill{};
  bool compress = true;
  bool joinPages = false;     // pages follow on one sheet without an eject
  uint16_t lineBytes = 600;   // bytes per raster line: the width of the page's sheet
};

struct SwathSpec {
  uint32_t pen;        // 1 colour, 2 black, 5 photo
  int32_t row;         // planning row
  uint32_t direction;  // 1, 2
  int32_t subRow = 0;
};

// A page's swaths and the dots each prints.
struct PageSpec {
  std::vector<SwathSpec> swaths;
  std::vector<std::set<Dot>> dots;
};

class JobBuilder {
 public:
  explicit JobBuilder(const JobSettings& settings);
  ~JobBuilder();

  DecodeSettings settings() const;
  // Rows a nozzle of the pen's colour c prints at this planning row.
  std::vector<int32_t> nozzleRows(uint32_t pen, int c, int32_t planningRow) const;
  // Random dots that the swath can print: rows under its nozzles, pixels on its sub-row.
  std::set<Dot> randomDots(const SwathSpec& s, std::mt19937& rng, int count) const;

  // Writes a document of one page with these swaths, each printing its dots.
  Bytes build(const std::vector<SwathSpec>& swaths, const std::vector<std::set<Dot>>& dots, bool abort = false);
  // Writes a document of these pages.
  Bytes buildPages(const std::vector<PageSpec>& pages, bool abort = false);

 private:
  struct Laid {
    std::vector<uint8_t> buffer;
    formatter::SwathDescriptor d{};
  };
  Laid lay(const SwathSpec& s, const std::set<Dot>& dots) const;

  JobSettings job_;
};

}  // namespace qv::decode::testing
