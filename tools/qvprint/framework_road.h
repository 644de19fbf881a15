// qvprint's default road: the pages through the driver framework's host
// into a spooler job on a printer of the model, as an application prints.
//
//   printer      "QV <m>" of the machine, added with the model's driver on
//                first use (its UI library fills the store)
//   --inkset     cartridges of that ink set written into the store
//   devmode      quality, media, paper and orientation as public fields;
//                Presentation as the private devmode's print-quality item
//   pages        drawn at the render resolution, handed to qv<m>rend.so
//                through the host's DDI calls and FilterGraphics
//   spool file   handed to the caller as a file once the job completes
//                (never read whole), then the job is deleted, or left
//                queued for the spooler (the spooler road)
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "expected.h"
#include "options.h"
#include "picture/page_geometry.h"
#include "platform/types.h"

namespace qv::qvprint {

// The printable area of the page the application draws on.
picture::PageGeometry applicationPage(const Options& o);
// The sheet the printer prints on (portrait), for the preview.
picture::PageGeometry sheetOf(const Options& o);

// The public devmode and its private bytes for the options.
std::vector<uint8_t> devmodeFor(const Options& o);

struct FrameworkResult {
  uint32_t inkset = 2;         // the core's ink set of the printer's cartridges
  DWORD jobId = 0;
  std::u16string printer;
};

struct FrameworkJob {
  // Given the completed job's spool file while the job still holds it,
  // to copy it as a stream; its failure fails the job.
  std::function<Status(const std::string& spoolFile)> takeSpool;
  // The printer is made ready for the spooler host first and the finished
  // job stays in its queue.
  bool keepQueued = false;
  // Once the printer is ready and its ink set known, before the document
  // starts (the rendering library then checks the printer): a failure
  // ends the job before it exists.
  std::function<Status(const std::u16string& printer, uint32_t inkset)> beforeDocument;
  // Made before the document starts and dropped once it has (the check
  // before it may wait on the printer): what watches that wait.
  std::function<std::shared_ptr<void>()> watchDocumentStart;
  // The words for a document the rendering library refused at its start,
  // given the last error it left and the framework's own words.
  std::function<std::string(DWORD lastError, const std::string& detail)> explainRefusal;
};

// The rows of one page, top down, as the application draws them.
class PageRows {
 public:
  virtual ~PageRows() = default;
  // `count` rows of the printable width from row `first`, 3 bytes a pixel,
  // packed, where they lie: they stay until the next call. Asked in order,
  // a band of the framework's at a time.
  virtual Expected<const uint8_t*> lend(uint32_t first, uint32_t count) = 0;
};
// Opens page n (1-based).
using PageOpener = std::function<Expected<std::unique_ptr<PageRows>>(size_t page)>;

Expected<FrameworkResult> printThroughFramework(const Options& o, const PageOpener& open,
                                                const FrameworkJob& how = {});

}  // namespace qv::qvprint
