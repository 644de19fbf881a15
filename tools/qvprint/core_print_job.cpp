#include "core_print_job.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <type_traits>

namespace qv::qvprint {
namespace {

// Job-record codes the rendering plug-in sends for a plain sheet.
constexpr DWORD kPrinterId = 1;         // what the plug-in passes for every printer
constexpr DWORD kPaperCustom = 29;      // every paper class but banner and envelope
constexpr DWORD kSourceAuto = 1;        // the automatic bin's source code
constexpr DWORD kDraftHalftone = 2;     // halftone code the plug-in sets at Draft on family A's record
constexpr uint8_t kBlankByte = 0xFF;    // 24-bit white
constexpr uint32_t kIronOnMedia = 5;    // job-record media the plug-in mirrors (devmode media 258)

bool isBlankLine(const uint8_t* rgb, uint32_t bytes) {
  return std::all_of(rgb, rgb + bytes, [](uint8_t b) { return b == kBlankByte; });
}

// The two records share every field but family A's printer id; the shared
// head lies at the same offsets in both, the ink fields after it do not.
constexpr size_t kHeadBytes = offsetof(IPC_Block, dwPrinterId);
static_assert(offsetof(IPC_Block_B, dwInkCyan) == kHeadBytes);

template <class From, class To>
void copyFields(const From& from, To* to) {
  std::memcpy(static_cast<void*>(to), &from, kHeadBytes);
  to->dwInkCyan = from.dwInkCyan;
  to->dwInkMagenta = from.dwInkMagenta;
  to->dwInkYellow = from.dwInkYellow;
  to->dwInkBlack = from.dwInkBlack;
  to->dwInkSixth = from.dwInkSixth;
  to->dwInkFifth = from.dwInkFifth;
  to->pAlignmentValues = from.pAlignmentValues;
  to->pColorDataPath = from.pColorDataPath;
  to->dwAbortJob = from.dwAbortJob;
  to->bEdgeDetect = from.bEdgeDetect;
}

}  // namespace

template <class R>
R CorePrintJob::call(R (*fn)(IPC_Block*)) {
  if (!core_.familyRecord) return fn(&block_);
  // The export's own type, which CoreLibrary stored under family A's.
  const auto own = reinterpret_cast<R (*)(IPC_Block_B*)>(fn);
  copyFields(block_, &familyBlock_);
  if constexpr (std::is_void_v<R>) {
    own(&familyBlock_);
    copyFields(familyBlock_, &block_);
  } else {
    const R r = own(&familyBlock_);
    copyFields(familyBlock_, &block_);
    return r;
  }
}

CorePrintJob::CorePrintJob(const CoreExports& core, OUTPUT_WRITE_FN write, void* context) : core_(core) {
  callback_.pfnWrite = write;
  callback_.pContext = context;
}

CorePrintJob::~CorePrintJob() { abandon(); }

void CorePrintJob::abandon() {
  if (!open_) return;
  open_ = false;
  (void)call(core_.endPage);
  (void)call(core_.endJob);
  call(core_.destroyPrinter);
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
  if (s.quality == picture::QualityCode::Draft && !core_.familyRecord) block_.dwHalftone = kDraftHalftone;
  block_.dwInkset = s.inkset;
  settings_ = s;
  open_ = true;
  if (call(core_.createPrinter) != 1)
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
  if (block_.dwJobId == 0 && call(core_.createJob) != 1)
    return Error{"the imaging core refused to start the job (IPCcreate_job failed)"};
  // Ends the page before; on the first page there is none and the core says so.
  if (call(core_.endPage) != 1 && pages_ > 0)
    return Error{"the imaging core could not end page " + std::to_string(pages_) + " (IPCend_page failed)"};
  if (call(core_.startPage) != 1)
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
    if (settings_.mediaType == kIronOnMedia) {
      // Pixels in reverse order, each pixel's bytes as they are.
      mirror_.resize(bytes);
      const uint32_t pixels = bytes / 3;
      for (uint32_t i = 0; i < pixels; ++i)
        std::memcpy(mirror_.data() + 3 * size_t{pixels - 1 - i}, rgb + 3 * size_t{i}, 3);
      block_.pBandData = mirror_.data();
    }
    if (call(core_.sendRgbImage) != 1)
      return Error{"the imaging core refused scan line " + std::to_string(y) + " of page " + std::to_string(pages_) +
                   " (IPCsend_rgb_image failed)"};
  }
  block_.dwBandY = y + 1;
  return {};
}

Status CorePrintJob::endDoc() {
  if (!open_) return Error{"no document is open"};
  open_ = false;
  const bool pageEnded = pages_ == 0 || call(core_.endPage) == 1;
  const bool jobEnded = call(core_.endJob) == 1 || pages_ == 0;
  call(core_.destroyPrinter);
  if (!pageEnded) return Error{"the imaging core could not end page " + std::to_string(pages_) + " (IPCend_page failed)"};
  if (!jobEnded) return Error{"the imaging core could not end the job (IPCend_job failed)"};
  return {};
}

}  // namespace qv::qvprint
