// The reader thread of a port: the printer's bytes cut into 0xA5 pieces,
// continued pieces joined, each packet filed in its queue.
//
// Piece on the wire: A5 LL LL class command ... (LL LL: bytes after these
// three, big-endian). Class bit 0x20: another piece with the same command
// continues this one.
#include <algorithm>

#include "platform/machine/clock.h"
#include "platform/lasterror.h"
#include "port.h"

namespace qv::lmon {
namespace {

constexpr size_t kChunkBytes = 16;
constexpr size_t kTakeBytes = 64;
constexpr size_t kPieceRoom = 64;
constexpr size_t kWorkBytes = 2048;
constexpr size_t kHeadBytes = 4;
constexpr size_t kJoinSkip = 5;  // start byte, length, class, command
constexpr BYTE kContinued = 0x20;
constexpr DWORD kDisabledStepMs = 99;
// pfnReadPort may return at once with nothing: the reader must not spin.
constexpr DWORD kIdleMs = 10;
constexpr DWORD kLptDialogPauseMs = 250;
constexpr DWORD kLptJobPauseMs = 2000;
constexpr DWORD kLptIdlePauseMs = 100;

size_t announcedTotal(const BYTE* p) { return (size_t{p[1]} << 8 | p[2]) + 3; }

}  // namespace

void PortStatus::startReader() {
  if (reader.joinable()) return;
  readerStop = false;
  reader = std::thread([this] { readerLoop(); });
}

void PortStatus::stopReader() {
  readerStop = true;
  signal.notify();
  if (reader.joinable()) reader.join();
}

void PortStatus::readerLoop() {
  std::array<BYTE, kLongSlotBytes> packet;
  while (!readerStop.load() && !port.closing.load()) {
    while (!readingEnabled.load() && !readerStop.load() && !port.closing.load())
      await(kDisabledStepMs, [&] { return readingEnabled.load() || readerStop.load(); });
    if (readerStop.load() || port.closing.load()) break;
    packet.fill(0);
    size_t n = 0;
    if (readPacket(packet, &n) && n && !readerStop.load()) enqueuePacket({packet.data(), n});
  }
}

bool PortStatus::readPacket(std::span<BYTE> out, size_t* length) {
  *length = 0;
  if (out.size() < kPieceRoom) return false;
  const bool opened = port.claim();
  if (opened) {
    std::u16string name = port.currentPrinter();
    RawDocInfo doc(kNoDocumentName);
    if (!port.pm->pfnStartDocPort(port.pmHandle, name.data(), 0, 1, doc.bytes())) {
      port.release();
      return false;
    }
  }
  size_t have = 0;
  bool continued = true;
  bool overflow = false;
  std::array<BYTE, kPieceRoom> piece;
  while (continued && readingEnabled.load() && !readerStop.load() && !port.closing.load()) {
    size_t n = 0;
    const bool ok = readPacketPiece(piece, &n);
    if (!ok || n == 0) {
      Sleep(kIdleMs);
      if (!ok) break;
      continue;
    }
    if (have == 0 || piece[4] != out[4]) {
      std::copy_n(piece.begin(), n, out.begin());
      have = n;
      overflow = false;
    } else if (have + (n - kJoinSkip) > out.size()) {
      overflow = true;  // a joined packet past the room is dropped whole
    } else {
      std::copy(piece.begin() + kJoinSkip, piece.begin() + n, out.begin() + have);
      have += n - kJoinSkip;
      out[3] = piece[3];
      const size_t field = (size_t{out[1]} << 8 | out[2]) - 2 + (size_t{piece[1]} << 8 | piece[2]);
      out[1] = static_cast<BYTE>(field >> 8);
      out[2] = static_cast<BYTE>(field);
    }
    continued = (piece[3] & kContinued) != 0;
  }
  const bool whole = have > 0 && have < out.size() && !overflow;
  *length = whole ? have : 0;
  if (opened) port.endPortDoc();
  return whole;
}

bool PortStatus::takeLeftover(BYTE* to, size_t most, size_t* took) {
  const size_t n = std::min(most, leftoverCount);
  std::copy_n(leftover.begin(), n, to);
  std::copy(leftover.begin() + n, leftover.begin() + leftoverCount, leftover.begin());
  leftoverCount -= n;
  *took = n;
  return n > 0;
}

void PortStatus::putBack(const BYTE* bytes, size_t count) {
  // Whatever does not fit the leftover buffer is lost, never written past it.
  const size_t n = std::min(count, kLeftoverBytes - std::min(leftoverCount, kLeftoverBytes));
  std::copy_backward(leftover.begin(), leftover.begin() + leftoverCount,
                     leftover.begin() + std::min(leftoverCount + n, kLeftoverBytes));
  std::copy_n(bytes, n, leftover.begin());
  leftoverCount = std::min(leftoverCount + n, kLeftoverBytes);
}

bool PortStatus::gather(BYTE* work, size_t* got, size_t missing) {
  size_t n = 0;
  if (takeLeftover(work + *got, std::min(missing, kTakeBytes), &n)) {
    *got += n;
    return true;
  }
  DWORD read = 0;
  if (!readPortChunk(work + *got, &read) || read == 0) return false;
  *got += read;
  return true;
}

bool PortStatus::readPacketPiece(std::span<BYTE> out, size_t* length) {
  *length = 0;
  std::array<BYTE, kWorkBytes + kChunkBytes> work;
  std::array<BYTE, kTakeBytes> chunk;
  size_t got = 0;
  while (got == 0) {
    size_t n = 0;
    if (!takeLeftover(chunk.data(), kTakeBytes, &n)) {
      DWORD read = 0;
      const bool ok = readPortChunk(chunk.data(), &read);
      n = read;
      if (!ok || n == 0) {
        const DWORD error = GetLastError();
        if (!ok && error == ERROR_FILE_NOT_FOUND && port.rules().probesLostPrinter) {
          // Only the reader could file a reply to a ping, so the printer is
          // probed by the write alone.
          DWORD w = 0;
          const bool alive = port.writeToPrinter(kPing.data(), kPing.size(), &w) && w == kPing.size();
          if (!alive && !dialogOpen() && readingEnabled.load() && cancelMode.load()) {
            deleteJob();
            showFailure();
            SetLastError(ERROR_SUCCESS);
            leftoverCount = 0;
            return false;
          }
        }
        leftoverCount = 0;
        return readingEnabled.load();
      }
    }
    const auto start = std::find(chunk.begin(), chunk.begin() + n, BYTE{0xA5});
    got = static_cast<size_t>(chunk.begin() + n - start);
    std::copy(start, chunk.begin() + n, work.begin());
  }
  while (got < kHeadBytes) {
    if (!gather(work.data(), &got, kHeadBytes - got)) {
      putBack(work.data(), got);
      return false;
    }
  }
  const size_t total = announcedTotal(work.data());
  if (total > kWorkBytes || total < kJoinSkip) {
    // No piece this long (or this short) fits: the start byte was noise.
    putBack(work.data() + 1, got - 1);
    return true;
  }
  while (got < total) {
    if (!gather(work.data(), &got, total - got)) {
      putBack(work.data(), got);
      return false;
    }
  }
  if (got > total) putBack(work.data() + total, got - total);
  if (total > out.size()) return true;  // longer than a piece may be: dropped
  std::copy_n(work.begin(), total, out.begin());
  *length = total;
  return true;
}

bool PortStatus::readPortChunk(BYTE* buffer, DWORD* read) {
  *read = 0;
  SetLastError(ERROR_SUCCESS);
  BOOL ok;
  if (lpt) {
    port.pause(dialogOpen() ? kLptDialogPauseMs : jobData.load() ? kLptJobPauseMs : kLptIdlePauseMs);
    Hold h(lptLock);
    ok = port.pm->pfnReadPort(port.pmHandle, buffer, kChunkBytes, read);
  } else {
    ok = port.pm->pfnReadPort(port.pmHandle, buffer, kChunkBytes, read);
  }
  *read = std::min<DWORD>(*read, kChunkBytes);
  return ok != FALSE;
}

}  // namespace qv::lmon
