// ShellExecuteExA: machine programs as host processes, the launch journal.
#include "platform/shell_execute.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>

#include "kernel32/paths.h"
#include "machine/wide_text.h"
#include "platform/machine/ascii.h"
#include "machine/handle_table.h"
#include "machine/machine.h"
#include "machine/machine_db.h"
#include "platform/file_ops.h"
#include "platform/files.h"
#include "platform/modules.h"
#include "platform/machine/clock.h"
#include "platform/lasterror.h"
#include "platform/registry.h"
#include "platform/sync.h"
#include "platform/threads.h"
#include "kernel32/process_handle.h"
#include "machine/switches.h"
#include "shell32/shell_switches.h"
#include "machine/test_hooks.h"


namespace qv::platform::shell {
namespace {

namespace fs = std::filesystem;
namespace ansi = qv::platform::ansi;

constexpr char kAppPathsKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths";
constexpr DWORD kMaxAppPath = 259;

std::vector<uint8_t> bytes(std::string_view s) { return {s.begin(), s.end()}; }
std::string text(const std::vector<uint8_t>& b) { return {b.begin(), b.end()}; }

bool journal(const Launch& launch) {
  return db::transact(true, [&](db::Transaction& t) -> DWORD {
           auto s = t.prepare(
               "INSERT INTO launches(verb, file, parameters, directory, pid) VALUES(?, ?, ?, ?, ?)");
           s.bind(1, bytes(launch.verb)).bind(2, bytes(launch.file)).bind(3, bytes(launch.parameters));
           s.bind(4, bytes(launch.directory)).bind(5, launch.processId);
           s.run();
           return ERROR_SUCCESS;
         }) == ERROR_SUCCESS;
}

bool isAddress(std::string_view file) { return file.find("://") != std::string_view::npos; }

bool endsWithIgnoreCase(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && ascii::equalsIgnoreCase(s.substr(s.size() - suffix.size()), suffix);
}

bool isProgramName(std::string_view file) {
  return endsWithIgnoreCase(file, ".exe") || endsWithIgnoreCase(file, ".com") || endsWithIgnoreCase(file, ".bat");
}

std::string quoted(const std::string& s) { return s.find(' ') == std::string::npos ? s : "\"" + s + "\""; }

bool isBareName(std::string_view file) { return file.find_first_of("\\/:") == std::string_view::npos; }

// The registered path of a program by its bare name, as the shell finds it.
std::optional<std::string> appPath(const std::string& name) {
  const std::string key = std::string(kAppPathsKey) + "\\" + name;
  HKEY k = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return std::nullopt;
  char buffer[kMaxAppPath + 1] = {};
  DWORD size = kMaxAppPath, type = 0;
  const LONG r = RegQueryValueExA(k, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
  RegCloseKey(k);
  if (r != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return std::nullopt;
  std::string path(buffer, strnlen(buffer, size));
  if (path.size() >= 2 && path.front() == '"' && path.back() == '"') path = path.substr(1, path.size() - 2);
  if (path.empty()) return std::nullopt;
  return ansi::absolute(path);
}

}  // namespace

std::vector<std::string> splitCommandLine(std::string_view line) {
  std::vector<std::string> args;
  size_t i = 0;
  while (true) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line.size()) break;
    std::string arg;
    bool inQuotes = false;
    while (i < line.size() && (inQuotes || (line[i] != ' ' && line[i] != '\t'))) {
      size_t slashes = 0;
      while (i < line.size() && line[i] == '\\') ++slashes, ++i;
      if (i < line.size() && line[i] == '"') {
        arg.append(slashes / 2, '\\');
        if (slashes % 2) {
          arg += '"';
        } else if (inQuotes && i + 1 < line.size() && line[i + 1] == '"') {
          arg += '"';
          ++i;
        } else {
          inQuotes = !inQuotes;
        }
        ++i;
      } else {
        arg.append(slashes, '\\');
        if (i < line.size() && (inQuotes || (line[i] != ' ' && line[i] != '\t'))) arg += line[i++];
      }
    }
    args.push_back(std::move(arg));
  }
  return args;
}

namespace {

std::vector<Launch> launches() {
  std::vector<Launch> out;
  db::transact(false, [&](db::Transaction& t) -> DWORD {
    auto s = t.prepare("SELECT verb, file, parameters, directory, pid FROM launches ORDER BY id");
    while (s.step())
      out.push_back({text(s.blob(0)), text(s.blob(1)), text(s.blob(2)), text(s.blob(3)), s.integer(4)});
    return ERROR_SUCCESS;
  });
  return out;
}

[[maybe_unused]] const bool hooked = (hooks::testHooks().launches = &launches, true);

}  // namespace
}  // namespace qv::platform::shell

namespace {

namespace qp = qv::platform;
namespace fs = std::filesystem;
namespace ansi = qv::platform::ansi;
namespace shell = qv::platform::shell;

BOOL failWith(LPSHELLEXECUTEINFOA info, DWORD e, uintptr_t instApp) {
  info->hInstApp = reinterpret_cast<HINSTANCE>(instApp);
  SetLastError(e);
  return FALSE;
}

// The started program: its arguments split by the Windows rules, told its
// Windows path and its whole command line.
qp::process::MachineChild childOf(const std::string& hostProgram, const std::string& windowsProgram,
                                  const std::string& parameters, const std::string& hostDirectory) {
  qp::process::MachineChild child;
  child.args.push_back(hostProgram);
  for (std::string& a : shell::splitCommandLine(parameters)) child.args.push_back(std::move(a));
  const std::string commandLine = shell::quoted(windowsProgram) + (parameters.empty() ? "" : " " + parameters);
  child.env = {{"QV_PROGRAM_PATH", windowsProgram}, {"QV_COMMAND_LINE", commandLine}};
  child.directory = hostDirectory;
  return child;
}

}  // namespace

BOOL ShellExecuteExA(LPSHELLEXECUTEINFOA info) {
  if (!info) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  info->hProcess = nullptr;
  if (info->cbSize != sizeof(SHELLEXECUTEINFOA) || !info->lpFile || !*info->lpFile)
    return failWith(info, ERROR_INVALID_PARAMETER, SE_ERR_FNF);
  try {
    shell::Launch launch;
    launch.verb = info->lpVerb ? info->lpVerb : "";
    launch.parameters = info->lpParameters ? info->lpParameters : "";
    std::string directory = ansi::currentDirectory();
    if (info->lpDirectory && *info->lpDirectory) {
      const auto full = ansi::absolute(info->lpDirectory);
      const auto host = ansi::hostPath(info->lpDirectory);
      std::error_code ec;
      if (!full || !host || !fs::is_directory(*host, ec)) return failWith(info, ERROR_DIRECTORY, SE_ERR_PNF);
      directory = *full;
    }
    launch.directory = directory;
    if (shell::isAddress(info->lpFile)) {
      launch.file = info->lpFile;
      if (!shell::journal(launch)) return failWith(info, ERROR_ACCESS_DENIED, SE_ERR_ACCESSDENIED);
      info->hInstApp = reinterpret_cast<HINSTANCE>(kShellExecuteSuccess);
      return TRUE;
    }
    const std::string file = info->lpFile;
    std::optional<std::string> full;
    if (ansi::hasDrive(file) || file[0] == '\\')
      full = ansi::absolute(file);
    else
      full = directory + (directory.back() == '\\' ? "" : "\\") + file;
    auto host = full ? ansi::hostPath(full->c_str()) : std::nullopt;
    struct stat st{};
    if ((!host || ::stat(host->c_str(), &st) != 0) && shell::isBareName(file)) {
      if (const auto registered = shell::appPath(file)) {
        full = registered;
        host = ansi::hostPath(full->c_str());
      }
    }
    if (!host || ::stat(host->c_str(), &st) != 0) {
      std::error_code ec;
      const bool folderThere = host && fs::is_directory(fs::path(*host).parent_path(), ec);
      return folderThere ? failWith(info, ERROR_FILE_NOT_FOUND, SE_ERR_FNF)
                         : failWith(info, ERROR_PATH_NOT_FOUND, SE_ERR_PNF);
    }
    launch.file = *full;
    const bool runnable = S_ISREG(st.st_mode) && ::access(host->c_str(), X_OK) == 0;
    if (!runnable && shell::isProgramName(file)) return failWith(info, ERROR_BAD_EXE_FORMAT, SE_ERR_ACCESSDENIED);
    if (!runnable) {
      // A document: its viewer is outside the machine; the launch is all there is.
      if (!shell::journal(launch)) return failWith(info, ERROR_ACCESS_DENIED, SE_ERR_ACCESSDENIED);
      info->hInstApp = reinterpret_cast<HINSTANCE>(kShellExecuteSuccess);
      return TRUE;
    }
    const auto hostDirectory = ansi::hostPath(directory.c_str());
    if (!hostDirectory) return failWith(info, ERROR_DIRECTORY, SE_ERR_PNF);
    int r = 0;
    auto process = qp::process::startMachineChild(childOf(*host, *full, launch.parameters, *hostDirectory), r);
    if (!process) return failWith(info, r == ENOEXEC ? ERROR_BAD_EXE_FORMAT : ERROR_ACCESS_DENIED, SE_ERR_ACCESSDENIED);
    const pid_t pid = process->pid;
    launch.processId = pid;
    shell::journal(launch);
    if (info->fMask & SEE_MASK_NOCLOSEPROCESS) {
      info->hProcess = qp::handles::add(process);
      if (!info->hProcess) return failWith(info, ERROR_NOT_ENOUGH_MEMORY, SE_ERR_ACCESSDENIED);
    }
    info->hInstApp = reinterpret_cast<HINSTANCE>(kShellExecuteSuccess);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
  } catch (const std::bad_alloc&) {
    return failWith(info, ERROR_NOT_ENOUGH_MEMORY, SE_ERR_ACCESSDENIED);
  }
}

HINSTANCE ShellExecuteA(HWND owner, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory, INT show) {
  namespace sw = qp::switches;
  if (sw::countDown(shell::kShellExecuteForcedCalls) > 0) {
    const auto code = static_cast<uintptr_t>(sw::value(shell::kShellExecuteForcedCode));
    const DWORD error = code == 0                ? ERROR_OUTOFMEMORY
                        : code == SE_ERR_NOASSOC ? ERROR_NO_ASSOCIATION
                                                 : static_cast<DWORD>(code);
    SetLastError(error);
    return reinterpret_cast<HINSTANCE>(code);
  }
  SHELLEXECUTEINFOA info{};
  info.cbSize = sizeof info;
  info.hwnd = owner;
  info.lpVerb = verb;
  info.lpFile = file;
  info.lpParameters = parameters;
  info.lpDirectory = directory;
  info.nShow = show;
  ShellExecuteExA(&info);
  return info.hInstApp;
}
