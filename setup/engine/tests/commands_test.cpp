// The command interpreter and its handlers, run on the test medium in drive
// D: as the setup program runs them after start-up.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/cmd_operator.h"
#include "engine/history.h"
#include "engine/copy_file.h"
#include "engine/install_history.h"
#include "engine/item_access.h"
#include "engine/registry_utils.h"
#include "engine/setup_env.h"
#include "engine/setup_globals.h"
#include "platform/files.h"
#include "platform/modules.h"
#include "platform/file_ops.h"
#include "platform/machine/clock.h"
#include "platform/dialogs.h"
#include "platform/machine/machine_dump.h"
#include "platform/process.h"
#include "platform/shell_execute.h"
#include "platform/locale_info.h"
#include "platform/registry.h"
#include "platform/security.h"
#include "platform/spooler.h"
#include "platform/system_info.h"
#include "platform/machine/test_machine.h"
#include "platform/testing/switches.h"
#include "support/setup_machine.h"

namespace {

using qv::setup::testing::readHost;

namespace fs = std::filesystem;
using qv::platform::ScopedMachine;

constexpr const char* kInstalling = "Software\\Quorvin\\Quorvin Printer Installer Program\\Installing";
constexpr const char* kInstalled = "Software\\Quorvin\\Quorvin Printer Installer Program\\Installed";
constexpr const char* kInstallingHistory =
    "Software\\Quorvin\\Quorvin Printer Installer Program\\Installing\\InstHistory";
constexpr const char* kInstalledHistory =
    "Software\\Quorvin\\Quorvin Printer Installer Program\\Installed\\InstHistory";
constexpr const char* kInstallDir = "C:\\Program Files\\Quorvin\\Quorvin Printer Installer Program\\Install";
constexpr const char* kUninstallEntry = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quorvin KD Series";
constexpr const char* kTestKey = "Software\\QvTest\\Commands";

std::string text(const char* key, const char* value, HKEY root = HKEY_LOCAL_MACHINE) {
  char buffer[kRegistryValueBytes] = {};
  return CRegistry::GetValue(key, value, buffer, root) == 0 ? buffer : "(missing)";
}

DWORD number(const char* key, const char* value) {
  DWORD n = 0xDEADBEEF;
  CRegistry::GetValue(key, value, &n, HKEY_LOCAL_MACHINE);
  return n;
}

bool keyExists(const char* key, HKEY root = HKEY_LOCAL_MACHINE) {
  HKEY h = nullptr;
  if (RegOpenKeyExA(root, key, 0, KEY_READ, &h) != 0) return false;
  RegCloseKey(h);
  return true;
}

size_t count(const std::string& haystack, const std::string& needle) {
  size_t n = 0;
  for (size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1)) ++n;
  return n;
}

// Items as the application's manager reports them.
class FakeItems : public CItemAccess {
 public:
  FakeItems() { SetItemAccess(this); }
  ~FakeItems() override { SetItemAccess(nullptr); }
  FakeItems(const FakeItems&) = delete;
  FakeItems& operator=(const FakeItems&) = delete;

  int GetItemCount() override { return static_cast<int>(sections.size()); }
  std::string GetItemSection(int i) override { return i < GetItemCount() ? sections[i] : ""; }
  int GetItemCheckType(int i, bool) override { return checkTypes.at(i); }
  void SetItemSelected(int i, bool on) override { selected.at(i) = on; }
  bool WriteItemInfo() override { return ++writes, true; }
  bool HasInstalledItem() override { return installed; }
  bool IsAnyItemInstalled() override { return installed; }
  bool CreateUninstallEntry() override { return SendCommand("CT_ADDREG", "ADD_REG.UNINSTKEY"); }
  bool DeleteUninstallEntry() override { return SendCommand("CT_DELREG", "ADD_REG.UNINSTKEY"); }
  int GetShortcutCount() override { return static_cast<int>(shortcuts.size()); }
  std::string GetShortcutName(int i) override { return i < GetShortcutCount() ? shortcuts[i] : ""; }

  std::vector<std::string> sections;
  std::vector<int> checkTypes;
  std::vector<bool> selected;
  std::vector<std::string> shortcuts;
  bool installed = false;
  int writes = 0;
};

// Windows XP in German, the clock stopped, the medium in D: and the setup
// context built from it; one command operator as the wizard frame holds.
class Commands : public ::testing::Test {
 protected:
  ScopedMachine machine;

  void SetUp() override {
    qv::setup::testing::prepareBaseMachine({u"LPT1:"});
    qv::setup::testing::copyMedium(machine, QV_SETUP_MEDIUM);
    // The installer and utility libraries' stand-ins (shortcuts, device port).
    qv::setup::testing::installFakeLibraries(machine, QV_SETUP_FAKES, {"qxrun", "qxutil"});
    insertProgram("D:\\data\\qxDelAll.exe");
    qv::platform::drives::setProgramPath("D:\\Setup.exe");
    app = std::make_unique<CSetupApp>();
    app->silent = true;
    ASSERT_TRUE(GetSetupEnv().Init());
    op = std::make_unique<CCmdOperator>();
  }

  void TearDown() override {
    op.reset();
    app.reset();
    qv::platform::drives::setProgramPath(nullptr);
    qv::platform::system::resetOsProfile();
    qv::platform::locale::setDefaultLcids(0, 0);
    qv::platform::clock::runClock();
  }

  // A program of the machine that starts and ends at once.
  void insertProgram(const char* windowsPath) {
    fs::copy_file("/bin/true", machine.writeFile(windowsPath, ""), fs::copy_options::overwrite_existing);
  }

  std::string readFile(const char* windowsPath) const { return readHost(machine.hostPath(windowsPath)); }
  bool fileExists(const char* windowsPath) const { return fs::exists(machine.hostPath(windowsPath)); }

  std::string log() const { return readHost(machine.hostPath("C:\\WINDOWS\\Temp\\Setup.exe.log")); }

  std::unique_ptr<CSetupApp> app;
  std::unique_ptr<CCmdOperator> op;
};

TEST_F(Commands, LinesSplitIntoTypeAndAtMostThreeParameters) {
  struct Case {
    const char* line;
    const char* type;
    const char* p1;
    const char* p2;
    const char* p3;
  };
  const Case cases[] = {
      {"ct_probe = COPY.MAIN", "ct_probe", "COPY.MAIN", "", ""},
      {"  CT_PROBE\t", "CT_PROBE", "", "", ""},
      {"CT_PROBE = a.exe,,/s", "CT_PROBE", "a.exe", "/s", ""},
      {"CT_PROBE =,, a ,\tb c,d,e", "CT_PROBE", "a", "b c", "d"},
      {"CT_PROBE = x = y, z", "CT_PROBE", "x = y", "z", ""},
      {"CT_PROBE =", "CT_PROBE", "", "", ""},
  };
  std::vector<std::vector<std::string>> seen;
  const COMMAND_STRUCT* kept = nullptr;
  op->SetHandler("CT_Probe", [&](CCmdOperator&, COMMAND_STRUCT& c) {
    seen.push_back({c.szCmdType, c.szParam1, c.szParam2, c.szParam3, c.szParam4, c.szParam5});
    kept = &c;
    return false;
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    seen.clear();
    EXPECT_FALSE(op->ExecuteLine(c.line));  // the handler's result
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], (std::vector<std::string>{c.type, c.p1, c.p2, c.p3, "", ""}));
  }
  // The interpreter's own block handed back runs as it was.
  seen.clear();
  EXPECT_FALSE(op->Execute(kept));
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], (std::vector<std::string>{"CT_PROBE", "", "", "", "", ""}));
  // Every call is logged with its six fields.
  EXPECT_NE(log().find("]  Call Command : Type = CT_PROBE, Param1=a.exe,Param2=/s,Param3=,Param4=,Param5=\r\n"),
            std::string::npos)
      << log();
}

TEST_F(Commands, UnknownTypesSucceedAndAMissingBlockFails) {
  EXPECT_TRUE(op->ExecuteLine("CT_FROM_ANOTHER_BUILD = x"));
  EXPECT_TRUE(op->ExecuteLine(""));
  EXPECT_FALSE(op->Execute(nullptr));
  // A block from elsewhere whose fields lack their NULs is read within them.
  auto block = std::make_unique<COMMAND_STRUCT>();
  std::memset(block.get(), 'A', sizeof *block);
  EXPECT_TRUE(op->Execute(block.get()));
  EXPECT_FALSE(SendCommand("CT_COMMAND", ""));
}

TEST_F(Commands, CommandSectionsPreferTheConfigureFile) {
  EXPECT_TRUE(op->ExecuteLine("CT_COMMAND = BOTH_FILES"));
  EXPECT_EQ(text(kInstalling, "Install_Type"), "from the configure file");
  // Lines run on after a failing or unknown one.
  EXPECT_TRUE(SendCommand("CT_COMMAND", "COMMAND_ONLY"));
  EXPECT_EQ(text(kInstalling, "Install_Type"), "Custom");
  EXPECT_EQ(number(kInstalling, "Setup_Type"), 3u);
  EXPECT_TRUE(GetOptions().remoteInstall);
  EXPECT_FALSE(op->ExecuteLine("CT_COMMAND = NO_SUCH_SECTION"));
  EXPECT_FALSE(op->ExecuteLine("CT_COMMAND"));
}

TEST_F(Commands, ACycleOfSectionsEndsAtTheSectionAlreadyRunning) {
  FakeItems items;
  items.sections = {"A", "B"};  // two items: CT_CHECK_ITEM takes p2
  // SELF names itself twice: entered again it would fan out into 2^32 lines.
  // It comes twice to show the section can run again once it has ended.
  const struct {
    const char* section;
    size_t calls;
    size_t refusals;
  } cases[] = {{"SELF", 3, 2}, {"SELF", 3, 2}, {"ITEM_LOOP", 3, 1}, {"PRINTER_LOOP", 3, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.section);
    const std::string refused = std::string("Command section ") + c.section + " not run: it is already running";
    const std::string before = log();
    EXPECT_TRUE(SendCommand("CT_COMMAND", c.section));
    const std::string after = log();
    EXPECT_EQ(count(after, refused) - count(before, refused), c.refusals);
    EXPECT_EQ(count(after, "Call Command") - count(before, "Call Command"), c.calls);
  }
}

TEST_F(Commands, NestingIsCappedInsteadOfOverflowingTheStack) {
  op->SetHandler("CT_NEST", [](CCmdOperator& self, COMMAND_STRUCT&) {
    self.ExecuteLine("CT_NEST");
    return true;
  });
  constexpr const char* kRefused = "commands nested deeper than 32 levels";
  const std::string before = log();
  // The outermost command ends; the one level past the cap is refused and logged.
  EXPECT_TRUE(op->ExecuteLine("CT_NEST"));
  const std::string after = log();
  EXPECT_EQ(count(after, kRefused), count(before, kRefused) + 1);
  EXPECT_EQ(count(after, "Call Command") - count(before, "Call Command"), static_cast<size_t>(kMaxCommandDepth));
}

TEST_F(Commands, SetupTypeInstallTypeRemoteInstallAndLanguage) {
  const std::pair<const char*, DWORD> modes[] = {{"install", 1}, {"UNINST", 2}, {"reinst", 3}, {"REPAIR", 0}, {"", 0}};
  for (const auto& [name, mode] : modes) {
    EXPECT_TRUE(SendCommand("CT_SET_SETUP_TYPE", name));
    EXPECT_EQ(number(kInstalling, "Setup_Type"), mode) << name;
  }
  const std::pair<const char*, bool> remote[] = {{" 1\t", true}, {"0", false}, {"2", true}, {"on", false}};
  for (const auto& [value, on] : remote) {
    EXPECT_TRUE(SendCommand("CT_SET_REMOTE_INSTALL", value));
    EXPECT_EQ(GetOptions().remoteInstall, on) << value;
  }
  EXPECT_TRUE(op->ExecuteLine("CT_CHANGE_LANG = 0x0409"));
  EXPECT_EQ(GetLanguageInfo().GetAbbreviation(), "EN");
  EXPECT_EQ(op->cancelType(), kCancelResumeExit);
  EXPECT_TRUE(op->LoadCancelType());
  EXPECT_EQ(op->cancelType(), kCancelOkCancel);
}

TEST_F(Commands, WriteItemInfoSelectsByCheckType) {
  FakeItems items;
  items.sections = {"A", "B", "C", "D", "E", "F"};
  items.checkTypes = {0, 1, 2, 3, 4, -1};
  items.selected.assign(6, true);
  EXPECT_TRUE(op->ExecuteLine("CT_WRITE_ITEM_INFO"));
  EXPECT_EQ(items.selected, (std::vector<bool>{false, true, true, false, true, false}));
  EXPECT_EQ(items.writes, 1);
}

TEST_F(Commands, AddRegWritesTheSectionsValues) {
  ASSERT_TRUE(op->ExecuteLine("CT_ADDREG = ADDREG.TEST"));
  EXPECT_EQ(text(kTestKey, "Path"), "C:\\A,B");
  EXPECT_EQ(number(kTestKey, "Count"), 16u);
  EXPECT_EQ(number(kTestKey, "Small"), 10u);
  EXPECT_EQ(text(kTestKey, "Text"), "");
  EXPECT_EQ(text(kTestKey, "Other"), "(missing)");

  // ROOTKEY: only a text holding "HKCU" selects the user's root.
  ASSERT_TRUE(op->ExecuteLine("CT_ADDREG = ADDREG.HKCU"));
  ASSERT_TRUE(op->ExecuteLine("CT_ADDREG = ADDREG.LONGROOT"));
  EXPECT_EQ(text("Software\\QvTest\\Root", "Where", HKEY_CURRENT_USER), "short");
  EXPECT_EQ(text("Software\\QvTest\\Root", "Where"), "long");

  // Sections filtered out for this system (Windows XP, German) still succeed.
  for (const char* section : {"ADDREG.OTHEROS", "ADDREG.THISOS", "ADDREG.NOTGERMAN"})
    EXPECT_TRUE(SendCommand("CT_ADDREG", section)) << section;
  EXPECT_EQ(text("Software\\QvTest\\Filter", "OtherOs"), "(missing)");
  EXPECT_EQ(text("Software\\QvTest\\Filter", "ThisOs"), "1");
  EXPECT_EQ(text("Software\\QvTest\\Filter", "NotGerman"), "(missing)");
}

TEST_F(Commands, BadRegistrySectionsFailWithOneLogLine) {
  struct Case {
    const char* type;
    const char* section;
    const char* message;
  };
  const Case cases[] = {
      {"CT_ADDREG", "", "Get Add registry section error!"},
      {"CT_ADDREG", "ADDREG.NOKEY", "Get Add registry Key Name error!"},
      {"CT_ADDREG", "NO_SUCH_SECTION", "Get Add registry Key Name error!"},
      {"CT_DELREG", "", "Get Delete registry section error!"},
      {"CT_DELREG", "ADDREG.NOKEY", "Get Delete registry Key Name error!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.section);
    const size_t before = count(log(), c.message);
    EXPECT_FALSE(SendCommand(c.type, c.section));
    EXPECT_EQ(count(log(), c.message), before + 1);
  }
  EXPECT_EQ(text("Software\\QvTest\\Filter", "Lost"), "(missing)");
}

TEST_F(Commands, DelRegDeletesValuesAndKeysButNeverSiblings) {
  ASSERT_TRUE(op->ExecuteLine("CT_ADDREG = ADDREG.TEST"));
  ASSERT_TRUE(op->ExecuteLine("CT_DELREG = DELREG.TEST"));
  EXPECT_EQ(text(kTestKey, "Path"), "(missing)");
  EXPECT_EQ(number(kTestKey, "Count"), 0xDEADBEEFu);
  EXPECT_EQ(number(kTestKey, "Small"), 10u);

  ASSERT_EQ(CRegistry::SetValue("Software\\QvTest\\Tree\\Sub\\Deeper", "v", "1", HKEY_LOCAL_MACHINE), 0u);
  EXPECT_TRUE(op->ExecuteLine("CT_DELREG = DELREG.TREE"));
  EXPECT_FALSE(keyExists("Software\\QvTest\\Tree"));
  EXPECT_NE(log().find("]  Delete Key (Software\\QvTest\\Tree) \r\n"), std::string::npos);

  // A name that resolved empty, or a first-level key, would take every
  // sibling with it: refused and logged.
  ASSERT_EQ(CRegistry::SetValue("Software\\QvTest\\Uninstall\\Other Product", "DisplayName", "Other",
                                HKEY_LOCAL_MACHINE),
            0u);
  for (const char* section : {"DELREG.EMPTYNAME", "DELREG.TOPLEVEL"}) EXPECT_TRUE(SendCommand("CT_DELREG", section));
  EXPECT_EQ(text("Software\\QvTest\\Uninstall\\Other Product", "DisplayName"), "Other");
  EXPECT_NE(log().find("Delete Key (Software\\QvTest\\Uninstall\\) refused"), std::string::npos) << log();
  EXPECT_NE(log().find("Delete Key (Software) refused"), std::string::npos);
  EXPECT_EQ(number(kTestKey, "Small"), 10u);
}


// The lines of a dump that the other dump lacks.
std::vector<std::string> missingFrom(const std::string& dump, const std::string& other) {
  std::set<std::string> have;
  std::istringstream in(other);
  for (std::string line; std::getline(in, line);) have.insert(line);
  std::vector<std::string> out;
  std::istringstream lines(dump);
  for (std::string line; std::getline(lines, line);)
    if (!have.count(line)) out.push_back(line);
  return out;
}

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

TEST_F(Commands, SetupFilesRunsAndTheHistoryUndoesIt) {
  constexpr const char* kLocked = "C:\\WINDOWS\\system32\\qxlock.dll";
  machine.writeFile(kLocked, "old library, in use\n");
  ASSERT_TRUE(qv::platform::files::setInUse(kLocked, true));
  // Only this run's entries: start-up recorded the destination's folders.
  CRegistry::DeleteKey(kInstallingHistory, true, HKEY_LOCAL_MACHINE);
  qv::platform::testing::DumpOptions withoutTemp;
  withoutTemp.skipFolders = {qv::platform::testing::kTempFolder};
  const std::string before = qv::platform::testing::dumpMachine(withoutTemp);

  EXPECT_TRUE(op->ExecuteLine("CT_COMMAND = SETUP_FILES"));
  const std::string text = log();
  for (const char* line : {
           "]  Call Command : Type = CT_COMMAND, Param1=SETUP_FILES,Param2=,Param3=,Param4=,Param5=\r\n",
           "]  Call Command : Type = CT_ADDREG, Param1=ADDREG.PRODUCT,Param2=,Param3=,Param4=,Param5=\r\n",
           "]  Call Command : Type = CT_COPY_FILE, Param1=COPY.PRODUCT,Param2=,Param3=,Param4=,Param5=\r\n",
           "]  Call Command : Type = CT_COPY_FILE, Param1=COPY.OTHEROS,Param2=,Param3=,Param4=,Param5=\r\n",
           "]  Call Command : Type = CT_DELETE_FILE, Param1=DELETE.PRODUCT,Param2=,Param3=,Param4=,Param5=\r\n",
       })
    EXPECT_NE(text.find(line), std::string::npos) << line;

  EXPECT_EQ(::text("Software\\Quorvin\\KD Series", "Path"),
            "C:\\Program Files\\Quorvin\\Quorvin Printer Installer Program");
  EXPECT_EQ(number("Software\\Quorvin\\KD Series", "Version"), 0x102u);
  const std::string library = readHost(QV_SETUP_MEDIUM "/data/a.dll");
  EXPECT_EQ(readFile("C:\\Quorvin\\Deep\\Chain\\readme.txt"), readHost(QV_SETUP_MEDIUM "/data/readme.txt"));
  EXPECT_EQ(readFile("C:\\Quorvin\\Tree\\Sub\\two.txt"), readHost(QV_SETUP_MEDIUM "/data/Tree/Sub/two.txt"));
  EXPECT_TRUE(fileExists("C:\\Quorvin\\Tree\\one.txt"));
  EXPECT_EQ(readFile("C:\\X\\a.dll"), library);
  EXPECT_EQ(readFile(kLocked), library);
  for (const char* absent : {"C:\\Quorvin\\Deep\\gone.dll", "C:\\Quorvin\\Win2000.dll", "C:\\Quorvin\\skipped.dll"})
    EXPECT_FALSE(fileExists(absent)) << absent;
  // The library in use was moved aside and goes at the next restart.
  const auto pending = qv::platform::files::pendingMoves();
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_EQ(pending[0].to, "");
  EXPECT_EQ(upper(pending[0].from).rfind("C:\\WINDOWS\\TEMP\\QXL", 0), 0u) << pending[0].from;
  // The copy made with history off is not recorded.
  EXPECT_EQ(upper(::text(kInstallingHistory, "File0")), "C:\\QUORVIN\\DEEP\\CHAIN\\README.TXT");
  for (int i = 0; i < 8; ++i) {
    const std::string name = "File" + std::to_string(i);
    EXPECT_NE(upper(::text(kInstallingHistory, name.c_str())), "C:\\X\\A.DLL") << name;
  }

  EXPECT_TRUE(op->ExecuteLine("CT_DELREG = DELREG.PRODUCT"));
  EXPECT_TRUE(CUtl().Uninstall(kInstallingHistory));
  CRegistry::DeleteKey(kInstallingHistory, true, HKEY_LOCAL_MACHINE);
  const std::string after = qv::platform::testing::dumpMachine(withoutTemp);
  // Back to the snapshot but for the restart list, the replaced library in
  // use (deleted as this run's copy) and the copy nobody recorded.
  auto expected = [](const std::string& line) {
    const std::string u = upper(line);
    return u.rfind("PENDING ", 0) == 0 || u.find("C:\\WINDOWS\\SYSTEM32\\QXLOCK.DLL") != std::string::npos ||
           u.find("C:\\X\\") != std::string::npos;
  };
  for (const std::string& line : missingFrom(after, before)) EXPECT_TRUE(expected(line)) << "new: " << line;
  for (const std::string& line : missingFrom(before, after)) EXPECT_TRUE(expected(line)) << "lost: " << line;
  EXPECT_TRUE(fileExists("C:\\X\\a.dll"));
  EXPECT_FALSE(fileExists("C:\\Quorvin"));
}

TEST_F(Commands, ProgramsStartWithResolvedPathsAndMissingOnesFailQuietly) {
  insertProgram("D:\\data\\tool.exe");
  qv::platform::dialogs::ScriptedAnswers noBoxes({}, [](const auto&) { ADD_FAILURE() << "message box"; });
  EXPECT_TRUE(op->ExecuteLine("CT_EXE_FILE_NOWAIT = $SRC_DIR$\\data\\tool.exe,,/s"));
  EXPECT_FALSE(op->ExecuteLine("CT_EXE_FILE_NOWAIT = $SRC_DIR$\\data\\missing.exe, /s"));
  const auto launches = qv::platform::shell::launches();
  ASSERT_EQ(launches.size(), 1u);
  EXPECT_EQ(launches[0].verb, "open");
  EXPECT_EQ(launches[0].file, "D:\\data\\tool.exe");
  EXPECT_EQ(launches[0].parameters, "/s");
  EXPECT_EQ(launches[0].directory, "D:\\data");
}

// Installing records as the items and the installer library leave them.
void writeItem(const char* section, DWORD installNow, const char* name, const char* value) {
  const std::string key = std::string(kInstalling) + "\\Items\\" + section;
  CRegistry::SetValue(key.c_str(), "InstallNow", installNow, HKEY_LOCAL_MACHINE);
  CRegistry::SetValue(key.c_str(), name, value, HKEY_LOCAL_MACHINE);
}

void writeShortcut(const char* section, DWORD remove, const char* path) {
  const std::string key = std::string(kInstalling) + "\\Shortcut\\" + section;
  CRegistry::SetValue(key.c_str(), "Name", section, HKEY_LOCAL_MACHINE);
  CRegistry::SetValue(key.c_str(), "Delete", remove, HKEY_LOCAL_MACHINE);
  CRegistry::SetValue(key.c_str(), "Shortcut_Path", path, HKEY_LOCAL_MACHINE);
}

TEST_F(Commands, InstallUpdateCompletesTheInstallWithoutDeviceSteps) {
  FakeItems items;
  items.sections = {"ITEM.UTIL", "ITEM.NOVALUE", "ITEM.CMD", "ITEM.EMPTYCMD", "ITEM.LATER"};
  items.shortcuts = {"SHORTCUT.README", "SHORTCUT.MANUAL"};
  writeItem("ITEM.UTIL", 2, "Uninstall_Value_Name", "KD Utility");
  CRegistry::SetValue("Software\\Quorvin\\Quorvin Printer Installer Program\\UninstallInfo", "KD Utility",
                      "C:\\KD\\uninst.exe", HKEY_LOCAL_MACHINE);
  writeItem("ITEM.NOVALUE", 2, "Uninstall_Value_Name", "Not written");
  writeItem("ITEM.CMD", 2, "UninstCmd", "C:\\KD\\remove.exe /u");
  writeItem("ITEM.EMPTYCMD", 2, "UninstCmd", "");
  writeItem("ITEM.LATER", 1, "UninstCmd", "C:\\KD\\remove.exe /u");
  writeShortcut("SHORTCUT.README", 1, "C:\\Menu\\Quorvin KD\\Read me.lnk");
  writeShortcut("SHORTCUT.MANUAL", 0, "C:\\Menu\\Quorvin KD\\Manual.lnk");
  // Printer settings and the device wait belong to the printer table.
  GetOptions().deviceInstall = false;
  bool deviceSteps = false;
  op->deviceInstallStep = [&](DeviceInstallStep) { deviceSteps = true; };

  // The run made the install folder, as its copies do: it is recorded for
  // the uninstall, which removes it once what the run put there is gone.
  ASSERT_TRUE(CreateDirectoryTree(kInstallDir, true));
  EXPECT_TRUE(op->ExecuteLine("CT_INSTALL_UPDATE"));
  EXPECT_FALSE(deviceSteps);
  const std::string text = log();
  const std::string shortcuts = std::string(kInstalling) + "\\Shortcut\\";
  for (const std::string& line : {"]  Create Shorcut [" + shortcuts + "SHORTCUT.README]\r\n",
                                  "]  Create Shorcut [" + shortcuts + "SHORTCUT.MANUAL]\r\n",
                                  std::string("]  Save Installed Registry Key\r\n")})
    EXPECT_NE(text.find(line), std::string::npos) << line;
  // The shortcut whose Delete is 0 stays after an uninstall: not recorded.
  const std::string readme = ::text((shortcuts + "SHORTCUT.README").c_str(), "Shortcut_Path");
  EXPECT_EQ(::text(kInstalledHistory, "Shortcut0"), readme);
  EXPECT_EQ(number(kInstalledHistory, "NumOfShortcuts"), 1u);
  EXPECT_EQ(::text(kInstalledHistory, "DestDir0"), kInstallDir);
  EXPECT_FALSE(keyExists(kInstallingHistory));
  EXPECT_EQ(::text(kUninstallEntry, "DisplayName"), "Quorvin KD Series");
  EXPECT_EQ(::text(kUninstallEntry, "UninstallString"), std::string(kInstallDir) + "\\Setup.exe /U");
  // The Installed key: the run's values, the items a later run can remove,
  // and the shortcut records.
  EXPECT_EQ(::text(kInstalled, "LangAbbr"), "GR");
  const std::pair<const char*, bool> kept[] = {{"ITEM.UTIL", true},      {"ITEM.NOVALUE", false}, {"ITEM.CMD", true},
                                               {"ITEM.EMPTYCMD", false}, {"ITEM.LATER", false}};
  for (const auto& [item, saved] : kept)
    EXPECT_EQ(keyExists((std::string(kInstalled) + "\\Items\\" + item).c_str()), saved) << item;
  for (const char* shortcut : {"SHORTCUT.README", "SHORTCUT.MANUAL"})
    EXPECT_TRUE(keyExists((std::string(kInstalled) + "\\Shortcut\\" + shortcut).c_str())) << shortcut;
}

TEST_F(Commands, DeleteAllWaitsForTheItemsThenRemovesTheProduct) {
  FakeItems items;
  items.installed = true;
  ASSERT_TRUE(op->ExecuteLine("CT_ADDREG = ADD_REG.UNINSTKEY"));
  machine.writeFile(std::string(kInstallDir) + "\\Setup.exe", "setup");
  ASSERT_TRUE(AddHistory((std::string(kInstallDir) + "\\Setup.exe").c_str(), qv::setup::kHistoryFile, kInstalledHistory));
  ASSERT_TRUE(AddHistory(kInstallDir, qv::setup::kHistoryDestinationFolder, kInstalledHistory));
  ASSERT_EQ(CRegistry::SetValue(kInstalled, "Dest_Dir", "C:\\Program Files\\Quorvin", HKEY_LOCAL_MACHINE), 0u);

  EXPECT_FALSE(op->ExecuteLine("CT_DELETE_ALL"));
  EXPECT_TRUE(keyExists(kInstalled));
  EXPECT_TRUE(qv::platform::shell::launches().empty());

  items.installed = false;
  EXPECT_TRUE(op->ExecuteLine("CT_DELETE_ALL"));
  // The uninstaller runs from a copy in the temporary folder, told the
  // install folder and this process.
  const auto launches = qv::platform::shell::launches();
  ASSERT_EQ(launches.size(), 1u);
  EXPECT_EQ(upper(launches[0].file), "C:\\WINDOWS\\TEMP\\QXDELALL.EXE");
  char want[512];
  std::snprintf(want, sizeof want, "/P\"%s\" /I0x%x", kInstallDir, static_cast<unsigned>(GetCurrentProcessId()));
  EXPECT_EQ(launches[0].parameters, want);
  EXPECT_FALSE(fileExists(kInstallDir));
  EXPECT_FALSE(keyExists(kUninstallEntry));
  EXPECT_FALSE(keyExists(kInstalled));
}

TEST_F(Commands, DeleteAllWithoutAnUninstallerStillUndoesTheHistory) {
  // The medium went after start-up: neither copy of the uninstaller can be made.
  fs::remove(machine.hostPath("D:\\data\\qxDelAll.exe"));
  machine.writeFile(std::string(kInstallDir) + "\\Setup.exe", "setup");
  ASSERT_TRUE(AddHistory((std::string(kInstallDir) + "\\Setup.exe").c_str(), qv::setup::kHistoryFile, kInstalledHistory));
  ASSERT_TRUE(AddHistory(kInstallDir, qv::setup::kHistoryDestinationFolder, kInstalledHistory));
  EXPECT_TRUE(op->ExecuteLine("CT_DELETE_ALL"));
  EXPECT_NE(log().find("]  Copy uninstaller fail. create uninstall process fail!!\r\n"), std::string::npos);
  EXPECT_TRUE(qv::platform::shell::launches().empty());
  EXPECT_FALSE(fileExists(kInstallDir));
  EXPECT_FALSE(keyExists(kInstalled));
}

TEST_F(Commands, AppTerminateRollsBackOnlyWhenNothingIsInstalled) {
  FakeItems items;
  int quits = 0;
  op->quitApplication = [&] { ++quits; };
  for (bool installed : {true, false}) {
    SCOPED_TRACE(installed ? "an item installed" : "nothing installed");
    items.installed = installed;
    machine.writeFile("C:\\Quorvin\\Run\\file.txt", "copied");
    ASSERT_TRUE(AddHistory("C:\\Quorvin\\Run\\file.txt", qv::setup::kHistoryFile));
    EXPECT_TRUE(op->ExecuteLine("CT_APP_TERMINATE"));
    EXPECT_FALSE(keyExists(kInstalling));
    EXPECT_EQ(fileExists("C:\\Quorvin\\Run\\file.txt"), installed);
    EXPECT_EQ(keyExists(kInstalled), installed);
  }
  EXPECT_EQ(quits, 2);
  EXPECT_TRUE(op->terminateRequested());
}

}  // namespace
