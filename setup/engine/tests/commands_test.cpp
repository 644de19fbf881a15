// The command interpreter and its handlers, run on the test medium in drive
// D: as the setup program runs them after start-up.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/cmd_operator.h"
#include "engine/item_access.h"
#include "engine/registry_utils.h"
#include "engine/setup_env.h"
#include "engine/setup_globals.h"
#include "platform/ansi_files.h"
#include "platform/clock.h"
#include "platform/locale_info.h"
#include "platform/registry_ansi.h"
#include "platform/spooler.h"
#include "platform/system_info.h"
#include "platform/test_machine.h"

namespace {

namespace fs = std::filesystem;
using qv::platform::ScopedMachine;

constexpr const char* kInstalling = "Software\\Quorvin\\Quorvin Printer Installer Program\\Installing";
constexpr const char* kTestKey = "Software\\QvTest\\Commands";

std::string readHost(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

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
    SYSTEMTIME at{};
    at.wYear = 2026;
    at.wMonth = 3;
    at.wDay = 14;
    at.wHour = 14;
    at.wMinute = 3;
    at.wSecond = 59;
    qv::platform::clock::stopClockAt(at);
    qv::platform::locale::setDefaultLcids(0x0409, 0x0407);
    qv::platform::system::resetOsProfile();
    ASSERT_TRUE(qv::platform::drives::addDrive('D', DRIVE_CDROM));
    ASSERT_TRUE(qv::platform::spooler::addPort(u"LPT1:"));
    for (const auto& entry : fs::recursive_directory_iterator(QV_SETUP_MEDIUM)) {
      if (!entry.is_regular_file()) continue;
      std::string relative = fs::relative(entry.path(), QV_SETUP_MEDIUM).string();
      for (char& c : relative)
        if (c == '/') c = '\\';
      machine.writeFile("D:\\" + relative, readHost(entry.path().string()));
    }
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
  op->SetHandler("CT_Probe", [&](CCmdOperator&, COMMAND_STRUCT& c) {
    seen.push_back({c.szCmdType, c.szParam1, c.szParam2, c.szParam3, c.szParam4, c.szParam5});
    return false;
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    seen.clear();
    EXPECT_FALSE(op->ExecuteLine(c.line));  // the handler's result
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], (std::vector<std::string>{c.type, c.p1, c.p2, c.p3, "", ""}));
  }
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

TEST_F(Commands, NestingIsCappedInsteadOfOverflowingTheStack) {
  FakeItems items;
  items.sections = {"A", "B"};  // two items: CT_CHECK_ITEM takes p2
  for (const char* section : {"SELF", "ITEM_LOOP", "PRINTER_LOOP"}) {
    SCOPED_TRACE(section);
    const size_t before = count(log(), "Call Command");
    // The section itself ends; the level past the cap is refused and logged.
    EXPECT_TRUE(SendCommand("CT_COMMAND", section));
    const std::string after = log();
    EXPECT_NE(after.find("commands nested deeper than 32 levels"), std::string::npos);
    EXPECT_LE(count(after, "Call Command") - before, static_cast<size_t>(kMaxCommandDepth));
  }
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

}  // namespace
