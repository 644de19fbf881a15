// A stand-in for the language monitor's pipe server: it speaks the
// monitor's framing (one request per connection, the reply, then a
// disconnect) and answers each request from a script, recording what it got.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/types.h"

namespace qv::drv::testing {

using Bytes = std::vector<BYTE>;

// [result code] followed by the bytes, as the monitor answers.
Bytes pipeReply(DWORD result, const Bytes& data = {});

class ScriptedPipeServer {
 public:
  // Answers the requests in order with `replies`; an empty reply sends
  // nothing (the server's silent refusal). Later requests get nothing.
  ScriptedPipeServer(std::u16string_view portName, std::vector<Bytes> replies);
  ~ScriptedPipeServer();
  ScriptedPipeServer(const ScriptedPipeServer&) = delete;
  ScriptedPipeServer& operator=(const ScriptedPipeServer&) = delete;

  bool listening() const { return pipe_ != nullptr; }
  // Waits until `count` requests were served (or the server stopped).
  std::vector<Bytes> requests(size_t count);

 private:
  void serve();

  std::u16string name_;
  HANDLE pipe_ = nullptr;
  std::vector<Bytes> replies_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> finished_{false};  // serve() has returned
  std::mutex mutex_;
  std::vector<Bytes> requests_;
  std::atomic<size_t> served_{0};
  std::thread thread_;
};

}  // namespace qv::drv::testing
