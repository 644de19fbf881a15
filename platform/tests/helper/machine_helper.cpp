// machine_helper: the other process of the platform's cross-process tests.
// It works on the machine named by QV_MACHINE and prints what it finds.
//
//   machine_helper reg-add TIMES LOCK   add 1 to Software\QvTest "Total" TIMES
//                                       times, under the named mutex when LOCK is 1
//   machine_helper reg-read NAME        prints the DWORD value or "missing"
//   machine_helper mutex-hold NAME      takes the mutex, prints "held", waits to be killed
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>

#include "platform/handles.h"
#include "platform/registry.h"
#include "platform/sync.h"
#include "platform/wide.h"

namespace {

constexpr const char16_t* kTestKey = u"Software\\QvTest";
constexpr const char16_t* kStoreLock = u"Global\\QvTestStoreLock";

int usage() {
  std::fprintf(stderr, "usage: machine_helper reg-add TIMES LOCK | reg-read NAME | mutex-hold NAME\n");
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

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return usage();
  const std::string_view cmd = argv[1];
  if (cmd == "reg-add" && argc == 4) return regAdd(std::atoi(argv[2]), std::string_view(argv[3]) == "1");
  if (cmd == "reg-read") return regRead(argv[2]);
  if (cmd == "mutex-hold") return mutexHold(argv[2]);
  return usage();
}
