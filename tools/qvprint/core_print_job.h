// One document driven through the imaging core's exports the way the
// rendering plug-in drives it: the same job-record fields, filled at the same
// moments, and the exports called in the same order.
//
//   startDoc   record zero-filled with its alignment and colour-path buffers;
//              printer id, colour-data path, alignment, output callback,
//              quality (halftone 2 at Draft), inkset; IPCcreate_printer
//   startPage  paper size, source, media, inkset, band origin 0, margins;
//              IPCcreate_job on the first page, IPCend_page of the page
//              before, IPCstart_page
//   scan line  a blank line only advances dwBandY; any other goes to
//              IPCsend_rgb_image as a band of one row, mirrored on iron-on
//              media
//   endDoc     IPCend_page, IPCend_job, IPCdestroy_printer
//
// Only the core's command stream is written: the plug-in's status packets and
// eject buffer belong to the spooler's road, which qvprint does not play.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core_library.h"
#include "expected.h"
#include "picture/page_geometry.h"

namespace qv::qvprint {

struct JobSettings {
  picture::QualityCode quality = picture::QualityCode::Normal;
  uint32_t mediaType = 1;  // job-record media code, 1 plain .. 6 card
  uint32_t inkset = 2;     // 0 black, 1 CMY, 2 CMYK, 3 CMYKcm
  std::string colorDataPath;
};

class CorePrintJob {
 public:
  // `write` receives every block of the command stream, in order.
  CorePrintJob(const CoreExports& core, OUTPUT_WRITE_FN write, void* context);
  // A document still open is finished as when the device goes away with a
  // job open: end page, end job, destroy, without error checks.
  ~CorePrintJob();
  CorePrintJob(const CorePrintJob&) = delete;
  CorePrintJob& operator=(const CorePrintJob&) = delete;

  Status startDoc(const JobSettings& settings);
  Status startPage(const picture::PageGeometry& page);
  // One scan line of the printable area: 3 bytes per pixel.
  Status sendScanLine(const uint8_t* rgb, uint32_t bytes);
  Status endDoc();

  uint32_t pagesStarted() const { return pages_; }
  // The job record as the core left it, ink counters of the last ended page included.
  const IPC_Block& record() const { return block_; }

 private:
  void abandon();
  // One call of the core with the record it takes.
  template <class R>
  R call(R (*fn)(IPC_Block*));

  const CoreExports& core_;
  JobSettings settings_;
  IPC_Block block_{};
  IPC_Block_B familyBlock_{};  // what a core of family B's record is handed, kept for its whole job
  std::array<BYTE, kAlignmentValueCount> alignment_{};
  std::array<char, kColorDataPathBytes> colorPath_{};
  Output_Callback callback_{};
  std::vector<uint8_t> mirror_;  // an iron-on page's scan line, mirrored
  bool open_ = false;
  uint32_t pages_ = 0;
  // Unidrv's band flag (command callbacks 70/71); nothing here changes it.
  DWORD bandFlag_ = 0;
};

}  // namespace qv::qvprint
