// The core's side of the formatter calls: the output relay, the media-size
// codes and the borderless page geometry.
#include "job/formatter_bridge.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <utility>

#include "imaging/ipc_block.h"
#include "job/margin.h"

namespace qv::imaging {
namespace {

// 2 mm of overspill at each edge, as dots per dot-per-inch (0.07874 inch).
constexpr uint64_t kOverspillPerDpiNum = 7874;
constexpr uint64_t kOverspillPerDpiDen = 100000;

// The holds of the formatter stages running now, by thread. Not
// thread-local storage: the core is a library its host loads and frees,
// and the thread-local blocks of a freed library stay in the runtime's
// books (the leak checker reads them at exit and fails).
struct Holds {
  std::mutex lock;
  std::vector<std::pair<std::thread::id, Output_Hold*>> byThread;
  std::atomic<size_t> count{0};  // read without the lock: none held, no lookup

  // This thread's entry, or end().
  auto mine() {
    return std::find_if(byThread.begin(), byThread.end(),
                        [id = std::this_thread::get_id()](const auto& e) { return e.first == id; });
  }
};

Holds& holds() {
  static Holds h;
  return h;
}

Output_Hold* holdOfThisThread() {
  Holds& h = holds();
  if (h.count.load(std::memory_order_acquire) == 0) return nullptr;
  std::lock_guard l(h.lock);
  const auto at = h.mine();
  return at == h.byThread.end() ? nullptr : at->second;
}

DWORD ceilDiv(DWORD a, DWORD b) { return (a + b - 1) / b; }
uint64_t roundUp(uint64_t v, uint64_t m) { return (v + m - 1) / m * m; }

}  // namespace

Output_Hold::Capture::Capture(Output_Hold& hold) : previous_(nullptr) {
  Holds& h = holds();
  std::lock_guard l(h.lock);
  if (const auto at = h.mine(); at != h.byThread.end()) {
    previous_ = at->second;
    at->second = &hold;
    return;
  }
  h.byThread.emplace_back(std::this_thread::get_id(), &hold);
  h.count.store(h.byThread.size(), std::memory_order_release);
}

Output_Hold::Capture::~Capture() {
  Holds& h = holds();
  std::lock_guard l(h.lock);
  const auto at = h.mine();
  if (at == h.byThread.end()) return;
  if (previous_) {
    at->second = previous_;
    return;
  }
  h.byThread.erase(at);
  h.count.store(h.byThread.size(), std::memory_order_release);
}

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
  if (Output_Hold* hold = holdOfThisThread()) {
    if (data == nullptr) length = 0;
    hold->Keep(outputCallback, data, length);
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
