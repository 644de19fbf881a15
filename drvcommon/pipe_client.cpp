#include "drvcommon/pipe_client.h"

#include <algorithm>
#include <cstring>

#include "platform/files.h"
#include "platform/handles.h"
#include "platform/lasterror.h"
#include "platform/pipes.h"
#include "platform/security.h"

namespace qv::drv {
namespace {

class ScopedPipe {
 public:
  explicit ScopedPipe(HANDLE h) : h_(h) {}
  ~ScopedPipe() {
    if (h_) CloseHandle(h_);
  }
  ScopedPipe(const ScopedPipe&) = delete;
  ScopedPipe& operator=(const ScopedPipe&) = delete;
  HANDLE get() const { return h_; }

 private:
  HANDLE h_;
};

void putWord(std::vector<BYTE>& out, DWORD v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<BYTE>(v >> (8 * i)));
}

DWORD wordAt(const BYTE* p) { return DWORD{p[0]} | DWORD{p[1]} << 8 | DWORD{p[2]} << 16 | DWORD{p[3]} << 24; }

// The server sends its reply and disconnects, and a byte pipe may hand the
// reply over in pieces: read until the room is full or the server is gone.
// false when nothing could be read.
bool readReply(HANDLE pipe, BYTE* buf, DWORD room, DWORD* got) {
  *got = 0;
  while (*got < room) {
    DWORD n = 0;
    if (!ReadFile(pipe, buf + *got, room - *got, &n, nullptr) || n == 0) break;
    *got += n;
  }
  return *got > 0;
}

}  // namespace

std::u16string MonitorPipeSddl() {
  namespace sec = platform::security;
  const uint32_t self = sec::currentCaller().uid;
  const uint32_t owner = sec::machineOwner();
  std::u16string sddl = u"D:(A;;GA;;;SY)(A;;GA;;;BA)(A;;FRFW;;;" + sec::userSid(self) + u")";
  if (owner != self) sddl += u"(A;;FRFW;;;" + sec::userSid(owner) + u")";
  return sddl;
}

bool PipeName::Build(std::u16string_view portName) {
  port.clear();
  pipe.clear();
  if (portName.size() > kPortNameChars || kPipeNamePrefix.size() + portName.size() > kMaxPipeNameChars)
    return false;
  port = portName;
  pipe = std::u16string(kPipeNamePrefix) + port;
  return true;
}

std::vector<BYTE> BuildPipeRequest(DWORD code, const BYTE* data, size_t length) {
  std::vector<BYTE> out;
  out.reserve(length + 4);
  putWord(out, code);
  if (data) out.insert(out.end(), data, data + length);
  return out;
}

PipeClient::PipeClient(HMODULE module, std::u16string_view portName) : module_(module) {
  valid_ = name_.Build(portName);
}

HANDLE PipeClient::open(DWORD* failure) const {
  if (!valid_) {
    SetLastError(ERROR_INVALID_NAME);
    *failure = PIPE_ABSENT;
    return nullptr;
  }
  const auto deadline = std::chrono::steady_clock::now() + busyDeadline_;
  for (;;) {
    HANDLE h = CreateFileW(name_.pipe.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (h != INVALID_HANDLE_VALUE) return h;
    if (GetLastError() != ERROR_PIPE_BUSY) {
      *failure = PIPE_ABSENT;
      return nullptr;
    }
    // Another client holds the single instance; wait our turn, but not
    // without end: a monitor that never frees the pipe answers busy.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      *failure = PIPE_BUSY;
      return nullptr;
    }
    WaitNamedPipeW(name_.pipe.c_str(), static_cast<DWORD>(std::min<int64_t>(left.count(), kPipeWaitMs)));
  }
}

DWORD PipeClient::SendFileRequest(const BYTE* data, size_t length) {
  DWORD failure = 0;
  ScopedPipe pipe(open(&failure));
  if (!pipe.get()) return failure;
  const std::vector<BYTE> msg = BuildPipeRequest(PIPE_SEND_FILE, data, length);
  DWORD written = 0;
  if (!WriteFile(pipe.get(), msg.data(), static_cast<DWORD>(msg.size()), &written, nullptr)) return 0;
  BYTE reply[kSendFileReplyBytes] = {};
  DWORD got = 0;
  if (!readReply(pipe.get(), reply, sizeof reply, &got) || got < kPipeResultBytes) return 0;
  return wordAt(reply);
}

DWORD PipeClient::Transact(const BYTE* request, size_t length, BYTE* reply, DWORD* replySize) {
  if (!request || !reply || !replySize) return PIPE_FAILED;
  // Every failure reports no reply bytes, so a caller that looks at the
  // size alone never takes its own room for a reply.
  const DWORD room = *replySize;
  *replySize = 0;
  if (length == 0 || room <= kPipeResultBytes) return PIPE_FAILED;

  DWORD failure = 0;
  ScopedPipe pipe(open(&failure));
  if (!pipe.get()) return failure;

  std::vector<BYTE> msg;
  msg.reserve(length + 8);
  putWord(msg, PIPE_TRANSACT);
  putWord(msg, room + static_cast<DWORD>(kPipeResultBytes));
  msg.insert(msg.end(), request, request + length);
  DWORD written = 0;
  if (!WriteFile(pipe.get(), msg.data(), static_cast<DWORD>(msg.size()), &written, nullptr)) return 0;
  if (written != msg.size()) return PIPE_FAILED;

  std::vector<BYTE> in(size_t{room} + kPipeResultBytes);
  DWORD got = 0;
  if (!readReply(pipe.get(), in.data(), static_cast<DWORD>(in.size()), &got)) return 0;
  if (got < kPipeResultBytes) return PIPE_NO_REPLY;
  const DWORD bytes = std::min<DWORD>(got - kPipeResultBytes, room);
  std::memcpy(reply, in.data() + kPipeResultBytes, bytes);
  *replySize = bytes;
  return wordAt(in.data());
}

}  // namespace qv::drv
