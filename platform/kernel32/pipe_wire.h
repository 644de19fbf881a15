// The few bytes a pipe client and server exchange when a socket connects,
// before the pipe's own data: the client says what it wants, the server
// answers whether it may have the instance.
//
//   request (client to server)             answer (server to client)
//   0  4  magic "QVP2"                     0  1  verdict (below)
//   4  1  kind: 1 connect, 2 probe         1  4  default time-out, ms, little-endian
//   5  4  desired access, little-endian
//   9  1  flags: 1 = the client acts as a plain user, 2 = as the user
//         whose id follows (a test's second user)
//  10  4  that user's id, little-endian (0 without flag 2)
//  14  2  name length n in UTF-16 units
//  16 2n  the pipe's folded name, UTF-16LE (guards against two names
//         sharing one hashed socket file)
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/types.h"

namespace qv::platform::pipewire {

inline constexpr uint8_t kMagic[4] = {'Q', 'V', 'P', '2'};
inline constexpr size_t kRequestHead = 16;
inline constexpr uint8_t kFlagPlain = 1, kFlagActsAs = 2;
inline constexpr size_t kAnswerBytes = 5;
inline constexpr size_t kMaxNameChars = 256;

enum class Kind : uint8_t { connect = 1, probe = 2 };
enum class Verdict : uint8_t { granted = 0, busy = 1, denied = 2, wrongName = 3 };

struct Request {
  Kind kind = Kind::connect;
  DWORD access = 0;
  bool plain = false;
  std::optional<uint32_t> actsAs;  // the user the client acts as, if any
  std::u16string name;
};

std::vector<uint8_t> encode(const Request& r);
// Needs the whole request; nullopt for anything malformed.
std::optional<Request> decodeRequest(const std::vector<uint8_t>& bytes);
// The full size of a request whose first kRequestHead bytes are given.
std::optional<size_t> requestSize(const uint8_t* head);

}  // namespace qv::platform::pipewire
