// File copy and delete with install history, the copy list, undoing a
// history and merging one into another, on a private machine.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/copy_file.h"
#include "engine/history.h"
#include "engine/install_history.h"
#include "engine/registry_utils.h"
#include "engine/setup_globals.h"
#include "platform/file_ops.h"
#include "platform/files.h"
#include "platform/modules.h"
#include "platform/setup_api.h"
#include "platform/machine/system_modules.h"
#include "platform/machine/test_machine.h"
#include "platform/testing/switches.h"
#include "support/setup_machine.h"

namespace copy_history_test {
namespace {

namespace fs = std::filesystem;
using qv::platform::ScopedMachine;

constexpr const char* kHistory = "Software\\Quorvin\\Installing\\InstHistory";
constexpr const char* kInstalledHistory = "Software\\Quorvin\\Installed\\InstHistory";
const HKEY kLm = HKEY_LOCAL_MACHINE;

using qv::setup::testing::readHost;

std::string text(const char* key, const char* name, HKEY root = kLm) {
  char buffer[kRegistryValueBytes] = {};
  return CRegistry::GetValue(key, name, buffer, root, sizeof buffer) == ERROR_SUCCESS ? buffer : "(none)";
}

DWORD number(const char* key, const char* name) {
  DWORD n = 0;
  return CRegistry::GetValue(key, name, &n, kLm) == ERROR_SUCCESS ? n : 0xFFFFFFFF;
}

// A history key's entries as "File0=C:\..." lines, in value order.
std::vector<std::string> entries(const char* key) {
  std::vector<std::string> out;
  for (const char* format : {"File%d", "Dir%d", "Key%d", "Value%d", "Shortcut%d", "DestDir%d"}) {
    for (int i = 0;; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, format, i);
      const std::string value = text(key, name);
      if (value == "(none)") break;
      out.push_back(std::string(name) + "=" + value);
    }
  }
  return out;
}

class Files : public ::testing::Test {
 protected:
  ScopedMachine machine;
  std::unique_ptr<CSetupApp> app;

  void SetUp() override { start(); }
  void TearDown() override {
    app.reset();
    qv::platform::system_modules::resetMissing();
    qv::platform::drives::setProgramPath(nullptr);
  }
  void start() {
    app.reset();
    qv::platform::drives::setProgramPath("C:\\Setup.exe");
    app = std::make_unique<CSetupApp>();
    SetInstallingHistoryKey(kHistory);
  }
  std::string read(const std::string& windowsPath) const { return readHost(machine.hostPath(windowsPath)); }
  bool exists(const std::string& windowsPath) const { return fs::exists(fs::symlink_status(machine.hostPath(windowsPath))); }
  std::string log() const { return read("C:\\WINDOWS\\Temp\\Setup.exe.log"); }
  void link(const std::string& target, const std::string& windowsLink) {
    fs::create_symlink(target, machine.hostPath(windowsLink));
  }
};

TEST_F(Files, CopyOneFileCopiesAndRecordsOnlyWhatItCopied) {
  machine.writeFile("C:\\Media\\a.dll", "new");
  struct Case {
    const char* name;
    const char* destination;
    const char* before;  // null: no file there
    bool readOnly;
    bool folderThere;    // the destination names a folder
    bool result;
    std::vector<std::string> recorded;
  };
  const Case kCases[] = {
      {"onto itself in another case", "c:\\MEDIA\\A.DLL", nullptr, false, false, true, {}},
      {"into a missing folder chain", "C:\\Q\\Deep\\Chain\\a.dll", nullptr, false, false, true,
       {"File0=C:\\Q\\Deep\\Chain\\a.dll", "Dir0=C:\\Q\\", "Dir1=C:\\Q\\Deep\\", "Dir2=C:\\Q\\Deep\\Chain\\"}},
      {"over a read-only file", "C:\\Q\\ro.dll", "old", true, false, true, {"File0=C:\\Q\\ro.dll"}},
      {"onto a folder", "C:\\Q\\folder", nullptr, false, true, false, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    CRegistry::DeleteKey(kHistory, false, kLm);
    fs::remove_all(machine.hostPath("C:\\Q"));
    if (c.folderThere) fs::create_directories(machine.hostPath(c.destination));
    if (c.before) machine.writeFile(c.destination, c.before);
    if (c.readOnly) SetFileAttributesA(c.destination, FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(CopyOneFile("C:\\Media\\a.dll", c.destination, true), c.result);
    EXPECT_EQ(entries(kHistory), c.recorded);
    if (c.result) {
      EXPECT_EQ(read(c.destination), "new");
      EXPECT_EQ(GetFileAttributesA(c.destination) & FILE_ATTRIBUTE_READONLY, 0u);
    }
  }
  EXPECT_FALSE(CopyOneFile("C:\\Media\\none.dll", "C:\\Q\\none.dll", true));
  EXPECT_FALSE(CopyOneFile("", "C:\\Q\\x.dll", true));
  EXPECT_FALSE(CopyOneFile("C:\\Media\\a.dll", nullptr, true));
  EXPECT_TRUE(entries(kHistory).empty());
  EXPECT_TRUE(qv::platform::files::pendingMoves().empty());
}

TEST_F(Files, ALockedDestinationIsMovedAsideAndDeletedAtTheRestart) {
  machine.writeFile("C:\\Media\\a.dll", "new");
  machine.writeFile("C:\\X\\a.dll", "running");
  ASSERT_TRUE(qv::platform::files::setInUse("C:\\X\\a.dll", true));
  ASSERT_TRUE(CopyOneFile("C:\\Media\\a.dll", "C:\\X\\a.dll", true));
  EXPECT_EQ(read("C:\\X\\a.dll"), "new");
  EXPECT_FALSE(qv::platform::files::isInUse("C:\\X\\a.dll"));
  const auto pending = qv::platform::files::pendingMoves();
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_EQ(pending[0].from.rfind("C:\\WINDOWS\\Temp\\a.d", 0), 0u) << pending[0].from;
  EXPECT_EQ(pending[0].to, "");
  EXPECT_EQ(read(pending[0].from), "running");
  EXPECT_TRUE(qv::platform::files::isInUse(pending[0].from.c_str()));
  EXPECT_EQ(entries(kHistory), std::vector<std::string>{"File0=C:\\X\\a.dll"});
}

TEST_F(Files, AReplacementThatFailsIsReportedAndNotRecorded) {
  // Without MoveFileExA the file in use can be neither moved aside nor replaced.
  qv::platform::system_modules::setFunctionMissing("kernel32", "MoveFileExA", true);
  start();
  machine.writeFile("C:\\Media\\a.dll", "new");
  machine.writeFile("C:\\X\\a.dll", "the user's own");
  ASSERT_TRUE(qv::platform::files::setInUse("C:\\X\\a.dll", true));
  EXPECT_FALSE(ReplaceFileInUse("C:\\Media\\a.dll", "C:\\X\\a.dll"));
  EXPECT_FALSE(CopyOneFile("C:\\Media\\a.dll", "C:\\X\\a.dll", true));
  EXPECT_EQ(read("C:\\X\\a.dll"), "the user's own");
  EXPECT_TRUE(entries(kHistory).empty());
  // No temporary file is left behind by the failed attempts.
  for (const auto& e : fs::directory_iterator(machine.hostPath("C:\\WINDOWS\\Temp")))
    EXPECT_EQ(e.path().extension(), ".log") << e.path();
}

TEST_F(Files, DeleteOneFile) {
  machine.writeFile("C:\\P\\a.txt", "a");
  machine.writeFile("C:\\P\\ro.txt", "r");
  machine.writeFile("C:\\P\\busy.dll", "b");
  SetFileAttributesA("C:\\P\\ro.txt", FILE_ATTRIBUTE_READONLY);
  qv::platform::files::setInUse("C:\\P\\busy.dll", true);
  EXPECT_TRUE(DeleteOneFile("C:\\P\\none.txt"));
  EXPECT_TRUE(DeleteOneFile("  \"C:\\P\\a.txt\" "));
  EXPECT_TRUE(DeleteOneFile("C:\\P\\ro.txt"));
  EXPECT_TRUE(DeleteOneFile("C:\\P\\busy.dll"));
  EXPECT_FALSE(exists("C:\\P\\a.txt"));
  EXPECT_FALSE(exists("C:\\P\\ro.txt"));
  EXPECT_FALSE(exists("C:\\P\\busy.dll"));
  const auto pending = qv::platform::files::pendingMoves();
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_EQ(read(pending[0].from), "b");
}

TEST_F(Files, DeepDeleteRemovesEmptyParentsButNeverTheDriveOrLinkedFolders) {
  const std::string outside = machine.writeFile("C:\\Outside\\keep.txt", "keep");
  machine.writeFile("C:\\A\\B\\x.txt", "x");
  machine.writeFile("C:\\A\\B\\Sub\\y.txt", "y");
  link(fs::path(outside).parent_path().string(), "C:\\A\\B\\dirlink");
  link(outside, "C:\\A\\B\\filelink");
  ASSERT_TRUE(DeleteDirectoryTree("C:\\A\\B\\", true));
  EXPECT_FALSE(exists("C:\\A"));
  EXPECT_TRUE(fs::is_directory(machine.hostPath("C:\\")));
  EXPECT_EQ(readHost(outside), "keep");

  // A parent that still holds something stays; a folder given as a link
  // goes as the link.
  machine.writeFile("C:\\A\\other.txt", "o");
  machine.writeFile("C:\\A\\B\\x.txt", "x");
  ASSERT_TRUE(DeleteDirectoryTree("C:\\A\\B", true));
  EXPECT_TRUE(exists("C:\\A\\other.txt"));
  EXPECT_FALSE(exists("C:\\A\\B"));
  link(fs::path(outside).parent_path().string(), "C:\\A\\Linked");
  ASSERT_TRUE(DeleteDirectoryTree("C:\\A\\Linked", true));
  EXPECT_FALSE(exists("C:\\A\\Linked"));
  EXPECT_EQ(readHost(outside), "keep");

  // Not deep: only an empty folder goes.
  machine.writeFile("C:\\A\\Full\\f.txt", "f");
  fs::create_directories(machine.hostPath("C:\\A\\Empty"));
  EXPECT_TRUE(DeleteDirectoryTree("C:\\A\\Full", false));
  EXPECT_TRUE(DeleteDirectoryTree("C:\\A\\Empty", false));
  EXPECT_TRUE(exists("C:\\A\\Full\\f.txt"));
  EXPECT_FALSE(exists("C:\\A\\Empty"));

  machine.writeFile("C:\\WINDOWS\\system32\\keep.dll", "k");
  for (const char* refused : {"C:\\", "C:", "c:\\windows", "C:\\WINDOWS\\", "C:\\WINDOWS\\SYSTEM32", ""}) {
    SCOPED_TRACE(refused);
    EXPECT_FALSE(DeleteDirectoryTree(refused, true));
  }
  EXPECT_TRUE(exists("C:\\A\\other.txt"));
  EXPECT_TRUE(exists("C:\\WINDOWS\\Temp\\Setup.exe.log"));
  EXPECT_TRUE(exists("C:\\WINDOWS\\system32\\keep.dll"));
}

TEST_F(Files, TreeCopyRecordsFoldersAndFilesAndSkipsLinks) {
  const std::string outside = machine.writeFile("C:\\Outside\\secret.txt", "s");
  machine.writeFile("C:\\Media\\Tree\\one.txt", "1");
  machine.writeFile("C:\\Media\\Tree\\Sub\\two.txt", "2");
  link(fs::path(outside).parent_path().string(), "C:\\Media\\Tree\\dirlink");
  link(outside, "C:\\Media\\Tree\\filelink");
  ASSERT_TRUE(CopyDirectoryTree("C:\\Media\\Tree\\", "C:\\P\\Tree\\", true, true));
  EXPECT_EQ(read("C:\\P\\Tree\\Sub\\two.txt"), "2");
  EXPECT_FALSE(exists("C:\\P\\Tree\\dirlink"));
  EXPECT_FALSE(exists("C:\\P\\Tree\\filelink"));
  EXPECT_EQ(entries(kHistory), (std::vector<std::string>{"File0=C:\\P\\Tree\\one.txt",
                                                         "File1=C:\\P\\Tree\\Sub\\two.txt", "Dir0=C:\\P\\",
                                                         "Dir1=C:\\P\\Tree\\", "Dir2=C:\\P\\Tree\\Sub\\"}));
  ASSERT_TRUE(CopyDirectoryTree("C:\\Media\\Tree", "C:\\Flat", false, false));
  EXPECT_TRUE(exists("C:\\Flat\\one.txt"));
  EXPECT_FALSE(exists("C:\\Flat\\Sub"));
}

TEST_F(Files, ATreeIsNeverCopiedIntoItself) {
  machine.writeFile("C:\\Media\\Tree\\one.txt", "1");
  machine.writeFile("C:\\Media\\Tree\\Sub\\two.txt", "2");
  ASSERT_TRUE(SetCurrentDirectoryA("C:\\Media"));
  for (const char* inside : {"C:\\Media\\Tree", "c:\\MEDIA\\tree\\Sub\\Copy\\", "Tree\\New", "\\Media\\x\\..\\Tree\\N"}) {
    SCOPED_TRACE(inside);
    EXPECT_FALSE(CopyDirectoryTree("C:\\Media\\Tree\\", inside, true, true));
  }
  EXPECT_FALSE(exists("C:\\Media\\Tree\\Sub\\Copy"));
  EXPECT_FALSE(exists("C:\\Media\\Tree\\New"));
  EXPECT_FALSE(exists("C:\\Media\\Tree\\N"));
  EXPECT_TRUE(entries(kHistory).empty());
  // A name that merely begins like the source is another folder.
  ASSERT_TRUE(CopyDirectoryTree("C:\\Media\\Tree", "C:\\Media\\TreeCopy", true, false));
  EXPECT_EQ(read("C:\\Media\\TreeCopy\\Sub\\two.txt"), "2");
  // Without subfolders nothing recurses, so a copy into its own folder is fine.
  ASSERT_TRUE(CopyDirectoryTree("C:\\Media\\Tree", "C:\\Media\\Tree\\Flat", false, false));
  EXPECT_EQ(read("C:\\Media\\Tree\\Flat\\one.txt"), "1");
}

TEST_F(Files, TheCopyListExpandsFoldersAndSkipsMissingSources) {
  const std::string list = "Software\\Quorvin\\Installing\\CopyFiles";
  const std::string outside = machine.writeFile("C:\\Outside\\secret.txt", "s");
  machine.writeFile("C:\\Media\\a.dll", "a");
  machine.writeFile("C:\\Media\\Tree\\one.txt", "1");
  machine.writeFile("C:\\Media\\Tree\\Sub\\two.txt", "2");
  link(fs::path(outside).parent_path().string(), "C:\\Media\\Tree\\dirlink");
  link(fs::path(outside).parent_path().string(), "C:\\Media\\Linked");
  struct Entry {
    const char* name;
    const char* source;
    const char* destination;
    DWORD subfolders;
    DWORD record;
  };
  const Entry kList[] = {
      {"1File", "C:\\Media\\a.dll", "C:\\P\\a.dll", 0, 1},
      {"2Missing", "C:\\Media\\none.dll", "C:\\P\\none.dll", 0, 1},
      {"3Tree", "C:\\Media\\Tree", "C:\\P\\Tree", 1, 0},
      {"4Flat", "C:\\Media\\Tree\\", "C:\\P\\Flat\\", 0, 1},
      {"5Link", "C:\\Media\\Linked", "C:\\P\\Linked", 1, 1},
  };
  for (const Entry& e : kList) {
    const std::string key = list + "\\" + e.name;
    CRegistry::SetValue(key.c_str(), "Src", e.source, kLm);
    CRegistry::SetValue(key.c_str(), "Dest", e.destination, kLm);
    CRegistry::SetValue(key.c_str(), "Description", e.name, kLm);
    CRegistry::SetValue(key.c_str(), "CopySubDir", e.subfolders, kLm);
    CRegistry::SetValue(key.c_str(), "Delete", e.record, kLm);
  }
  CCopyFile copy;
  ASSERT_TRUE(copy.Open(list.c_str()));
  std::vector<std::string> got;
  for (int i = 0; i < copy.GetCount(); ++i) {
    const CopyListEntry* e = copy.GetEntry(i);
    got.push_back(e->source + ">" + e->destination + (e->record ? " r" : ""));
  }
  EXPECT_EQ(got, (std::vector<std::string>{"C:\\Media\\a.dll>C:\\P\\a.dll r", "C:\\Media\\Tree\\one.txt>C:\\P\\Tree\\one.txt",
                                           "C:\\Media\\Tree\\Sub\\two.txt>C:\\P\\Tree\\Sub\\two.txt",
                                           "C:\\Media\\Tree\\one.txt>C:\\P\\Flat\\one.txt r"}));
  EXPECT_EQ(copy.GetEntry(copy.GetCount()), nullptr);
  EXPECT_EQ(copy.GetEntry(-1), nullptr);

  ASSERT_TRUE(copy.CopyAll(list.c_str()));
  EXPECT_EQ(read("C:\\P\\Tree\\Sub\\two.txt"), "2");
  EXPECT_EQ(entries(kHistory), (std::vector<std::string>{"File0=C:\\P\\a.dll", "File1=C:\\P\\Flat\\one.txt",
                                                         "Dir0=C:\\P\\", "Dir1=C:\\P\\Flat\\"}));
  // Cancelling the copy page: undo the copies, then the history.
  for (int i = copy.GetCount() - 1; i >= 0; --i) EXPECT_TRUE(copy.DeleteEntry(i));
  EXPECT_TRUE(copy.RollbackHistory());
  EXPECT_FALSE(exists("C:\\P\\a.dll"));
  EXPECT_FALSE(exists("C:\\P\\Flat"));
  EXPECT_EQ(log().find("Copy file Initial fail!!"), std::string::npos);

  EXPECT_FALSE(copy.CopyAll("Software\\Quorvin\\None"));
  EXPECT_NE(log().find("]  Copy file Initial fail!!\r\n"), std::string::npos);
}

TEST_F(Files, UninstallUndoesEachKindLastToFirst) {
  // What the history recorded, as the install left it.
  machine.writeFile("C:\\WINDOWS\\inf\\oem1.inf", "[Version]");
  machine.writeFile("C:\\WINDOWS\\inf\\oem2.inf", "[Version]");
  machine.writeFile("C:\\P\\F\\a.txt", "a");
  machine.writeFile("C:\\P\\Kept\\user.txt", "u");
  machine.writeFile("C:\\P\\Dest\\Sub\\b.txt", "b");
  machine.writeFile("C:\\Menu\\Quorvin\\Q.lnk", "l");
  fs::create_directories(machine.hostPath("C:\\P\\Empty"));
  CRegistry::SetValue("Software\\X", "Name", "v", HKEY_CURRENT_USER);
  CRegistry::SetValue("Software\\X", "Other", "v", HKEY_CURRENT_USER);
  CRegistry::SetValue("Software\\Y", "v", "v", kLm);
  CRegistry::SetValue("Software\\Y", "v", "v", HKEY_CURRENT_USER);
  CRegistry::SetValue("Software\\Q", "v", "v", kLm);
  const std::pair<const char*, int> kRecorded[] = {
      {"HKEY_CURRENT_USER\\Software\\X\\Name", qv::setup::kHistoryValue},
      {"HKCU\\Software\\X\\Other", qv::setup::kHistoryValue},    // not a root name: skipped
      {"HKEY_LOCAL_MACHINE\\NoName", qv::setup::kHistoryValue},  // one backslash: skipped
      {"HKCU\\Software\\Y", qv::setup::kHistoryKey},             // unknown root: the local machine's
      {"HKEY_LOCAL_MACHINE\\Software\\Q", qv::setup::kHistoryKey},
      {"NoBackslash", qv::setup::kHistoryKey},
      {"C:\\WINDOWS\\inf\\oem1.inf", qv::setup::kHistoryFile},
      {"C:\\WINDOWS\\inf\\oem2.INF", qv::setup::kHistoryFile},
      {"C:\\P\\F\\a.txt", qv::setup::kHistoryFile},
      {"C:\\P\\F\\", qv::setup::kHistoryFolder},
      {"C:\\P\\Kept\\", qv::setup::kHistoryFolder},
      {"C:\\P\\Empty\\", qv::setup::kHistoryFolder},
      {"C:\\P\\Dest", qv::setup::kHistoryDestinationFolder},
      {"C:\\Menu\\Quorvin\\Q.lnk", qv::setup::kHistoryShortcut},
  };
  for (const auto& [path, kind] : kRecorded) ASSERT_TRUE(AddHistory(path, kind, kInstalledHistory));

  EXPECT_TRUE(CUtl().Uninstall(kInstalledHistory));
  EXPECT_EQ(text("Software\\X", "Name", HKEY_CURRENT_USER), "(none)");
  EXPECT_EQ(text("Software\\X", "Other", HKEY_CURRENT_USER), "v");
  EXPECT_EQ(text("Software\\Y", "v", kLm), "(none)");
  EXPECT_EQ(text("Software\\Y", "v", HKEY_CURRENT_USER), "v");
  EXPECT_EQ(text("Software\\Q", "v", kLm), "(none)");
  // The INFs went through SetupAPI, the later one first.
  EXPECT_EQ(qv::platform::setup_api::uninstalledInfs(), (std::vector<std::string>{"oem2.INF", "oem1.inf"}));
  const std::string written = log();
  EXPECT_NE(written.find("]  C:\\WINDOWS\\inf\\oem2.INF file uninstalled\r\n"), std::string::npos) << written;
  EXPECT_LT(written.find("oem2.INF file uninstalled"), written.find("oem1.inf file uninstalled"));
  EXPECT_FALSE(exists("C:\\WINDOWS\\inf\\oem1.inf"));
  // Files before folders, so a recorded folder emptied by them goes too.
  EXPECT_FALSE(exists("C:\\P\\F"));
  EXPECT_TRUE(exists("C:\\P\\Kept\\user.txt"));
  EXPECT_FALSE(exists("C:\\P\\Empty"));
  // A destination folder holds what the history did not record: it stays.
  EXPECT_TRUE(exists("C:\\P\\Dest\\Sub\\b.txt"));
  EXPECT_NE(written.find("]  Folder kept, it is not empty [C:\\P\\Dest]\r\n"), std::string::npos) << written;
  EXPECT_NE(written.find("]  Folder kept, it is not empty [C:\\P\\Kept\\]\r\n"), std::string::npos) << written;
  EXPECT_EQ(written.find("Folder kept, it is not empty [C:\\P\\Empty"), std::string::npos) << written;
  EXPECT_FALSE(exists("C:\\Menu"));
  EXPECT_TRUE(exists("C:\\P"));

  EXPECT_FALSE(CUtl().Uninstall(""));
  EXPECT_FALSE(CUtl().Uninstall(nullptr));
  // A history naming an INF that is not installed logs the failure and still deletes the file.
  machine.writeFile("C:\\P\\driver.inf", "[Version]");
  CRegistry::DeleteKey(kInstalledHistory, false, kLm);
  AddHistory("C:\\P\\driver.inf", qv::setup::kHistoryFile, kInstalledHistory);
  EXPECT_TRUE(CUtl().Uninstall(kInstalledHistory));
  EXPECT_FALSE(exists("C:\\P\\driver.inf"));
  EXPECT_EQ(log().find("driver.inf file uninstalled"), std::string::npos);
  EXPECT_NE(log().find("driver.inf"), std::string::npos);
}

// Another program may leave a counter at any value: the entries that exist
// are walked, every one of them, however far the counter points.
TEST_F(Files, CountersLeftByOthersNeitherStallNorHideEntries) {
  // A walk up to the counter would read a value per number, 4 billion of
  // them: it ends the test at once instead of after hours.
  struct ReadBudget {
    ReadBudget() { qv::platform::registry::limitValueReads(10000); }
    ~ReadBudget() { qv::platform::registry::limitValueReads(-1); }
  } budget;
  machine.writeFile("C:\\H\\a.txt", "a");
  machine.writeFile("C:\\H\\b.txt", "b");
  for (const char* key : {kHistory, kInstalledHistory}) {
    ASSERT_EQ(CRegistry::SetValue(key, "NumOfFiles", 0xFFFFFFFFu, kLm), 0u);
    ASSERT_EQ(CRegistry::SetValue(key, "File0", "C:\\H\\a.txt", kLm), 0u);
    ASSERT_EQ(CRegistry::SetValue(key, "File7", "C:\\H\\b.txt", kLm), 0u);
    ASSERT_EQ(CRegistry::SetValue(key, "File07", "C:\\H\\not-an-entry.txt", kLm), 0u);
    ASSERT_EQ(CRegistry::SetValue(key, "NumOfDirs", 65535u, kLm), 0u);
    ASSERT_EQ(CRegistry::SetValue(key, "Dir40000", "C:\\H\\", kLm), 0u);
  }
  // The next number would wrap to 0 and overwrite the first entry.
  EXPECT_FALSE(AddHistory("C:\\H\\c.txt", qv::setup::kHistoryFile, kInstalledHistory));
  EXPECT_EQ(text(kInstalledHistory, "File0"), "C:\\H\\a.txt");

  ASSERT_EQ(CRegistry::DeleteKey(kInstalledHistory, false, kLm), 0u);
  ASSERT_TRUE(CopyHistory(kHistory, kInstalledHistory));
  EXPECT_EQ(entries(kInstalledHistory),
            (std::vector<std::string>{"File0=C:\\H\\a.txt", "File1=C:\\H\\b.txt", "Dir0=C:\\H\\"}));
  ASSERT_EQ(CRegistry::SetValue(kInstalledHistory, "NumOfFiles", 0xFFFFFFFFu, kLm), 0u);
  EXPECT_TRUE(CUtl().Uninstall(kInstalledHistory));
  EXPECT_FALSE(exists("C:\\H"));
}

TEST_F(Files, CopyHistoryAppendsAfterExistingEntries) {
  AddHistory("C:\\Old\\a.dll", qv::setup::kHistoryFile, kInstalledHistory);
  AddHistory("C:\\Old\\b.dll", qv::setup::kHistoryFile, kInstalledHistory);
  AddHistory("C:\\Old\\", qv::setup::kHistoryDestinationFolder, kInstalledHistory);
  AddHistory("C:\\New\\c.dll", qv::setup::kHistoryFile);
  AddHistory("C:\\New\\d.dll", qv::setup::kHistoryFile);
  AddHistory("HKEY_LOCAL_MACHINE\\Software\\N\\V", qv::setup::kHistoryValue);
  AddHistory("C:\\New\\", qv::setup::kHistoryDestinationFolder);
  AddHistory("C:\\Menu\\N.lnk", qv::setup::kHistoryShortcut);
  CRegistry::DeleteValue(kHistory, "File0", kLm);  // an entry that cannot be read is skipped
  ASSERT_TRUE(CopyHistory(kHistory, kInstalledHistory));
  EXPECT_EQ(entries(kInstalledHistory),
            (std::vector<std::string>{"File0=C:\\Old\\a.dll", "File1=C:\\Old\\b.dll", "File2=C:\\New\\d.dll",
                                      "Value0=HKEY_LOCAL_MACHINE\\Software\\N\\V", "Shortcut0=C:\\Menu\\N.lnk",
                                      "DestDir0=C:\\Old\\", "DestDir1=C:\\New\\"}));
  EXPECT_EQ(number(kInstalledHistory, "NumOfFiles"), 3u);
  EXPECT_EQ(number(kHistory, "NumOfFiles"), 0xFFFFFFFFu);
  // The Installing key went with its history, as it held nothing else.
  HKEY key = nullptr;
  EXPECT_NE(RegOpenKeyExA(kLm, "Software\\Quorvin\\Installing", 0, KEY_READ, &key), ERROR_SUCCESS);
  EXPECT_TRUE(CopyHistory(kInstalledHistory, kInstalledHistory));
  EXPECT_EQ(number(kInstalledHistory, "NumOfFiles"), 3u);
}

TEST_F(Files, HistoryEntriesFromSeveralThreadsAreAllKept) {
  constexpr int kThreads = 8, kEach = 40;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < kEach; ++i)
        AddHistory(("C:\\T" + std::to_string(t) + "\\" + std::to_string(i)).c_str(), qv::setup::kHistoryFile);
    });
  for (auto& th : threads) th.join();
  ASSERT_EQ(number(kHistory, "NumOfFiles"), DWORD{kThreads * kEach});
  std::set<std::string> distinct;
  for (const std::string& e : entries(kHistory)) distinct.insert(e.substr(e.find('=') + 1));
  EXPECT_EQ(distinct.size(), size_t{kThreads * kEach});
}

TEST(InfFiles, AreToldByTheirExtension) {
  struct Case {
    const char* path;
    bool inf;
  };
  const Case kCases[] = {{"C:\\W\\oem1.inf", true}, {"OEM1.INF", true}, {"a.inf.bak", false},
                         {"C:\\inf\\a", false},     {"a.pnf", false},    {"", false}};
  for (const Case& c : kCases) EXPECT_EQ(IsInfFile(c.path), c.inf) << c.path;
  EXPECT_FALSE(IsInfFile(nullptr));
}

TEST_F(Files, TemporaryNamesTakeThreeCharactersOfTheFileName) {
  std::string name;
  ASSERT_TRUE(MakeTempFileName("D:\\data\\qxDelAll.exe", name));
  EXPECT_EQ(name.rfind("C:\\WINDOWS\\Temp\\qxD", 0), 0u) << name;
  EXPECT_TRUE(exists(name));
  ASSERT_TRUE(MakeTempFileName("C:\\folder\\", name));
  EXPECT_EQ(name.rfind("C:\\WINDOWS\\Temp\\", 0), 0u);
  EXPECT_NE(name.substr(16).find(".tmp"), std::string::npos);
}

}  // namespace
}  // namespace copy_history_test
