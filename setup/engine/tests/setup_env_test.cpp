// The setup context as the setup program builds it at start-up, on a test
// medium in drive D: with the helper libraries' stand-ins beside it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/api_function.h"
#include "engine/external_fnt.h"
#include "engine/log.h"
#include "engine/registry_utils.h"
#include "engine/setup_env.h"
#include "engine/setup_globals.h"
#include "engine/setup_utils.h"
#include "engine/system_utils.h"
#include "platform/file_ops.h"
#include "platform/files.h"
#include "platform/modules.h"
#include "platform/machine/clock.h"
#include "platform/dialogs.h"
#include "platform/locale_info.h"
#include "platform/registry.h"
#include "platform/security.h"
#include "platform/process.h"
#include "platform/services.h"
#include "platform/spooler.h"
#include "platform/machine/spooler_admin.h"
#include "platform/system_info.h"
#include "platform/setup_api.h"
#include "platform/machine/system_modules.h"
#include "platform/machine/test_machine.h"
#include "platform/testing/switches.h"
#include "support/setup_machine.h"

namespace setup_env_test {
namespace {

using qv::setup::testing::readHost;

namespace fs = std::filesystem;
using qv::platform::ScopedMachine;

constexpr const char* kDestination = "C:\\Program Files\\Quorvin\\Quorvin Printer Installer Program";
constexpr const char* kInstalling = "Software\\Quorvin\\Quorvin Printer Installer Program\\Installing";
constexpr const char* kInstalled = "Software\\Quorvin\\Quorvin Printer Installer Program\\Installed";

// Each stand-in and where the medium keeps it.
const std::pair<const char*, const char*> kHelpers[] = {
    {"qxrun", "D:\\data\\qxrun.dll"},   {"qxutil", "D:\\data\\qxutil.dll"},     {"qxrmtint", "D:\\data\\qxrmtint.dll"},
    {"qxdiag", "D:\\data\\qxdiag.dll"}, {"qxNetMan", "D:\\data\\qxNetMan.dll"}, {"qxres", "D:\\qxres.dll"},
    {"qxpre", "D:\\data\\qxpre.dll"},   {"Setip", "D:\\data\\Setip.dll"},
};

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

std::string registryText(const char* key, const char* value) {
  char buffer[kRegistryValueBytes] = {};
  return CRegistry::GetValue(key, value, buffer, HKEY_LOCAL_MACHINE) == 0 ? buffer : "(missing)";
}

// A machine with Windows XP, German as the system language, three ports,
// Program Files recorded, the clock stopped at 14:03:59 on 14 March 2026,
// and the medium in the CD-ROM drive D:.
class Medium : public ::testing::Test {
 protected:
  ScopedMachine machine;
  std::string root = "D:";  // the medium's folder

  void SetUp() override {
    qv::setup::testing::prepareBaseMachine({u"LPT1:", u"USB001", u"FILE:"});
  }

  void TearDown() override {
    app.reset();
    qv::platform::drives::setProgramPath(nullptr);
    qv::platform::system::resetOsProfile();
    qv::platform::system_modules::resetMissing();
    qv::platform::system_modules::setPendingInstallWaits(0);
    qv::platform::services::removeAllServices();
    qv::platform::locale::setDefaultLcids(0, 0);
    qv::platform::clock::runClock();
  }

  // The medium at `root` with every stand-in but those named.
  void insertMedium(const std::set<std::string>& without = {}) {
    for (const auto& entry : fs::recursive_directory_iterator(QV_SETUP_MEDIUM)) {
      if (!entry.is_regular_file()) continue;
      std::string relative = fs::relative(entry.path(), QV_SETUP_MEDIUM).string();
      for (char& c : relative)
        if (c == '/') c = '\\';
      machine.writeFile(root + "\\" + relative, readHost(entry.path().string()));
    }
    for (const auto& [name, where] : kHelpers) {
      if (without.count(name)) continue;
      const std::string at = root + std::string(where).substr(2);
      fs::copy_file(std::string(QV_SETUP_FAKES) + "/" + name + ".so", machine.writeFile(at, ""),
                    fs::copy_options::overwrite_existing);
    }
    qv::platform::drives::setProgramPath((root + "\\Setup.exe").c_str());
  }

  void editMedium(const std::string& file, const std::string& from, const std::string& to) {
    const std::string host = machine.hostPath(root + "\\" + file);
    machine.writeFile(root + "\\" + file, replaced(readHost(host), from, to));
  }

  bool start() {
    app = std::make_unique<CSetupApp>();
    return GetSetupEnv().Init();
  }

  std::string log(const char* name = "Setup.exe.log") const {
    return readHost(machine.hostPath(std::string("C:\\WINDOWS\\Temp\\") + name));
  }

  std::string journal() const { return readHost(machine.root() + "/helper_journal.txt"); }

  std::unique_ptr<CSetupApp> app;
};

TEST_F(Medium, StartUpBuildsTheContextAsTheProgramWill) {
  insertMedium();
  ASSERT_TRUE(start());
  GetLog().Write("Start installation");
  const std::string text = log();

  const std::string header =
      std::string(60, '/') + "\r\n//" + std::string(56, ' ') + "//\r\n// Quorvin Printer Installer Program" +
      std::string(55 - 33, ' ') + "//\r\n//" + std::string(56, ' ') + "//\r\n" + std::string(60, '/') +
      "\r\n\r\nData : Saturday, March 14, 2026\r\n\r\n\r\n";
  EXPECT_EQ(text.substr(0, header.size()), header);
  for (const char* line : {
           "[14.03.59]  USB ONLY Option is OFF\r\n",
           "[14.03.59]  NETWORK Option is OFF\r\n",
           "[14.03.59]  RIGHT ALIGN Option is OFF\r\n",
           "[14.03.59]  INSTALL DEVICE Option is ON\r\n",
           "[14.03.59]  Set Language : Language ID\t\t= 0X0407\r\n",
           "[14.03.59]  Set Language : Language Abbr\t\t= GR\r\n",
           "[14.03.59]  Set Language : System Language ID\t= 0X0407\r\n",
           "[14.03.59]  Set Language : System Language Abbr = GR\r\n",
           "[14.03.59]  Set Language : Language Dir\t\t= German\r\n",
           "[14.03.59]  Set Language : Org Language ID\t\t= 0X0407\r\n",
           "[14.03.59]  Set Language : Org Language Abbr\t\t= GR\r\n",
           "[14.03.59]  Set Language : Org Language Dir\t\t= German\r\n",
           "[14.03.59]  Set Language : String file\t\t= Lang_GR.str\r\n",
           "[14.03.59]  Set Language : Configure file\t\t= D:\\data\\qxinst.ssi\r\n",
           "[14.03.59]  OS Define String = WINXP\r\n",
           "[14.03.59]  OS Directory = WinXP\r\n",
           "[14.03.59]  Start installation\r\n",
       })
    EXPECT_NE(text.find(line), std::string::npos) << line;
  EXPECT_EQ(text.find("fail"), std::string::npos) << text;

  // The language under the Installing key, for the helper libraries.
  DWORD code = 0;
  EXPECT_EQ(CRegistry::GetValue(kInstalling, "LangCode", &code, HKEY_LOCAL_MACHINE), 0u);
  EXPECT_EQ(code, 0x0407u);
  EXPECT_EQ(registryText(kInstalling, "LangAbbr"), "GR");
  EXPECT_EQ(registryText(kInstalling, "STR_FILE"), "D:\\data\\String\\Lang_GR.str");

  // The default destination, made with one history entry per new folder.
  CInstallState& state = GetInstallState();
  EXPECT_EQ(state.GetDestination(), kDestination);
  EXPECT_EQ(state.GetInstallDir(), std::string(kDestination) + "\\Install");
  EXPECT_TRUE(fs::is_directory(machine.hostPath(kDestination)));
  const std::string history = std::string(kInstalling) + "\\InstHistory";
  EXPECT_EQ(registryText(history.c_str(), "Dir0"), "C:\\Program Files\\");
  EXPECT_EQ(registryText(history.c_str(), "Dir1"), "C:\\Program Files\\Quorvin\\");
  EXPECT_EQ(registryText(history.c_str(), "Dir2"), std::string(kDestination) + "\\");
  EXPECT_EQ(state.GetPort(), "LPT1:");
  EXPECT_EQ(state.OSKey(), "WINXP");
  EXPECT_EQ(state.GetOSDir(), "WinXP");

  CSetupEnv& env = GetSetupEnv();
  EXPECT_EQ(env.GetVersion(), "1.02.0003");  // from Autorun.inf's "INFOMATION"
  EXPECT_EQ(env.GetInstallerName(), "Setup.exe");
  EXPECT_EQ(GetProgramInfo().mdl, "KD Series");
  CExternalFnt& helpers = GetExternalFnt();
  for (int kind = 0; kind < CExternalFnt::kKindCount; ++kind)
    EXPECT_NE(helpers.module(static_cast<CExternalFnt::Kind>(kind)), nullptr) << kind;
  EXPECT_EQ(helpers.GetResourcePath(), "D:\\qxres.dll");
}

TEST_F(Medium, AMissingHelperLibraryIsLoggedAndItsCallsGiveTheNeutralValue) {
  insertMedium({"qxutil"});
  ASSERT_TRUE(start());
  std::string port = "unchanged";
  int32_t count = 7;
  EXPECT_EQ(GetExternalFnt().GetDevicePort("Quorvin", "KD", "VID", port, &count), 0);
  EXPECT_EQ(count, 7);
  EXPECT_FALSE(GetInstallState().IsDeviceConnected(false));
  const std::string text = log();
  EXPECT_NE(text.find("]  Load Utility DLL fail (D:\\data\\qxutil.dll)\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("]  Call GetDevicePort ==> NULL\r\n"), std::string::npos);
}

TEST_F(Medium, HelperCallsReachTheLibrariesAndTheirBuffersAreBounded) {
  insertMedium();
  ASSERT_TRUE(start());
  CExternalFnt& helpers = GetExternalFnt();
  // No TESTPAGE_DLL: the diagnosis library prints the test page as well.
  EXPECT_EQ(helpers.PrintTestPage("KD", "a", "b", helpers.GetResourcePath().c_str(), "c"), 1);
  EXPECT_EQ(helpers.Diagnosis("Quorvin", "KD", "KD Series", "VID"), 1);
  ASSERT_EQ(CRegistry::SetValue("Software\\QvTest\\HelperResults", "GetDevicePort", 1, HKEY_LOCAL_MACHINE), 0u);
  ASSERT_EQ(CRegistry::SetValue("Software\\QvTest\\HelperResults", "GetDevicePort.Text", "LPT1:", HKEY_LOCAL_MACHINE),
            0u);
  EXPECT_TRUE(GetInstallState().IsDeviceConnected(true));
  std::string id;
  EXPECT_EQ(helpers.MyGetDeviceIDFromPort("LPT1:", id), 1);
  EXPECT_EQ(id, "MFG:Quorvin;MDL:KD;");
  char printers[64] = {};
  int32_t size = sizeof printers, found = 0;
  // Too small for one 65-byte record of the three printers there.
  EXPECT_EQ(helpers.GetNetPrinter(printers, &size, &found), 122);
  EXPECT_EQ(found, 0);
  const std::string j = journal();
  EXPECT_NE(j.find("PrintTestPage|KD|a|b|D:\\qxres.dll|c\n"), std::string::npos) << j;
  EXPECT_NE(j.find("GetDevicePort|Quorvin|KD Series|VID_2F1A&PID_0107\n"), std::string::npos) << j;
  // The buffer's address is printed as an address.
  const std::string text = log();
  EXPECT_NE(text.find("Call GetNetPrinter(0x"), std::string::npos) << text;
}

TEST_F(Medium, UnboundHelpersGiveTheirNeutralValues) {
  app = std::make_unique<CSetupApp>();
  CExternalFnt none;
  std::string out;
  char buffer[16] = {};
  int32_t n = 0;
  const std::pair<const char*, std::function<int32_t()>> cases[] = {
      {"GetDevicePort", [&] { return none.GetDevicePort("a", "b", "c", out, &n); }},
      {"MyInstall", [&] { return none.MyInstall(0, "k", "i", 0); }},
      {"PrintTestPage", [&] { return none.PrintTestPage("p", "", "", "", ""); }},
      {"MetaTestPage", [&] { return none.MetaTestPage("p", "m"); }},
      {"Preinstall", [&] { return none.Preinstall("/P", nullptr); }},
      {"PrintPrnFile", [&] { return none.PrintPrnFile("p", "f"); }},
      {"Diagnosis", [&] { return none.Diagnosis("a", "b", "c", "d"); }},
      {"DiagnosisEx", [&] { return none.DiagnosisEx("a", "b", "c", "d", 1); }},
      {"SetIP", [&] { return none.SetIP("a", "b", "c", "d"); }},
      {"GetNetPrinter", [&] { return none.GetNetPrinter(buffer, &n, &n); }},
      {"MyGetPrinterDesc", [&] { return none.MyGetPrinterDesc("t", buffer, sizeof buffer); }},
  };
  const int32_t want[] = {0, 0, -1, -1, -1, 1, 1, 1, 1, 1, 4096};
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(cases[i].second(), want[i]) << cases[i].first;
  EXPECT_EQ(none.GetDoRemoteInstall(), nullptr);
}

TEST_F(Medium, UsbOnlyChoosesTheFilePort) {
  insertMedium();
  editMedium("Setup.dat", "USB_ONLY = 0", "USB_ONLY = 1");
  ASSERT_TRUE(start());
  EXPECT_EQ(GetInstallState().GetPort(), "FILE:");
  EXPECT_NE(log().find("]  USB ONLY Option is ON\r\n"), std::string::npos);
}

TEST_F(Medium, ASecondProcessTakesTheRecordedDestination) {
  insertMedium();
  ASSERT_EQ(CRegistry::SetValue(kInstalled, "Dest_Dir", "C:\\Elsewhere\\KD\\", HKEY_LOCAL_MACHINE), 0u);
  int channel[2];
  ASSERT_EQ(pipe(channel), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(channel[0]);
    CSetupApp second;
    std::string destination = second.env().Init() ? second.env().GetInstallState().GetDestination() : "(failed)";
    const ssize_t written = write(channel[1], destination.data(), destination.size());
    _exit(written == static_cast<ssize_t>(destination.size()) ? 0 : 1);
  }
  close(channel[1]);
  std::string got;
  char buffer[512];
  for (ssize_t n; (n = read(channel[0], buffer, sizeof buffer)) > 0;) got.append(buffer, static_cast<size_t>(n));
  close(channel[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(got, "C:\\Elsewhere\\KD");
  EXPECT_TRUE(fs::is_directory(machine.hostPath("C:\\Elsewhere\\KD")));
}

TEST_F(Medium, DestinationsThatCouldCarrySwitchesAreRefused) {
  insertMedium();
  ASSERT_EQ(CRegistry::SetValue(kInstalled, "Dest_Dir", "C:\\KD\" /S /D=C:\\x", HKEY_LOCAL_MACHINE), 0u);
  ASSERT_TRUE(start());
  CInstallState& state = GetInstallState();
  EXPECT_EQ(state.GetDestination(), kDestination);
  // Besides switches: paths that follow the current drive or folder (the
  // medium's), and drives that are not the machine's own fixed ones.
  for (const char* bad : {"C:\\a\"b", "C:\\a\tb", "C:\\a\nb", "\\Quorvin\\KD", "Quorvin", "C:Quorvin", "D:\\KD",
                          "E:\\KD", "\\\\server\\share\\KD"}) {
    EXPECT_FALSE(state.SetDestination(bad)) << bad;
    EXPECT_EQ(state.GetDestination(), kDestination);
  }
  // Another letter case is the same folder: nothing changes.
  EXPECT_TRUE(state.SetDestination("c:\\program files\\quorvin\\quorvin printer installer program"));
  EXPECT_EQ(state.GetDestination(), kDestination);
  EXPECT_EQ(registryText(kInstalling, "Dest_Dir"), "(missing)");
  EXPECT_TRUE(state.SetDestination("C:\\Other"));
  EXPECT_EQ(registryText(kInstalling, "Dest_Dir"), "C:\\Other");
  EXPECT_TRUE(state.SetDestination(""));
  EXPECT_EQ(state.GetDestination(), kDestination);
}

// A machine without "ProgramFilesDir": the default is still the system
// drive's Program Files, never a folder on the medium's drive.
TEST_F(Medium, WithoutProgramFilesDirTheDefaultIsOnTheSystemDrive) {
  insertMedium();
  ASSERT_EQ(CRegistry::DeleteValue("Software\\Microsoft\\Windows\\CurrentVersion", "ProgramFilesDir", HKEY_LOCAL_MACHINE),
            0u);
  ASSERT_TRUE(start());  // which makes the medium's folder the current one
  EXPECT_EQ(GetInstallState().GetDestination(), kDestination);
  EXPECT_EQ(GetSetupEnv().ReplaceVariables("$PROGRAM_FILES_DIR$"), "C:\\Program Files");
  EXPECT_TRUE(fs::is_directory(machine.hostPath(kDestination)));
  EXPECT_FALSE(fs::exists(machine.hostPath("D:\\Quorvin")));
}

TEST_F(Medium, ValuesPassTokensThenMessagesThenVariables) {
  insertMedium();
  ASSERT_TRUE(start());
  CSetupProfile& config = GetConfigProfile();
  const std::string dest = kDestination;
  const std::pair<const char*, std::string> cases[] = {
      {"CAPTION", "Quorvin KD Installation nach " + dest + " " + dest},
      {"ORDER", "Installation nach " + dest},  // a token's value holding a message reference
      {"PAIR", "@NO_SUCH@-Installation nach " + dest},
      {"LOWER", "$lang_abbr$"},
      {"SOURCE", "D:\\data"},
  };
  for (const auto& [key, want] : cases) {
    std::string value;
    EXPECT_TRUE(config.GetString("MAIN_WIN", key, value)) << key;
    EXPECT_EQ(value, want) << key;
  }
  std::string value;
  EXPECT_FALSE(config.GetString("MAIN_WIN", "MISSING", value));
  // Listed paths of the command file keep their backslashes; the string
  // file's escapes become line breaks.
  std::vector<std::string> lines;
  ASSERT_TRUE(GetCommandProfile().GetAllKey("INSTALL", lines));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "CT_COPY_FILE = .\\data\\readme.txt, C:\\new");
  ASSERT_TRUE(GetStringProfile().GetString("MESSAGES", "WELCOME", value));
  EXPECT_NE(value.find('\n'), std::string::npos);

  // The remote-install switch leaves variables for the remote computer.
  GetOptions().remoteInstall = true;
  EXPECT_TRUE(config.GetString("MAIN_WIN", "SOURCE", value));
  EXPECT_EQ(value, "$SRC_DIR$\\data");
  EXPECT_TRUE(config.GetString("MAIN_WIN", "ORDER", value));
  EXPECT_EQ(value, "Installation nach $DEST_DIR$");
  CtlRect rect{};
  EXPECT_TRUE(config.GetControl("MAIN_WIN", "RECT", &rect));
  EXPECT_EQ(rect.right, 630);
}

TEST_F(Medium, ScriptPathsBecomeAbsolute) {
  root = "D:\\Disk1";
  insertMedium();
  ASSERT_TRUE(start());
  const std::pair<const char*, const char*> cases[] = {
      {".\\data\\qxrun.dll", "D:\\Disk1\\data\\qxrun.dll"},
      {"..\\Common\\x.dll", "D:\\Common\\x.dll"},
      {"E:", "E:"},
      {"E:\\x.dll", "E:\\x.dll"},
      {"x.dll", "D:\\Disk1\\x.dll"},
      {"$SRC_DIR$\\data\\qxrun.dll", "D:\\Disk1\\data\\qxrun.dll"},  // not the source folder twice
  };
  CSetupEnv& env = GetSetupEnv();
  for (const auto& [in, want] : cases) EXPECT_EQ(env.GetFullPath(in, false), want) << in;
  EXPECT_EQ(env.GetFullPath("$SRC_DIR$\\data\\qxrun.dll", true), "D:\\Disk1\\data\\qxrun.dll");
  EXPECT_EQ(env.GetFullPath(".\\data\\nothing.dll", true), "");
}

TEST_F(Medium, VariantSectionsAreTriedMostSpecificFirst) {
  insertMedium();
  ASSERT_TRUE(start());  // OS key WINXP, language GR
  const std::string all[] = {
      "B.WINXP.GR.NETWORK.USB", "B.WINXP.GR.NETWORK", "B.WINXP.GR.USB", "B.WINXP.GR", "B.WINXP.NETWORK.USB",
      "B.WINXP.NETWORK",        "B.WINXP.USB",        "B.WINXP",        "B.GR.NETWORK.USB", "B.GR.NETWORK",
      "B.GR.USB",               "B.GR",               "B.NETWORK.USB",  "B.NETWORK",  "B.USB",
      "B",
  };
  struct Case {
    bool network, usb;
    std::vector<std::string> order;
  };
  const Case cases[] = {
      {true, true, std::vector<std::string>(std::begin(all), std::end(all))},
      {true, false, {"B.WINXP.GR.NETWORK", "B.WINXP.GR", "B.WINXP.NETWORK", "B.WINXP", "B.GR.NETWORK", "B.GR",
                     "B.NETWORK", "B"}},
      {false, true, {"B.WINXP.GR.USB", "B.WINXP.GR", "B.WINXP.USB", "B.WINXP", "B.GR.USB", "B.GR", "B.USB", "B"}},
      {false, false, {"B.WINXP.GR", "B.WINXP", "B.GR", "B"}},
  };
  const std::string file = "C:\\variants.dat";
  CSetupProfile profile;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.network) + std::to_string(c.usb));
    GetOptions().network = c.network;
    GetOptions().usbOnly = c.usb;
    std::set<std::string> present(std::begin(all), std::end(all));
    std::vector<std::string> order;
    for (size_t round = 0; round <= std::size(all); ++round) {
      std::string text;
      for (const std::string& s : present) text += "[" + s + "]\r\nK = 1\r\n";
      machine.writeFile(file, text);
      profile.Create(file.c_str(), "", "", false);
      std::string found;
      if (!profile.FindVariantSection("b", found)) break;
      order.push_back(found);
      present.erase(found);
    }
    EXPECT_EQ(order, c.order);
  }
}

TEST_F(Medium, OptionsFollowVariantsNumbersAndTheSystem) {
  insertMedium();
  editMedium("Setup.dat", "RIGHT_ALIGN = 0", "RIGHT_ALIGN = 1\r\nAUTO_PRINTER_CMD = 0x1");
  ASSERT_TRUE(start());
  CSetupOptions& options = GetOptions();
  EXPECT_TRUE(options.autoPrinterCommand);  // "0x1"
  EXPECT_FALSE(options.showInstallError);   // OPTION.GR's 0 beats OPTION's 1
  EXPECT_TRUE(options.rightAlign);
  // The OS key is found after the options are read: its variant applies
  // from the next language change, where it wins over the language's.
  EXPECT_TRUE(options.precreateDialogs);
  ASSERT_TRUE(GetSetupEnv().ChangeLanguage(0x0407, false));
  EXPECT_FALSE(options.precreateDialogs);
  EXPECT_TRUE(options.showInstallError);

  struct System {
    const char* name;
    DWORD platform, major, minor;
    const char* servicePack;
    bool rightAlign;
  };
  const System systems[] = {
      {"95", VER_PLATFORM_WIN32_WINDOWS, 4, 0, "", false},  {"95 OSR2", VER_PLATFORM_WIN32_WINDOWS, 4, 0, "b", false},
      {"NT 3.51", VER_PLATFORM_WIN32_NT, 3, 51, "", false}, {"NT 4", VER_PLATFORM_WIN32_NT, 4, 0, "", false},
      {"98", VER_PLATFORM_WIN32_WINDOWS, 4, 10, "", true},  {"XP", VER_PLATFORM_WIN32_NT, 5, 1, "", true},
  };
  for (const System& s : systems) {
    qv::platform::system::OsProfile p;
    p.platformId = s.platform;
    p.major = s.major;
    p.minor = s.minor;
    p.servicePack = s.servicePack;
    qv::platform::system::setOsProfile(p);
    options.Load(GetDataProfile());
    EXPECT_EQ(options.rightAlign, s.rightAlign) << s.name;
  }
}

struct OsCase {
  const char* name;
  DWORD platform, major, minor;
  const char* servicePack;
  BYTE productType;
  bool wow64;
  int code, family;
};

TEST(SystemQueries, VersionCodes) {
  const OsCase cases[] = {
      {"XP", VER_PLATFORM_WIN32_NT, 5, 1, "Service Pack 2", VER_NT_WORKSTATION, false, 14, 17},
      {"5.2 64-bit workstation", VER_PLATFORM_WIN32_NT, 5, 2, "", VER_NT_WORKSTATION, true, 14, 17},
      {"5.2 server", VER_PLATFORM_WIN32_NT, 5, 2, "", VER_NT_SERVER, true, 16, 17},
      {"2000", VER_PLATFORM_WIN32_NT, 5, 0, "", VER_NT_WORKSTATION, false, 13, 17},
      {"6.0", VER_PLATFORM_WIN32_NT, 6, 0, "", VER_NT_WORKSTATION, false, 18, 17},
      {"NT 4", VER_PLATFORM_WIN32_NT, 4, 0, "", VER_NT_WORKSTATION, false, 12, 15},
      {"95", VER_PLATFORM_WIN32_WINDOWS, 4, 0, "", 0, false, 3, 10},
      {"95 C", VER_PLATFORM_WIN32_WINDOWS, 4, 0, "C", 0, false, 4, 10},
      {"98", VER_PLATFORM_WIN32_WINDOWS, 4, 10, "", 0, false, 6, 10},
      {"98 SE", VER_PLATFORM_WIN32_WINDOWS, 4, 10, "a", 0, false, 7, 10},
      {"Me", VER_PLATFORM_WIN32_WINDOWS, 4, 90, "", 0, false, 9, 10},
  };
  for (const OsCase& c : cases) {
    qv::platform::system::OsProfile p;
    p.platformId = c.platform;
    p.major = c.major;
    p.minor = c.minor;
    p.servicePack = c.servicePack;
    p.productType = c.productType;
    p.wow64 = c.wow64;
    qv::platform::system::setOsProfile(p);
    int code = 0, family = 0;
    EXPECT_TRUE(GetOSVersion(&code, &family)) << c.name;
    EXPECT_EQ(code, c.code) << c.name;
    EXPECT_EQ(family, c.family) << c.name;
  }
  qv::platform::system::resetOsProfile();
  char token[16] = {};
  EXPECT_TRUE(GetToken("/S /UAx", "/-", 1, token, sizeof token));
  EXPECT_STREQ(token, "UAx");
}

TEST_F(Medium, OsKeysTryThe64BitFormsFirst) {
  insertMedium();
  ASSERT_TRUE(start());
  const std::string plain = "[OS_DEFINE]\r\n0X00020501 = WINXP\r\n";
  struct Case {
    const char* name;
    std::string section;
    qv::platform::system::OsProfile profile;
    const char* key;  // null: not found
  };
  qv::platform::system::OsProfile xp64;
  xp64.wow64 = true;
  qv::platform::system::OsProfile nt4;
  nt4.major = 4;
  nt4.minor = 0;
  nt4.extendedQuery = false;
  qv::platform::system::OsProfile win98;
  win98.platformId = VER_PLATFORM_WIN32_WINDOWS;
  win98.major = 4;
  win98.minor = 10;
  const Case cases[] = {
      {"plain XP", plain, {}, "WINXP"},
      {"64-bit, .64 first", plain + "0X00020501.64.PRO = PRO\r\n0X00020501.64 = X64\r\n", xp64, "X64"},
      {"64-bit workstation", plain + "0X00020501.64.PRO = PRO\r\n", xp64, "PRO"},
      {"64-bit, plain key", plain, xp64, "WINXP"},
      {"NT 4 falls back", "[OS_DEFINE]\r\n0X00020400 = NT4\r\n", nt4, "NT4"},
      {"98 without keys", plain, win98, nullptr},
  };
  CInstallState& state = GetInstallState();
  for (const Case& c : cases) {
    machine.writeFile("D:\\Setup.dat", c.section);
    GetDataProfile().Reload(GetProfileSet().GetDataFile().c_str());
    qv::platform::system::setOsProfile(c.profile);
    EXPECT_EQ(state.GetOSKey(), c.key != nullptr) << c.name;
    EXPECT_EQ(state.OSKey(), c.key ? c.key : "") << c.name;
  }
}

TEST_F(Medium, StartUpGoesOnWithoutAnOsKey) {
  insertMedium();
  editMedium("Setup.dat", "0X00020501 = WINXP", "");
  qv::platform::system::OsProfile win98;
  win98.platformId = VER_PLATFORM_WIN32_WINDOWS;
  win98.major = 4;
  win98.minor = 10;
  qv::platform::system::setOsProfile(win98);
  ASSERT_TRUE(start());
  EXPECT_EQ(GetInstallState().OSKey(), "");
  EXPECT_EQ(GetInstallState().GetOSDir(), "");
  EXPECT_EQ(log().find("OS Define String"), std::string::npos);
}

TEST_F(Medium, DriversAndPortsComeFromTheSpooler) {
  qv::platform::spooler::DriverSpec driver;
  driver.name = u"Quorvin KD Series";
  ASSERT_TRUE(qv::platform::spooler::addPrinterDriver(driver));
  EXPECT_TRUE(IsDriverInstalled("quorvin kd series", false));
  EXPECT_FALSE(IsDriverInstalled("quorvin kd series", true));  // no printer uses it yet
  qv::platform::spooler::PrinterSpec printer;
  printer.name = u"KD";
  printer.port = u"USB001";
  printer.driver = u"Quorvin KD Series";
  ASSERT_TRUE(qv::platform::spooler::addPrinter(printer));
  EXPECT_TRUE(IsDriverInstalled("QUORVIN KD SERIES", true));
  EXPECT_FALSE(IsDriverInstalled("Quorvin RH Series", false));
  EXPECT_TRUE(PortExists("lpt1:"));
  EXPECT_FALSE(PortExists("COM1:"));
  EXPECT_FALSE(PortExists(""));
  qv::platform::system::setAdministrator(0);
  EXPECT_FALSE(IsAdmin());
  qv::platform::system::setAdministrator(1);
  EXPECT_TRUE(IsAdmin());
  qv::platform::system::setAdministrator(-1);
}

TEST_F(Medium, TheSystemsSourcePathSurvivesRepeatedSettings) {
  const char* key = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Setup";
  EXPECT_EQ(SetSetupSourcePath("D:\\Drivers"), 2u);  // no such key
  ASSERT_EQ(CRegistry::SetValue(key, "SourcePath", "E:\\I386", HKEY_LOCAL_MACHINE), 0u);
  EXPECT_EQ(SetSetupSourcePath(""), 87u);
  EXPECT_EQ(SetSetupSourcePath("D:\\Drivers\\KD"), 0u);
  EXPECT_EQ(SetSetupSourcePath("D:\\Drivers\\RH"), 0u);  // a second printer
  EXPECT_EQ(registryText(key, "SourcePath"), "D:\\Drivers\\RH");
  EXPECT_EQ(registryText(key, "SourcePath_ORG"), "E:\\I386");
  EXPECT_EQ(RestoreSetupSourcePath(), 0u);
  EXPECT_EQ(registryText(key, "SourcePath"), "E:\\I386");
  EXPECT_EQ(registryText(key, "SourcePath_ORG"), "(missing)");
}

struct LanguageCase {
  const char* name;
  std::string data;
  WORD system;
  WORD current, requested;
  const char* abbreviation;
};

TEST(Languages, SupportedMappedAndBuiltIn) {
  ScopedMachine machine;
  const std::string listed = "[PROGRAM_LANG_INFO]\r\n0X0409 = English\r\n0X0407 = German\r\n";
  const LanguageCase cases[] = {
      {"Austrian German, listed by full id", listed, 0x0C07, 9, 9, "EN"},
      {"Austrian German, primary listed", "[PROGRAM_LANG_INFO]\r\n0X0409\r\n7\r\n", 0x0C07, 7, 7, "GR"},
      {"country mapping", "[PROGRAM_LANG_INFO]\r\n0X0816\r\n0X0416\r\n[COUNTRY_LANG_CODE]\r\n0X0816 = 0X0416\r\n",
       0x0816, 0x0416, 0x0816, "BP"},
      {"Korean without sections", "[PROGRAM_LANG_INFO]\r\n0X0412\r\n", 0x0412, 0x0412, 0x0412, "KR"},
  };
  for (const LanguageCase& c : cases) {
    machine.writeFile("C:\\lang.dat", c.data);
    CSetupProfile data;
    data.Create("C:\\lang.dat", "", "", false);
    CLanguageInfo info;
    info.InitSystemLanguage(&data);
    EXPECT_EQ(info.ResolveLanguage(c.system), c.current) << c.name;
    EXPECT_EQ(info.GetOrgLanguageId(), c.requested) << c.name;
    EXPECT_EQ(info.GetLanguageString(info.GetLanguageId(), "LANGUAGE_ABBR"), c.abbreviation) << c.name;
    EXPECT_EQ(info.GetLanguageString(info.GetLanguageId(), "LANGUAGE_DIR"), c.abbreviation) << c.name;
  }
}

TEST_F(Medium, AMissingStringFileFallsBackToEnglish) {
  insertMedium();
  fs::remove(machine.hostPath("D:\\data\\String\\Lang_GR.str"));
  ASSERT_TRUE(start());
  EXPECT_EQ(GetLanguageInfo().GetAbbreviation(), "GR");
  EXPECT_EQ(registryText(kInstalling, "STR_FILE"), "D:\\data\\String\\Lang_EN.str");
  std::string title;
  EXPECT_TRUE(GetStringProfile().GetString("MESSAGES", "TITLE", title));
  EXPECT_EQ(title, "Setup of " + std::string(kDestination));
}

TEST_F(Medium, StartUpFailsWithoutItsScriptFiles) {
  insertMedium();
  fs::remove(machine.hostPath("D:\\data\\qxinst.cmd"));
  EXPECT_FALSE(start());
  EXPECT_NE(log().find("]  Initialize Profiles fail!!\r\n"), std::string::npos);
}

TEST_F(Medium, PostedCommandsCarryTheirOwnCopiesAndBoxesFollowTheLayout) {
  app = std::make_unique<CSetupApp>();
  std::vector<std::unique_ptr<COMMAND_STRUCT>> posted;
  app->postToWizard = [&](UINT message, WPARAM, LPARAM lParam) {
    EXPECT_EQ(message, WM_USER_COMMAND);
    posted.push_back(TakePostedCommand(lParam));
    return true;
  };
  const std::string longText(20000, 'x');
  EXPECT_TRUE(PostCommand("CT_CHANGE_LANG", "0x0407"));
  EXPECT_TRUE(PostCommand("CT_RUN_PROGRAM", longText.c_str(), nullptr, "third"));
  ASSERT_EQ(posted.size(), 2u);
  EXPECT_STREQ(posted[0]->szCmdType, "CT_CHANGE_LANG");
  EXPECT_STREQ(posted[0]->szParam1, "0x0407");
  EXPECT_EQ(std::strlen(posted[1]->szParam1), kCommandFieldBytes - 1);
  EXPECT_STREQ(posted[1]->szParam2, "");
  EXPECT_STREQ(posted[1]->szParam3, "third");

  qv::platform::dialogs::ScriptedAnswers answers({IDOK, IDOK});
  SetupMessageBox(nullptr, "text", "caption", MB_OK);
  GetOptions().rightAlign = true;
  SetupMessageBox(nullptr, "text", "caption", MB_OK | MB_ICONWARNING);
  ASSERT_EQ(answers.shown().size(), 2u);
  EXPECT_EQ(answers.shown()[0].type, MB_OK);
  EXPECT_EQ(answers.shown()[1].type, MB_OK | MB_ICONWARNING | kMbRtlReading);

  app->silent = true;
  EXPECT_FALSE(PostCommand("CT_EXIT"));
  COMMAND_STRUCT block{};
  EXPECT_FALSE(PostCommandStruct(&block, WM_USER_COMMAND));
  EXPECT_EQ(posted.size(), 2u);
}

TEST_F(Medium, PendingDeviceInstallsAreWaitedForAtMostFiveMinutes) {
  app = std::make_unique<CSetupApp>();
  namespace sm = qv::platform::system_modules;
  qv::platform::system_modules::setPendingInstallWaits(0);
  EXPECT_FALSE(WaitPnPInstallEvents(false));
  EXPECT_EQ(qv::platform::system_modules::pendingInstallWaitCalls(), 1);
  qv::platform::system_modules::setPendingInstallWaits(3);
  EXPECT_TRUE(WaitPnPInstallEvents(false));
  EXPECT_EQ(qv::platform::system_modules::pendingInstallWaitCalls(), 4);
  qv::platform::system_modules::setPendingInstallWaits(-1);  // for ever
  EXPECT_TRUE(WaitPnPInstallEvents(false));
  EXPECT_EQ(qv::platform::system_modules::pendingInstallWaitCalls(), 300);
  sm::setFunctionMissing("setupapi", "CMP_WaitNoPendingInstallEvents", true);
  EXPECT_FALSE(WaitPnPInstallEvents(false));

  // The application's bindings give the neutral value for a missing function.
  CAPIFunction api;
  api.LoadFunctions();
  EXPECT_EQ(api.CMP_WaitNoPendingInstallEvents(1000), 0xFFFFFFFFu);
  EXPECT_FALSE(api.MoveFileEx("a", "b", 0));
}

TEST_F(Medium, ServicesThatStayPendingGive1052) {
  SERVICE_STATUS pending{};
  pending.dwCurrentState = SERVICE_START_PENDING;
  pending.dwCheckPoint = 1;
  pending.dwWaitHint = 3000;
  qv::platform::services::ScriptedService stuck;
  stuck.afterStart = {pending};
  qv::platform::services::defineService("Spooler", stuck);
  DWORD state = 0;
  const DWORD before = GetTickCount();
  EXPECT_EQ(StartServiceWait("Spooler", &state), 1052u);
  EXPECT_EQ(state, SERVICE_START_PENDING);
  EXPECT_GE(GetTickCount() - before, 3000u);  // on the stopped clock: no real waiting

  qv::platform::services::ScriptedService running;
  running.state = SERVICE_RUNNING;
  qv::platform::services::defineService("Spooler", running);
  EXPECT_EQ(StartServiceWait("Spooler", &state), 0u);
  EXPECT_EQ(state, SERVICE_RUNNING);
  EXPECT_EQ(qv::platform::services::callsOf("Spooler").starts, 0);
  EXPECT_EQ(StopServiceWait("Spooler", &state), 0u);
  EXPECT_EQ(state, SERVICE_STOPPED);
  EXPECT_EQ(StartServiceWait("NoSuchService", &state), 1060u);
}

}  // namespace
}  // namespace setup_env_test
