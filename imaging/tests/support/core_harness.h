// Drives the core's exports as the rendering plug-in does, for either record
// family, on a throwaway machine with the recording stand-in formatter.
#pragma once

#include <array>
#include <cstring>
#include <string_view>
#include <vector>

#include "imaging/core_api.h"
#include "job/inkjet_printer.h"
#include "models/model.h"
#include "platform/machine/test_machine.h"
#include "support/color_data_fixture.h"
#include "support/recording_formatter.h"

namespace qv::testing {

// The two record families, with one model of each.
struct FamilyA {
  using Block = IPC_Block;
  static constexpr ModelId kModel = ModelId::kd;
  static constexpr bool kIsA = true;
};
struct FamilyB {
  using Block = IPC_Block_B;
  static constexpr ModelId kModel = ModelId::rj;
  static constexpr bool kIsA = false;
};

// Caller codes the rendering plug-in sends.
inline constexpr DWORD kQualityDraft = 1, kQualityNormal = 2, kQualityPresentation = 3, kQualityBest = 4;
inline constexpr DWORD kMediaPlain = 1, kMediaGlossy = 3;
inline constexpr DWORD kInkBlack = 0, kInkCMY = 1, kInkCMYK = 2, kInkCMYKcm = 3;

struct CapturedOutput {
  std::vector<BYTE> bytes;
  DWORD calls = 0;
  DWORD result = 4321;  // what the write function answers
};

inline DWORD captureWrite(void* context, const BYTE* data, DWORD length) {
  auto* out = static_cast<CapturedOutput*>(context);
  ++out->calls;
  out->bytes.insert(out->bytes.end(), data, data + length);
  return out->result;
}

template <class Family>
class CoreHarness {
 public:
  using Block = typename Family::Block;

  explicit CoreHarness(ColorDataKind colorData = ColorDataKind::Good, ModelId model = Family::kModel)
      : core{&qv::model(model), &RecordingFormatter::api()} {
    writeColorData(machine, colorData);
    std::memcpy(path.data(), kColorDataPath.data(), kColorDataPath.size());
    b.pAlignmentValues = alignment.data();
    b.pColorDataPath = path.data();
    b.pOutputCallback = &callback;
    if constexpr (Family::kIsA) b.dwPrinterId = 1;
    b.dwQuality = kQualityNormal;
    b.dwInkset = kInkBlack;
  }
  ~CoreHarness() { imaging::IPCdestroy_printer(core, &b); }
  CoreHarness(const CoreHarness&) = delete;
  CoreHarness& operator=(const CoreHarness&) = delete;

  // The recorder takes the formatter's calls on this thread, and tests look
  // at them between the core's calls: the page's stages stay on this thread.
  BYTE createPrinter() {
    const BYTE created = imaging::IPCcreate_printer(core, &b);
    if (b.pPrinter != nullptr) static_cast<imaging::Inkjet_Printer*>(b.pPrinter)->Set_Page_Threads(1);
    return created;
  }
  void destroyPrinter() { imaging::IPCdestroy_printer(core, &b); }
  BYTE createJob() { return imaging::IPCcreate_job(core, &b); }
  BYTE startPage() { return imaging::IPCstart_page(core, &b); }
  BYTE sendImage() { return imaging::IPCsend_rgb_image(core, &b); }
  BYTE endPage() { return imaging::IPCend_page(core, &b); }
  BYTE endJob() { return imaging::IPCend_job(core, &b); }
  BYTE startCartInstall() { return imaging::IPCstart_cart_install(core, &b); }
  BYTE endCartInstall() { return imaging::IPCend_cart_install(core, &b); }

  // A Letter page with its printable area of 8 by 10 inches at the render
  // resolution of the quality the harness was given.
  void setPage(DWORD renderDpi = 600) {
    b.dwPaperSize = 1;
    b.dwMediaSource = 1;
    b.dwMediaType = kMediaPlain;
    b.dwTopMargin = 0;
    b.dwLeftMargin = 0;
    b.dwRightMargin = 8 * renderDpi;
    b.dwBottomMargin = 10 * renderDpi;
    b.dwBandX = 0;
    b.dwBandY = 0;
  }

  // Sends `rows` rows of `length` pixels of one colour at row y.
  BYTE sendRows(DWORD y, DWORD length, DWORD rows, BYTE r, BYTE g, BYTE bl) {
    pixels.assign(size_t{length} * rows * 3, 0);
    for (size_t i = 0; i < pixels.size(); i += 3) {
      pixels[i] = r;
      pixels[i + 1] = g;
      pixels[i + 2] = bl;
    }
    b.pBandData = pixels.data();
    b.dwBandHeight = rows;
    b.dwBandLength = length;
    b.dwBandRowBytes = length * 3;
    b.dwBandY = y;
    return sendImage();
  }

  // One job with one page without bands: create, job, page, end page, end job.
  bool runEmptyJob() {
    return createPrinter() == 1 && createJob() == 1 && startPage() == 1 && endPage() == 1 && endJob() == 1;
  }

  platform::ScopedMachine machine;
  RecordingFormatter fmt;
  CapturedOutput output;
  Output_Callback callback{&captureWrite, &output};
  std::array<BYTE, kAlignmentValueCount> alignment{};
  std::array<char, kColorDataPathBytes> path{};
  std::vector<BYTE> pixels;
  Block b{};
  imaging::CoreBinding core;
};

}  // namespace qv::testing
