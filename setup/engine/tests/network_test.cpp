// Network printing on the test medium: settings and messages, the printer
// search over the set-IP, network-manager and utility stand-ins, the ports
// made for a choice and their records, shared printers, the printer's
// address and the firewall around a search.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/cmd_operator.h"
#include "engine/log.h"
#include "engine/my_network.h"
#include "engine/registry_utils.h"
#include "engine/setup_env.h"
#include "engine/setup_globals.h"
#include "engine/system_utils.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/lasterror.h"
#include "platform/machine/clock.h"
#include "platform/machine/spooler_admin.h"
#include "platform/machine/test_machine.h"
#include "platform/machine/wide.h"
#include "platform/modules.h"
#include "platform/network_connections.h"
#include "platform/services.h"
#include "platform/spooler.h"
#include "platform/system_info.h"
#include "platform/testing/switches.h"
#include "support/setup_machine.h"

namespace network_test {
namespace {

using qv::platform::ScopedMachine;
using qv::platform::dialogs::ScriptedAnswers;
using qv::platform::dialogs::ShownBox;
using qv::setup::testing::readHost;

constexpr const char* kResults = "Software\\QvTest\\HelperResults";
constexpr const char* kPortKey = "Software\\Quorvin\\Quorvin Printer Installer Program\\Installing\\Port";

void setResult(const char* name, DWORD value) {
  ASSERT_EQ(CRegistry::SetValue(kResults, name, value, HKEY_LOCAL_MACHINE), 0u) << name;
}
void setText(const char* name, const char* value) {
  ASSERT_EQ(CRegistry::SetValue(kResults, (std::string(name) + ".Text").c_str(), value, HKEY_LOCAL_MACHINE), 0u);
}

std::string registryText(const char* key, const char* value) {
  char buffer[kRegistryValueBytes] = {};
  return CRegistry::GetValue(key, value, buffer, HKEY_LOCAL_MACHINE) == 0 ? buffer : "(missing)";
}
DWORD registryNumber(const char* key, const char* value) {
  DWORD n = 0xDEADBEEF;
  CRegistry::GetValue(key, value, &n, HKEY_LOCAL_MACHINE);
  return n;
}

bool portExists(const char* name) {
  DWORD needed = 0, returned = 0;
  EnumPortsA(nullptr, 1, nullptr, 0, &needed, &returned);
  std::vector<BYTE> buffer(needed);
  if (!EnumPortsA(nullptr, 1, buffer.data(), needed, &needed, &returned)) return false;
  const auto* ports = reinterpret_cast<const PORT_INFO_1A*>(buffer.data());
  for (DWORD i = 0; i < returned; ++i)
    if (std::string(ports[i].pName) == name) return true;
  return false;
}

std::vector<std::string> texts(const std::vector<ShownBox>& boxes) {
  std::vector<std::string> out;
  for (const ShownBox& b : boxes) out.push_back(qv::platform::utf16ToUtf8(b.text).value_or("?"));
  return out;
}

// Windows XP, the medium in D: with the network stand-ins beside it, the
// setup context built from it and a command operator for the copy commands.
class Network : public ::testing::Test {
 protected:
  ScopedMachine machine;

  void SetUp() override {
    qv::setup::testing::prepareBaseMachine({u"LPT1:"});
    qv::setup::testing::copyMedium(machine, QV_SETUP_MEDIUM);
    qv::setup::testing::installFakeLibraries(machine, QV_SETUP_FAKES, {"qxutil", "qxNetMan", "Setip"});
    qv::platform::drives::setProgramPath("D:\\Setup.exe");
    qv::platform::mpr::setConnectionResult(ERROR_SUCCESS);
    start();
  }

  void TearDown() override {
    op.reset();
    app.reset();
    qv::platform::drives::setProgramPath(nullptr);
    qv::platform::system::resetOsProfile();
    qv::platform::services::removeAllServices();
    qv::platform::clock::runClock();
  }

  void start() {
    op.reset();
    app = std::make_unique<CSetupApp>();
    app->silent = true;
    ASSERT_TRUE(GetSetupEnv().Init());
    if (!GetLog().hasFile()) GetLog().OpenLogFile(0);
    op = std::make_unique<CCmdOperator>();
    net().LoadNetworkInfo("NETWORK_PRINTER_INFO");
  }

  // Adds sections to the medium's data file and builds the context again.
  void appendData(const std::string& sections) {
    std::ofstream(machine.hostPath("D:\\Setup.dat"), std::ios::app) << "\n" << sections << "\n";
    start();
  }

  void setMessage(const char* key, const char* line) {
    const std::string path = machine.hostPath("D:\\data\\qxinst.ssi");
    std::string text = readHost(path);
    const size_t at = text.find(std::string(key) + " =");
    ASSERT_NE(at, std::string::npos) << key;
    text.replace(at, text.find('\n', at) - at, line);
    machine.writeFile("D:\\data\\qxinst.ssi", text);
    ASSERT_TRUE(GetConfigProfile().Reload(GetProfileSet().GetConfigFile().c_str()));
    net().LoadMessages();
  }

  static CMyNetwork& net() { return GetMyNetwork(); }
  std::string log() const { return readHost(machine.hostPath("C:\\WINDOWS\\Temp\\Setup.exe.log")); }
  std::vector<std::string> journal() const { return machine.readLines("helper_journal.txt"); }
  bool journalHas(const std::string& line) const {
    for (const std::string& l : journal())
      if (l == line) return true;
    return false;
  }
  size_t journalCount(const std::string& prefix) const {
    size_t n = 0;
    for (const std::string& l : journal()) n += l.rfind(prefix, 0) == 0;
    return n;
  }

  std::unique_ptr<CSetupApp> app;
  std::unique_ptr<CCmdOperator> op;
};

auto failOnBox() {
  return [](const ShownBox& b) {
    ADD_FAILURE() << "unexpected box: " << qv::platform::utf16ToUtf8(b.text).value_or("?");
  };
}

TEST_F(Network, SettingsComeFromTheDataFileForTheSystem) {
  CMyNetwork& n = net();
  ASSERT_EQ(n.GetIdCount(), 2);
  EXPECT_EQ(n.GetId(0), "Quorvin");
  EXPECT_EQ(n.GetId(1), "KD");
  EXPECT_EQ(n.GetMonitorFile(), "D:\\data\\Monitor\\qxnetmon.dll");
  EXPECT_EQ(n.GetMonitorName(), "Quorvin Network Port");
  EXPECT_EQ(n.GetSnmpFile(), "D:\\data\\Monitor\\qxsnmp.dll") << "no XP key: the plain one";
  EXPECT_EQ(n.GetCopyFileList(), "COPY.NETWORK");
  EXPECT_EQ(n.GetMutexName(), "QuorvinNetMutex");
  EXPECT_FALSE(n.HasNoMonitorFile());

  appendData(
      "[NET_TWELVE]\nNET_ID_STRING = a, b ,\t\"c\", 'd', e, f, g, h, i, j, k, l\n"
      "MONITOR_FILE_WINXP = $SRC_DIR$\\m.dll\n"
      "[NET_NO_MONITOR]\nNET_ID_STRING = Quorvin\nMONITOR_NAME = Left Alone\nNET_MUTEX_NAME = Left\n");
  CMyNetwork& m = net();  // the context was built again
  ASSERT_TRUE(m.LoadNetworkInfo("NET_TWELVE"));
  ASSERT_EQ(m.GetIdCount(), 10);
  EXPECT_EQ(m.GetId(2), "c");
  EXPECT_EQ(m.GetId(3), "d");
  EXPECT_EQ(m.GetId(9), "j");
  EXPECT_EQ(m.GetMonitorName(), "");
  EXPECT_EQ(m.GetMutexName(), "KovrinInstallerMutex");

  ASSERT_TRUE(m.LoadNetworkInfo("NET_NO_MONITOR"));
  EXPECT_TRUE(m.HasNoMonitorFile());
  EXPECT_EQ(m.GetIdCount(), 1);
  EXPECT_EQ(m.GetMonitorName(), "") << "the rest is skipped without a monitor file";
  EXPECT_EQ(m.GetMutexName(), "");
}

TEST_F(Network, MessagesAreConfiguredFormatsAndMissingOnesNameTheirKey) {
  CMyNetwork& n = net();
  EXPECT_EQ(n.Message(NetMessage::kIpError, "192.0.2.10"), "No printer answers at the address 192.0.2.10.");
  EXPECT_EQ(n.Message(NetMessage::kSetIpConfirm, "192.0.2.20", "255.255.0.0", "192.0.2.1"),
            "Give the printer the address 192.0.2.20, the subnet mask 255.255.0.0 and the gateway 192.0.2.1?");
  // A configured text decides nothing about how its texts are read.
  setMessage("FIXED_MONITOR_ERROR", "FIXED_MONITOR_ERROR = %d %n %x %s %s 100%%");
  EXPECT_EQ(n.Message(NetMessage::kMonitorError, "IP_1"), "%d %n %x IP_1  100%");
  setMessage("FIXED_UNC_ERROR", "NOT_A_MESSAGE = x");
  EXPECT_EQ(n.MessageText(NetMessage::kUncError), "[COMMON_MESSAGES]\r\nFIXED_UNC_ERROR");
}

TEST_F(Network, SearchListsNetworkPrintersThenLocalPorts) {
  setResult("GetDevicePort", 1);
  setText("GetDevicePort", "USB001;LPT1:");
  setResult("GetDevicePort.Count", 2);
  CMyNetwork& n = net();
  ASSERT_TRUE(n.SearchPrinters());
  EXPECT_EQ(n.GetNetworkCount(), 3);
  ASSERT_EQ(n.GetTotalCount(), 5);
  EXPECT_EQ(n.GetCapacity(), 2 * 3 + 256);
  EXPECT_TRUE(n.IsMatchingFound());
  struct Want {
    const char *name, *address, *mac, *mask, *gateway;
    int network, matching;
  };
  const Want want[] = {
      {"KD-Office", "192.0.2.10", "001B2C3D4E5F", "255.255.255.0", "192.0.2.1", 1, 1},
      {"ZX-Hall", "192.0.2.11", "001B2C3D4E60", "255.255.255.0", "192.0.2.1", 1, 0},
      {"KD-Lab", "192.0.2.12", "000000000000", "255.255.255.0", "192.0.2.1", 1, 1},
      {"Quorvin KD Series", "USB001", "", "", "", 0, 1},
      {"Quorvin KD Series", "LPT1:", "", "", "", 0, 1},
  };
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    const NET_PRINTER_ENTRY* e = n.GetEntry(i);
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(e->name, want[i].name);
    EXPECT_STREQ(e->address, want[i].address);
    EXPECT_STREQ(e->mac, want[i].mac);
    EXPECT_STREQ(e->mask, want[i].mask);
    EXPECT_STREQ(e->gateway, want[i].gateway);
    EXPECT_EQ(e->network, want[i].network);
    EXPECT_EQ(e->matching, want[i].matching);
  }
  EXPECT_EQ(n.GetEntry(5), nullptr);
  const std::string text = log();
  EXPECT_NE(text.find("Get Set IP Printer list success [3]"), std::string::npos) << text;
  EXPECT_NE(text.find("Main ==> Printer 00 =            KD-Office,(001B2C3D4E5F),(192.  0.  2. 10),"
                      "(255.255.255.  0),(192,  0,  2,  1)"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("This IP is mismatched with KD"), std::string::npos) << text;
  EXPECT_NE(text.find("Num Of Local Printer = 2"), std::string::npos) << text;
  EXPECT_NE(text.find("Found local port[1]  = USB001"), std::string::npos) << text;
  EXPECT_NE(text.find("Found local port[1]  = LPT1:"), std::string::npos) << text;

  // A remote install looks for no local port; nothing at all: false, 256 empty entries.
  GetOptions().remoteInstall = true;
  ASSERT_TRUE(n.SearchPrinters());
  EXPECT_EQ(n.GetTotalCount(), 3);
  setResult("GetNetPrinter.Count", 0);
  EXPECT_FALSE(n.SearchPrinters());
  EXPECT_FALSE(n.IsMatchingFound());
  EXPECT_EQ(n.GetTotalCount(), 0);
  ASSERT_EQ(n.GetCapacity(), 256);
  ASSERT_NE(n.GetEntries(), nullptr);
  for (int i = 0; i < 256; ++i) {
    const NET_PRINTER_ENTRY& e = n.GetEntries()[i];
    ASSERT_TRUE(!e.name[0] && !e.address[0] && !e.mac[0] && !e.network && !e.matching) << i;
  }
}

TEST_F(Network, SearchSurvivesWhatTheLibrariesGiveWrong) {
  CMyNetwork& n = net();
  // A count past the cap would size the allocations: refused as an allocation failure.
  setResult("GetNetPrinter.Count", 0x7FFFFFFF);
  EXPECT_FALSE(n.SearchPrinters());
  EXPECT_EQ(n.GetEntries(), nullptr);
  EXPECT_EQ(n.GetNetworkCount(), 0);
  EXPECT_EQ(journalCount("GetNetPrinter|"), 1u) << "no second call with a buffer";
  setResult("GetNetPrinter.Count", 3);

  // More records claimed than the buffer held: only those it held.
  setResult("GetNetPrinter.Reported", 1000);
  ASSERT_TRUE(n.SearchPrinters());
  EXPECT_EQ(n.GetNetworkCount(), 3);
  setResult("GetNetPrinter.Reported", 3);

  // A name without its NUL: 20 bytes, control characters shown as '?'.
  setResult("GetNetPrinter.Unterminated", 1);
  ASSERT_TRUE(n.SearchPrinters());
  EXPECT_STREQ(n.GetEntry(0)->name, "NN??NNNNNNNNNNNNNNNN");
  EXPECT_STREQ(n.GetEntry(0)->mac, "001B2C3D4E5F");
  EXPECT_NE(log().find("Printer 00 = NN??NNNNNNNNNNNNNNNN,(001B2C3D4E5F)"), std::string::npos);
  setResult("GetNetPrinter.Unterminated", 0);

  // A library that faults: nothing found, no crash.
  setResult("GetNetPrinter.Throw", 1);
  EXPECT_FALSE(n.SearchPrinters());
  EXPECT_EQ(n.GetCapacity(), 256);
}

TEST_F(Network, CheckIpWantsEveryIdentifierInOrder) {
  CMyNetwork& n = net();
  EXPECT_EQ(n.CheckIp("192.0.2.10"), kCheckIpMatch);
  EXPECT_EQ(n.CheckIp("192.0.2.11"), kCheckIpMismatch) << "first identifier but not the second";
  EXPECT_EQ(n.CheckIp("192.0.2.99"), 1) << "nobody there";
  setResult("MyGetPrinterDesc", 2);
  EXPECT_EQ(n.CheckIp("192.0.2.10"), 2);
  EXPECT_TRUE(journalHas("MyGetPrinterDesc|192.0.2.10|0")) << "USE_PUBLIC_OID off";
  appendData("[NET_ANY]\nMONITOR_FILE_WINXP = x\n");
  ASSERT_TRUE(net().LoadNetworkInfo("NET_ANY"));
  setResult("MyGetPrinterDesc", 0);
  EXPECT_EQ(net().CheckIp("192.0.2.11"), kCheckIpMatch) << "no identifiers: every printer matches";
  std::filesystem::remove(machine.hostPath("D:\\data\\qxNetMan.dll"));
  start();
  EXPECT_EQ(net().CheckIp("192.0.2.10"), kCheckIpLibraryMissing);
}

TEST_F(Network, PortForAnEntryIsTheLocalPortOrANewTcpIpPort) {
  setResult("GetDevicePort", 1);
  setResult("GetDevicePort.Count", 1);
  CMyNetwork& n = net();
  ASSERT_TRUE(n.SearchPrinters());
  std::string port = "unchanged";
  EXPECT_FALSE(n.CreatePortForEntry(-1, port));
  EXPECT_FALSE(n.CreatePortForEntry(4, port));
  EXPECT_EQ(port, "unchanged");
  ASSERT_TRUE(n.CreatePortForEntry(3, port));
  EXPECT_EQ(port, "USB001");
  EXPECT_EQ(journalCount("MySetNetworkPort|"), 0u) << "a local port is made by nobody";
  ASSERT_TRUE(n.CreatePortForEntry(0, port));
  EXPECT_EQ(port, "IP_192.0.2.10");
  EXPECT_TRUE(portExists("IP_192.0.2.10"));
  EXPECT_TRUE(journalHas("MySetNetworkPort|IP_192.0.2.10|192.0.2.10|Quorvin Network Port|qxnetmon.dll|"
                         "QuorvinNetMutex|0"));
  // The monitor's files went to the system folder first.
  EXPECT_EQ(readHost(machine.hostPath("C:\\WINDOWS\\system32\\qxnetmon.dll")), "Network port monitor stand-in\n");
  EXPECT_EQ(readHost(machine.hostPath("C:\\WINDOWS\\system32\\qxsnmp.dll")), "SNMP helper stand-in\n");
  EXPECT_NE(readHost(machine.hostPath("C:\\Quorvin\\Network\\readme.txt")), "");
}

TEST_F(Network, EachTcpIpPortReplacesTheRunsEarlierOnesAndIsRecorded) {
  ScriptedAnswers boxes({}, failOnBox());
  CMyNetwork& n = net();
  ASSERT_TRUE(n.CreateTcpIpPort("IP_192.0.2.10", "192.0.2.10", ""));
  ASSERT_TRUE(n.CreateTcpIpPort("IP_192.0.2.12", "192.0.2.12", "001B2C3D4E5F"));
  EXPECT_FALSE(portExists("IP_192.0.2.10"));
  EXPECT_TRUE(portExists("IP_192.0.2.12"));
  EXPECT_EQ(registryNumber(kPortKey, "NumOfNetPort"), 2u);
  EXPECT_EQ(registryText(kPortKey, "NetPort_0"), "IP_192.0.2.10");
  EXPECT_EQ(registryText(kPortKey, "NetPort_1"), "IP_192.0.2.12");
  EXPECT_FALSE(n.CreateTcpIpPort("", "192.0.2.10", ""));
  EXPECT_FALSE(n.CreateTcpIpPort("IP_x", nullptr, ""));

  // The cancel's clean-up: every recorded port goes, the records stay.
  ASSERT_TRUE(n.DeleteNetPorts());
  EXPECT_FALSE(portExists("IP_192.0.2.12"));
  EXPECT_EQ(registryNumber(kPortKey, "NumOfNetPort"), 2u);
  EXPECT_TRUE(journalHas("MyDelNetworkPort|IP_192.0.2.12|QuorvinNetMutex|0"));
  CRegistry::DeleteKey(kPortKey, false, HKEY_LOCAL_MACHINE);
  EXPECT_FALSE(n.DeleteNetPorts()) << "nothing recorded";

  // With USE_IPX the extended call, also when the IPX address cannot be had.
  GetOptions().useIpx = true;
  setResult("MyGetIPX", 0);
  ASSERT_TRUE(n.CreateTcpIpPort("IP_192.0.2.10", "192.0.2.10", "extra"));
  EXPECT_TRUE(journalHas("MySetNetworkPortEx|IP_192.0.2.10|192.0.2.10|extra||Quorvin Network Port|qxnetmon.dll|"
                         "QuorvinNetMutex|0"));
  EXPECT_NE(log().find("Get IPX address with IP(192.0.2.10) fail!!!"), std::string::npos);
}

TEST_F(Network, AFailedTcpIpPortIsShownWithThePortName) {
  setResult("MySetNetworkPort", 0);
  ScriptedAnswers boxes({IDOK}, failOnBox());
  EXPECT_FALSE(net().CreateTcpIpPort("IP_192.0.2.10", "192.0.2.10", ""));
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(texts(boxes.shown())[0], "The port IP_192.0.2.10 could not be made.");
  EXPECT_EQ(qv::platform::utf16ToUtf8(boxes.shown()[0].caption).value_or(""),
            "Quorvin Printer Installer Program");
  EXPECT_NE(log().find("Create TCP/IP Port Error (192.0.2.10)"), std::string::npos);
  EXPECT_EQ(registryNumber(kPortKey, "NumOfNetPort"), 0xDEADBEEFu);
}

TEST_F(Network, SetTcpIpPortAsksWhatTheMatchTestLeavesOpen) {
  struct Case {
    const char* name;
    const char* address;
    DWORD descResult;  // 0xFFFF: the scenario's own answer
    bool acceptUnverified;
    std::vector<INT> answers;
    bool made;
    const char* box;  // the one box shown, or null
  };
  const char* kNotMatched = "The printer at 192.0.2.11 is not a KD Series printer. Use it anyway?";
  const Case cases[] = {
      {"match", "192.0.2.10", 0xFFFF, false, {}, true, nullptr},
      {"mismatch, yes", "192.0.2.11", 0xFFFF, false, {IDYES}, true, kNotMatched},
      {"mismatch, no", "192.0.2.11", 0xFFFF, false, {IDNO}, false, kNotMatched},
      {"code 1", "192.0.2.11", 1, false, {IDOK}, false, "No printer answers at the address 192.0.2.11."},
      {"code 2", "192.0.2.11", 2, false, {IDOK}, false, "No printer answers at the address 192.0.2.11."},
      {"code 4096", "192.0.2.11", 4096, false, {IDOK}, false, "No printer answers at the address 192.0.2.11."},
      {"code 1 accepted", "192.0.2.11", 1, true, {IDYES}, true, kNotMatched},
      {"code 4096 accepted", "192.0.2.11", 4096, true, {IDNO}, false, kNotMatched},
      {"other code", "192.0.2.11", 5, true, {}, false, nullptr},
      {"empty address", "", 0xFFFF, false, {IDOK}, false, "No printer answers at the address ."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CRegistry::DeleteKey(kPortKey, false, HKEY_LOCAL_MACHINE);
    qv::platform::spooler::deletePort(u"IP_NET");
    if (c.descResult == 0xFFFF)
      CRegistry::DeleteValue(kResults, "MyGetPrinterDesc", HKEY_LOCAL_MACHINE);
    else
      setResult("MyGetPrinterDesc", c.descResult);
    ScriptedAnswers boxes(c.answers, failOnBox());
    EXPECT_EQ(net().SetTcpIpPort(c.address, "IP_NET", c.acceptUnverified), c.made);
    EXPECT_EQ(portExists("IP_NET"), c.made);
    const std::vector<std::string> shown = texts(boxes.shown());
    ASSERT_EQ(shown.size(), c.box ? 1u : 0u);
    if (c.box) {
      EXPECT_EQ(shown[0], c.box);
      const UINT type = c.box == kNotMatched ? MB_YESNO | MB_ICONINFORMATION | MB_DEFBUTTON2 : MB_OK | MB_ICONWARNING;
      EXPECT_EQ(boxes.shown()[0].type, type);
    }
  }
  // An empty question creates the port unasked.
  CRegistry::DeleteValue(kResults, "MyGetPrinterDesc", HKEY_LOCAL_MACHINE);
  setMessage("FIXED_PRINT_NOT_MACHED", "FIXED_PRINT_NOT_MACHED =");
  ScriptedAnswers none({}, failOnBox());
  EXPECT_TRUE(net().SetTcpIpPort("192.0.2.11", "IP_NET2", false));
  EXPECT_TRUE(portExists("IP_NET2"));
  EXPECT_NE(log().find("[192.0.2.11] IP is not matched with this printer driver"), std::string::npos);
}

TEST_F(Network, SharedPrinterNamesMustBeServerAndShare) {
  const char* refused[] = {"",           "KD",           "C:\\WINDOWS\\win.ini", "\\\\server",   "\\\\server\\",
                           "\\\\\\share", "\\\\a\\b\\c", "//server/share",       "\\\\a\\b\x01", "\\\\a/b\\c"};
  for (const char* name : refused) {
    SCOPED_TRACE(name);
    ScriptedAnswers boxes({IDOK}, failOnBox());
    EXPECT_FALSE(net().ConnectSharedPrinter(name));
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(texts(boxes.shown())[0], "Cannot use the shared printer " + std::string(name) + ".");
  }
  {
    ScriptedAnswers boxes({IDOK}, failOnBox());
    EXPECT_FALSE(net().ConnectSharedPrinter(nullptr));
  }
  EXPECT_EQ(qv::platform::mpr::connectionCalls(), 0) << "nothing refused reached a connection";
  EXPECT_TRUE(IsUncPrinterName("\\\\office\\KD Series"));
}

TEST_F(Network, SharedPrinterConnectionsByFamily) {
  // The system library has the call under its name; a resource without a name is refused.
  HMODULE mpr = LoadLibraryA("MPR.dll");
  ASSERT_NE(mpr, nullptr);
  EXPECT_NE(GetProcAddress(mpr, "WNetAddConnection3A"), nullptr);
  FreeLibrary(mpr);
  NETRESOURCEA nameless{};
  EXPECT_EQ(WNetAddConnection3A(nullptr, &nameless, nullptr, nullptr, 0), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(WNetAddConnection3A(nullptr, nullptr, nullptr, nullptr, 0), ERROR_INVALID_PARAMETER);

  EXPECT_EQ(net().AddNetworkConnection("\\\\office\\kd"), kConnectNew);
  qv::platform::mpr::setConnectionResult(ERROR_ALREADY_ASSIGNED);
  EXPECT_EQ(net().AddNetworkConnection("\\\\office\\kd"), kConnectAlreadyAssigned);
  qv::platform::mpr::setConnectionResult(ERROR_ACCESS_DENIED);
  EXPECT_EQ(net().AddNetworkConnection("\\\\office\\kd"), kConnectFailed);
  EXPECT_NE(log().find("Add Network Connection"), std::string::npos);

  // Windows 98: the connection is all.
  qv::platform::system::OsProfile old;
  old.platformId = VER_PLATFORM_WIN32_WINDOWS;
  old.major = 4;
  old.minor = 10;
  qv::platform::system::setOsProfile(old);
  qv::platform::mpr::setConnectionResult(ERROR_SUCCESS);
  {
    ScriptedAnswers none({}, failOnBox());
    EXPECT_TRUE(net().ConnectSharedPrinter("\\\\office\\kd"));
  }
  qv::platform::mpr::setConnectionResult(ERROR_ACCESS_DENIED);
  {
    ScriptedAnswers boxes({IDOK}, failOnBox());
    EXPECT_FALSE(net().ConnectSharedPrinter("\\\\office\\kd"));
    EXPECT_EQ(boxes.shown().size(), 1u);
  }
  // Later systems: a connection already there needs no port.
  qv::platform::system::resetOsProfile();
  qv::platform::mpr::setConnectionResult(ERROR_ALREADY_ASSIGNED);
  ScriptedAnswers none({}, failOnBox());
  EXPECT_TRUE(net().ConnectSharedPrinter("\\\\office\\kd"));
  EXPECT_FALSE(portExists("\\\\office\\kd"));
}

TEST_F(Network, CheckSharedPrinterOpensThePrinter) {
  qv::platform::spooler::PrinterSpec p;
  p.name = u"\\\\office\\kd";
  p.port = u"LPT1:";
  p.driver = u"Other Driver";
  ASSERT_TRUE(qv::platform::spooler::addPrinterDriver({u"Other Driver", u""}));
  ASSERT_TRUE(qv::platform::spooler::addPrinter(p));
  {
    ScriptedAnswers none({}, failOnBox());
    EXPECT_TRUE(net().CheckSharedPrinter("\\\\office\\kd"));
  }
  ScriptedAnswers boxes({IDOK}, failOnBox());
  EXPECT_FALSE(net().CheckSharedPrinter("\\\\office\\none"));
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_NE(log().find("Open Printer(\\\\office\\none)"), std::string::npos);
}

TEST_F(Network, SetIpChangesWhatTheNextSearchFinds) {
  CMyNetwork& n = net();
  EXPECT_FALSE(n.SetIp("", "192.0.2.20", "255.255.0.0", "192.0.2.254"));
  EXPECT_EQ(journalCount("SetIP|"), 0u);
  ASSERT_TRUE(n.SetIp("001B2C3D4E5F", "192.0.2.20", "255.255.0.0", "192.0.2.254"));
  EXPECT_TRUE(journalHas("SetIP|192.0.2.20|192.0.2.254|255.255.0.0|001B2C3D4E5F"));
  ASSERT_TRUE(n.SearchPrinters());
  EXPECT_STREQ(n.GetEntry(0)->address, "192.0.2.20");
  EXPECT_STREQ(n.GetEntry(0)->mask, "255.255.0.0");
  EXPECT_STREQ(n.GetEntry(0)->gateway, "192.0.2.254");
  EXPECT_EQ(n.GetEntry(0)->matching, 1) << "the description follows the printer";
  EXPECT_FALSE(n.SetIp("000000000000", "192.0.2.21", "255.255.0.0", "192.0.2.254")) << "no MAC, no change";
  EXPECT_NE(log().find("SetIP [87]"), std::string::npos);
}

TEST_F(Network, FirewallStopsForTheSearchOnlyWhereAskedAndRestarts) {
  struct Case {
    const char* name;
    DWORD major, minor;
    bool option;
    const char* service;  // the one there is, running; null: none touched
    bool stopped;
  };
  const Case cases[] = {
      {"XP", 5, 1, true, "SharedAccess", true},
      {"Vista", 6, 0, true, "mpssvc", true},
      {"XP, option off", 5, 1, false, "SharedAccess", false},
      {"2000", 5, 0, true, nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    qv::platform::services::removeAllServices();
    for (const char* s : {"SharedAccess", "mpssvc"}) {
      qv::platform::services::ScriptedService running;
      running.state = SERVICE_RUNNING;
      qv::platform::services::defineService(s, running);
    }
    qv::platform::system::OsProfile os;
    os.major = c.major;
    os.minor = c.minor;
    qv::platform::system::setOsProfile(os);
    GetOptions().stopFirewall = c.option;
    // A faulting library on the way changes nothing.
    setResult("GetNetPrinter.Throw", 1);
    net().SearchPrinters();
    for (const char* s : {"SharedAccess", "mpssvc"}) {
      const auto calls = qv::platform::services::callsOf(s);
      const bool ours = c.service && std::string(s) == c.service && c.stopped;
      EXPECT_EQ(calls.stops, ours ? 1 : 0) << s;
      EXPECT_EQ(calls.starts, ours ? 1 : 0) << s;
      DWORD state = 0;
      EXPECT_EQ(QueryServiceState(s, &state), 0u);
      EXPECT_EQ(state, static_cast<DWORD>(SERVICE_RUNNING)) << s;
    }
  }
  // A service that was not running is left stopped.
  qv::platform::services::removeAllServices();
  qv::platform::services::defineService("SharedAccess", {});
  qv::platform::system::resetOsProfile();
  GetOptions().stopFirewall = true;
  EXPECT_FALSE(net().SetFirewallServices(true));
  EXPECT_EQ(qv::platform::services::callsOf("SharedAccess").starts, 0);
}

TEST(NetworkText, IpAddressTextHasFourParts) {
  const std::pair<const char*, bool> cases[] = {{"192.0.2.10", true}, {"1.2.3.4", true}, {"999.0.0.1", true},
                                                {"1.2.3", false},     {"1.2.3.4.5", false}, {"1..3.4", false},
                                                {"", false},          {nullptr, false}};
  for (const auto& [text, want] : cases) EXPECT_EQ(IsIpAddressText(text), want) << (text ? text : "(null)");
}

}  // namespace
}  // namespace network_test
