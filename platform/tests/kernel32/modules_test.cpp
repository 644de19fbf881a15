// Loading resource containers as data files and finding their resources.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <thread>

#include "platform/lasterror.h"
#include "machine/machine.h"
#include "platform/handles.h"
#include "platform/modules.h"
#include "platform/sync.h"
#include "platform/threads.h"
#include "platform/machine/resource_container.h"
#include "platform/machine/test_machine.h"
#include "platform/machine/wide.h"
#include "platform/testing/switches.h"

namespace qv::platform {
namespace {

using rc::ResourceKey;

constexpr const char* kColourData = "C:\\WINDOWS\\system32\\spool\\drivers\\w32x86\\3\\QVKDCD.DLL";

class Modules : public ::testing::Test {
 protected:
  ScopedMachine machine;
  void SetUp() override {
    rc::ContainerWriter w;
    w.add(ResourceKey::text("CTABLEBLOCK"), ResourceKey::number(101), {1, 2, 3, 4, 5});
    w.add(ResourceKey::text("CTABLEBLOCK"), ResourceKey::text("Spare"), {9});
    w.add(ResourceKey::number(6), ResourceKey::number(1), {});
    machine.writeFile("C:\\WINDOWS\\system32\\spool\\drivers\\w32x86\\3\\qvkdcd.dll", w.bytes(nullptr));
  }
  static HMODULE load(const char* path) { return LoadLibraryExA(path, nullptr, LOAD_LIBRARY_AS_DATAFILE); }
};

TEST_F(Modules, LoadsFindsAndLocksAResource) {
  HMODULE m = load(kColourData);
  ASSERT_NE(m, nullptr);
  HRSRC r = FindResourceA(m, "#101", "CTABLEBLOCK");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(SizeofResource(m, r), 5u);
  HGLOBAL g = LoadResource(m, r);
  ASSERT_NE(g, nullptr);
  auto* p = static_cast<const uint8_t*>(LockResource(g));
  ASSERT_NE(p, nullptr);
  const uint8_t want[] = {1, 2, 3, 4, 5};
  EXPECT_EQ(std::memcmp(p, want, sizeof want), 0);
  EXPECT_EQ(FreeLibrary(m), TRUE);
}

TEST_F(Modules, FindResourceMatchesIdsNamesAndTypes) {
  HMODULE m = load(kColourData);
  ASSERT_NE(m, nullptr);
  struct Case {
    const char* name;
    const char* type;
    DWORD error;  // ERROR_SUCCESS: found
  };
  const Case cases[] = {
      {"#101", "ctableblock", ERROR_SUCCESS},
      {"#0101", "CTABLEBLOCK", ERROR_SUCCESS},
      {"SPARE", "CTableBlock", ERROR_SUCCESS},
      {"#1", "#6", ERROR_SUCCESS},
      {"101", "CTABLEBLOCK", ERROR_RESOURCE_NAME_NOT_FOUND},  // a name, not the id
      {"#102", "CTABLEBLOCK", ERROR_RESOURCE_NAME_NOT_FOUND},
      {"#x", "CTABLEBLOCK", ERROR_RESOURCE_NAME_NOT_FOUND},
      {"#101", "BITMAP", ERROR_RESOURCE_TYPE_NOT_FOUND},
      {"#101", "#7", ERROR_RESOURCE_TYPE_NOT_FOUND},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.type);
    SetLastError(ERROR_SUCCESS);
    HRSRC r = FindResourceA(m, c.name, c.type);
    EXPECT_EQ(r != nullptr, c.error == ERROR_SUCCESS);
    EXPECT_EQ(GetLastError(), c.error);
  }
  EXPECT_NE(FindResourceA(m, MAKEINTRESOURCEA(101), "CTABLEBLOCK"), nullptr);
  EXPECT_EQ(FreeLibrary(m), TRUE);
}

TEST_F(Modules, LoadFailuresSetTheirCodes) {
  machine.writeFile("C:\\bad.dll", "QVRC but not really a container");
  std::filesystem::create_directories(machine.root() + "/drive_c/folder.dll");
  struct Case {
    const char* path;
    DWORD error;
  };
  const Case cases[] = {
      {"C:\\WINDOWS\\missing.dll", ERROR_MOD_NOT_FOUND},
      {"D:\\qvkdcd.dll", ERROR_MOD_NOT_FOUND},
      {"C:\\BAD.DLL", ERROR_BAD_FORMAT},
      {"C:\\folder.dll", ERROR_ACCESS_DENIED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(load(c.path), nullptr);
    EXPECT_EQ(GetLastError(), c.error);
  }
  // Host paths load as they are.
  HMODULE m = load(machine.hostPath(kColourData).c_str());
  EXPECT_NE(m, nullptr);
  FreeLibrary(m);
}

TEST_F(Modules, InvalidHandlesFailHarmlessly) {
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(FreeLibrary(nullptr), FALSE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

  HMODULE m = load(kColourData);
  ASSERT_NE(m, nullptr);
  HRSRC r = FindResourceA(m, "#101", "CTABLEBLOCK");
  EXPECT_EQ(FreeLibrary(m), TRUE);
  EXPECT_EQ(FreeLibrary(m), FALSE);  // already freed
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(LoadResource(m, r), nullptr);
  EXPECT_EQ(SizeofResource(nullptr, r), 0u);
  EXPECT_EQ(FindResourceA(m, "#101", "CTABLEBLOCK"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(Modules, HooksFailTheNextLoadOrLockOnce) {
  HMODULE m = load(kColourData);
  ASSERT_NE(m, nullptr);
  HRSRC r = FindResourceA(m, "#101", "CTABLEBLOCK");
  modules::failNextLoadResource();
  EXPECT_EQ(LoadResource(m, r), nullptr);
  HGLOBAL g = LoadResource(m, r);
  ASSERT_NE(g, nullptr);
  modules::failNextLockResource();
  EXPECT_EQ(LockResource(g), nullptr);
  EXPECT_NE(LockResource(g), nullptr);
  FreeLibrary(m);
}

TEST_F(Modules, LibrariesResolveToSharedObjectsInTheDriverDirectory) {
  std::filesystem::path plugin(QV_TEST_PLUGIN);
  std::filesystem::copy_file(plugin, machine.writeFile(std::string(kDriverDirectory) + "\\QvTestPlugin.so", ""),
                             std::filesystem::copy_options::overwrite_existing);
  const std::string fullPath = std::string(kDriverDirectory) + "\\qvtestplugin.dll";
  for (const char* name : {"qvtestplugin.dll", "QVTESTPLUGIN", fullPath.c_str()}) {
    SCOPED_TRACE(name);
    HMODULE m = LoadLibraryA(name);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(FindResourceA(m, "#1", "#6"), nullptr);  // shared objects carry no resources yet
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_DATA_NOT_FOUND);
    EXPECT_EQ(FreeLibrary(m), TRUE);
  }

  // A file that is there but is no shared object: found, then refused.
  machine.writeFile(std::string(kDriverDirectory) + "\\qvxxui.so", "not elf");
  EXPECT_EQ(LoadLibraryA("QVXXUI.DLL"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_BAD_FORMAT);
  EXPECT_EQ(LoadLibraryA("gdi32.dll"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

class SharedModules : public Modules {
 protected:
  void SetUp() override {
    Modules::SetUp();
    std::filesystem::copy_file(QV_TEST_PLUGIN, machine.writeFile(std::string(kDriverDirectory) + "\\qvtestplugin.so", ""),
                               std::filesystem::copy_options::overwrite_existing);
  }
};

// A system library's name finds no file even where a file of that name lies:
// the built-in module or nothing.
TEST_F(SharedModules, SystemLibraryNamesNeverResolveToFiles) {
  for (const char* file : {"kernel32.so", "WINSPOOL.so", "gdi32.so"})
    std::filesystem::copy_file(QV_TEST_PLUGIN, machine.writeFile(std::string(kDriverDirectory) + "\\" + file, ""),
                               std::filesystem::copy_options::overwrite_existing);
  const std::string inDriverDirectory = std::string(kDriverDirectory) + "\\kernel32.dll";
  for (const char* name : {"Gdi32.DLL", inDriverDirectory.c_str()}) {
    SCOPED_TRACE(name);
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(LoadLibraryA(name), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  }
  for (const char* name : {"kernel32.dll", "KERNEL32", "winspool.drv"}) {
    SCOPED_TRACE(name);
    HMODULE m = LoadLibraryA(name);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(GetProcAddress(m, "qvTestPluginAnswer"), nullptr);
    EXPECT_EQ(FreeLibrary(m), TRUE);
  }
}

// Freed by its host while a thread of it still runs, a library stays until
// the thread's routine has returned.
TEST_F(SharedModules, ALibraryStaysWhileAThreadOfItRuns) {
  HMODULE m = LoadLibraryA("qvtestplugin.dll");
  ASSERT_NE(m, nullptr);
  auto routine =
      reinterpret_cast<LPTHREAD_START_ROUTINE>(reinterpret_cast<void (*)()>(GetProcAddress(m, "qvTestPluginAnswerWhenGo")));
  ASSERT_NE(routine, nullptr);
  std::atomic<int> go{0};
  HANDLE thread = CreateThread(nullptr, 0, routine, &go, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  while (go.load() != 1) std::this_thread::yield();
  EXPECT_EQ(FreeLibrary(m), TRUE);
  go = 2;
  EXPECT_EQ(WaitForSingleObject(thread, 60000), WAIT_OBJECT_0);
  DWORD code = 0;
  EXPECT_EQ(GetExitCodeThread(thread, &code), TRUE);
  EXPECT_EQ(code, 42u);
  CloseHandle(thread);
}

TEST_F(SharedModules, WideNamesLoadTheSameModules) {
  HMODULE m = LoadLibraryW(u"QvTestPlugin.dll");
  ASSERT_NE(m, nullptr);
  EXPECT_NE(GetProcAddress(m, "qvTestPluginAnswer"), nullptr);
  EXPECT_EQ(FreeLibrary(m), TRUE);
  const std::u16string full = platform::utf8ToUtf16(std::string(kDriverDirectory) + "\\qvtestplugin.dll");
  m = LoadLibraryExW(full.c_str(), nullptr, 0);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(FreeLibrary(m), TRUE);
  const char16_t unpaired[] = {u'q', u'v', 0xD800, u'.', u'd', u'l', u'l', 0};
  EXPECT_EQ(LoadLibraryW(unpaired), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

TEST_F(SharedModules, GetProcAddressFindsOnlyTheModulesOwnExports) {
  HMODULE m = LoadLibraryA("qvtestplugin.dll");
  ASSERT_NE(m, nullptr);
  FARPROC answer = GetProcAddress(m, "qvTestPluginAnswer");
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(reinterpret_cast<int (*)()>(reinterpret_cast<void (*)()>(answer))(), 42);

  HMODULE data = load(kColourData);
  ASSERT_NE(data, nullptr);
  struct Missing {
    const char* why;
    HMODULE module;
    LPCSTR name;
    DWORD error;
  };
  const Missing cases[] = {
      {"no such export", m, "qvTestPluginQuestion", ERROR_PROC_NOT_FOUND},
      {"names are case-sensitive", m, "QVTESTPLUGINANSWER", ERROR_PROC_NOT_FOUND},
      {"an ordinal", m, MAKEINTRESOURCEA(1), ERROR_PROC_NOT_FOUND},
      {"no name", m, nullptr, ERROR_PROC_NOT_FOUND},
      {"a function of a library the module links", m, "strlen", ERROR_PROC_NOT_FOUND},
      {"a data file exports nothing", data, "qvTestPluginAnswer", ERROR_PROC_NOT_FOUND},
      {"no module", nullptr, "qvTestPluginAnswer", ERROR_INVALID_HANDLE},
      {"a foreign handle", reinterpret_cast<HMODULE>(&machine), "qvTestPluginAnswer", ERROR_INVALID_HANDLE},
  };
  for (const Missing& c : cases) {
    SCOPED_TRACE(c.why);
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(GetProcAddress(c.module, c.name), nullptr);
    EXPECT_EQ(GetLastError(), c.error);
  }
  EXPECT_EQ(FreeLibrary(data), TRUE);
  EXPECT_EQ(FreeLibrary(m), TRUE);
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(GetProcAddress(m, "qvTestPluginAnswer"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

}  // namespace
}  // namespace qv::platform
