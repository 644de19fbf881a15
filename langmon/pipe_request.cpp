#include "langmon/pipe_request.h"

#include <algorithm>

#include "drvcommon/bidi_packet.h"
#include "drvcommon/pipe_client.h"

namespace qv::lmon {
namespace {

DWORD readDword(std::span<const BYTE> b, size_t at) {
  return DWORD{b[at]} | DWORD{b[at + 1]} << 8 | DWORD{b[at + 2]} << 16 | DWORD{b[at + 3]} << 24;
}

void putDword(std::vector<BYTE>& out, DWORD v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<BYTE>(v >> (8 * i)));
}

// A NUL-terminated UTF-16LE string at `at`: its characters and the offset
// after its NUL, or nothing when no NUL lies within the bytes.
struct Text {
  std::u16string chars;
  size_t end;
};
std::optional<Text> readText(std::span<const BYTE> b, size_t at) {
  Text t;
  for (size_t i = at; i + 1 < b.size(); i += 2) {
    const char16_t c = static_cast<char16_t>(b[i] | b[i + 1] << 8);
    if (c == 0) {
      t.end = i + 2;
      return t;
    }
    t.chars.push_back(c);
  }
  return std::nullopt;
}

bool wholePacket(std::span<const BYTE> p) {
  return p.size() > drv::kPacketHeadBytes + 1 && p.size() <= drv::kMaxPacketBytes && p[0] == drv::kPacketStart &&
         (size_t{p[1]} << 8 | p[2]) + drv::kPacketHeadBytes == p.size();
}

}  // namespace

PipeRequest parsePipeRequest(std::span<const BYTE> bytes) {
  PipeRequest r;
  if (bytes.size() > kMaxRequestBytes) bytes = bytes.first(kMaxRequestBytes);
  if (bytes.size() < kCodeBytes) {
    r.error = RequestError::tooShort;
    return r;
  }
  r.code = readDword(bytes, 0);
  r.codeOnly = bytes.size() == kCodeBytes;
  switch (r.code) {
    case drv::PIPE_WRITE_RAW:
    case drv::PIPE_SEND_FILE: {
      if (r.codeOnly) return r;
      auto name = readText(bytes, kCodeBytes);
      if (!name) {
        r.error = RequestError::nameUnterminated;
        return r;
      }
      r.printer = name->chars.substr(0, kPipeNameChars);
      if (r.code == drv::PIPE_WRITE_RAW) {
        r.data = bytes.subspan(name->end);
        return r;
      }
      auto path = readText(bytes, name->end);
      if (!path) {
        r.error = RequestError::pathUnterminated;
      } else if (path->chars.size() > kMaxPathChars) {
        r.error = RequestError::pathTooLong;
      } else {
        r.path = std::move(path->chars);
      }
      return r;
    }
    case drv::PIPE_TRANSACT: {
      if (bytes.size() < 2 * kCodeBytes) {
        r.error = RequestError::noPacket;
        return r;
      }
      r.room = readDword(bytes, kCodeBytes);
      auto name = readText(bytes, 2 * kCodeBytes);
      if (!name) {
        r.error = RequestError::nameUnterminated;
        return r;
      }
      r.printer = name->chars.substr(0, kTransactNameChars);
      r.data = bytes.subspan(name->end);
      if (!wholePacket(r.data)) r.error = RequestError::noPacket;
      return r;
    }
    case drv::PIPE_FETCH_REPLY:
      if (bytes.size() >= 2 * kCodeBytes) r.room = readDword(bytes, kCodeBytes);
      return r;
    default:
      r.error = RequestError::unknownCode;
      return r;
  }
}

DWORD clampRoom(DWORD room) { return std::min(room, kMaxReplyRoom); }

std::vector<BYTE> packetReply(DWORD result, std::span<const BYTE> packet, DWORD room) {
  std::vector<BYTE> out;
  putDword(out, result);
  const size_t fits = clampRoom(room) > kCodeBytes ? clampRoom(room) - kCodeBytes : 0;
  const auto take = packet.first(std::min(packet.size(), fits));
  out.insert(out.end(), take.begin(), take.end());
  return out;
}

std::vector<BYTE> countReply(DWORD result, DWORD count) {
  std::vector<BYTE> out;
  putDword(out, result);
  putDword(out, count);
  return out;
}

std::vector<BYTE> codeReply(DWORD result) {
  std::vector<BYTE> out;
  putDword(out, result);
  return out;
}

}  // namespace qv::lmon
