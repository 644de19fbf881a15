// The setup log: file naming, header box and time-stamped lines.
#include "engine/log.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/setup_utils.h"
#include "platform/file_ops.h"
#include "platform/files.h"
#include "platform/modules.h"
#include "platform/handles.h"
#include "text_util.h"

namespace {

// Enough numbered logs for years of runs; past it the run goes on without one.
constexpr int kMaxLogNumber = 100000;
constexpr int kHeaderWidth = 60;

std::tm localNow() {
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  return t;
}

}  // namespace

CLog::CLog() : CLog(Clock{}) {}

CLog::CLog(Clock clock, const char* programName)
    : clock_(clock ? std::move(clock) : Clock(localNow)), programName_(programName ? programName : "") {
  OpenLogFile(-1);
  WriteHeader();
}

CLog::~CLog() {
  if (file_) CloseHandle(file_);
}

void CLog::SetClock(Clock clock) {
  std::lock_guard lock(busy_);
  clock_ = clock ? std::move(clock) : Clock(localNow);
}

bool CLog::OpenLogFile(int n) {
  // A numbered name is tried after each one that exists, in a loop: a
  // temporary folder full of old logs must not deepen the stack.
  for (; n < kMaxLogNumber; ++n) {
    char program[MAX_PATH + 1] = {};
    if (!GetModuleFileNameA(nullptr, program, MAX_PATH)) return false;
    const char* slash = std::strrchr(program, '\\');
    const std::string fileName = slash ? slash + 1 : program;
    char temp[MAX_PATH + 1] = {};
    GetTempPathA(MAX_PATH, temp);
    const std::string path = n == -1 ? std::string(temp) + fileName + ".log"
                                     : std::string(temp) + fileName + std::to_string(n) + ".log";
    HANDLE f = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f != INVALID_HANDLE_VALUE) {
      file_ = f;
      return true;
    }
    const DWORD e = GetLastError();
    if (e != ERROR_ALREADY_EXISTS && e != ERROR_FILE_EXISTS) return true;
  }
  return true;
}

void CLog::writeRaw(const char* bytes, size_t n) {
  DWORD written = 0;
  WriteFile(file_, bytes, static_cast<DWORD>(n), &written, nullptr);
}

void CLog::WriteHeader() {
  if (!file_) return;
  std::lock_guard lock(busy_);
  const std::string rule(kHeaderWidth, '/');
  const std::string blank = "//" + std::string(kHeaderWidth - 4, ' ') + "//";
  char name[128];
  std::snprintf(name, sizeof name, "// %-55.55s//", programName_.c_str());
  const std::tm now = clock_();
  char date[96] = {};
  std::strftime(date, sizeof date, "%A, %B %d, %Y", &now);
  const std::string header = rule + "\r\n" + blank + "\r\n" + name + "\r\n" + blank + "\r\n" + rule + "\r\n\r\n" +
                             "Data : " + date + "\r\n\r\n\r\n";
  writeRaw(header.data(), header.size());
}

void CLog::writeLineLocked(const char* lineText) {
  const std::tm now = clock_();
  char stamp[16] = {};
  std::strftime(stamp, sizeof stamp, "%H.%M.%S", &now);
  char line[kLogLineBytes];
  std::snprintf(line, sizeof line, "[%s]  %s", stamp, lineText);
  std::string out(line);
  out += "\r\n";
  writeRaw(out.data(), out.size());
}

void CLog::WriteLine(const char* lineText) {
  if (!file_ || !lineText) return;
  std::lock_guard lock(busy_);
  writeLineLocked(lineText);
}

int CLog::writeMessage(DWORD code, bool withError, const char* format, va_list args) {
  if (!file_ || !format) return 0;
  std::lock_guard lock(busy_);
  char message[kLogLineBytes] = {};
  std::vsnprintf(message, sizeof message, format, args);
  writeLineLocked(message);
  if (withError && code != 0) {
    char systemText[kLogLineBytes] = {};
    GetSystemErrorText(code, systemText, sizeof systemText);
    if (systemText[0]) {
      char errorLine[kLogLineBytes] = {};
      std::snprintf(errorLine, sizeof errorLine, "Error Code = %d :%s ", static_cast<int>(code), systemText);
      writeLineLocked(errorLine);
    }
  }
  return 1;
}

int CLog::Write(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int r = writeMessage(0, false, format, args);
  va_end(args);
  return r;
}

int CLog::WriteError(DWORD code, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int r = writeMessage(code, true, format, args);
  va_end(args);
  return r;
}
