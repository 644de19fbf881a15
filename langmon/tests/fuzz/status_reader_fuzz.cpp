// The printer's bytes come back in pieces of any size the port gives. The
// reader cuts them into packets within its buffers whatever they hold:
// every packet it returns starts with 0xA5, says its own length and fits
// its room, and every packet filed comes out of its queue whole.
#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>

#include "fuzz_check.h"
#include "models/monitor_profile.h"
#include "monitor_state.h"
#include "platform/machine/clock.h"
#include "platform/lasterror.h"
#include "port.h"

namespace lm = qv::lmon;

namespace {

// The first kPatternBytes bytes give the sizes of the port's reads in turn
// (1 to 16 bytes); the rest is what the printer sends.
constexpr size_t kPatternBytes = 4;
constexpr size_t kMaxReads = 4096;

struct Feed {
  std::span<const uint8_t> pattern;
  std::span<const uint8_t> bytes;
  size_t at = 0;
  size_t reads = 0;
};
Feed gFeed;
// The reader keeps polling a port whose reads fail, as a printer may come
// back; once the feed is spent the reader is told to stop instead.
std::atomic<bool>* gReading = nullptr;

BOOL feedRead(HANDLE, LPBYTE b, DWORD n, LPDWORD r) {
  *r = 0;
  if (gFeed.at >= gFeed.bytes.size() || ++gFeed.reads > kMaxReads) {
    if (gReading) *gReading = false;
    SetLastError(ERROR_READ_FAULT);  // a failed read ends the packet being built
    return FALSE;
  }
  const size_t want = gFeed.pattern.empty() ? n : 1 + gFeed.pattern[gFeed.reads % gFeed.pattern.size()] % 16;
  const size_t take = std::min({want, size_t{n}, gFeed.bytes.size() - gFeed.at});
  std::copy_n(gFeed.bytes.begin() + static_cast<std::ptrdiff_t>(gFeed.at), take, b);
  gFeed.at += take;
  *r = static_cast<DWORD>(take);
  return TRUE;
}
BOOL accept(HANDLE, LPWSTR, DWORD, DWORD, LPBYTE) { return TRUE; }
BOOL acceptWrite(HANDLE, LPBYTE, DWORD n, LPDWORD w) {
  *w = n;
  return TRUE;
}
BOOL acceptEnd(HANDLE) { return TRUE; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The reader pauses between empty reads; a stopped clock makes them free.
  static const bool stopped = [] {
    qv::platform::clock::stopClockAt(SYSTEMTIME{});
    return true;
  }();
  (void)stopped;
  const size_t split = std::min(size, kPatternBytes);
  gFeed = Feed{{data, split}, {data + split, size - split}};

  static lm::Monitor monitor;
  monitor.module.rules = &qv::monitorRules(qv::ModelId::kd);
  MONITOR2 table{};
  table.pfnStartDocPort = accept;
  table.pfnWritePort = acceptWrite;
  table.pfnReadPort = feedRead;
  table.pfnEndDocPort = acceptEnd;
  lm::MonitorPort port(monitor, &table, reinterpret_cast<HANDLE>(1), u"USB001", u"printer");
  lm::PortStatus& st = *port.status;
  st.readingEnabled = true;
  gReading = &st.readingEnabled;

  std::array<BYTE, lm::kLongSlotBytes> packet;
  while (gFeed.at < gFeed.bytes.size() && gFeed.reads <= kMaxReads) {
    size_t n = 0;
    if (!st.readPacket(packet, &n) || n == 0) continue;
    QV_FUZZ_CHECK(n < packet.size());
    QV_FUZZ_CHECK(packet[0] == 0xA5);
    QV_FUZZ_CHECK((size_t{packet[1]} << 8 | packet[2]) + 3 == n);
    st.enqueuePacket({packet.data(), n});
  }
  QV_FUZZ_CHECK(st.leftoverCount <= st.leftover.size());
  std::array<BYTE, lm::kLongSlotBytes> out;
  size_t n = 0;
  while (st.dequeueShort(out, &n)) QV_FUZZ_CHECK(n <= lm::kShortSlotBytes);
  while (st.dequeueLong(out, &n)) QV_FUZZ_CHECK(n <= lm::kLongSlotBytes);
  gReading = nullptr;
  return 0;
}
