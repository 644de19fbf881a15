// A command writer for tests: records every page and every swath (with a copy
// of its data) that the swath planner hands over, into the Capture that the
// test has in scope. Writes no printer bytes.
#pragma once

#include <cstdint>
#include <vector>

#include "command_writer.h"

namespace qv::formatter::testing {

struct CapturedSwath {
  SwathDescriptor descriptor;            // as handed to OutputSwath
  std::vector<uint8_t> data;             // wGroupCount × bGroupBytes bytes from pData
  std::vector<uint8_t> nozzleDots;       // the per-nozzle dots, when the swath had them
  // Row-major swaths (bRowBytes set): each plane's rows of bRowBytes, where
  // a protocol-B writer reads them (a black swath has one plane).
  std::vector<std::vector<uint8_t>> planes;
  int page = 0;
  uint32_t swathBytes = 0, marginBytes = 0;
};

struct Capture {
  std::vector<uint8_t> alignment;        // the StartDoc record
  std::vector<PageSetup> pages;
  std::vector<CapturedSwath> swaths;
  std::vector<uint8_t> densityChecks;    // SetDensityCheck per page
  int startDocs = 0, endPages = 0, endDocs = 0, parks = 0;
  int64_t skewPattern = -1, skewAdjust = -1;  // as the document set them
  int abortFlag = -1;
  bool keepData = true;                  // false: count swaths only
  int32_t failStartPage = 0;             // non-zero: StartPage answers −1
};

// Makes the recorder into the current capture; pass as CommandWriterFactory.
CommandWriter* makeCapturingWriter(const ModelDescriptor& model);

// Installs a capture for the writers made while it lives.
class CaptureScope {
 public:
  explicit CaptureScope(Capture& capture);
  ~CaptureScope();
  CaptureScope(const CaptureScope&) = delete;
  CaptureScope& operator=(const CaptureScope&) = delete;

 private:
  Capture* previous_;
};

}  // namespace qv::formatter::testing
