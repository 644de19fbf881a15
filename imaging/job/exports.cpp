// The imaging core's exports, once for both record families: the caller's
// codes are mapped to the core's enumerations here and the work is handed to
// the printer model and the print job. Results are 1 (success) or 0; no C++
// exception crosses this edge.
#include <cstring>
#include <type_traits>

#include "colour/color_table.h"
#include "job/core_enums.h"
#include "imaging/core_api.h"
#include "job/inkjet_printer.h"
#include "platform/modules.h"
#include "job/page.h"
#include "job/print_job.h"
#include "colour/rgb_image_32.h"

namespace qv::imaging {
namespace {

constexpr BYTE kSuccess = 1;
constexpr BYTE kFailure = 0;
constexpr const char* kColorTableName = "#101";
constexpr const char* kColorTableType = "CTABLEBLOCK";
constexpr DWORD kLow16 = 0xFFFF;

template <class Block>
constexpr bool kFamilyARecord = std::is_same_v<Block, IPC_Block>;

// The one translation point: anything thrown inside (exhausted memory, a
// formatter that throws) becomes the documented failure result.
template <class F>
BYTE guarded(F&& work) noexcept {
  try {
    return work();
  } catch (...) {
    return kFailure;
  }
}

// Caller code -> core value (applied on every call that uses them).
DWORD mapQuality(DWORD code) {
  switch (code) {
    case 1: return index(Print_Quality::Draft);
    case 3: return index(Print_Quality::Presentation);
    case 4: return index(Print_Quality::Best);
    default: return index(Print_Quality::Normal);
  }
}

DWORD mapDocumentType(DWORD code) {
  switch (code) {
    case 1: return index(Document_Type::GRAPHIC);
    case 2: return index(Document_Type::BUSINESS);
    default: return index(Document_Type::PHOTO);
  }
}

// Caller paper codes of the L and 2L photo sizes.
constexpr DWORD kPaperCodeL = 34;
constexpr DWORD kPaperCode2L = 35;

DWORD mapPaperSize(const ModelDescriptor& model, DWORD code) {
  if ((code >= 1 && code <= 3) || (code >= 5 && code <= 33)) return code;
  if (model.core.photoSizesL && code == kPaperCodeL) return paper::Size_L;
  if (model.core.photoSizesL && code == kPaperCode2L) return paper::Size_2L;
  return paper::Size_Letter;
}

DWORD mapMediaType(DWORD code) {
  switch (code) {
    case 2: return index(Media_Type::Coated_paper);
    case 3: return index(Media_Type::Glossy_paper);
    case 4: return index(Media_Type::Transparency);
    case 5: return index(Media_Type::Iron_on_transfer);
    case 6: return index(Media_Type::Greeting_Card);
    default: return index(Media_Type::Plain_paper);
  }
}

DWORD mapSource(DWORD code) {
  switch (code) {
    case 2: return index(Paper_Source::Manual_Feed);
    case 4: return index(Paper_Source::tray2);
    default: return index(Paper_Source::tray1);
  }
}

DWORD mapInkset(DWORD code) { return code <= index(Inkset::CMYKcm) ? code : index(Inkset::Unknown); }

DWORD mapHalftone(DWORD code) {
  switch (code) {
    case 1: return index(Halftone_Algorithm::Quality_Diffusion_Algorithm);
    case 2: return index(Halftone_Algorithm::Speed_Diffusion_Algorithm);
    case 3: return index(Halftone_Algorithm::Bayer_Matrix_Algorithm);
    case 4: return index(Halftone_Algorithm::Cluster_Matrix_Algorithm);
    default: return index(Halftone_Algorithm::Automatic_Algorithm);
  }
}

// Colour mode 2 exists where the colour tables know it; else it is mode 1.
DWORD mapColorMode(const ModelDescriptor& model, DWORD code) {
  if (code == 1) return 0;
  if (code == 2 && model.colorTables.colourMode2) return 2;
  return 1;
}

DWORD mapPrinterId(DWORD code) {
  return code >= Inkjet_Printer::kFirstPrinterId && code <= Inkjet_Printer::kLastPrinterId ? code : 0;
}

// The one translation of a job result to the exports' 1 or 0.
template <class Result>
BYTE succeeded(Result r) {
  return codeOf(r) == 0 ? kSuccess : kFailure;
}

Inkjet_Printer* printerOf(const auto* b) { return static_cast<Inkjet_Printer*>(b->pPrinter); }
Print_Job* jobOf(const auto* b) { return static_cast<Print_Job*>(b->pJob); }
RGB_Image_32* bandImageOf(const auto* b) { return static_cast<RGB_Image_32*>(b->pBandImage); }

// A custom envelope prints with colour ink only, as the other envelopes do.
template <class Block>
void applyPaperCode32Rule(const ModelDescriptor& model, Block* b) {
  if (model.core.colourOnlyOnEnvelopes && b->dwPaperSize == paper::Size_custom_env &&
      (b->dwInkset == index(Inkset::CMYK) || b->dwInkset == index(Inkset::CMYKcm)))
    b->dwInkset = index(Inkset::CMY);
}

// The colour-data path, read no further than its buffer; nothing when the
// buffer is missing or holds no terminator.
bool readColorDataPath(const char* buffer, char (&path)[kColorDataPathBytes]) {
  if (!buffer) return false;
  const void* end = std::memchr(buffer, '\0', kColorDataPathBytes);
  if (!end) return false;
  std::memcpy(path, buffer, static_cast<const char*>(end) - buffer + 1);
  return true;
}

// Loads the colour-data library as data and locks its table. A library whose
// table cannot be had is freed at once, so a failed create leaves nothing behind.
template <class Block>
bool loadColorTable(Block* b, DWORD* tableBytes) {
  char path[kColorDataPathBytes];
  if (!readColorDataPath(b->pColorDataPath, path)) return false;
  HMODULE library = LoadLibraryExA(path, nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!library) return false;
  HRSRC resource = FindResourceA(library, kColorTableName, kColorTableType);
  HGLOBAL loaded = resource ? LoadResource(library, resource) : nullptr;
  const void* locked = loaded ? LockResource(loaded) : nullptr;
  if (!locked) {
    FreeLibrary(library);
    return false;
  }
  b->hColorData = library;
  b->pColorTable = static_cast<const BYTE*>(locked);
  *tableBytes = SizeofResource(library, resource);
  return true;
}

template <class Block>
BYTE createPrinter(const CoreBinding& core, Block* b) {
  // A record that already holds a printer would lose it.
  if (b->pPrinter || b->pJob) return kFailure;
  DWORD tableBytes = kColorTableSizeUnknown;
  if (!b->pColorTable && !loadColorTable(b, &tableBytes)) return kFailure;
  b->dwReserved = 0;
  b->pPrinter = new Inkjet_Printer(*core.model, *core.formatter, b->pColorTable, tableBytes);
  if constexpr (kFamilyARecord<Block>) printerOf(b)->Set_Printer_Id(mapPrinterId(b->dwPrinterId));
  b->pJob = new Print_Job(*printerOf(b));
  return b->pJob ? kSuccess : kFailure;
}

template <class Block>
BYTE createJob(const CoreBinding& core, Block* b) {
  const DWORD quality = mapQuality(b->dwQuality);
  const DWORD documentType = mapDocumentType(b->dwDocumentType);
  Print_Job* job = jobOf(b);
  Inkjet_Printer* printer = printerOf(b);
  if (!job || !printer) return kFailure;
  printer->Set_Alignment_Adjustment_Values(b->pAlignmentValues);
  applyPaperCode32Rule(*core.model, b);
  printer->Ink().Set_Inkset(mapInkset(b->dwInkset));
  printer->Set_Edge_Detect(b->bEdgeDetect != 0);
  return succeeded(job->Create_Job(b->pOutputCallback, &b->dwJobId, quality, documentType));
}

template <class Block>
BYTE startPage(const CoreBinding& core, Block* b) {
  Print_Job* job = jobOf(b);
  Inkjet_Printer* printer = printerOf(b);
  if (!job || !printer) return kFailure;
  const DWORD documentType = mapDocumentType(b->dwDocumentType);
  printer->Set_Alignment_Adjustment_Values(b->pAlignmentValues);
  Media_Info& media = printer->Media();
  media.set_Size(mapPaperSize(*core.model, b->dwPaperSize));
  media.set_Source(mapSource(b->dwMediaSource));
  media.set_Type(mapMediaType(b->dwMediaType));
  applyPaperCode32Rule(*core.model, b);
  printer->Ink().Set_Inkset(mapInkset(b->dwInkset));
  if constexpr (kFamilyARecord<Block>) {
    printer->Set_Borderless(b->bBorderless);
    media.set_top_margin(b->dwTopMargin);
    media.set_left_margin(b->dwLeftMargin);
    media.set_bottom_margin(b->dwBottomMargin);
    media.set_right_margin(b->dwRightMargin);
    printer->Set_Page_Option(b->bPageOption == 1);
  } else {
    // The short record keeps a margin the caller leaves at zero.
    if (b->dwTopMargin) media.set_top_margin(b->dwTopMargin);
    if (b->dwLeftMargin) media.set_left_margin(b->dwLeftMargin);
    if (b->dwBottomMargin) media.set_bottom_margin(b->dwBottomMargin);
    if (b->dwRightMargin) media.set_right_margin(b->dwRightMargin);
  }
  return succeeded(job->Start_Page(b->dwJobId, documentType, mapHalftone(b->dwHalftone)));
}

template <class Block>
BYTE sendRgbImage(const CoreBinding& core, Block* b) {
  Print_Job* job = jobOf(b);
  if (!job) return kFailure;
  const DWORD length = b->dwBandLength & kLow16;
  const DWORD height = b->dwBandHeight & kLow16;
  const DWORD rowBytes = b->dwBandRowBytes & kLow16;
  RGB_Image_32* image = bandImageOf(b);
  if (!image) {
    image = new RGB_Image_32(*core.model, length, height, rowBytes, b->pBandData);
    b->pBandImage = image;
  } else {
    image->Rebind(length, height, rowBytes, b->pBandData);
  }
  image->Set_Color_Mode(mapColorMode(*core.model, b->dwColorMode));
  return succeeded(job->Send_Band(b->dwJobId, *image, b->dwBandX, b->dwBandY));
}

template <class Block>
void deleteBandImage(Block* b) {
  delete bandImageOf(b);
  b->pBandImage = nullptr;
}

template <class Block>
BYTE endPage(Block* b) {
  Print_Job* job = jobOf(b);
  const bool ended = job && job->End_Page(b->dwJobId) == EndPageResult::Ended;
  deleteBandImage(b);
  if (!ended) return kFailure;
  const Ink_Counters& ink = printerOf(b)->Page_Ink();
  switch (b->dwInkset) {
    case index(Inkset::Black): b->dwInkBlack = ink.black; break;
    case index(Inkset::CMYKcm):
      b->dwInkFifth = ink.fifth;
      b->dwInkSixth = ink.sixth;
      [[fallthrough]];
    case index(Inkset::CMYK): b->dwInkBlack = ink.black; [[fallthrough]];
    case index(Inkset::CMY):
      b->dwInkCyan = ink.cyan;
      b->dwInkMagenta = ink.magenta;
      b->dwInkYellow = ink.yellow;
      break;
    default: break;
  }
  return kSuccess;
}

template <class Block>
BYTE endJob(Block* b) {
  Print_Job* job = jobOf(b);
  Inkjet_Printer* printer = printerOf(b);
  if (!job || !printer) return kFailure;
  printer->Set_Job_Aborted_Flag(b->dwAbortJob);
  return succeeded(job->End_Job(b->dwJobId));
}

// Safe on a partly created record: each step runs only when its field is set.
// An open page's band image goes too, so the record can be reused.
template <class Block>
void destroyPrinter(Block* b) {
  deleteBandImage(b);
  delete jobOf(b);
  b->pJob = nullptr;
  delete printerOf(b);
  b->pPrinter = nullptr;
  if (b->pColorTable) {
    b->pColorTable = nullptr;
    b->dwReserved = 0;
  }
  // Freed whenever it is held, also when its table never loaded.
  if (b->hColorData) {
    FreeLibrary(b->hColorData);
    b->hColorData = nullptr;
  }
}

template <class Block>
BYTE startCartInstall(const CoreBinding& core, Block* b) {
  const BYTE result = createJob(core, b);
  if (result == kSuccess) jobOf(b)->Start_Cart_Install();
  return result;
}

template <class Block>
BYTE endCartInstall(Block* b) {
  if (Print_Job* job = jobOf(b)) job->End_Cart_Install();
  return endJob(b);
}

}  // namespace

#define QV_CORE_EXPORTS(Block)                                                                        \
  BYTE IPCcreate_printer(const CoreBinding& core, Block* b) noexcept {                                \
    return b ? guarded([&] { return createPrinter(core, b); }) : kFailure;                            \
  }                                                                                                   \
  void IPCdestroy_printer(const CoreBinding&, Block* b) noexcept {                                    \
    if (b) guarded([&] { destroyPrinter(b); return kSuccess; });                                      \
  }                                                                                                   \
  BYTE IPCsend_rgb_image(const CoreBinding& core, Block* b) noexcept {                                \
    return b ? guarded([&] { return sendRgbImage(core, b); }) : kFailure;                             \
  }                                                                                                   \
  BYTE IPCend_job(const CoreBinding&, Block* b) noexcept {                                            \
    return b ? guarded([&] { return endJob(b); }) : kFailure;                                         \
  }                                                                                                   \
  BYTE IPCend_page(const CoreBinding&, Block* b) noexcept {                                           \
    return b ? guarded([&] { return endPage(b); }) : kFailure;                                        \
  }                                                                                                   \
  BYTE IPCcreate_job(const CoreBinding& core, Block* b) noexcept {                                    \
    return b ? guarded([&] { return createJob(core, b); }) : kFailure;                                \
  }                                                                                                   \
  BYTE IPCstart_page(const CoreBinding& core, Block* b) noexcept {                                    \
    return b ? guarded([&] { return startPage(core, b); }) : kFailure;                                \
  }                                                                                                   \
  BYTE IPCstart_cart_install(const CoreBinding& core, Block* b) noexcept {                            \
    return b ? guarded([&] { return startCartInstall(core, b); }) : kFailure;                         \
  }                                                                                                   \
  BYTE IPCend_cart_install(const CoreBinding&, Block* b) noexcept {                                   \
    return b ? guarded([&] { return endCartInstall(b); }) : kFailure;                                 \
  }

QV_CORE_EXPORTS(IPC_Block)
QV_CORE_EXPORTS(IPC_Block_B)

#undef QV_CORE_EXPORTS

BYTE IPCmark_frame(IPC_Block_B* b) noexcept {
  Inkjet_Printer* printer = b ? printerOf(b) : nullptr;
  if (!printer) return kFailure;
  return guarded([&] {
    // The formatter is the page's threads' until the rows sent have passed.
    if (Print_Job* job = jobOf(b); job && job->Current_Page()) job->Current_Page()->Finish_Rows();
    printer->Product_Returns();
    return kSuccess;
  });
}

}  // namespace qv::imaging
