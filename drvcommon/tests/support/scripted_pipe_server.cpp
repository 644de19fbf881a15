#include "support/scripted_pipe_server.h"

#include <algorithm>
#include <chrono>

#include "drvcommon/pipe_client.h"
#include "platform/files.h"
#include "platform/handles.h"
#include "platform/heap.h"
#include "platform/security.h"
#include "platform/lasterror.h"
#include "platform/pipes.h"

namespace qv::drv::testing {

namespace {
constexpr DWORD kRequestRoom = 4096;
constexpr DWORD kDefaultTimeOutMs = 5000;
}  // namespace

Bytes pipeReply(DWORD result, const Bytes& data) {
  Bytes out(4 + data.size());
  for (int i = 0; i < 4; ++i) out[i] = static_cast<BYTE>(result >> (8 * i));
  std::copy(data.begin(), data.end(), out.begin() + 4);
  return out;
}

ScriptedPipeServer::ScriptedPipeServer(std::u16string_view portName, std::vector<Bytes> replies)
    : replies_(std::move(replies)) {
  PipeName n;
  if (!n.Build(portName)) return;
  name_ = n.pipe;
  // The descriptor the monitor gives its pipe.
  const std::u16string sddl = MonitorPipeSddl();
  PSECURITY_DESCRIPTOR sd = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &sd, nullptr)) return;
  SECURITY_ATTRIBUTES sa{sizeof(SECURITY_ATTRIBUTES), sd, FALSE};
  HANDLE h = CreateNamedPipeW(name_.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT, 1,
                              kRequestRoom, kRequestRoom, kDefaultTimeOutMs, &sa);
  LocalFree(sd);
  if (h == INVALID_HANDLE_VALUE) return;
  pipe_ = h;
  thread_ = std::thread([this] { serve(); });
}

ScriptedPipeServer::~ScriptedPipeServer() {
  if (!pipe_) return;
  stop_ = true;
  // A client of our own ends a pending wait for one, as the monitor does. A
  // server slow to reach that wait turns the client away as busy, so the
  // client comes again until the server has ended.
  while (!finished_) {
    HANDLE self = CreateFileW(name_.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (self != INVALID_HANDLE_VALUE) CloseHandle(self);
    if (!finished_) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  thread_.join();
  CloseHandle(pipe_);
}

void ScriptedPipeServer::serve() {
  struct Finish {
    std::atomic<bool>& done;
    ~Finish() { done = true; }
  } finish{finished_};
  while (!stop_) {
    if (!ConnectNamedPipe(pipe_, nullptr) && GetLastError() != ERROR_PIPE_CONNECTED) {
      if (GetLastError() == ERROR_INVALID_HANDLE) return;
      continue;
    }
    if (stop_) return;
    Bytes request(kRequestRoom);
    DWORD got = 0;
    if (ReadFile(pipe_, request.data(), kRequestRoom, &got, nullptr) && got > 0) {
      request.resize(got);
      const size_t index = served_;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        requests_.push_back(request);
      }
      if (index < replies_.size() && !replies_[index].empty()) {
        DWORD written = 0;
        WriteFile(pipe_, replies_[index].data(), static_cast<DWORD>(replies_[index].size()), &written, nullptr);
      }
      ++served_;
    }
    DisconnectNamedPipe(pipe_);
  }
}

std::vector<Bytes> ScriptedPipeServer::requests(size_t count) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (served_ < count && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

}  // namespace qv::drv::testing
