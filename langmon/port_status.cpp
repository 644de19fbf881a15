// A port's status record: the packet queues, the exchange of one request
// and its reply with the printer, and the resets around a job.
#include <algorithm>

#include "platform/machine/clock.h"
#include "port.h"

namespace qv::lmon {
namespace {

constexpr BYTE kStatusCommandBits = 0xF0;
constexpr size_t kCommandAt = 4;
constexpr size_t kClassAt = 3;
constexpr DWORD kReplyWaitMs = 10000;
// The step of a wait without limit, which the port's closing also ends.
constexpr DWORD kEverStepMs = 1000;
constexpr DWORD kResetPauseMs = 250;
// A printer that keeps talking would keep the queues from ever being empty.
constexpr int kResetRounds = 8;

}  // namespace

PortStatus::PortStatus(MonitorPort& p) : port(p), lpt(p.givenName.substr(0, 3) == u"LPT") {}

void PortStatus::enqueuePacket(std::span<const BYTE> packet) {
  if (packet.size() <= kCommandAt) return;
  {
    Hold h(queueLock);
    if ((packet[kCommandAt] & kStatusCommandBits) == kStatusCommandBits)
      shortQueue.push(packet);
    else
      longQueue.push(packet);
  }
  // Outside the queue lock: a waiter tests the queues holding the signal's.
  signal.notify();
}

bool PortStatus::await(DWORD ms, const std::function<bool()>& done) {
  return signal.waitUntil(ms, [&] { return port.closing.load() || done(); }) && !port.closing.load();
}

bool PortStatus::awaitEver(const std::function<bool()>& done) {
  while (!await(kEverStepMs, done))
    if (port.closing.load()) return false;
  return true;
}

bool PortStatus::dequeueShort(std::span<BYTE> out, size_t* length) {
  *length = 0;
  if (out.size() < kShortSlotBytes) return false;
  Hold h(queueLock);
  if (!shortQueue.count()) return false;
  *length = shortQueue.frontLength();
  shortQueue.popInto(out, true);
  return true;
}

bool PortStatus::dequeueLong(std::span<BYTE> out, size_t* length) {
  *length = 0;
  if (out.empty()) return false;
  Hold h(queueLock);
  if (!longQueue.count()) return false;
  *length = longQueue.frontLength();
  if (*length > out.size()) return false;
  longQueue.popInto(out, false);
  return true;
}

namespace {

auto answers(const drv::BidiPacket& asked) {
  return [&asked](std::span<const BYTE> packet) {
    drv::BidiPacket got;
    got.Parse(packet.data(), packet.size());
    return got.Matches(asked) != FALSE;
  };
}

}  // namespace

bool PortStatus::dequeueReply(const drv::BidiPacket& asked, std::span<BYTE> out, size_t* length) {
  *length = 0;
  Hold h(queueLock);
  return longQueue.takeFirst(answers(asked), out, length);
}

void PortStatus::dropRepliesTo(const drv::BidiPacket& asked) {
  Hold h(queueLock);
  longQueue.dropIf(answers(asked));
}

bool PortStatus::queuesEmpty() {
  Hold h(queueLock);
  return !shortQueue.count() && !longQueue.count();
}

void PortStatus::resetQueues() {
  Hold h(queueLock);
  shortQueue.reset();
  longQueue.reset();
}

void PortStatus::jobStartReset() {
  endOfDocument = false;
  jobData = false;
  discard = false;
  closeStatusDialog();
  port.lastEight.fill(0);
  port.historyCount = 0;
  readingEnabled = true;
  signal.notify();
  port.pause(kResetPauseMs);
  int rounds = 0;
  do {
    resetQueues();
    port.pause(kResetPauseMs);
  } while (!queuesEmpty() && ++rounds < kResetRounds && !port.closing.load());
}

bool PortStatus::transact(std::span<const BYTE> request, drv::BidiPacket* reply) {
  if (reply) reply->Clear();
  if (request.size() <= kCommandAt) return false;
  Hold exchange(exchangeLock);
  drv::BidiPacket asked;
  asked.Parse(request.data(), request.size());
  const bool replyExpected = (request[kClassAt] & drv::kClassReplyExpected) != 0;
  if (replyExpected) dropRepliesTo(asked);
  DWORD written = 0;
  const DWORD size = static_cast<DWORD>(request.size());
  if (!port.writeToPrinter(request.data(), size, &written) || written < size) return false;
  if (!replyExpected) return true;
  std::array<BYTE, kLongSlotBytes> buffer{};
  while (!port.closing.load()) {
    await(kReplyWaitMs, [&] {
      Hold h(queueLock);
      return longQueue.count() != 0;
    });
    size_t n = 0;
    if (!dequeueLong(buffer, &n)) return false;
    drv::BidiPacket got;
    got.Parse(buffer.data(), n);
    if (got.Matches(asked)) {
      if (reply) *reply = got;
      return true;
    }
  }
  return false;
}

void PortStatus::stopMonitoring() {
  stopRequest = true;
  signal.notify();
  awaitEver([&] { return !statusRunning.load() || !stopRequest.load(); });
  if (readingEnabled.exchange(false)) sendPing();
}

void PortStatus::sendPing() {
  // Reading is off when the ping goes out, so no reply could be filed:
  // waiting for one would only hold every job end for the whole time-out.
  Hold exchange(exchangeLock);
  DWORD written = 0;
  port.writeToPrinter(kPing.data(), static_cast<DWORD>(kPing.size()), &written);
}

}  // namespace qv::lmon
