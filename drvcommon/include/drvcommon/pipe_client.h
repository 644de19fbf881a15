// The client end of the language monitor's pipe: one request per
// connection, in the framing the monitor's pipe server reads.
//
// Requests (32-bit numbers little-endian, strings UTF-16LE with a NUL):
//   1002 send file   [1002][printer name][file path]       reply: [result][count]
//   1003 transact    [1003][room + 4][printer name][packet] reply: [result][packet...]
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "platform/types.h"

namespace qv::drv {

enum PipeRequestCode : DWORD {
  PIPE_WRITE_RAW = 1001,
  PIPE_SEND_FILE = 1002,
  PIPE_TRANSACT = 1003,
  PIPE_FETCH_REPLY = 1004,
};

enum PipeResultCode : DWORD {
  PIPE_LOCAL_FAILURE = 0,  // the client's own write or read failed
  PIPE_OK_DATA = 1006,
  PIPE_OK = 1007,
  PIPE_NO_COMM = 1008,
  PIPE_BUSY = 1009,
  PIPE_FAILED = 1010,
  PIPE_NO_REPLY = 1011,
  PIPE_NO_PORT = 1012,
  PIPE_ABSENT = 1013,
};

inline constexpr size_t kPortNameChars = MAX_PATH;
inline constexpr std::u16string_view kPipeNamePrefix = u"\\\\.\\pipe\\Daltrop Inkjet Printer Pipe ";
// The platform's pipe names: "\\.\pipe\" and at most 256 characters.
inline constexpr size_t kMaxPipeNameChars = 9 + 256;
inline constexpr size_t kPipeResultBytes = 4;
inline constexpr size_t kSendFileReplyBytes = 8;
// How long a client keeps waiting for a pipe that stays busy, in all.
inline constexpr std::chrono::milliseconds kPipeBusyDeadline{60000};
// One wait for the pipe: the monitor's default time-out.
inline constexpr int64_t kPipeWaitMs = 5000;

// The descriptor the monitor's pipe server gives its pipe: the plug-ins of
// the server's own user (the spooler's) and of the machine's owner may
// connect, read and write, nobody else; only administrators and the
// system may change the pipe's permissions or owner.
std::u16string MonitorPipeSddl();

struct PipeName {
  std::u16string port;
  std::u16string pipe;
  // false (and nothing kept) when the port name is longer than 260
  // characters or the pipe name would pass the platform's limit.
  bool Build(std::u16string_view portName);
};

// The 32-bit code followed by the data.
std::vector<BYTE> BuildPipeRequest(DWORD code, const BYTE* data, size_t length);

class PipeClient {
 public:
  PipeClient(HMODULE module, std::u16string_view portName);

  HMODULE module() const { return module_; }
  const std::u16string& portName() const { return name_.port; }
  const std::u16string& pipeName() const { return name_.pipe; }
  bool valid() const { return valid_; }

  // Result code of the reply; PIPE_ABSENT without a pipe, PIPE_BUSY when it
  // stayed busy past the deadline, 0 when the write or the read failed.
  DWORD SendFileRequest(const BYTE* data, size_t length);
  // `replySize`: room in, reply bytes (after the result code) out.
  DWORD Transact(const BYTE* request, size_t length, BYTE* reply, DWORD* replySize);

  void setBusyDeadline(std::chrono::milliseconds d) { busyDeadline_ = d; }

 private:
  // The open pipe, or null with the result code that ends the request.
  HANDLE open(DWORD* failure) const;

  HMODULE module_;
  PipeName name_;
  bool valid_ = false;
  std::chrono::milliseconds busyDeadline_ = kPipeBusyDeadline;
};

}  // namespace qv::drv
