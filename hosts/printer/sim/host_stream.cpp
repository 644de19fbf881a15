// Host packets and print data cut apart.
#include "printersim/host_stream.h"

#include <algorithm>
#include <utility>

namespace qv::printersim {
namespace {

constexpr uint8_t kPacketStart = 0xA5;
constexpr uint8_t kPadding = 0x00;
constexpr uint64_t kEndOfDocument = 0x1B2A8200000000ACull;
constexpr size_t kEndUnitBytes = 8;
// Class and command: the least a packet carries after its head.
constexpr size_t kMinPacketBytes = kPacketHeadBytes + 2;

}  // namespace

size_t HostStream::feed(std::span<const uint8_t> bytes, size_t printDataLimit) {
  size_t taken = 0;
  if (!replay_.empty()) {
    std::vector<uint8_t> r = std::move(replay_);
    replay_.clear();
    const size_t used = feedFrom(r, printDataLimit, &taken);
    if (used < r.size()) {
      replay_.insert(replay_.begin(), r.begin() + static_cast<std::ptrdiff_t>(used), r.end());
      return 0;
    }
  }
  return feedFrom(bytes, printDataLimit, &taken);
}

void HostStream::cancelDocument() {
  inDocument_ = false;
  flushing_ = true;
  opening_ = false;
}

void HostStream::reset() {
  inDocument_ = flushing_ = opening_ = openNext_ = false;
  zeroRun_ = 0;
  packet_.clear();
  command_.clear();
  replay_.clear();
}

bool HostStream::flushedThroughEnd(std::span<const uint8_t> bytes) {
  for (uint8_t b : bytes) {
    tail_ = (tail_ << 8) | b;
    if (++tailCount_ >= kEndUnitBytes && tail_ == kEndOfDocument) return true;
  }
  return false;
}

size_t HostStream::feedFrom(std::span<const uint8_t> bytes, size_t limit, size_t* taken) {
  size_t i = 0;
  while (i < bytes.size()) {
    if (!packet_.empty()) {
      packet_.push_back(bytes[i++]);
      if (packet_.size() < kPacketHeadBytes) continue;
      const size_t total = ((size_t{packet_[1]} << 8) | packet_[2]) + kPacketHeadBytes;
      if (total < kMinPacketBytes || total > kMaxHostPacketBytes) {
        // Not a packet: the start byte was stray; read what followed it again.
        std::vector<uint8_t> again(packet_.begin() + 1, packet_.end());
        packet_.clear();
        sink_.onDiscarded(1);
        const size_t used = feedFrom(again, limit, taken);
        if (used < again.size()) {
          replay_.assign(again.begin() + static_cast<std::ptrdiff_t>(used), again.end());
          return i;
        }
        continue;
      }
      if (packet_.size() == total) {
        sink_.onPacket(packet_);
        packet_.clear();
      }
      continue;
    }
    if (!command_.empty()) {
      command_.push_back(bytes[i++]);
      if (!std::equal(command_.begin(), command_.end(), eject_.begin())) {
        // Not the eject command after all: its bytes open a document.
        std::vector<uint8_t> again = std::move(command_);
        command_.clear();
        openNext_ = true;
        const size_t used = feedFrom(again, limit, taken);
        if (used < again.size()) {
          replay_.assign(again.begin() + static_cast<std::ptrdiff_t>(used), again.end());
          return i;
        }
      } else if (command_.size() == eject_.size()) {
        command_.clear();
        sink_.onEject();
      }
      continue;
    }
    if (!inDocument_) {
      const uint8_t b = bytes[i];
      if (!flushing_ && !openNext_ && !eject_.empty() && b == eject_.front()) {
        command_.push_back(b);
        ++i;
        if (eject_.size() == 1) {
          command_.clear();
          sink_.onEject();
        }
        continue;
      }
      if (b == kPacketStart) {
        packet_.push_back(b);
        ++i;
        continue;
      }
      size_t j = i;
      if (b == kPadding) {
        while (j < bytes.size() && bytes[j] == kPadding) ++j;
        const bool ended = flushing_ && flushedThroughEnd(bytes.subspan(i, j - i));
        sink_.onPadding(j - i);
        i = j;
        // The padding may have ended the flush already.
        if (ended && flushing_) {
          flushing_ = false;
          sink_.onCutDocumentEnd();
        }
        continue;
      }
      if (flushing_) {
        while (j < bytes.size() && bytes[j] != kPadding && bytes[j] != kPacketStart) ++j;
        const bool ended = flushedThroughEnd(bytes.subspan(i, j - i));
        sink_.onDiscarded(j - i);
        i = j;
        if (ended) {
          flushing_ = false;
          sink_.onCutDocumentEnd();
        }
        continue;
      }
      if (*taken >= limit) return i;
      inDocument_ = true;
      opening_ = true;
      openNext_ = false;
      tail_ = 0;
      tailCount_ = 0;
      zeroRun_ = 0;
    }
    if (*taken >= limit) return i;
    const size_t room = limit - *taken;
    size_t j = i;
    bool ended = false;
    bool flushed = false;
    while (j < bytes.size() && j - i < room) {
      const uint8_t b = bytes[j++];
      tail_ = (tail_ << 8) | b;
      ++tailCount_;
      if (tailCount_ >= kEndUnitBytes && tail_ == kEndOfDocument) {
        ended = true;
        break;
      }
      zeroRun_ = b == kPadding ? zeroRun_ + 1 : 0;
      if (zeroRun_ >= kHostFlushZeros) {
        flushed = true;
        break;
      }
    }
    sink_.onPrintData(bytes.subspan(i, j - i), std::exchange(opening_, false));
    *taken += j - i;
    i = j;
    if (ended) {
      inDocument_ = false;
      sink_.onDocumentEnd();
    } else if (flushed) {
      cancelDocument();
      sink_.onHostFlush();
    }
  }
  return i;
}

}  // namespace qv::printersim
