// A queue of the printer's packets in five fixed slots: no allocation per
// packet, and once full each new packet takes the oldest one's slot.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/types.h"

namespace qv::lmon {

inline constexpr size_t kQueueSlots = 5;

template <size_t SlotBytes>
class PacketQueue {
 public:
  static constexpr size_t kSlotBytes = SlotBytes;

  PacketQueue() { reset(); }

  // false when the packet is empty or longer than a slot (it is dropped).
  bool push(std::span<const BYTE> packet) {
    if (packet.empty() || packet.size() > SlotBytes) return false;
    size_t slot;
    if (count_ == kQueueSlots) {
      slot = order_[0];
      std::rotate(order_.begin(), order_.begin() + 1, order_.end());
    } else {
      slot = order_[count_++];
    }
    slots_[slot].fill(0);
    std::copy(packet.begin(), packet.end(), slots_[slot].begin());
    lengths_[slot] = static_cast<uint16_t>(packet.size());
    return true;
  }

  size_t count() const { return count_; }
  // The oldest packet's size; 0 when empty.
  size_t frontLength() const { return count_ ? lengths_[order_[0]] : 0; }
  std::span<const BYTE> front() const { return {slots_[order_[0]].data(), frontLength()}; }

  // Copies the whole oldest slot (SlotBytes) or only its packet into `out`.
  void popInto(std::span<BYTE> out, bool wholeSlot) {
    const size_t slot = order_[0];
    const size_t n = wholeSlot ? SlotBytes : lengths_[slot];
    std::copy_n(slots_[slot].begin(), std::min(n, out.size()), out.begin());
    remove(0);
  }

  // Takes the oldest packet that `wanted` accepts, wherever it stands; the
  // others keep their order. false when none does or it exceeds `out`.
  template <class Pred>
  bool takeFirst(Pred wanted, std::span<BYTE> out, size_t* length) {
    for (size_t i = 0; i < count_; ++i) {
      const size_t slot = order_[i];
      const std::span<const BYTE> packet{slots_[slot].data(), lengths_[slot]};
      if (!wanted(packet)) continue;
      if (packet.size() > out.size()) return false;
      std::copy(packet.begin(), packet.end(), out.begin());
      *length = packet.size();
      remove(i);
      return true;
    }
    return false;
  }

  // Drops every packet `unwanted` accepts.
  template <class Pred>
  void dropIf(Pred unwanted) {
    for (size_t i = 0; i < count_;) {
      const size_t slot = order_[i];
      if (unwanted(std::span<const BYTE>{slots_[slot].data(), lengths_[slot]}))
        remove(i);
      else
        ++i;
    }
  }

  void reset() {
    for (auto& s : slots_) s.fill(0);
    lengths_.fill(0);
    for (size_t i = 0; i < kQueueSlots; ++i) order_[i] = static_cast<uint8_t>(i);
    count_ = 0;
  }

 private:
  // Frees the i-th oldest packet's slot; it goes behind those in use.
  void remove(size_t i) {
    const size_t slot = order_[i];
    slots_[slot].fill(0);
    lengths_[slot] = 0;
    std::rotate(order_.begin() + static_cast<std::ptrdiff_t>(i), order_.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                order_.end());
    --count_;
  }

  std::array<std::array<BYTE, SlotBytes>, kQueueSlots> slots_;
  std::array<uint16_t, kQueueSlots> lengths_{};
  std::array<uint8_t, kQueueSlots> order_{};
  size_t count_ = 0;
};

}  // namespace qv::lmon
