// Device-interface notifications and the machine's device arrivals.
//
// A process with registrations listens on a socket of the run/ folder
// ("devices-<pid>"); an arrival announced in another process reaches it as
//
//   offset  size  field (little-endian)
//   0       4     event (DBT_DEVICEARRIVAL)
//   4       16    interface class
//   20      2     name length n (at most kMaxDeviceName)
//   22      n     name, UTF-8
//   answer: 4     windows told
//
// and is sent to the registered windows from the listener's thread. Only
// peers of the same user are answered.
#include "platform/device_notify.h"

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "machine/run_folder.h"
#include "machine/wide_text.h"
#include "platform/files.h"
#include "platform/lasterror.h"
#include "platform/machine/device_events.h"
#include "platform/window.h"
#include "user32/socket_io.h"
#include "user32/window_table.h"

namespace qv::platform::devices {
namespace {

constexpr const char* kSocketPrefix = "devices-";
constexpr size_t kHeaderBytes = 22;
constexpr size_t kAnswerBytes = 4;
constexpr size_t kMaxSocketPath = 100;
constexpr int kAnswerWaitMs = 30000;
constexpr size_t kNameOffset = offsetof(DEV_BROADCAST_DEVICEINTERFACE_A, dbcc_name);

struct Registration {
  uintptr_t id = 0;
  HWND window = nullptr;
  GUID interfaceClass{};
  bool allClasses = false;
};

struct Registry {
  std::mutex m;
  std::vector<Registration> entries;
  uintptr_t nextId = 1;
  std::set<std::string> listening;  // socket paths this process serves
};

Registry& registry() {
  static Registry r;
  return r;
}

std::optional<std::string> socketPath(long pid) {
  auto folder = run::folder();
  if (!folder) return std::nullopt;
  return run::path(*folder, kSocketPrefix, wide::ascii(std::to_string(pid)), "", kMaxSocketPath);
}

bool readAll(int fd, uint8_t* p, size_t n) { return win::readWhole(fd, p, n, kAnswerWaitMs); }
bool writeAll(int fd, const uint8_t* p, size_t n) { return win::writeWhole(fd, p, n); }

uint32_t get32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
void put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Sends the arrival to this process's registered windows of the class.
size_t deliverLocally(const GUID& interfaceClass, std::string_view name) {
  std::vector<HWND> windows;
  {
    std::lock_guard l(registry().m);
    for (const Registration& r : registry().entries)
      if ((r.allClasses || IsEqualGUID(r.interfaceClass, interfaceClass)) &&
          std::find(windows.begin(), windows.end(), r.window) == windows.end())
        windows.push_back(r.window);
  }
  const std::string cut(name.substr(0, kMaxDeviceName));
  std::vector<uint8_t> record(std::max(sizeof(DEV_BROADCAST_DEVICEINTERFACE_A), kNameOffset + cut.size() + 1));
  auto* broadcast = reinterpret_cast<DEV_BROADCAST_DEVICEINTERFACE_A*>(record.data());
  broadcast->dbcc_size = static_cast<DWORD>(record.size());
  broadcast->dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
  broadcast->dbcc_classguid = interfaceClass;
  std::memcpy(record.data() + kNameOffset, cut.data(), cut.size());
  size_t told = 0;
  for (HWND w : windows) {
    if (!IsWindow(w)) continue;
    SendMessageA(w, WM_DEVICECHANGE, DBT_DEVICEARRIVAL, reinterpret_cast<LPARAM>(broadcast));
    ++told;
  }
  return told;
}

void serve(int client) {
  ucred peer{};
  socklen_t length = sizeof peer;
  uint8_t header[kHeaderBytes];
  if (::getsockopt(client, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != ::getuid() ||
      !readAll(client, header, sizeof header)) {
    ::close(client);
    return;
  }
  const uint32_t event = get32(header);
  const size_t nameLength = header[20] | header[21] << 8;
  std::string name(nameLength, '\0');
  uint8_t answer[kAnswerBytes] = {};
  if (event == DBT_DEVICEARRIVAL && nameLength <= kMaxDeviceName &&
      readAll(client, reinterpret_cast<uint8_t*>(name.data()), name.size())) {
    GUID interfaceClass;
    std::memcpy(&interfaceClass, header + 4, sizeof interfaceClass);
    put32(answer, static_cast<uint32_t>(deliverLocally(interfaceClass, name)));
  }
  writeAll(client, answer, sizeof answer);
  ::close(client);
}

// Lock held. Serves the machine's current run/ folder once.
void listen() {
  auto path = socketPath(static_cast<long>(::getpid()));
  if (!path || registry().listening.count(*path)) return;
  if (win::serveEachClient(*path, serve)) registry().listening.insert(*path);
}

bool alive(long pid) { return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM; }

size_t announceTo(long pid, const std::string& path, const GUID& interfaceClass, std::string_view name) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return 0;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) {
    ::close(fd);
    return 0;
  }
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  std::vector<uint8_t> request(kHeaderBytes + name.size());
  put32(request.data(), DBT_DEVICEARRIVAL);
  std::memcpy(request.data() + 4, &interfaceClass, sizeof interfaceClass);
  request[20] = static_cast<uint8_t>(name.size());
  request[21] = static_cast<uint8_t>(name.size() >> 8);
  std::memcpy(request.data() + kHeaderBytes, name.data(), name.size());
  uint8_t answer[kAnswerBytes] = {};
  const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  const bool ok = connected && writeAll(fd, request.data(), request.size()) && readAll(fd, answer, sizeof answer);
  ::close(fd);
  // A process that ended without taking its socket along.
  if (!connected && !alive(pid)) ::unlink(path.c_str());
  return ok ? get32(answer) : 0;
}

}  // namespace

size_t announceArrival(const GUID& interfaceClass, std::string_view deviceName) {
  const std::string_view name = deviceName.substr(0, kMaxDeviceName);
  size_t told = deliverLocally(interfaceClass, name);
  auto folder = run::folder();
  if (!folder) return told;
  const std::string own = std::string(kSocketPrefix) + std::to_string(::getpid());
  std::error_code e;
  for (const auto& entry : std::filesystem::directory_iterator(*folder, e)) {
    const std::string file = entry.path().filename().string();
    if (file.rfind(kSocketPrefix, 0) != 0 || file == own) continue;
    const std::string digits = file.substr(std::strlen(kSocketPrefix));
    if (digits.empty() || digits.size() > 9 || !std::all_of(digits.begin(), digits.end(), ::isdigit)) continue;
    told += announceTo(std::stol(digits), entry.path().string(), interfaceClass, name);
  }
  return told;
}

std::string usbPrinterName(std::string_view port) {
  return "\\\\?\\USB#QV_PRINTER#" + std::string(port) + "#{A5DCBF10-6530-11D2-901F-00C04FB951ED}";
}

}  // namespace qv::platform::devices

namespace devices = qv::platform::devices;

HDEVNOTIFY RegisterDeviceNotificationA(HANDLE recipient, LPVOID filter, DWORD flags) {
  const auto window = static_cast<HWND>(recipient);
  if (!filter || (flags & ~DEVICE_NOTIFY_ALL_INTERFACE_CLASSES) != DEVICE_NOTIFY_WINDOW_HANDLE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (!window || qv::platform::win::isForeign(window) || !IsWindow(window)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  const auto* header = static_cast<const DEV_BROADCAST_HDR*>(filter);
  if (header->dbch_devicetype != DBT_DEVTYP_DEVICEINTERFACE ||
      header->dbch_size < sizeof(DEV_BROADCAST_DEVICEINTERFACE_A)) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  devices::Registration r;
  r.window = window;
  r.interfaceClass = static_cast<const DEV_BROADCAST_DEVICEINTERFACE_A*>(filter)->dbcc_classguid;
  r.allClasses = (flags & DEVICE_NOTIFY_ALL_INTERFACE_CLASSES) != 0;
  std::lock_guard l(devices::registry().m);
  r.id = devices::registry().nextId++;
  devices::registry().entries.push_back(r);
  devices::listen();
  return reinterpret_cast<HDEVNOTIFY>(r.id);
}

BOOL UnregisterDeviceNotification(HDEVNOTIFY handle) {
  const auto id = reinterpret_cast<uintptr_t>(handle);
  std::lock_guard l(devices::registry().m);
  auto& entries = devices::registry().entries;
  const auto it = std::find_if(entries.begin(), entries.end(), [&](const auto& r) { return r.id == id; });
  if (!handle || it == entries.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  entries.erase(it);
  return TRUE;
}
