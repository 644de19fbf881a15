#include "core_print_job.h"

#include <algorithm>

namespace qv::qvprint {
namespace {

// Job-record codes the rendering plug-in sends for a plain sheet.
constexpr DWORD kPrinterId = 1;         // what the plug-in passes for every printer
constexpr DWORD kPaperCustom = 29;      // every paper class but banner and envelope
constexpr DWORD kSourceAuto = 1;        // the automatic bin's source code
constexpr DWORD kDraftHalftone = 2;     // halftone code the plug-in sets at Draft
constexpr uint8_t kBlankByte = 0xFF;    // 24-bit white

bool isBlankLine(const uint8_t* rgb, uint32_t bytes) {
  return std::all_of(rgb, rgb + bytes, [](uint8_t b) { return b == kBlankByte; });
}

}  // namespace

CorePrintJob::CorePrintJob(const CoreExports& core, OUTPUT_WRITE_FN write, void* context) : core_(core) {
  callback_.pfnWrite = write;
  callback_.pContext = context;
}

CorePrintJob::~CorePrintJob() { abandon(); }

void CorePrintJob::abandon() {
  if (!open_) return;
  open_ = false;
  (void)core_.endPage(&block_);
  (void)core_.endJob(&block_);
  core_.destroyPrinter(&block_);
}

Status CorePrintJob::startDoc(const JobSettings& s) {
  if (open_) return Error{"a document is already open"};
  if (s.colorDataPath.size() >= colorPath_.size())
    return Error{"colour-data path " + s.colorDataPath + " does not fit the " + std::to_string(colorPath_.size()) +
                 "-byte path buffer of the job record"};
  block_ = IPC_Block{};
  alignment_.fill(0);  // no alignment values are stored for this printer
  colorPath_.fill(0);
  std::copy(s.colorDataPath.begin(), s.colorDataPath.end(), colorPath_.begin());
  block_.pAlignmentValues = alignment_.data();
  block_.pColorDataPath = colorPath_.data();
  block_.dwPrinterId = kPrinterId;
  block_.pOutputCallback = &callback_;
  block_.dwQuality = static_cast<DWORD>(s.quality);
  if (s.quality == picture::QualityCode::Draft) block_.dwHalftone = kDraftHalftone;
  block_.dwInkset = s.inkset;
  settings_ = s;
  open_ = true;
  if (core_.createPrinter(&block_) != 1)
    return Error{"the imaging core could not create the printer (IPCcreate_printer failed); is " +
                 s.colorDataPath + " a colour-data file with a colour table?"};
  return {};
}

Status CorePrintJob::startPage(const picture::PageGeometry& page) {
  if (!open_) return Error{"no document is open"};
  // Portrait: the plug-in passes the printable height as the bottom edge and
  // the sheet's width as the right edge.
  block_.dwPaperSize = kPaperCustom;
  block_.dwMediaSource = kSourceAuto;
  block_.dwMediaType = settings_.mediaType;
  block_.dwInkset = settings_.inkset;
  block_.dwBandX = 0;
  block_.dwBandY = 0;
  block_.dwTopMargin = page.offsetY;
  block_.dwLeftMargin = page.offsetX;
  block_.dwBottomMargin = page.printableHeight;
  block_.dwRightMargin = page.physicalWidth;
  if (block_.dwJobId == 0 && core_.createJob(&block_) != 1)
    return Error{"the imaging core refused to start the job (IPCcreate_job failed)"};
  // Ends the page before; on the first page there is none and the core says so.
  if (core_.endPage(&block_) != 1 && pages_ > 0)
    return Error{"the imaging core could not end page " + std::to_string(pages_) + " (IPCend_page failed)"};
  if (core_.startPage(&block_) != 1)
    return Error{"the imaging core refused to start page " + std::to_string(pages_ + 1) +
                 " (IPCstart_page failed)"};
  ++pages_;
  return {};
}

Status CorePrintJob::sendScanLine(const uint8_t* rgb, uint32_t bytes) {
  if (!open_ || pages_ == 0) return Error{"no page is open"};
  const DWORD y = block_.dwBandY;
  if (bytes != 0 && !isBlankLine(rgb, bytes)) {
    block_.dwColorMode = bandFlag_;
    block_.dwBandHeight = 1;
    block_.dwBandRowBytes = bytes;
    block_.dwBandLength = bytes / 3;
    block_.pBandData = rgb;
    if (core_.sendRgbImage(&block_) != 1)
      return Error{"the imaging core refused scan line " + std::to_string(y) + " of page " + std::to_string(pages_) +
                   " (IPCsend_rgb_image failed)"};
  }
  block_.dwBandY = y + 1;
  return {};
}

Status CorePrintJob::endDoc() {
  if (!open_) return Error{"no document is open"};
  open_ = false;
  const bool pageEnded = pages_ == 0 || core_.endPage(&block_) == 1;
  const bool jobEnded = core_.endJob(&block_) == 1 || pages_ == 0;
  core_.destroyPrinter(&block_);
  if (!pageEnded) return Error{"the imaging core could not end page " + std::to_string(pages_) + " (IPCend_page failed)"};
  if (!jobEnded) return Error{"the imaging core could not end the job (IPCend_job failed)"};
  return {};
}

}  // namespace qv::qvprint
