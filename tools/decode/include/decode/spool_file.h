// A job's spool file as the rendering plug-in writes it: the printer's
// command stream between the packets and buffer the printer and the monitor
// expect around it.
//
//   [A5 00 05 40 E0 83 00 01][A5 00 06 40 05 00 00 00 00]   start packets,
//                                                            both or neither
//                                                            (a bidirectional
//                                                            printer gets them
//                                                            with no tail when
//                                                            its monitor could
//                                                            not take them)
//   command stream
//   one tail of:  end packet, eject buffer
//                 eject buffer, end packet
//                 end packet  |  eject buffer  |  nothing
//
//   end packet    A5 00 06 40 05 01 00 00 01
//   eject buffer  65,536 bytes: zeros, then the model's eject command
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "decode/decoder.h"

namespace qv::decode {

inline constexpr size_t kEjectBufferBytes = 65536;

struct SpoolFraming {
  bool startPackets = false;
  bool endPacket = false;
  bool ejectBuffer = false;
  bool ejectBeforeEndPacket = false;
  size_t streamBegin = 0, streamEnd = 0;  // the command stream inside
};

struct SpoolSplit {
  bool ok = false;
  SpoolFraming framing;
  DecodeError error;  // offset into the spool file
  explicit operator bool() const { return ok; }
};

// `ejectCommand` is the model's (its UI's OEMEjectPageCmd bytes), 1 to 260 bytes.
SpoolSplit splitSpoolFile(std::span<const uint8_t> spool, std::span<const uint8_t> ejectCommand);

// The model's eject command, as its UI library writes it.
std::span<const uint8_t> ejectCommandOf(const ModelDescriptor& model);

// The frame checked, then the stream inside decoded; errors carry offsets
// into the spool file.
DecodeResult decodeSpoolFile(std::span<const uint8_t> spool, const DecodeSettings& settings,
                             SpoolFraming* framing = nullptr);

}  // namespace qv::decode
