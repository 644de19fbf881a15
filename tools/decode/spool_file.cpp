#include "decode/spool_file.h"

#include <algorithm>
#include <cstdio>

#include "models/ui_profile.h"

namespace qv::decode {
namespace {

constexpr uint8_t kStartPacketA[] = {0xA5, 0x00, 0x05, 0x40, 0xE0, 0x83, 0x00, 0x01};
constexpr uint8_t kStartPacketB[] = {0xA5, 0x00, 0x06, 0x40, 0x05, 0x00, 0x00, 0x00, 0x00};
constexpr uint8_t kEndPacket[] = {0xA5, 0x00, 0x06, 0x40, 0x05, 0x01, 0x00, 0x00, 0x01};
constexpr size_t kMaxEjectCommandBytes = 260;

bool matchesAt(std::span<const uint8_t> bytes, size_t at, std::span<const uint8_t> what) {
  return at <= bytes.size() && bytes.size() - at >= what.size() &&
         std::equal(what.begin(), what.end(), bytes.begin() + static_cast<ptrdiff_t>(at));
}

bool endsWith(std::span<const uint8_t> bytes, size_t end, std::span<const uint8_t> what) {
  return end >= what.size() && matchesAt(bytes, end - what.size(), what);
}

SpoolSplit failure(size_t offset, std::string message) {
  SpoolSplit s;
  s.error = {offset, std::move(message)};
  return s;
}

std::string hexByte(uint8_t b) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", b);
  return text;
}

// An eject buffer ending at `end`: nothing (not one), or its check.
bool ejectBufferEndsAt(std::span<const uint8_t> spool, size_t end, std::span<const uint8_t> command) {
  return end >= kEjectBufferBytes && endsWith(spool, end, command);
}

SpoolSplit checkEjectZeros(std::span<const uint8_t> spool, size_t end, size_t commandBytes) {
  const size_t begin = end - kEjectBufferBytes;
  const auto zerosEnd = spool.begin() + static_cast<ptrdiff_t>(end - commandBytes);
  const auto bad = std::find_if(spool.begin() + static_cast<ptrdiff_t>(begin), zerosEnd, [](uint8_t b) { return b != 0; });
  if (bad != zerosEnd) {
    const size_t at = static_cast<size_t>(bad - spool.begin());
    return failure(at, "the eject buffer from offset " + std::to_string(begin) + " holds " + hexByte(*bad) +
                           " at offset " + std::to_string(at) + " before its eject command");
  }
  SpoolSplit ok;
  ok.ok = true;
  return ok;
}

}  // namespace

std::span<const uint8_t> ejectCommandOf(const ModelDescriptor& model) {
  const PrinterCommand& c = uiRules(model.id).eject;
  return {c.bytes.data(), c.length};
}

SpoolSplit splitSpoolFile(std::span<const uint8_t> spool, std::span<const uint8_t> ejectCommand) {
  if (ejectCommand.empty() || ejectCommand.size() > kMaxEjectCommandBytes)
    return failure(0, "the eject command of " + std::to_string(ejectCommand.size()) + " bytes is not 1 to " +
                          std::to_string(kMaxEjectCommandBytes));
  SpoolFraming f;
  if (matchesAt(spool, 0, kStartPacketA)) {
    if (!matchesAt(spool, sizeof kStartPacketA, kStartPacketB))
      return failure(sizeof kStartPacketA, "start packet A is not followed by start packet B");
    f.startPackets = true;
    f.streamBegin = sizeof kStartPacketA + sizeof kStartPacketB;
  } else if (matchesAt(spool, 0, kStartPacketB)) {
    return failure(0, "start packet B without start packet A before it");
  }

  size_t end = spool.size();
  if (ejectBufferEndsAt(spool, end, ejectCommand) && end - kEjectBufferBytes >= f.streamBegin) {
    if (SpoolSplit z = checkEjectZeros(spool, end, ejectCommand.size()); !z) return z;
    f.ejectBuffer = true;
    end -= kEjectBufferBytes;
    if (endsWith(spool, end, kEndPacket) && end - sizeof kEndPacket >= f.streamBegin) {
      f.endPacket = true;
      end -= sizeof kEndPacket;
    }
  } else if (endsWith(spool, end, kEndPacket) && end - sizeof kEndPacket >= f.streamBegin) {
    f.endPacket = true;
    end -= sizeof kEndPacket;
    if (ejectBufferEndsAt(spool, end, ejectCommand) && end - kEjectBufferBytes >= f.streamBegin) {
      if (SpoolSplit z = checkEjectZeros(spool, end, ejectCommand.size()); !z) return z;
      f.ejectBuffer = true;
      f.ejectBeforeEndPacket = true;
      end -= kEjectBufferBytes;
    }
  }
  f.streamEnd = end;
  SpoolSplit s;
  s.ok = true;
  s.framing = f;
  return s;
}

DecodeResult decodeSpoolFile(std::span<const uint8_t> spool, const DecodeSettings& settings, SpoolFraming* framing) {
  DecodeResult result;
  if (settings.model == nullptr) {
    result.error = {0, "no model to decode for"};
    return result;
  }
  const SpoolSplit split = splitSpoolFile(spool, ejectCommandOf(*settings.model));
  if (!split) {
    result.error = split.error;
    return result;
  }
  if (framing != nullptr) *framing = split.framing;
  const SpoolFraming& f = split.framing;
  result = decodeStream(spool.subspan(f.streamBegin, f.streamEnd - f.streamBegin), settings);
  if (!result) result.error.offset += f.streamBegin;
  return result;
}

}  // namespace qv::decode
