// The core's side of the formatter calls: the output relay, the media-size
// codes and the borderless page geometry.
#include "job/formatter_bridge.h"

#include <algorithm>

#include "imaging/ipc_block.h"

namespace qv::imaging {
namespace {

constexpr DWORD kGridDpi = 300;
// 2 mm of overspill at each edge, as dots per dot-per-inch (0.07874 inch).
constexpr uint64_t kOverspillPerDpiNum = 7874;
constexpr uint64_t kOverspillPerDpiDen = 100000;

// The hold of the formatter stage running on this thread, if any. Only the
// stage's own thread sets and reads it.
thread_local Output_Hold* tHold = nullptr;

DWORD ceilDiv(DWORD a, DWORD b) { return (a + b - 1) / b; }
uint64_t roundUp(uint64_t v, uint64_t m) { return (v + m - 1) / m * m; }

}  // namespace

Output_Hold::Capture::Capture(Output_Hold& hold) : previous_(tHold) { tHold = &hold; }

Output_Hold::Capture::~Capture() { tHold = previous_; }

void Output_Hold::Keep(void* outputCallback, const BYTE* data, DWORD length) {
  writes_.push_back({outputCallback, length});
  if (length != 0 && data != nullptr) bytes_.insert(bytes_.end(), data, data + length);
}

bool Output_Hold::Deliver() {
  bool taken = true;
  const BYTE* at = bytes_.data();
  for (const Write& w : writes_) {
    if (taken && Relay_Output(w.outputCallback, at, w.length) < w.length) taken = false;
    at += w.length;
  }
  writes_.clear();
  bytes_.clear();
  return taken;
}

DWORD Relay_Output(void* outputCallback, const BYTE* data, DWORD length) {
  if (tHold != nullptr) {
    if (data == nullptr) length = 0;
    tHold->Keep(outputCallback, data, length);
    return length;
  }
  const auto* cb = static_cast<const Output_Callback*>(outputCallback);
  if (!cb || !cb->pfnWrite) return 0;
  return cb->pfnWrite(cb->pContext, data, length);
}

BYTE Media_Size_Code(const ModelDescriptor& model, DWORD paperSize, BYTE current) {
  // Sizes past the model's table keep the code the record holds.
  const auto codes = model.core.mediaSizeCodes;
  return paperSize < codes.size() ? codes[paperSize] : current;
}

DWORD Borderless_Output_Width(DWORD renderXDpi, DWORD printXDpi, DWORD scaledWidth) {
  if (renderXDpi == 0) return 0;
  return static_cast<DWORD>(roundUp(uint64_t{printXDpi / renderXDpi} * scaledWidth, 8));
}

std::optional<Borderless_Geometry> Compute_Borderless(DWORD rx, DWORD ry, DWORD printXDpi, DWORD top, DWORD left,
                                                      DWORD bottom, DWORD right) {
  if (rx < kGridDpi || ry < kGridDpi || right < left || bottom < top) return std::nullopt;
  const uint64_t d = rx / kGridDpi;
  const uint64_t width = d * (right - left);
  const uint64_t height = uint64_t{ry / kGridDpi} * (bottom - top);
  const uint64_t sideOverspill = rx * kOverspillPerDpiNum / kOverspillPerDpiDen;
  const uint64_t endOverspill = ry * kOverspillPerDpiNum / kOverspillPerDpiDen;
  const uint64_t swath = roundUp((2 * sideOverspill + width) / d, d == 1 ? 16 : 8);
  const uint64_t scaled = swath * d;
  const uint64_t printWidth = Borderless_Output_Width(rx, printXDpi, static_cast<DWORD>(std::min<uint64_t>(scaled, 0xFFFFFFFF)));
  if (width > kMaxLineDots || scaled > kMaxLineDots || printWidth > kMaxLineDots || height > 0xFFFFFFFFu)
    return std::nullopt;
  Borderless_Geometry g{};
  g.width = static_cast<DWORD>(width);
  g.height = static_cast<DWORD>(height);
  g.scaledWidth = static_cast<DWORD>(scaled);
  g.leftOverspill = g.rightOverspill = static_cast<DWORD>(sideOverspill);
  g.topOverspill = g.bottomOverspill = static_cast<DWORD>(endOverspill);
  g.swathWidth = static_cast<WORD>(swath);
  const DWORD dd = static_cast<DWORD>(d);
  g.wTopOverspill = static_cast<WORD>(ceilDiv(g.topOverspill, dd));
  g.wBottomOverspill = static_cast<WORD>(g.bottomOverspill / dd);
  g.wLeftOverspill = static_cast<WORD>(g.leftOverspill / dd);
  g.wRightOverspill = static_cast<WORD>(g.rightOverspill / dd);
  return g;
}

}  // namespace qv::imaging
