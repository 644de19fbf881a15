// Start-up decisions that need no window: the start section a mode and the
// medium choose, the system requirement check and the page kinds of the
// frame's factory, on the medium in D: with the helper stand-ins.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/install_state.h"
#include "engine/item.h"
#include "engine/log.h"
#include "engine/registry_utils.h"
#include "engine/setup_env.h"
#include "engine/setup_globals.h"
#include "installer_app.h"
#include "page_factory.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/machine/wide.h"
#include "platform/locale_info.h"
#include "platform/machine/clock.h"
#include "platform/machine/test_machine.h"
#include "platform/registry.h"
#include "platform/system_info.h"
#include "platform/testing/switches.h"
#include "support/setup_machine.h"
#include "system_requirement.h"
#include "installer_keys.h"

namespace start_up_test {

using qv::platform::ScopedMachine;
using qv::setup::testing::readHost;

using installer_keys::kInstalled;
using installer_keys::kInstalling;
constexpr const char* kHelperResults = "Software\\QvTest\\HelperResults";
const char* const kStartSections[] = {"INSTALL_START_INFO", "UNINST_START_INFO", "REINST_START_INFO",
                                      "REINST_START_INFO_LOCAL", "REINST_START_INFO_CD", "DELETEALL_START_INFO"};

class StartUp : public ::testing::Test {
 protected:
  ScopedMachine machine;

  void SetUp() override {
    qv::setup::testing::prepareBaseMachine({u"LPT1:"});
    qv::setup::testing::copyMedium(machine, QV_SETUP_MEDIUM);
    qv::setup::testing::installFakeLibraries(machine, QV_SETUP_FAKES, {"qxutil", "qxNetMan"});
    qv::platform::drives::setProgramPath("D:\\Setup.exe");
  }

  void TearDown() override {
    app.reset();
    qv::platform::drives::setProgramPath(nullptr);
    qv::platform::system::resetOsProfile();
    qv::platform::locale::setDefaultLcids(0, 0);
    qv::platform::clock::runClock();
  }

  void copyMediumTo(const std::string& folder) {
    const std::string medium = QV_SETUP_MEDIUM;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(medium)) {
      if (!entry.is_regular_file()) continue;
      std::string relative = std::filesystem::relative(entry.path(), medium).string();
      for (char& c : relative)
        if (c == '/') c = '\\';
      machine.writeFile(folder + relative, readHost(entry.path().string()));
    }
    mediumFolder = folder;
  }

  // Keeps only the listed start sections of the configure file: the others
  // are renamed out of the way.
  void keepStartSections(const std::vector<const char*>& keep) {
    const std::string path = machine.hostPath(mediumFolder + "data\\qxinst.ssi");
    std::string text = readHost(path);
    for (const char* name : kStartSections) {
      bool kept = false;
      for (const char* k : keep) kept = kept || std::string(k) == name;
      if (kept) continue;
      for (const char* suffix : {"]", ".TEMZ]"}) {
        const std::string header = std::string("[") + name + suffix;
        const size_t at = text.find(header);
        if (at != std::string::npos) text.replace(at, header.size(), std::string("[GONE_") + name + suffix);
      }
    }
    machine.writeFile(mediumFolder + "data\\qxinst.ssi", text);
  }

  void editData(const std::string& from, const std::string& to) {
    std::string content = readHost(machine.hostPath("D:\\Setup.dat"));
    const size_t at = content.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    content.replace(at, from.size(), to);
    machine.writeFile("D:\\Setup.dat", content);
  }

  // A fresh log for each start: every run of the program on one machine
  // writes the next log file.
  void start() {
    std::error_code ignored;
    for (const auto& f : std::filesystem::directory_iterator(machine.hostPath("C:\\WINDOWS\\Temp"), ignored))
      std::filesystem::remove(f.path(), ignored);
    app = std::make_unique<CInstallerApp>();
    ASSERT_TRUE(GetSetupEnv().Init());
    ASSERT_TRUE(GetItems().LoadItems("ITEM_INFO"));
  }

  std::string log() const { return readHost(machine.hostPath("C:\\WINDOWS\\Temp\\Setup.exe.log")); }

  std::unique_ptr<CInstallerApp> app;
  std::string mediumFolder = "D:\\";
};

struct StartCase {
  const char* name;
  int mode;
  bool onCdRom;
  std::vector<const char*> sections;
  bool installed;  // an item installed and LangCode under Installed
  bool temz;
  int want;
  const char* wantSection;
};

// A destination given with /A takes only what a folder name may hold: a
// wildcard, a pipe, an angle bracket or a second colon is refused and the
// destination stays as it was; a sound one is taken.
TEST_F(StartUp, ADestinationSwitchRefusesWhatNoFolderNameHolds) {
  start();
  const std::string before = GetInstallState().GetDestination();
  ASSERT_FALSE(before.empty());
  for (const char* refused : {"C:\\Drivers*", "C:\\Drivers?", "C:\\Dri|vers", "C:\\<Drivers", "C:\\Drivers>",
                              "C:\\Drivers:2"}) {
    SCOPED_TRACE(refused);
    app->ReadCommandLine(std::string("/S /A") + refused);
    EXPECT_EQ(GetInstallState().GetDestination(), before);
    EXPECT_NE(log().find(std::string("]  Destination refused [") + refused + "]\r\n"), std::string::npos) << log();
  }
  app->ReadCommandLine("/S /AC:\\Printer Drivers");
  EXPECT_EQ(GetInstallState().GetDestination(), "C:\\Printer Drivers");
}

TEST_F(StartUp, StartSectionFollowsModeDriveAndWhatTheFileHas) {
  const StartCase cases[] = {
      {"reinstall on the CD, only REINST_START_INFO", 3, true, {"REINST_START_INFO"}, false, false, 3,
       "REINST_START_INFO"},
      {"uninstall on C:, local reinstall first", 2, false, {"REINST_START_INFO_LOCAL", "INSTALL_START_INFO"}, false,
       false, 4, "REINST_START_INFO_LOCAL"},
      {"uninstall on the CD, CD reinstall", 2, true, {"REINST_START_INFO_CD"}, false, false, 5,
       "REINST_START_INFO_CD"},
      {"delete everything", 6, true, {"DELETEALL_START_INFO", "INSTALL_START_INFO"}, false, false, 6,
       "DELETEALL_START_INFO"},
      {"install over an installed product", 1, true, {"REINST_START_INFO", "INSTALL_START_INFO"}, true, false, 3,
       "REINST_START_INFO"},
      {"install, nothing installed", 1, true, {"REINST_START_INFO", "INSTALL_START_INFO"}, false, false, 1,
       "INSTALL_START_INFO"},
      {"install with TEMZ", 1, true, {"INSTALL_START_INFO"}, false, true, 1, "INSTALL_START_INFO.TEMZ"},
      {"reinstall on C:, the local section gives 5", 3, false, {"REINST_START_INFO_LOCAL"}, false, false, 5,
       "REINST_START_INFO_LOCAL"},
      {"no start section at all", 1, true, {}, false, false, 0, ""},
  };
  for (const StartCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case on the medium as shipped.
    copyMediumTo("D:\\");
    CRegistry::DeleteKey(kInstalled, false, HKEY_LOCAL_MACHINE);
    CRegistry::DeleteKey(kInstalling, false, HKEY_LOCAL_MACHINE);
    if (!c.onCdRom) copyMediumTo("C:\\Setup\\");
    keepStartSections(c.sections);
    if (c.temz) editData("NETWORK = 0", "NETWORK = 0\nTEMZ = 1");
    qv::platform::drives::setProgramPath(c.onCdRom ? "D:\\Setup.exe" : "C:\\Setup\\Setup.exe");
    if (c.installed) {
      ASSERT_EQ(CRegistry::SetValue(kInstalled, "Dest_Dir", "C:\\Program Files\\Quorvin", HKEY_LOCAL_MACHINE), 0u);
      ASSERT_EQ(CRegistry::SetValue(kInstalled, "LangCode", 0x409, HKEY_LOCAL_MACHINE), 0u);
      ASSERT_EQ(CRegistry::SetValue((std::string(kInstalled) + "\\Items\\USER_MANUAL").c_str(), "InstallNow", 2,
                                    HKEY_LOCAL_MACHINE),
                0u);
    }
    app.reset();
    start();
    EXPECT_EQ(app->SelectStartSection(c.mode), c.want);
    EXPECT_EQ(app->startSection(), c.wantSection);
    EXPECT_EQ(GetInstallState().IsInstalled(), c.installed);
    if (c.want) {
      EXPECT_EQ(qv::setup::testing::registryNumber(kInstalling, "Setup_Type"), static_cast<DWORD>(c.want));
      EXPECT_NE(log().find(std::string("Start Section is [") + c.wantSection + "]"), std::string::npos);
    } else {
      EXPECT_EQ(qv::setup::testing::registryNumber(kInstalling, "Setup_Type"), 0xDEADBEEFu);
    }
  }
}

TEST_F(StartUp, RequirementCheckFailsOnSpaceExcludedSystemsAndMissingUsb) {
  struct Case {
    const char* name;
    DWORD freeMegabytes;
    const char* unsupported;  // the UNSUPPORTED_OS value
    bool usbRequired;
    int usbCount;
    bool want;
    const char* wantLogged;
  };
  // The base machine is Windows XP: its OS key is "WINXP".
  const Case cases[] = {
      {"99 MB for 100", 99, "WINNT4", false, 1, false, "free about 100MB and"},
      {"unknown free space passes", 0, "WINNT4", false, 1, true, nullptr},
      {"enough space", 100, "WINNT4", false, 1, true, nullptr},
      {"two names, this one second", 1024, "\"WIN2K, WINXP\"", false, 1, false, "is not supported"},
      {"lower case", 1024, "winxp", false, 1, false, "is not supported"},
      {"no USB port", 1024, "WINNT4", true, -1, false, "No USB port is available."},
      {"USB not asked for", 1024, "WINNT4", false, -1, true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    qv::setup::testing::copyMedium(machine, QV_SETUP_MEDIUM);
    std::string data = readHost(machine.hostPath("D:\\Setup.dat"));
    const size_t at = data.find("UNSUPPORTED_OS", data.find("[SYSTEM_REQUIREMENT]"));
    ASSERT_NE(at, std::string::npos);
    data.replace(at, data.find('\n', at) - at, std::string("UNSUPPORTED_OS = ") + c.unsupported);
    machine.writeFile("D:\\Setup.dat", data);
    ASSERT_EQ(CRegistry::SetValue(kHelperResults, "GetDiskFreeSpaceQX", c.freeMegabytes, HKEY_LOCAL_MACHINE), 0u);
    ASSERT_EQ(CRegistry::SetValue(kHelperResults, "GetDevicePort.Count", static_cast<DWORD>(c.usbCount),
                                  HKEY_LOCAL_MACHINE),
              0u);
    app.reset();
    start();
    // A silent run logs what a wizard would show.
    GetSetupApp()->silent = true;
    const size_t before = log().size();
    CSystemRequirement requirement;
    ASSERT_TRUE(requirement.sectionPresent());
    SCOPED_TRACE(GetInstallState().OSKey());
    EXPECT_EQ(requirement.Check(c.usbRequired), c.want);
    const std::string added = log().substr(before);
    if (c.wantLogged) {
      EXPECT_NE(added.find(c.wantLogged), std::string::npos) << added;
    }
  }
}

TEST_F(StartUp, EmptyOsKeyIsNeverExcludedAndNoSectionPassesAll) {
  // No OS_DEFINE entry at all: the OS key is empty.
  editData("[OS_DEFINE]", "[NO_OS_DEFINE]");
  editData("UNSUPPORTED_OS = \"WINNT4, win2k\"", "UNSUPPORTED_OS = \"WINNT4, , win2k\"");
  start();
  GetSetupApp()->silent = true;
  ASSERT_EQ(GetInstallState().OSKey(), "");
  EXPECT_TRUE(CSystemRequirement().Check(false));

  editData("[SYSTEM_REQUIREMENT]", "[NO_REQUIREMENTS]");
  ASSERT_EQ(CRegistry::SetValue(kHelperResults, "GetDiskFreeSpaceQX", 1, HKEY_LOCAL_MACHINE), 0u);
  app.reset();
  start();
  GetSetupApp()->silent = true;
  CSystemRequirement none;
  EXPECT_FALSE(none.sectionPresent());
  EXPECT_TRUE(none.Check(true));
}

// Without a start section, or with no item this system can take, the start
// says so in a box and in the log, and ends.
TEST_F(StartUp, NoStartSectionOrNoValidItemEndsTheStartSayingWhy) {
  struct Case {
    const char* name;
    bool noSections;
    const char* boxText;
    const char* logged;
    bool noMessage = false;  // the data file lacks MSG_NOT_SUPPORTED_OS
  };
  const Case cases[] = {
      {"no start section", true, "A parameter is not valid.", "]  Invalid Parameter\r\n"},
      {"no valid item", false, "This Windows version is not supported.", "]  There is no valid item!!!\r\n"},
      {"no valid item nor its message", false,
       "This Windows Version is not supported.\r\nThe Setup program will be terminated.",
       "]  There is no valid item!!!\r\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    copyMediumTo("D:\\");
    if (c.noSections) keepStartSections({});
    else editData("[ITEM_INFO]\nPRINTER_KD\nSTATUS_MONITOR\nUSER_MANUAL\n", "[ITEM_INFO]\n");
    if (c.noMessage)
      editData("MSG_NOT_SUPPORTED_OS = \"This Windows version is not supported.\\r\\nThe setup program will end.\"\n", "");
    qv::platform::dialogs::ScriptedAnswers answers({IDOK});
    std::error_code ignored;
    for (const auto& f : std::filesystem::directory_iterator(machine.hostPath("C:\\WINDOWS\\Temp"), ignored))
      std::filesystem::remove(f.path(), ignored);
    app = std::make_unique<CInstallerApp>();
    app->SetArguments("");
    EXPECT_FALSE(app->InitInstance());
    app->ExitInstance();
    const auto shown = answers.shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].text.find(qv::platform::utf8ToUtf16(c.boxText)), std::u16string::npos)
        << qv::platform::utf16ToUtf8(shown[0].text).value_or("?");
    EXPECT_NE(log().find(c.logged), std::string::npos) << log();
    EXPECT_EQ(log().find("Start installation"), std::string::npos);
    app.reset();
  }
}

TEST_F(StartUp, MissingAdministratorRightIsShownOrLoggedWhenSilent) {
  const std::string text = "Please log on as an administrator to install the printer.";
  struct Case {
    const char* arguments;
    bool boxShown;
  };
  for (const Case& c : {Case{"/S", false}, Case{"", true}}) {
    SCOPED_TRACE(c.arguments);
    qv::platform::system::setAdministrator(0);
    qv::platform::dialogs::ScriptedAnswers answers({IDOK});
    std::error_code ignored;
    for (const auto& f : std::filesystem::directory_iterator(machine.hostPath("C:\\WINDOWS\\Temp"), ignored))
      std::filesystem::remove(f.path(), ignored);
    app = std::make_unique<CInstallerApp>();
    app->SetArguments(c.arguments);
    EXPECT_FALSE(app->InitInstance());
    EXPECT_EQ(app->ExitInstance(), 1);
    const auto shown = answers.shown();
    ASSERT_EQ(shown.size(), c.boxShown ? 1u : 0u);
    if (c.boxShown) {
      EXPECT_NE(shown[0].text.find(qv::platform::utf8ToUtf16(text)), std::u16string::npos);
    }
    EXPECT_EQ(log().find(text) != std::string::npos, !c.boxShown) << log();
    app.reset();
  }
  qv::platform::system::setAdministrator(-1);
}

TEST(PageFactory, FirstPrefixOfTheTableFoundAnywhereDecides) {
  struct Case {
    const char* section;
    const char* wantPrefix;  // null: no page kind
  };
  const Case cases[] = {
      {"NORMAL.WELCOME", "NORMAL."},
      {"select_type.normal.x", "NORMAL."},
      {"SELECT_TYPE.MAIN", "SELECT_TYPE."},
      {"CUSTOM.INSTALL.X", "CUSTOM."},
      {"X.INSTALL1.Y", "INSTALL1."},
      {"SET_PRINTER1.A", "SET_PRINTER1."},
      {"WELCOME", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.section);
    const PageKind* kind = FindPageKind(c.section);
    if (!c.wantPrefix) {
      EXPECT_EQ(kind, nullptr);
      continue;
    }
    ASSERT_NE(kind, nullptr);
    EXPECT_STREQ(kind->prefix, c.wantPrefix);
  }
  EXPECT_EQ(FindPageKind(nullptr), nullptr);
  EXPECT_EQ(PageKinds().size(), 16u);
  for (const PageKind& kind : PageKinds()) EXPECT_NE(kind.make, nullptr) << kind.prefix;
}

}  // namespace start_up_test
