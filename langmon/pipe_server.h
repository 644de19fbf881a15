// The pipe a port serves to the plug-ins of other processes: raw writes,
// file sends, one exchange with the printer, fetching a queued reply.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "langmon/pipe_request.h"
#include "platform/security.h"
#include "platform/types.h"

namespace qv::lmon {

struct MonitorPort;

class PipeServer {
 public:
  // Null when the pipe cannot be made (the port then serves no pipe).
  static std::unique_ptr<PipeServer> create(MonitorPort& port);
  ~PipeServer();  // stops serving and joins every thread of the pipe

  using Reply = std::optional<std::vector<BYTE>>;
  // One request, as the server thread handles it; nothing when unanswered.
  Reply handle(std::span<const BYTE> request, const platform::security::Caller& client);

 private:
  PipeServer(MonitorPort& port, HANDLE pipe);
  void serve();
  Reply rawWrite(const PipeRequest& r, const platform::security::Caller& client);
  Reply sendFile(const PipeRequest& r, const platform::security::Caller& client);
  Reply transact(const PipeRequest& r, const platform::security::Caller& client);
  Reply fetchReply(const PipeRequest& r, const platform::security::Caller& client);
  void sendFileThread(HANDLE file);
  bool pause(DWORD ms) const;
  bool stopping() const;

  MonitorPort& port_;
  HANDLE pipe_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::mutex senderMutex_;
  std::thread sender_;
  std::atomic<bool> senderRunning_{false};
};

}  // namespace qv::lmon
