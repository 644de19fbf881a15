// machine_helper: the other process of the platform's cross-process tests.
// It works on the machine named by QV_MACHINE and prints what it finds.
//
//   machine_helper reg-add TIMES LOCK   add 1 to Software\QvTest "Total" TIMES
//                                       times, under the named mutex when LOCK is 1
//   machine_helper reg-add-keeping-log TIMES
//                                       the same without the mutex, keeping the database's
//                                       log at its end (db::keepLogAtExit)
//   machine_helper reg-read NAME        prints the DWORD value or "missing"
//   machine_helper mutex-hold NAME      takes the mutex, prints "held", waits to be killed
//   machine_helper pipe-serve NAME COUNT SDDL
//                                       serves COUNT clients ("-": no descriptor), answering
//                                       each "<request>|uid=U|admin=A|pid=P"
//   machine_helper message-box TEXT      shows a Retry/Cancel box, prints the answer
//   machine_helper pipe-call NAME TEXT PLAIN
//                                       sends TEXT (as a plain user when PLAIN is 1) and
//                                       prints the answer, or "error N"
//   machine_helper pipe-call-hex NAME HEX
//                                       sends the bytes HEX spells and prints the whole
//                                       answer in hex, or "error N"
//   machine_helper shell-execute FILE   exits with ShellExecuteA's code for opening FILE
//   machine_helper pending-wait MS      exits 0 when CMP_WaitNoPendingInstallEvents(MS)
//                                       finds nothing pending, 1 on its timeout
//   machine_helper window-serve CLASS   makes a top-level window of CLASS, prints "ready",
//                                       runs its loop; prints "got M W L" for each WM_USER+
//                                       message and quits on WM_USER + 1 (exit code W)
//   machine_helper device-serve         makes a window registered for USB device
//                                       interfaces, prints "ready", runs its loop; prints
//                                       "arrived W SIZE NAME" for each arrival until killed
//   machine_helper clock hold           holds the machine's clock at real speed as a waiter
//                                       on a working peer does, prints "held", waits to be killed
//   machine_helper clock ticks          prints GetTickCount()
//   machine_helper clock work FILE      keeps a processor busy until killed, having made FILE
//   machine_helper close-at-exit       exits while threads open and close handles
//   machine_helper as-user UID COMMAND ...
//                                       runs COMMAND acting as the plain user UID (a
//                                       test's second user, whatever user runs it)
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>

#include <unistd.h>

#include "platform/device_notify.h"
#include "platform/machine/clock.h"
#include "platform/machine/database_exit.h"
#include "platform/dialogs.h"
#include "platform/window.h"
#include "platform/files.h"
#include "platform/handles.h"
#include "platform/pipes.h"
#include "platform/security.h"
#include "platform/setup_api.h"
#include "platform/shell_execute.h"
#include "platform/machine/system_modules.h"
#include "platform/registry.h"
#include "platform/sync.h"
#include "platform/machine/wide.h"
#include "platform/testing/switches.h"

namespace {

constexpr const char16_t* kTestKey = u"Software\\QvTest";
constexpr const char16_t* kStoreLock = u"Global\\QvTestStoreLock";

LRESULT serveProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message >= WM_USER && message < WM_APP) {
    std::printf("got %u %lu %ld\n", message - WM_USER, static_cast<unsigned long>(wParam), static_cast<long>(lParam));
    std::fflush(stdout);
    if (message == WM_USER + 1) PostQuitMessage(static_cast<INT>(wParam));
    return 42;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

int windowServe(const char* className) {
  WNDCLASSA c{};
  c.lpfnWndProc = &serveProcedure;
  c.lpszClassName = className;
  if (!RegisterClassA(&c)) return 3;
  HWND w = CreateWindowExA(0, className, "served", WS_OVERLAPPED | WS_CAPTION, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
  if (!w) return 4;
  std::printf("ready\n");
  std::fflush(stdout);
  MSG m;
  while (GetMessageA(&m, nullptr, 0, 0) > 0) DispatchMessageA(&m);
  return static_cast<int>(m.wParam);
}

LRESULT deviceProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DEVICECHANGE) {
    const auto* d = reinterpret_cast<const DEV_BROADCAST_DEVICEINTERFACE_A*>(lParam);
    std::printf("arrived %lu %u %s\n", static_cast<unsigned long>(wParam), d ? d->dbcc_size : 0u,
                d ? d->dbcc_name : "-");
    std::fflush(stdout);
    return TRUE;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

int deviceServe() {
  WNDCLASSA c{};
  c.lpfnWndProc = &deviceProcedure;
  c.lpszClassName = "QvDeviceServe";
  if (!RegisterClassA(&c)) return 3;
  HWND w = CreateWindowExA(0, c.lpszClassName, "devices", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  DEV_BROADCAST_DEVICEINTERFACE_A filter{};
  filter.dbcc_size = sizeof filter;
  filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
  filter.dbcc_classguid = {0xA5DCBF10, 0x6530, 0x11D2, {0x90, 0x1F, 0x00, 0xC0, 0x4F, 0xB9, 0x51, 0xED}};
  if (!w || !RegisterDeviceNotificationA(w, &filter, DEVICE_NOTIFY_WINDOW_HANDLE)) return 4;
  std::printf("ready\n");
  std::fflush(stdout);
  MSG m;
  while (GetMessageA(&m, nullptr, 0, 0) > 0) DispatchMessageA(&m);
  return 0;
}

int usage() {
  std::fprintf(stderr, "usage: machine_helper reg-add TIMES LOCK | reg-read NAME | mutex-hold NAME | pipe-serve NAME COUNT SDDL | pipe-call NAME TEXT PLAIN\n");
  return 2;
}

bool addOnce() {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kTestKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) != 0)
    return false;
  DWORD v = 0, size = sizeof v;
  RegQueryValueExW(key, u"Total", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size);
  ++v;
  // Give another process the chance to read the old total in between.
  std::this_thread::yield();
  const bool ok = RegSetValueExW(key, u"Total", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v) == 0;
  RegCloseKey(key);
  return ok;
}

int regAdd(int times, bool locked) {
  HANDLE lock = locked ? CreateMutexW(nullptr, FALSE, kStoreLock) : nullptr;
  if (locked && !lock) return 1;
  for (int i = 0; i < times; ++i) {
    if (lock && WaitForSingleObject(lock, INFINITE) == WAIT_FAILED) return 1;
    const bool ok = addOnce();
    if (lock) ReleaseMutex(lock);
    if (!ok) return 1;
  }
  if (lock) CloseHandle(lock);
  return 0;
}

int regRead(const std::string& name) {
  HKEY key = nullptr;
  DWORD v = 0, size = sizeof v;
  const std::u16string wname = qv::platform::utf8ToUtf16(name);
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kTestKey, 0, KEY_READ, &key) != 0 ||
      RegQueryValueExW(key, wname.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size) != 0) {
    std::printf("missing\n");
  } else {
    std::printf("%u\n", v);
  }
  if (key) RegCloseKey(key);
  return 0;
}

int mutexHold(const std::string& name) {
  const std::u16string wname = qv::platform::utf8ToUtf16(name);
  HANDLE m = CreateMutexW(nullptr, TRUE, wname.c_str());
  if (!m) return 1;
  std::printf("held\n");
  std::fflush(stdout);
  for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}

std::u16string wide(const char* s) { return qv::platform::utf8ToUtf16(s); }

int pipeServe(const std::string& name, int count, const std::string& sddl) {
  PSECURITY_DESCRIPTOR sd = nullptr;
  if (sddl != "-" && !ConvertStringSecurityDescriptorToSecurityDescriptorW(wide(sddl.c_str()).c_str(),
                                                                           SDDL_REVISION_1, &sd, nullptr))
    return 1;
  SECURITY_ATTRIBUTES sa{sizeof sa, sd, FALSE};
  HANDLE pipe = CreateNamedPipeW(wide(name.c_str()).c_str(), PIPE_ACCESS_DUPLEX,
                                 PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT, 1, 4096, 4096, 5000, &sa);
  if (pipe == INVALID_HANDLE_VALUE) {
    std::printf("error %u\n", GetLastError());
    return 1;
  }
  std::printf("ready\n");
  std::fflush(stdout);
  for (int i = 0; i < count; ++i) {
    if (!ConnectNamedPipe(pipe, nullptr) && GetLastError() != ERROR_PIPE_CONNECTED) return 1;
    char buf[4096];
    DWORD got = 0, put = 0;
    qv::platform::security::Caller who;
    ULONG pid = 0;
    if (ReadFile(pipe, buf, sizeof buf, &got, nullptr) && qv::platform::pipes::clientCaller(pipe, &who) &&
        GetNamedPipeClientProcessId(pipe, &pid)) {
      const std::string reply = std::string(buf, got) + "|uid=" + std::to_string(who.uid) +
                                "|admin=" + (who.administrator ? "1" : "0") + "|pid=" + std::to_string(pid);
      WriteFile(pipe, reply.data(), static_cast<DWORD>(reply.size()), &put, nullptr);
    }
    DisconnectNamedPipe(pipe);
  }
  CloseHandle(pipe);
  LocalFree(sd);
  return 0;
}

int pipeCall(const std::string& name, const std::string& text, bool plain) {
  qv::platform::security::actAsPlainUser(plain);
  HANDLE pipe = CreateFileW(wide(name.c_str()).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                            FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (pipe == INVALID_HANDLE_VALUE) {
    std::printf("error %u\n", GetLastError());
    return 0;
  }
  DWORD put = 0, got = 0;
  char buf[4096];
  if (!WriteFile(pipe, text.data(), static_cast<DWORD>(text.size()), &put, nullptr) ||
      !ReadFile(pipe, buf, sizeof buf, &got, nullptr)) {
    std::printf("error %u\n", GetLastError());
  } else {
    std::printf("%s\n", std::string(buf, got).c_str());
  }
  CloseHandle(pipe);
  return 0;
}

int pipeCallHex(const std::string& name, const std::string& hex) {
  std::string request;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) request.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  HANDLE pipe = CreateFileW(wide(name.c_str()).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                            FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (pipe == INVALID_HANDLE_VALUE) {
    std::printf("error %u\n", GetLastError());
    return 0;
  }
  DWORD put = 0;
  std::string reply;
  if (WriteFile(pipe, request.data(), static_cast<DWORD>(request.size()), &put, nullptr)) {
    char buf[4096];
    for (DWORD got = 0; ReadFile(pipe, buf, sizeof buf, &got, nullptr) && got;) reply.append(buf, got);
  }
  if (reply.empty()) {
    std::printf("error %u\n", GetLastError());
  } else {
    for (unsigned char c : reply) std::printf("%02x", c);
    std::printf("\n");
  }
  CloseHandle(pipe);
  return 0;
}

// The peer waited on is this process, one of whose threads works while the
// hold is taken; the hold then stays until the process ends.
int clockCommand(std::string_view what, const char* madeWhenWorking) {
  if (what == "ticks") {
    std::printf("%lu\n", static_cast<unsigned long>(GetTickCount()));
    return 0;
  }
  if (what != "hold" && what != "work") return usage();
  std::atomic<bool> working{true};
  std::thread worker([&] {
    while (working.load()) {
    }
  });
  if (what == "work") {
    if (madeWhenWorking) std::fclose(std::fopen(madeWhenWorking, "w"));
    worker.join();
  }
  qv::platform::clock::PeerWait wait(::getpid());
  working = false;
  worker.join();
  std::printf("held\n");
  std::fflush(stdout);
  for (;;) ::pause();
}

// Threads that open and close handles while the process exits, as a
// library's threads may: exit must not free the handle table under them.
int closeAtExit() {
  constexpr int kThreads = 4;
  std::atomic<int> started{0};
  for (int i = 0; i < kThreads; ++i)
    std::thread([&started] {
      for (int n = 0;; ++n) {
        if (HANDLE h = CreateEventW(nullptr, TRUE, FALSE, nullptr)) CloseHandle(h);
        if (n == 100) started.fetch_add(1);
      }
    }).detach();
  while (started.load() < kThreads) std::this_thread::yield();
  std::exit(0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string_view(argv[1]) == "close-at-exit") return closeAtExit();
  if (argc > 3 && std::string_view(argv[1]) == "as-user") {
    qv::platform::security::actAsUser(static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10)));
    argc -= 2;
    argv += 2;
  }
  if (argc == 2 && std::string_view(argv[1]) == "device-serve") return deviceServe();
  if (argc < 3) return usage();
  const std::string_view cmd = argv[1];
  if (cmd == "reg-add" && argc == 4) return regAdd(std::atoi(argv[2]), std::string_view(argv[3]) == "1");
  if (cmd == "reg-add-keeping-log") {
    qv::platform::db::keepLogAtExit();
    return regAdd(std::atoi(argv[2]), false);
  }
  if (cmd == "reg-read") return regRead(argv[2]);
  if (cmd == "window-serve" && argc == 3) return windowServe(argv[2]);
  if (cmd == "mutex-hold") return mutexHold(argv[2]);
  if (cmd == "clock") return clockCommand(argv[2], argc > 3 ? argv[3] : nullptr);
  if (cmd == "message-box") {
    std::printf("%d\n", MessageBoxW(nullptr, wide(argv[2]).c_str(), u"QV kd", MB_RETRYCANCEL));
    return 0;
  }
  if (cmd == "pipe-serve" && argc == 5) return pipeServe(argv[2], std::atoi(argv[3]), argv[4]);
  if (cmd == "pipe-call-hex" && argc == 4) return pipeCallHex(argv[2], argv[3]);
  if (cmd == "shell-execute")
    return static_cast<int>(reinterpret_cast<uintptr_t>(ShellExecuteA(nullptr, "open", argv[2], nullptr, nullptr, 1)));
  if (cmd == "pending-wait")
    return CMP_WaitNoPendingInstallEvents(static_cast<DWORD>(std::atoi(argv[2]))) == WAIT_OBJECT_0 ? 0 : 1;
  if (cmd == "pipe-call" && argc == 5) return pipeCall(argv[2], argv[3], std::string_view(argv[4]) == "1");
  return usage();
}
