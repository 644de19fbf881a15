// Pages of the three-group head (models rj, rn and rt) made for the
// end-to-end tests: random lines with a blank stretch longer than the head,
// printed through FCStartDoc ... FCEndDoc with the model's real writer, and
// the check that a decoded page holds exactly the dots that went in.
#pragma once

#include <cstdint>
#include <vector>

#include "decode/decoder.h"
#include "models/model.h"
#include "platform/types.h"

namespace qv::three_group_pages {

struct PageCase {
  const char* name;
  BYTE quality, mediaType, planes, bitsPerPixel;
  int32_t resolution, mode;
  BYTE verticalAdj = 8;
  BYTE compress = 1;
  bool solid = false;  // every printed line full across: black swaths too dense to print in one pass
  BYTE documentType = 0;  // 2: a photo
};

using Bytes = std::vector<uint8_t>;

// One line of the page: a row per colour in raster order, empty where the
// colour is blank.
struct Line {
  std::vector<Bytes> planes;
  DWORD first = 0, end = 0;
};

struct Printed {
  Bytes stream;
  DWORD rowBytes = 0;
  std::vector<Line> lines;
};

// Prints one page of the case on the model; the stream is whatever the
// formatter's output callback received.
Printed printPage(const ModelDescriptor& model, const PageCase& c, unsigned seed);

// Every ink of the decoded page against the lines that went in; an ink the
// page does not name must stay blank.
void expectSameDots(const PageCase& c, const Printed& p, const decode::DecodedPage& got);

}  // namespace qv::three_group_pages
