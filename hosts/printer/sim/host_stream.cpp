// Host packets and print data cut apart.
#include "printersim/host_stream.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>

namespace qv::printersim {
namespace {

constexpr uint8_t kPacketStart = 0xA5;
constexpr uint8_t kPadding = 0x00;
constexpr uint64_t kEndOfDocument = 0x1B2A8200000000ACull;
constexpr size_t kEndUnitBytes = 8;
// Class and command: the least a packet carries after its head.
constexpr size_t kMinPacketBytes = kPacketHeadBytes + 2;

constexpr uint8_t kEndUnitLast = 0xAC;

// The first byte at which the carried zeros and those of `data` make
// kHostFlushZeros, or npos. A run that reaches the count after a non-zero
// byte at `last` holds byte last + kHostFlushZeros, so only that byte is
// looked at until one is zero: a stream without such runs costs a byte per
// kHostFlushZeros.
size_t hostFlushAt(std::span<const uint8_t> data, size_t carried) {
  const size_t need = kHostFlushZeros - carried;
  size_t lead = 0;
  while (lead < data.size() && lead < need && data[lead] == kPadding) ++lead;
  if (lead == need) return need - 1;
  if (lead == data.size()) return std::string_view::npos;
  size_t last = lead;
  for (;;) {
    const size_t probe = last + kHostFlushZeros;
    if (probe >= data.size()) return std::string_view::npos;
    if (data[probe] != kPadding) {
      last = probe;
      continue;
    }
    size_t start = probe;
    while (start > last + 1 && data[start - 1] == kPadding) --start;
    if (start == last + 1) return probe;
    last = start - 1;
  }
}

// The first byte that completes the end unit, the document's earlier bytes
// `tail` counted in, or npos.
size_t endUnitAt(std::span<const uint8_t> data, const DocumentTail& tail) {
  const uint8_t* const begin = data.data();
  const uint8_t* p = begin;
  const uint8_t* const end = begin + data.size();
  while (p < end && (p = static_cast<const uint8_t*>(std::memchr(p, kEndUnitLast, static_cast<size_t>(end - p))))) {
    const size_t at = static_cast<size_t>(p - begin);
    if (tail.count + at + 1 >= kEndUnitBytes) {
      uint64_t last8 = at + 1 >= kEndUnitBytes ? 0 : tail.last8;
      for (size_t k = at + 1 >= kEndUnitBytes ? at + 1 - kEndUnitBytes : 0; k <= at; ++k)
        last8 = (last8 << 8) | begin[k];
      if (last8 == kEndOfDocument) return at;
    }
    ++p;
  }
  return std::string_view::npos;
}

}  // namespace

DataScan scanDocumentData(std::span<const uint8_t> data, DocumentTail& tail) {
  DataScan r{data.size(), DataStop::None};
  const size_t end = endUnitAt(data, tail);
  if (end != std::string_view::npos) r = {end + 1, DataStop::EndUnit};
  // The end unit's last byte is not zero, so a flush run is whole before it.
  const size_t flush = hostFlushAt(data.first(r.taken), tail.zeroRun);
  if (flush != std::string_view::npos) r = {flush + 1, DataStop::HostFlush};
  const std::span<const uint8_t> taken = data.first(r.taken);
  const size_t keep = std::min(taken.size(), kEndUnitBytes);
  if (keep == kEndUnitBytes) tail.last8 = 0;
  for (const uint8_t b : taken.last(keep)) tail.last8 = (tail.last8 << 8) | b;
  tail.count += taken.size();
  size_t zeros = 0;
  while (zeros < taken.size() && taken[taken.size() - 1 - zeros] == kPadding) ++zeros;
  tail.zeroRun = zeros == taken.size() ? tail.zeroRun + zeros : zeros;
  return r;
}

DataScan scanDocumentDataReference(std::span<const uint8_t> data, DocumentTail& tail) {
  for (size_t j = 0; j < data.size(); ++j) {
    const uint8_t b = data[j];
    tail.last8 = (tail.last8 << 8) | b;
    ++tail.count;
    if (tail.count >= kEndUnitBytes && tail.last8 == kEndOfDocument) {
      tail.zeroRun = 0;
      return {j + 1, DataStop::EndUnit};
    }
    tail.zeroRun = b == kPadding ? tail.zeroRun + 1 : 0;
    if (tail.zeroRun >= kHostFlushZeros) return {j + 1, DataStop::HostFlush};
  }
  return {data.size(), DataStop::None};
}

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
  tail_.zeroRun = 0;
  packet_.clear();
  command_.clear();
  replay_.clear();
}

bool HostStream::flushedThroughEnd(std::span<const uint8_t> bytes) {
  for (uint8_t b : bytes) {
    tail_.last8 = (tail_.last8 << 8) | b;
    if (++tail_.count >= kEndUnitBytes && tail_.last8 == kEndOfDocument) return true;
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
      tail_ = {};
    }
    if (*taken >= limit) return i;
    const DataScan scan = scanDocumentData(bytes.subspan(i, std::min(bytes.size() - i, limit - *taken)), tail_);
    const size_t j = i + scan.taken;
    const bool ended = scan.stop == DataStop::EndUnit;
    const bool flushed = scan.stop == DataStop::HostFlush;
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
