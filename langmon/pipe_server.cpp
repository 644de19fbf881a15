#include "pipe_server.h"

#include <algorithm>
#include <array>
#include <utility>

#include "drvcommon/bidi_packet.h"
#include "drvcommon/pipe_client.h"
#include "drvcommon/spooler_info.h"
#include "platform/machine/clock.h"
#include "platform/machine/file_access.h"
#include "platform/files.h"
#include "platform/handles.h"
#include "platform/lasterror.h"
#include "platform/pipes.h"
#include "platform/machine/wide_case.h"
#include "port.h"

namespace qv::lmon {
namespace {

constexpr DWORD kPipeBufferBytes = 4096;
constexpr DWORD kPipeDefaultTimeOutMs = 5000;
// A client that connects and sends nothing gives up the one instance.
constexpr DWORD kClientReadMs = 5000;
constexpr DWORD kRetryConnectMs = 50;
constexpr DWORD kFirstReplyWaitMs = 250;
constexpr DWORD kReplyStepMs = 250;
constexpr int kReplySteps = 40;
constexpr DWORD kFetchSettleMs = 50;
constexpr DWORD kFileBlockBytes = 4096;
constexpr DWORD kWriteRetryMs = 250;
constexpr DWORD kBlockGapMs = 50;
constexpr DWORD kSliceMs = 50;
constexpr std::array<BYTE, 9> kSendFileQuery = {0xA5, 0x00, 0x06, 0x50, 0x05, 0x00, 0x00, 0x00, 0x00};

constexpr BYTE kPadding = 0x00;
// Class and command: the least a host packet carries after its head.
constexpr size_t kMinPacketBody = 2;

// Whether the printer, reading these bytes where a command is due, is left
// inside something when they end: a host packet cut short, or a document
// (opened by any byte that is neither padding nor a packet) whose
// end-of-document unit never came. The next job's bytes would then be read
// as its rest.
bool leavesPrinterMidCommand(std::span<const BYTE> data) {
  size_t at = 0;
  while (at < data.size()) {
    if (data[at] == kPadding) {
      ++at;
      continue;
    }
    if (data[at] == drv::kPacketStart) {
      if (data.size() - at < drv::kPacketHeadBytes) return true;
      const size_t body = (size_t{data[at + 1]} << 8) | data[at + 2];
      if (body >= kMinPacketBody && body + drv::kPacketHeadBytes <= drv::kMaxPacketBytes) {
        if (data.size() - at - drv::kPacketHeadBytes < body) return true;
        at += drv::kPacketHeadBytes + body;
        continue;
      }
    }
    const auto end = std::search(data.begin() + static_cast<std::ptrdiff_t>(at), data.end(), kEndOfDocument.begin(),
                                 kEndOfDocument.end());
    if (end == data.end()) return true;
    at = static_cast<size_t>(end - data.begin()) + kEndOfDocument.size();
  }
  return false;
}

struct OwnedHandle {
  HANDLE h = INVALID_HANDLE_VALUE;
  ~OwnedHandle() {
    if (h != INVALID_HANDLE_VALUE && h) CloseHandle(h);
  }
  HANDLE release() { return std::exchange(h, INVALID_HANDLE_VALUE); }
};


}  // namespace

std::unique_ptr<PipeServer> PipeServer::create(MonitorPort& port) {
  drv::PipeName name;
  if (!name.Build(port.portName)) return nullptr;
  const std::u16string sddl = drv::MonitorPipeSddl();
  PSECURITY_DESCRIPTOR sd = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &sd, nullptr)) return nullptr;
  SECURITY_ATTRIBUTES sa{sizeof(SECURITY_ATTRIBUTES), sd, FALSE};
  HANDLE pipe = CreateNamedPipeW(name.pipe.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT,
                                 1, kPipeBufferBytes, kPipeBufferBytes, kPipeDefaultTimeOutMs, &sa);
  LocalFree(sd);
  if (pipe == INVALID_HANDLE_VALUE) return nullptr;
  std::unique_ptr<PipeServer> server(new PipeServer(port, pipe));
  server->thread_ = std::thread([s = server.get()] { s->serve(); });
  return server;
}

PipeServer::PipeServer(MonitorPort& port, HANDLE pipe) : port_(port), pipe_(pipe) {}

PipeServer::~PipeServer() {
  stop_ = true;
  port_.status->signal.notify();  // an exchange waiting for its reply
  // Closing the pipe wakes a wait for a client and a read in progress.
  CloseHandle(pipe_);
  if (thread_.joinable()) thread_.join();
  std::lock_guard l(senderMutex_);
  if (sender_.joinable()) sender_.join();
}

bool PipeServer::stopping() const { return stop_.load() || port_.closing.load(); }

bool PipeServer::pause(DWORD ms) const {
  while (ms && !stopping()) {
    const DWORD step = std::min(ms, kSliceMs);
    Sleep(step);
    ms -= step;
  }
  return !stopping();
}

void PipeServer::serve() {
  std::array<BYTE, kMaxRequestBytes> request;
  while (!stopping()) {
    if (!ConnectNamedPipe(pipe_, nullptr) && GetLastError() != ERROR_PIPE_CONNECTED) {
      pause(kRetryConnectMs);
      continue;
    }
    platform::security::Caller client;
    DWORD n = 0;
    if (platform::pipes::clientCaller(pipe_, &client) &&
        platform::pipes::readWithin(pipe_, request.data(), kMaxRequestBytes, &n, kClientReadMs) && n) {
      Reply reply;
      try {
        reply = handle({request.data(), n}, client);
      } catch (const std::exception&) {
        reply = codeReply(drv::PIPE_NO_REPLY);
      }
      DWORD written = 0;
      if (reply) WriteFile(pipe_, reply->data(), static_cast<DWORD>(reply->size()), &written, nullptr);
    }
    DisconnectNamedPipe(pipe_);
  }
}

PipeServer::Reply PipeServer::handle(std::span<const BYTE> bytes, const platform::security::Caller& client) {
  using Handler = Reply (PipeServer::*)(const PipeRequest&, const platform::security::Caller&);
  struct Route {
    DWORD code;
    Handler serve;
  };
  static constexpr Route kRoutes[] = {
      {drv::PIPE_WRITE_RAW, &PipeServer::rawWrite},
      {drv::PIPE_SEND_FILE, &PipeServer::sendFile},
      {drv::PIPE_TRANSACT, &PipeServer::transact},
      {drv::PIPE_FETCH_REPLY, &PipeServer::fetchReply},
  };
  const PipeRequest r = parsePipeRequest(bytes);
  for (const Route& route : kRoutes)
    if (r.error != RequestError::tooShort && route.code == r.code) return (this->*route.serve)(r, client);
  return std::nullopt;
}

PipeServer::Reply PipeServer::rawWrite(const PipeRequest& r, const platform::security::Caller&) {
  if (r.codeOnly) return countReply(drv::PIPE_OK, 0);
  if (r.error != RequestError::none) return countReply(drv::PIPE_FAILED, 0);
  // A port claimed by a job is busy even before the job's first data.
  if (port_.status->jobData.load() || !port_.claim()) return countReply(drv::PIPE_BUSY, 0);
  if (leavesPrinterMidCommand(r.data)) {
    port_.release();
    return countReply(drv::PIPE_FAILED, 0);
  }
  std::u16string printer = r.printer;
  RawDocInfo doc(kNoDocumentName);
  if (!port_.pm->pfnStartDocPort(port_.pmHandle, printer.data(), 0, 1, doc.bytes())) {
    port_.release();
    return countReply(drv::PIPE_FAILED, 0);
  }
  DWORD written = 0;
  const BOOL ok = port_.writeToPrinter(r.data.data(), static_cast<DWORD>(r.data.size()), &written);
  port_.endPortDoc();
  return countReply(ok ? drv::PIPE_OK : drv::PIPE_FAILED, written);
}

PipeServer::Reply PipeServer::sendFile(const PipeRequest& r, const platform::security::Caller& client) {
  if (r.codeOnly) return countReply(drv::PIPE_OK, 0);
  if (r.error != RequestError::none) return countReply(drv::PIPE_FAILED, 0);
  auto info = drv::GetPrinterInfo2(r.printer.c_str(), nullptr);
  if (!info || !info->pPortName || !platform::wide::equalsIgnoreCase(info->pPortName, port_.givenName))
    return countReply(drv::PIPE_FAILED, 0);
  // Only a file of the driver's own folder that the client itself may read,
  // opened once and checked as opened, so nothing swapped in after a check
  // is sent; and before the answer, so a refused file is no empty job.
  std::array<WCHAR, MAX_PATH + 2> dir{};
  if (!drv::GetDriverFilesDir(dir.data(), static_cast<DWORD>(dir.size() * sizeof(WCHAR))))
    return countReply(drv::PIPE_FAILED, 0);
  OwnedHandle file{platform::files::openInsideFor(client, r.path, dir.data())};
  if (file.h == INVALID_HANDLE_VALUE) return countReply(drv::PIPE_FAILED, 0);
  std::lock_guard l(senderMutex_);
  if (senderRunning_.load()) return countReply(drv::PIPE_FAILED, 0);
  if (sender_.joinable()) sender_.join();
  if (port_.status->jobData.load() || !port_.claim()) return countReply(drv::PIPE_BUSY, 0);
  std::u16string printer = r.printer;
  RawDocInfo doc(r.path);
  if (!port_.startDocCore(printer.data(), 0, 1, doc.bytes(), false)) {
    port_.release();
    return countReply(drv::PIPE_FAILED, 0);
  }
  try {
    senderRunning_ = true;
    sender_ = std::thread([this, f = file.h] { sendFileThread(f); });
    file.release();
  } catch (const std::system_error&) {
    senderRunning_ = false;
    port_.endDoc();
    return countReply(drv::PIPE_FAILED, 0);
  }
  return countReply(drv::PIPE_OK, 0);
}

void PipeServer::sendFileThread(HANDLE file) {
  port_.status->transact(kSendFileQuery, nullptr);
  std::array<BYTE, kFileBlockBytes> block;
  bool first = true;
  auto cancelled = [&] { return port_.status->dialog.cancelling.load() != 0 || stopping(); };
  while (!cancelled()) {
    DWORD n = 0;
    if (!ReadFile(file, block.data(), kFileBlockBytes, &n, nullptr) || n == 0) break;
    DWORD done = 0;
    while (done < n && !cancelled()) {
      if (port_.status->dialogOpen()) {
        pause(kWriteRetryMs);
        continue;
      }
      DWORD w = 0;
      if (!port_.write(block.data() + done, n - done, &w) || w == 0) pause(kWriteRetryMs);
      done += std::min(w, n - done);
    }
    pause(first ? 2 * kBlockGapMs : kBlockGapMs);
    first = false;
  }
  CloseHandle(file);
  port_.endDoc();
  port_.status->jobData = false;
  senderRunning_ = false;
}

PipeServer::Reply PipeServer::transact(const PipeRequest& r, const platform::security::Caller&) {
  if (r.room < kMinTransactRoom) return std::nullopt;
  if (r.room == kMinTransactRoom) return countReply(drv::PIPE_OK_DATA, 0);
  if (r.error != RequestError::none) return countReply(drv::PIPE_NO_REPLY, 0);
  if (port_.status->jobData.load()) return countReply(drv::PIPE_BUSY, 0);
  if (!port_.claim()) return countReply(drv::PIPE_BUSY, 0);
  std::u16string printer = r.printer;
  RawDocInfo doc(kBidiDocument);
  if (!port_.startDocCore(printer.data(), 0, 1, doc.bytes(), true)) {
    port_.release();
    return countReply(drv::PIPE_NO_COMM, 0);
  }
  Reply reply;
  {
    Hold exchange(port_.status->exchangeLock);
    drv::BidiPacket asked;
    asked.Parse(r.data.data(), r.data.size());
    port_.status->dropRepliesTo(asked);
    DWORD written = 0;
    if (!port_.writeToPrinter(r.data.data(), static_cast<DWORD>(r.data.size()), &written)) {
      reply = countReply(drv::PIPE_FAILED, written);
    } else {
      std::array<BYTE, kLongSlotBytes> packet;
      size_t n = 0;
      bool got = false;
      // The reply is taken as soon as it is filed, within the 250 ms and
      // the forty further 250 ms the printer is given.
      port_.status->await(kFirstReplyWaitMs + kReplySteps * kReplyStepMs, [&] {
        return stopping() ||
               (got = port_.status->dequeueReply(asked, {packet.data(), kMaxReplyRoom - kCodeBytes - 4}, &n));
      });
      reply = got ? packetReply(drv::PIPE_OK_DATA, {packet.data(), n}, r.room) : codeReply(drv::PIPE_NO_REPLY);
    }
  }
  std::copy(kEndOfDocument.begin(), kEndOfDocument.end(), port_.lastEight.begin());
  port_.endDoc();
  return reply;
}

PipeServer::Reply PipeServer::fetchReply(const PipeRequest& r, const platform::security::Caller&) {
  if (r.room == 0) return countReply(drv::PIPE_OK_DATA, 0);
  if (port_.status->jobData.load()) return codeReply(drv::PIPE_BUSY);
  PortStatus& st = *port_.status;
  const bool enabledHere = !st.readingEnabled.exchange(true);
  if (enabledHere) {
    st.signal.notify();  // the reader starts at once, not at its next look
    pause(kFetchSettleMs);
  }
  std::array<BYTE, kLongSlotBytes> packet;
  const DWORD room = clampRoom(r.room);
  size_t n = 0;
  Reply reply = room > kCodeBytes && st.dequeueLong({packet.data(), room - kCodeBytes}, &n)
                    ? packetReply(drv::PIPE_OK_DATA, {packet.data(), n}, room)
                    : codeReply(drv::PIPE_NO_REPLY);
  if (enabledHere) {
    st.readingEnabled = false;
    st.transact(kPing, nullptr);
  }
  return reply;
}

}  // namespace qv::lmon
