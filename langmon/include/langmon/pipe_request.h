// The requests of the monitor's pipe, read within the bytes received.
//
// Layouts (32-bit numbers little-endian, strings UTF-16LE ended by a NUL):
//   1001 write raw   [1001][printer name][bytes to the end]
//   1002 send file   [1002][printer name][file path (at most 260 with NUL)]
//   1003 transact    [1003][reply room R][printer name][one 0xA5 packet]
//   1004 fetch reply [1004][reply room R]
// R counts the client's whole read buffer, the 4-byte result included.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/types.h"

namespace qv::lmon {

inline constexpr size_t kMaxRequestBytes = 4096;
inline constexpr size_t kCodeBytes = 4;
inline constexpr size_t kPipeNameChars = 260;
inline constexpr size_t kTransactNameChars = 259;
inline constexpr size_t kMaxPathChars = 259;  // 260 with the NUL
// The largest reply a client can take: a 2048-byte packet and its result word.
inline constexpr DWORD kMaxReplyRoom = 2052;
inline constexpr DWORD kMinTransactRoom = 8;

enum class RequestError {
  none,
  tooShort,         // under 4 bytes: not answered
  unknownCode,      // not answered
  nameUnterminated, // no NUL within the bytes received
  pathUnterminated,
  pathTooLong,
  noPacket,         // 1003 without a whole 0xA5 packet after the name
};

struct PipeRequest {
  DWORD code = 0;
  RequestError error = RequestError::none;
  bool codeOnly = false;      // exactly the 4-byte code
  DWORD room = 0;             // 1003/1004: R as sent
  std::u16string printer;     // at most the characters the request may use
  std::u16string path;        // 1002
  std::span<const BYTE> data; // 1001: the bytes; 1003: the packet
};

PipeRequest parsePipeRequest(std::span<const BYTE> bytes);

// The room a reply may fill: R clamped to kMaxReplyRoom.
DWORD clampRoom(DWORD room);
// {result, packet...} cut to at most `room` bytes (never below the result word).
std::vector<BYTE> packetReply(DWORD result, std::span<const BYTE> packet, DWORD room);
std::vector<BYTE> countReply(DWORD result, DWORD count);
std::vector<BYTE> codeReply(DWORD result);

}  // namespace qv::lmon
