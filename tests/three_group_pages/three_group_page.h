// Pages of the three-group head (models rj, rn and rt) made for the
// end-to-end tests: random lines with a blank stretch longer than the head,
// printed through FCStartDoc ... FCEndDoc with the model's real writer, and
// the check that a decoded page holds exactly the dots that went in.
#pragma once

#include <cstdint>
#include <functional>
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
  // Every line's black is due in cyan, magenta and yellow instead.
  bool compositeBlack = false;
};

// The line y of a page of count lines, rows of rowBytes; no planes: blank.
using LineMaker = std::function<Line(DWORD y, DWORD count, DWORD rowBytes)>;

// Prints one page of the case on the model with the lines given; the stream
// is whatever the formatter's output callback received.
Printed printLines(const ModelDescriptor& model, const PageCase& c, const LineMaker& lineAt);

// Prints one page of random lines of the case on the model.
Printed printPage(const ModelDescriptor& model, const PageCase& c, unsigned seed);

// Whether the model prints the case's black through the colour pen.
bool printsCompositeBlack(const ModelDescriptor& model, const PageCase& c);

// Every ink of the decoded page against the lines that went in; an ink the
// page does not name must stay blank.
void expectSameDots(const PageCase& c, const Printed& p, const decode::DecodedPage& got);

// Each row's first pass on a page of solid lines printed through checker
// masks, for one ink: 0 when the first swath to reach the row fired its
// even columns only, 1 its odd columns only, kWholeRow when it fired both,
// kNeverPrinted when no swath did. The stream is decoded cut after each of
// its swaths in turn.
constexpr int kWholeRow = -2, kNeverPrinted = -1;
std::vector<int> firstPassColumns(const Bytes& stream, const decode::DecodeSettings& settings, decode::Ink ink);

// The checker mask's first pass on a row: the pattern 0x55 (odd columns) on
// even rows, 0xAA on odd ones, whatever swaths came before; every colour
// row of the page starts so. The case prints solid lines through checkers.
void expectCheckerPhaseOfTheRowAlone(const ModelDescriptor& model, const PageCase& c);

}  // namespace qv::three_group_pages
