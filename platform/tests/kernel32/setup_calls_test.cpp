// The setup program's further system calls: exact file error codes, moves
// and the pending list, in-use files, links as reparse points, temporary
// and short names, program launches, named mutexes across processes, INF
// removal through the built-in SetupAPI, and machine dumps.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/file_ops.h"
#include "platform/handles.h"
#include "platform/machine/machine_dump.h"
#include "platform/modules.h"
#include "platform/registry.h"
#include "platform/security.h"
#include "platform/process.h"
#include "platform/setup_api.h"
#include "platform/shell_execute.h"
#include "platform/sync.h"
#include "platform/machine/test_machine.h"
#include "platform/threads.h"
#include "platform/testing/switches.h"

namespace qv::platform {
namespace {

namespace fs = std::filesystem;

std::string readHost(const std::string& host) {
  std::ifstream in(host, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

DWORD readDword(const char* keyPath, const char* name) {
  HKEY key = nullptr;
  DWORD value = 0, size = sizeof value;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyPath, 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
  RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(key);
  return value;
}

void setText(const char* keyPath, const char* name, const char* text) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, keyPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  if (name) RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), DWORD(std::strlen(text) + 1));
  RegCloseKey(key);
}

void deleteValue(const char* keyPath, const char* name) {
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyPath, 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
  RegDeleteValueA(key, name);
  RegCloseKey(key);
}

class SetupCalls : public ::testing::Test {
 protected:
  ScopedMachine machine;
  void link(const std::string& target, std::string_view windowsLink) {
    fs::create_symlink(target, machine.hostPath(windowsLink));
  }
};

TEST_F(SetupCalls, CopyFileGivesTheExactCodes) {
  machine.writeFile("C:\\src\\a.dll", "new");
  machine.writeFile("C:\\dst\\ro.dll", "old");
  machine.writeFile("C:\\dst\\busy.dll", "old");
  fs::create_directories(machine.hostPath("C:\\dst\\folder"));
  ASSERT_TRUE(SetFileAttributesA("C:\\dst\\ro.dll", FILE_ATTRIBUTE_READONLY));
  ASSERT_TRUE(files::setInUse("C:\\dst\\busy.dll", true));
  struct Case {
    const char* name;
    const char* source;
    const char* destination;
    DWORD error;
  };
  const Case kCases[] = {
      {"missing source", "C:\\src\\none.dll", "C:\\dst\\x.dll", ERROR_FILE_NOT_FOUND},
      {"missing source folder", "C:\\none\\a.dll", "C:\\dst\\x.dll", ERROR_PATH_NOT_FOUND},
      {"missing destination folder", "C:\\src\\a.dll", "C:\\none\\x.dll", ERROR_PATH_NOT_FOUND},
      {"read-only destination", "C:\\src\\a.dll", "C:\\dst\\ro.dll", ERROR_ACCESS_DENIED},
      {"destination in use", "C:\\src\\a.dll", "C:\\DST\\BUSY.DLL", ERROR_SHARING_VIOLATION},
      {"destination is a folder", "C:\\src\\a.dll", "C:\\dst\\folder", ERROR_ACCESS_DENIED},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SetLastError(0);
    EXPECT_FALSE(CopyFileA(c.source, c.destination, FALSE));
    EXPECT_EQ(GetLastError(), c.error);
  }
  EXPECT_EQ(readHost(machine.hostPath("C:\\dst\\ro.dll")), "old");
  EXPECT_EQ(readHost(machine.hostPath("C:\\dst\\busy.dll")), "old");

  // A link at the destination is replaced; what it led to is untouched.
  const std::string outside = machine.writeFile("C:\\outside\\keep.txt", "keep");
  link(outside, "C:\\dst\\link.dll");
  ASSERT_TRUE(CopyFileA("C:\\src\\a.dll", "C:\\dst\\link.dll", FALSE));
  EXPECT_EQ(readHost(outside), "keep");
  EXPECT_FALSE(fs::is_symlink(machine.hostPath("C:\\dst\\link.dll")));
  EXPECT_EQ(readHost(machine.hostPath("C:\\dst\\link.dll")), "new");
}

TEST_F(SetupCalls, InUseFilesMoveButAreNeitherDeletedNorReplaced) {
  machine.writeFile("C:\\app\\run.exe", "program");
  machine.writeFile("C:\\app\\other.exe", "other");
  ASSERT_TRUE(files::setInUse("C:\\app\\run.exe", true));
  EXPECT_FALSE(DeleteFileA("C:\\app\\run.exe"));
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  EXPECT_FALSE(MoveFileExA("C:\\app\\other.exe", "C:\\app\\run.exe", MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);

  // Moving is allowed and the mark goes with the file.
  ASSERT_TRUE(MoveFileExA("C:\\app\\run.exe", "C:\\app\\old.tmp", MOVEFILE_REPLACE_EXISTING));
  EXPECT_TRUE(files::isInUse("C:\\app\\old.tmp"));
  EXPECT_FALSE(files::isInUse("C:\\app\\run.exe"));
  EXPECT_TRUE(CopyFileA("C:\\app\\other.exe", "C:\\app\\run.exe", FALSE));

  EXPECT_FALSE(MoveFileExA("C:\\app\\other.exe", "C:\\app\\run.exe", 0));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  ASSERT_TRUE(MoveFileExA("C:\\app\\other.exe", "C:\\app\\run.exe", MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(readHost(machine.hostPath("C:\\app\\run.exe")), "other");
  EXPECT_FALSE(MoveFileExA("C:\\app\\none.exe", "C:\\app\\x.exe", 0));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(SetupCalls, MovesAtTheRestartGoIntoThePendingList) {
  machine.writeFile("C:\\app\\old.tmp", "x");
  ASSERT_TRUE(MoveFileExA("C:\\app\\old.tmp", nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));
  ASSERT_TRUE(MoveFileExA("c:\\app\\OLD.tmp", "C:\\app\\new.dll", MOVEFILE_DELAY_UNTIL_REBOOT));
  EXPECT_TRUE(fs::exists(machine.hostPath("C:\\app\\old.tmp")));
  const auto moves = files::pendingMoves();
  ASSERT_EQ(moves.size(), 2u);
  EXPECT_EQ(moves[0].from, "C:\\app\\old.tmp");
  EXPECT_EQ(moves[0].to, "");
  EXPECT_EQ(moves[1].from, "c:\\app\\OLD.tmp");
  EXPECT_EQ(moves[1].to, "C:\\app\\new.dll");
  EXPECT_FALSE(MoveFileExA("C:\\app\\none", nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));
  EXPECT_FALSE(MoveFileExA("C:\\app\\old.tmp", nullptr, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(SetupCalls, LinksAreListedAndRemovedAsThemselves) {
  const std::string outsideFile = machine.writeFile("C:\\outside\\f.txt", "keep");
  const std::string outsideFolder = fs::path(outsideFile).parent_path().string();
  machine.writeFile("C:\\tree\\b.txt", "b");
  fs::create_directories(machine.hostPath("C:\\tree\\sub"));
  link(outsideFolder, "C:\\tree\\dirlink");
  link(outsideFile, "C:\\tree\\filelink");

  struct Seen {
    std::string name;
    DWORD attributes;
  };
  std::vector<Seen> seen;
  WIN32_FIND_DATAA d{};
  HANDLE h = FindFirstFileA("C:\\tree\\*.*", &d);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  do seen.push_back({d.cFileName, d.dwFileAttributes});
  while (FindNextFileA(h, &d));
  EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
  EXPECT_TRUE(FindClose(h));
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0].name, "b.txt");
  EXPECT_EQ(seen[0].attributes & FILE_ATTRIBUTE_REPARSE_POINT, 0u);
  EXPECT_EQ(seen[1].name, "dirlink");
  EXPECT_EQ(seen[1].attributes, FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT);
  EXPECT_EQ(seen[2].name, "filelink");
  EXPECT_TRUE(seen[2].attributes & FILE_ATTRIBUTE_REPARSE_POINT);
  EXPECT_EQ(seen[3].name, "sub");
  EXPECT_EQ(seen[3].attributes, FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_TRUE(GetFileAttributesA("C:\\tree\\dirlink") & FILE_ATTRIBUTE_REPARSE_POINT);
  EXPECT_EQ(FindFirstFileA("C:\\none\\*.*", &d), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);

  EXPECT_FALSE(RemoveDirectoryA("C:\\tree"));
  EXPECT_EQ(GetLastError(), ERROR_DIR_NOT_EMPTY);
  // Attributes set through a link leave its target alone.
  ASSERT_TRUE(SetFileAttributesA("C:\\outside\\f.txt", FILE_ATTRIBUTE_READONLY));
  EXPECT_TRUE(SetFileAttributesA("C:\\tree\\filelink", FILE_ATTRIBUTE_NORMAL));
  EXPECT_TRUE(GetFileAttributesA("C:\\outside\\f.txt") & FILE_ATTRIBUTE_READONLY);
  EXPECT_TRUE(RemoveDirectoryA("C:\\tree\\dirlink"));
  EXPECT_TRUE(DeleteFileA("C:\\tree\\filelink"));
  EXPECT_EQ(readHost(outsideFile), "keep");
  EXPECT_FALSE(fs::exists(machine.hostPath("C:\\tree\\dirlink")));
}

TEST_F(SetupCalls, TemporaryAndShortNames) {
  char temp[MAX_PATH];
  ASSERT_GT(GetTempPathA(MAX_PATH, temp), 0u);
  char name[MAX_PATH];
  const UINT n = GetTempFileNameA(temp, "qxDelAll.exe", 0, name);
  ASSERT_NE(n, 0u);
  EXPECT_EQ(std::string(name).rfind("C:\\WINDOWS\\Temp\\qxD", 0), 0u) << name;
  EXPECT_TRUE(fs::is_regular_file(machine.hostPath(name)));
  EXPECT_EQ(GetTempFileNameA("C:\\none", "abc", 0, name), 0u);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);

  machine.writeFile("C:\\Program Files\\Quorvin\\long name.dll", "x");
  char shortName[MAX_PATH];
  const std::string full = "C:\\Program Files\\Quorvin\\long name.dll";
  EXPECT_EQ(GetShortPathNameA(full.c_str(), shortName, MAX_PATH), full.size());
  EXPECT_EQ(std::string(shortName), full);
  EXPECT_EQ(GetShortPathNameA(full.c_str(), shortName, 5), full.size() + 1);
  EXPECT_EQ(GetShortPathNameA("C:\\Program Files\\none.dll", shortName, MAX_PATH), 0u);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(SetupCalls, FullPathNamesResolveByNameAlone) {
  CreateDirectoryA("C:\\WINDOWS", nullptr);
  ASSERT_TRUE(SetCurrentDirectoryA("C:\\WINDOWS"));
  const struct {
    const char* given;
    const char* full;
    const char* filePart;  // null: none
  } cases[] = {
      {"Temp\\x.log", "C:\\WINDOWS\\Temp\\x.log", "x.log"},
      {"\\Media\\.\\Tree\\..\\a", "C:\\Media\\a", "a"},
      {"C:\\..\\..\\x", "C:\\x", "x"},
      {"D:Sub/", "D:\\Sub\\", nullptr},
      {"C:", "C:\\", nullptr},
      {"\\\\server\\share\\..\\f", "\\\\server\\share\\..\\f", "f"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given);
    char full[MAX_PATH];
    char* filePart = full;
    const DWORD n = GetFullPathNameA(c.given, MAX_PATH, full, &filePart);
    EXPECT_EQ(n, std::strlen(c.full));
    EXPECT_EQ(std::string(full), c.full);
    EXPECT_EQ(filePart ? std::string(filePart) : "(none)", c.filePart ? c.filePart : "(none)");
    EXPECT_EQ(GetFullPathNameA(c.given, n, full, nullptr), n + 1);
  }
  EXPECT_EQ(GetFullPathNameA("", MAX_PATH, nullptr, nullptr), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(CommandLine, SplitsByTheWindowsRules) {
  struct Case {
    const char* line;
    std::vector<std::string> args;
  };
  const Case kCases[] = {
      {"", {}},
      {"  /S   /U ", {"/S", "/U"}},
      {"/P\"C:\\Program Files\\Q\" /I0x1f", {"/PC:\\Program Files\\Q", "/I0x1f"}},
      {"\"a b\"c d", {"a bc", "d"}},
      {"a\\\\\"b c\"", {"a\\b c"}},
      {"a\\\"b", {"a\"b"}},
      {"C:\\dir\\ x", {"C:\\dir\\", "x"}},
      {"\"\"", {""}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(shell::splitCommandLine(c.line), c.args);
  }
}

class Launches : public SetupCalls {
 protected:
  std::string helper = "C:\\Tools\\helper.exe";
  void SetUp() override {
    const std::string host = machine.hostPath(helper);
    fs::create_directories(fs::path(host).parent_path());
    fs::copy_file(QV_MACHINE_HELPER, host);
  }
  SHELLEXECUTEINFOA info(const char* file, const char* parameters) {
    SHELLEXECUTEINFOA i{};
    i.cbSize = sizeof i;
    i.fMask = SEE_MASK_NOCLOSEPROCESS;
    i.lpVerb = "open";
    i.lpFile = file;
    i.lpParameters = parameters;
    i.nShow = 1;
    return i;
  }
};

TEST_F(Launches, ProgramsRunOnTheSameMachineAndAreJournalled) {
  SHELLEXECUTEINFOA i = info(helper.c_str(), "reg-add 3 0");
  ASSERT_TRUE(ShellExecuteExA(&i)) << GetLastError();
  EXPECT_GT(reinterpret_cast<uintptr_t>(i.hInstApp), 32u);
  ASSERT_NE(i.hProcess, nullptr);
  const DWORD pid = GetProcessId(i.hProcess);
  EXPECT_NE(pid, 0u);
  ASSERT_EQ(WaitForSingleObject(i.hProcess, INFINITE), WAIT_OBJECT_0);
  DWORD code = STILL_ACTIVE;
  EXPECT_TRUE(GetExitCodeProcess(i.hProcess, &code));
  EXPECT_EQ(code, 0u);
  EXPECT_TRUE(CloseHandle(i.hProcess));
  EXPECT_EQ(readDword("Software\\QvTest", "Total"), 3u);

  // A document is opened, not run; an address likewise.
  machine.writeFile("C:\\Docs\\readme.txt", "text");
  SHELLEXECUTEINFOA doc = info("readme.txt", nullptr);
  doc.lpDirectory = "C:\\Docs";
  EXPECT_TRUE(ShellExecuteExA(&doc));
  EXPECT_EQ(doc.hProcess, nullptr);
  SHELLEXECUTEINFOA web = info("http://example.invalid/", nullptr);
  EXPECT_TRUE(ShellExecuteExA(&web));

  const auto journal = shell::launches();
  ASSERT_EQ(journal.size(), 3u);
  EXPECT_EQ(journal[0].verb, "open");
  EXPECT_EQ(journal[0].file, helper);
  EXPECT_EQ(journal[0].parameters, "reg-add 3 0");
  EXPECT_EQ(journal[0].directory, "C:\\");
  EXPECT_EQ(journal[0].processId, pid);
  EXPECT_EQ(journal[1].file, "C:\\Docs\\readme.txt");
  EXPECT_EQ(journal[1].processId, 0);
  EXPECT_EQ(journal[2].file, "http://example.invalid/");
}

TEST_F(Launches, RefusedLaunches) {
  machine.writeFile("C:\\Tools\\fake.exe", "not a program");
  struct Case {
    const char* name;
    DWORD size;
    const char* file;
    const char* directory;
    DWORD error;
  };
  const Case kCases[] = {
      {"a 32-bit record size", 60, "C:\\Tools\\helper.exe", nullptr, ERROR_INVALID_PARAMETER},
      {"no file", sizeof(SHELLEXECUTEINFOA), "", nullptr, ERROR_INVALID_PARAMETER},
      {"missing file", sizeof(SHELLEXECUTEINFOA), "C:\\Tools\\none.exe", nullptr, ERROR_FILE_NOT_FOUND},
      {"missing folder", sizeof(SHELLEXECUTEINFOA), "C:\\None\\x.exe", nullptr, ERROR_PATH_NOT_FOUND},
      {"missing working folder", sizeof(SHELLEXECUTEINFOA), "C:\\Tools\\helper.exe", "C:\\None", ERROR_DIRECTORY},
      {"not a program", sizeof(SHELLEXECUTEINFOA), "C:\\Tools\\fake.exe", nullptr, ERROR_BAD_EXE_FORMAT},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SHELLEXECUTEINFOA i = info(c.file, "reg-read Total");
    i.cbSize = c.size;
    i.lpDirectory = c.directory;
    EXPECT_FALSE(ShellExecuteExA(&i));
    EXPECT_EQ(GetLastError(), c.error);
    EXPECT_EQ(i.hProcess, nullptr);
  }
  EXPECT_TRUE(shell::launches().empty());
}

TEST_F(Launches, NamedMutexesReachAcrossProcesses) {
  SHELLEXECUTEINFOA i = info(helper.c_str(), "mutex-hold QvSetupOnce");
  ASSERT_TRUE(ShellExecuteExA(&i));
  const pid_t pid = static_cast<pid_t>(GetProcessId(i.hProcess));
  // The helper prints "held" once it owns the mutex; here we wait for the mutex to exist.
  DWORD error = 0;
  // However long the helper takes to start: a lost mutex hangs the test,
  // which the test's own time limit reports.
  while (error != ERROR_ALREADY_EXISTS) {
    HANDLE m = CreateMutexA(nullptr, FALSE, "QvSetupOnce");
    error = GetLastError();
    ASSERT_NE(m, nullptr);
    CloseHandle(m);
    if (error != ERROR_ALREADY_EXISTS) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(error, ERROR_ALREADY_EXISTS);
  ::kill(pid, SIGKILL);
  EXPECT_EQ(WaitForSingleObject(i.hProcess, INFINITE), WAIT_OBJECT_0);
  CloseHandle(i.hProcess);
}

TEST_F(SetupCalls, OemInfsAreRemovedThroughTheBuiltInSetupApi) {
  machine.writeFile("C:\\WINDOWS\\inf\\oem3.inf", "[Version]");
  machine.writeFile("C:\\WINDOWS\\inf\\oem3.PNF", "x");
  machine.writeFile("C:\\WINDOWS\\inf\\oem4.inf", "[Version]");
  HMODULE setupApi = LoadLibraryA("Setupapi.dll");
  ASSERT_NE(setupApi, nullptr);
  using Uninstall = BOOL (*)(LPCSTR, DWORD, LPVOID);
  auto uninstall = reinterpret_cast<Uninstall>(
      reinterpret_cast<void (*)()>(GetProcAddress(setupApi, "SetupUninstallOEMInfA")));
  ASSERT_NE(uninstall, nullptr);
  EXPECT_TRUE(uninstall("OEM3.INF", SUOI_FORCEDELETE, nullptr));
  EXPECT_FALSE(fs::exists(machine.hostPath("C:\\WINDOWS\\inf\\oem3.inf")));
  EXPECT_FALSE(fs::exists(machine.hostPath("C:\\WINDOWS\\inf\\oem3.pnf")));
  EXPECT_TRUE(fs::exists(machine.hostPath("C:\\WINDOWS\\inf\\oem4.inf")));
  EXPECT_FALSE(uninstall("oem9.inf", SUOI_FORCEDELETE, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(uninstall("C:\\WINDOWS\\inf\\oem4.inf", SUOI_FORCEDELETE, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(setup_api::uninstalledInfs(), (std::vector<std::string>{"OEM3.INF", "oem9.inf"}));
  FreeLibrary(setupApi);
}

TEST_F(SetupCalls, DumpsShowEveryChangeButTheSkippedFolders) {
  machine.writeFile("C:\\Program Files\\Q\\a.dll", "a");
  setText("Software\\Q", nullptr, nullptr);
  char temp[MAX_PATH];
  ASSERT_GT(GetTempPathA(MAX_PATH, temp), 0u);
  const testing::DumpOptions skipTemp{{testing::kTempFolder}};
  const std::string before = testing::dumpMachine(skipTemp);
  EXPECT_NE(before.find("reg HKEY_LOCAL_MACHINE\\Software\\Q\n"), std::string::npos) << before;
  EXPECT_NE(before.find("file C:\\Program Files\\Q\\a.dll 1 "), std::string::npos) << before;

  machine.writeFile("C:\\WINDOWS\\Temp\\Setup.exe.log", "log");
  EXPECT_EQ(testing::dumpMachine(skipTemp), before);
  EXPECT_NE(testing::dumpMachine(), testing::dumpMachine(skipTemp));

  struct Change {
    const char* name;
    std::function<void()> make, undo;
  };
  const Change kChanges[] = {
      {"value", [] { setText("Software\\Q", "V", "x"); },
       [] { deleteValue("Software\\Q", "V"); }},
      {"file contents", [&] { machine.writeFile("C:\\Program Files\\Q\\a.dll", "b"); },
       [&] { machine.writeFile("C:\\Program Files\\Q\\a.dll", "a"); }},
      {"read-only", [] { SetFileAttributesA("C:\\Program Files\\Q\\a.dll", FILE_ATTRIBUTE_READONLY); },
       [] { SetFileAttributesA("C:\\Program Files\\Q\\a.dll", FILE_ATTRIBUTE_NORMAL); }},
      {"folder", [] { CreateDirectoryA("C:\\Program Files\\R", nullptr); },
       [] { RemoveDirectoryA("C:\\Program Files\\R"); }},
  };
  for (const Change& c : kChanges) {
    SCOPED_TRACE(c.name);
    c.make();
    EXPECT_NE(testing::dumpMachine(skipTemp), before);
    c.undo();
    EXPECT_EQ(testing::dumpMachine(skipTemp), before);
  }
  ASSERT_TRUE(MoveFileExA("C:\\Program Files\\Q\\a.dll", nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));
  EXPECT_NE(testing::dumpMachine(skipTemp).find("pending C:\\Program Files\\Q\\a.dll -> \n"), std::string::npos);
}

}  // namespace
}  // namespace qv::platform
