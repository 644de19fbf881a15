// CLog: the setup program's log file in the temporary folder, named after
// the program (Setup.exe.log, then Setup.exe0.log, Setup.exe1.log ...),
// with a header box and one "[HH.MM.SS]  message" line per message.
#pragma once

#include <cstdarg>
#include <ctime>
#include <functional>
#include <mutex>
#include <string>

#include "platform/types.h"

inline constexpr const char* kDefaultProgramName = "Quorvin Printer Installer Program";
inline constexpr size_t kLogLineBytes = 4096;

class CLog {
 public:
  // Local time of each line; tests set their own.
  using Clock = std::function<std::tm()>;

  CLog();
  explicit CLog(Clock clock, const char* programName = kDefaultProgramName);
  virtual ~CLog();
  CLog(const CLog&) = delete;
  CLog& operator=(const CLog&) = delete;

  // False only when the program's path cannot be read; a file that cannot
  // be made leaves the log without a file and every write skipped.
  bool OpenLogFile(int n);
  void WriteHeader();
  // printf-style; the message is cut to the line buffer. 0 without a file.
  int Write(const char* format, ...);
  int WriteError(DWORD code, const char* format, ...);
  void WriteLine(const char* text);

  void SetClock(Clock clock);
  bool hasFile() const { return file_ != nullptr; }

 private:
  int writeMessage(DWORD code, bool withError, const char* format, va_list args);
  void writeLineLocked(const char* text);
  void writeRaw(const char* bytes, size_t n);

  HANDLE file_ = nullptr;
  // Writers from the worker threads wait their turn instead of losing lines.
  std::mutex busy_;
  Clock clock_;
  std::string programName_;
};
