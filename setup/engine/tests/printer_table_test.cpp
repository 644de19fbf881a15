// The printer table's spooler work on a machine that has printed before:
// names, shares, ports and the default printer of the installed records,
// the default over every family of systems, the lists the pages show and
// the driver INF's way into the system.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/cmd_operator.h"
#include "engine/my_printer.h"
#include "engine/registry_utils.h"
#include "engine/setup_env.h"
#include "engine/setup_globals.h"
#include "platform/files.h"
#include "platform/lasterror.h"
#include "platform/machine/clock.h"
#include "platform/machine/spooler_admin.h"
#include "platform/machine/test_machine.h"
#include "platform/machine/wide.h"
#include "platform/profile.h"
#include "platform/spooler.h"
#include "platform/system_info.h"
#include "platform/testing/switches.h"
#include "platform/window.h"
#include "support/setup_machine.h"

namespace printer_table_test {
namespace {

namespace sp = qv::platform::spooler;
using qv::platform::ScopedMachine;
using qv::setup::testing::kOtherPrinter;
using qv::setup::testing::readHost;

constexpr const char* kDriver = "Quorvin KD Series";
constexpr const char* kInstallDir = "C:\\Program Files\\Quorvin\\Quorvin Printer Installer Program\\Install";

struct Spooled {
  std::string name, port, share;
  DWORD attributes = 0;
};

std::vector<Spooled> spooler() {
  std::vector<Spooled> out;
  DWORD needed = 0, count = 0;
  EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &count);
  std::vector<BYTE> buffer(needed);
  if (!EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, buffer.data(), needed, &needed, &count)) return out;
  for (DWORD i = 0; i < count; ++i) {
    const auto& p = reinterpret_cast<const PRINTER_INFO_2A*>(buffer.data())[i];
    out.push_back({p.pPrinterName, p.pPortName, p.pShareName, p.Attributes});
  }
  return out;
}

std::optional<Spooled> printer(const std::string& name) {
  for (const Spooled& p : spooler())
    if (p.name == name) return p;
  return std::nullopt;
}

std::string defaultPrinter() {
  char name[300] = {};
  DWORD chars = sizeof name;
  return GetDefaultPrinterA(name, &chars) ? name : "";
}

std::string winIniDevice() {
  char device[300] = {};
  GetPrivateProfileStringA("Windows", "Device", "", device, sizeof device, "WIN.INI");
  return device;
}

std::vector<std::string> names(const char* list) {
  std::vector<std::string> out;
  for (const char* at = list; *at; at += std::strlen(at) + 1) out.emplace_back(at);
  return out;
}

qv::platform::system::OsProfile os(DWORD platform, DWORD major, DWORD minor) {
  qv::platform::system::OsProfile p;
  p.platformId = platform;
  p.major = major;
  p.minor = minor;
  p.servicePack.clear();
  return p;
}
const auto kWin98 = os(VER_PLATFORM_WIN32_WINDOWS, 4, 10);
const auto kNt4 = os(VER_PLATFORM_WIN32_NT, 4, 0);
const auto kWin2000 = os(VER_PLATFORM_WIN32_NT, 5, 0);
const auto kWinXp = os(VER_PLATFORM_WIN32_NT, 5, 1);

class PrinterTable : public ::testing::Test {
 protected:
  ScopedMachine machine;

  void SetUp() override {
    qv::setup::testing::prepareBaseMachine({u"USB001", u"FILE:"});
    qv::setup::testing::addOtherPrinter(machine);
    qv::setup::testing::copyMedium(machine, QV_SETUP_MEDIUM);
    qv::platform::drives::setProgramPath("D:\\Setup.exe");
    app = std::make_unique<CSetupApp>();
    app->silent = true;
    ASSERT_TRUE(GetSetupEnv().Init());
  }

  void TearDown() override {
    app.reset();
    qv::platform::drives::setProgramPath(nullptr);
    qv::platform::system_modules::resetMissing();
    qv::platform::system::resetOsProfile();
    qv::platform::locale::setDefaultLcids(0, 0);
    qv::platform::clock::runClock();
  }

  // A printer as the installer library leaves it: named after its driver.
  void installed(const std::string& driver, const char* port = "USB001") {
    sp::PrinterSpec p;
    p.name = p.driver = qv::platform::utf8ToUtf16(driver);
    p.port = qv::platform::utf8ToUtf16(port);
    ASSERT_TRUE(sp::addPrinter(p)) << driver;
  }

  PRINTER_DATA record(const std::string& driver, const std::string& name, bool isDefault, bool isInstalled) {
    PRINTER_DATA r;
    r.driverName = driver;
    r.printerName = name;
    r.defaultPrinter = isDefault;
    r.installed = isInstalled;
    return r;
  }

  std::string log() const { return readHost(machine.hostPath("C:\\WINDOWS\\Temp\\Setup.exe.log")); }

  std::unique_ptr<CSetupApp> app;
};

TEST_F(PrinterTable, NamesSharesAndPortsOfInstalledRecordsReachTheSpooler) {
  installed(kDriver);
  installed("Quorvin KD Fax");
  CMyPrinter& table = GetMyPrinter();
  PRINTER_DATA kd = record(kDriver, "Front Desk", false, true);
  kd.share = 1;
  kd.shareName = "frontdesk";
  kd.setPort = 1;
  kd.port = "LPT1:";
  PRINTER_DATA fax = record("Quorvin KD Fax", "Fax", false, false);  // not installed: left alone
  fax.share = 1;
  fax.shareName = "fax";
  ASSERT_TRUE(table.AddPrinterData(&kd));
  ASSERT_TRUE(table.AddPrinterData(&fax));

  EXPECT_TRUE(table.ApplyPrinterShares());
  EXPECT_TRUE(table.ApplyPrinterPorts());
  EXPECT_TRUE(table.ApplyPrinterNames());
  const auto front = printer("Front Desk");
  ASSERT_TRUE(front);
  EXPECT_EQ(front->port, "LPT1:");
  EXPECT_EQ(front->share, "frontdesk");
  EXPECT_TRUE(front->attributes & PRINTER_ATTRIBUTE_SHARED);
  const auto faxPrinter = printer("Quorvin KD Fax");
  ASSERT_TRUE(faxPrinter);
  EXPECT_EQ(faxPrinter->share, "");
  const std::string text = log();
  EXPECT_NE(text.find("Share Quorvin KD Series Printer with frontdesk share name successfully!"), std::string::npos);
  EXPECT_NE(text.find("Set Quorvin KD Series Printer port as LPT1: successfully!"), std::string::npos);
  EXPECT_NE(text.find("Set Quorvin KD Series Printer name as Front Desk successfully!"), std::string::npos);

  // A port that is not there fails and says so; the printer keeps its own.
  PRINTER_DATA faxOnCom;
  ASSERT_TRUE(table.GetPrinterData(1, &faxOnCom));
  faxOnCom.setPort = 1;
  faxOnCom.port = "COM7:";
  ASSERT_TRUE(table.SetPrinterData(&faxOnCom));
  EXPECT_TRUE(table.ApplyPrinterPorts());
  EXPECT_NE(log().find("Set Quorvin KD Fax printer port to COM7: => fail"), std::string::npos);
  EXPECT_EQ(printer("Quorvin KD Fax")->port, "USB001");
}

TEST_F(PrinterTable, RenamingChecksNamesBeforeTheSpooler) {
  installed(kDriver);
  struct Case {
    const char* what;
    const char* from;
    const char* to;
    bool result;
    const char* after;  // the printer then found, or nullptr
  };
  const Case cases[] = {
      {"equal in any case: nothing opened, so no printer needed", "No Such Printer", "NO SUCH printer", true,
       nullptr},
      {"empty new name", kDriver, "", false, kDriver},
      {"no printer of that name", "No Such Printer", "Other", false, nullptr},
      {"another printer's name in other case", kDriver, "OFFICE laser", false, kDriver},
      {"a free name", kDriver, "Front Desk", true, "Front Desk"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(SetPrinterName(c.from, c.to), c.result);
    if (c.after) {
      EXPECT_TRUE(printer(c.after));
    }
  }
  EXPECT_EQ(log().find("OpenPrinter (No Such Printer)"), log().rfind("OpenPrinter (No Such Printer)"))
      << "the equal names opened nothing";
  EXPECT_TRUE(printer(kOtherPrinter));
}

TEST_F(PrinterTable, DefaultPrinterOverEveryFamily) {
  installed(kDriver);
  struct Case {
    const char* what;
    qv::platform::system::OsProfile system;
    bool exportMissing;
    bool devicesLine;
    bool result;
    const char* spoolerDefault;  // the spooler's default afterwards
    const char* device;          // WIN.INI's [Windows] Device afterwards
  };
  const Case cases[] = {
      {"9x: the printer's default attribute", kWin98, false, true, true, kDriver, ""},
      {"NT 4: WIN.INI from the Devices line", kNt4, false, true, true, "", "Quorvin KD Series,winspool,USB001"},
      {"NT 4 without a Devices line", kNt4, false, false, false, "", ""},
      {"2000 and later: the spooler's call", kWinXp, false, true, true, kDriver, ""},
      {"2000 without the export: WIN.INI", kWin2000, true, true, true, "", "Quorvin KD Series,winspool,USB001"},
      {"any other family", os(0, 1, 0), false, true, false, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(WriteProfileStringA("Windows", "Device", nullptr));
    ASSERT_TRUE(sp::setPrinterAttributes(qv::platform::utf8ToUtf16(kDriver), 0, PRINTER_ATTRIBUTE_DEFAULT));
    ASSERT_EQ(CRegistry::SetValue("Software\\Microsoft\\Windows NT\\CurrentVersion\\Devices", kDriver,
                                  c.devicesLine ? "winspool,USB001" : "", HKEY_CURRENT_USER),
              0u);
    qv::platform::system::setOsProfile(c.system);
    qv::platform::system_modules::setFunctionMissing("winspool", "SetDefaultPrinterA", c.exportMissing);
    const size_t broadcasts = qv::platform::user32::broadcasts().size();

    EXPECT_EQ(SetDefaultPrinter(kDriver), c.result);
    EXPECT_EQ(defaultPrinter(), c.spoolerDefault);
    EXPECT_EQ(winIniDevice(), c.device);
    const auto sent = qv::platform::user32::broadcasts();
    ASSERT_EQ(sent.size(), broadcasts + (c.result ? 1 : 0));
    if (c.result) {
      EXPECT_EQ(sent.back().message, WM_WININICHANGE);
      EXPECT_EQ(sent.back().text, "Windows");
    }
    const std::string text = log();
    EXPECT_EQ(text.rfind(c.result ? "Set Default Printer (Quorvin KD Series) Success"
                                  : "Set Default Printer (Quorvin KD Series) fail"),
              text.rfind("Set Default Printer (Quorvin KD Series)"));
  }
}

TEST_F(PrinterTable, TheLaterOfTwoDefaultRecordsBecomesTheDefault) {
  installed(kDriver);
  installed("Quorvin KD Fax");
  CMyPrinter& table = GetMyPrinter();
  EXPECT_FALSE(table.ApplyDefaultPrinter(true)) << "empty table";
  PRINTER_DATA first = record(kDriver, "Front Desk", true, true);
  PRINTER_DATA second = record("Quorvin KD Fax", "Fax", true, true);
  PRINTER_DATA notInstalled = record(kOtherPrinter, "Office", true, false);
  for (PRINTER_DATA* r : {&first, &second, &notInstalled}) ASSERT_TRUE(table.AddPrinterData(r));
  EXPECT_TRUE(table.ApplyDefaultPrinter(false));
  EXPECT_EQ(defaultPrinter(), "Quorvin KD Fax");
  ASSERT_TRUE(SetPrinterName("Quorvin KD Fax", "Fax"));
  EXPECT_TRUE(table.ApplyDefaultPrinter(true));
  EXPECT_EQ(defaultPrinter(), "Fax");
}

TEST_F(PrinterTable, ListsOfPrintersAndPorts) {
  installed(kDriver);
  std::vector<char> list(kPrinterListBytes, 0);
  EXPECT_EQ(CMyPrinter::MyGetPrinterInPC(list.data()), 2);
  EXPECT_EQ(names(list.data()), (std::vector<std::string>{kOtherPrinter, kDriver}));

  // Serial ports never listed, in any case.
  ASSERT_TRUE(sp::addPort(u"com3:"));
  std::fill(list.begin(), list.end(), 0);
  int count = -1;
  ASSERT_TRUE(EnumPortNames(list.data(), &count));
  EXPECT_EQ(names(list.data()), (std::vector<std::string>{"USB001", "FILE:", "LPT1:"}));
  EXPECT_EQ(count, 3);

  // Ports past the caller's 16 KB are left out, whole.
  const std::u16string padding(200, u'p');
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(sp::addPort(padding + qv::platform::utf8ToUtf16(std::to_string(i))));
  std::vector<char> guarded(kPrinterListBytes + 64, '\x7f');
  std::fill(guarded.begin(), guarded.begin() + kPrinterListBytes, 0);
  ASSERT_TRUE(EnumPortNames(guarded.data(), &count));
  const auto listed = names(guarded.data());
  EXPECT_EQ(static_cast<int>(listed.size()), count);
  EXPECT_LT(count, 103);
  EXPECT_GT(count, 70);
  EXPECT_EQ(listed.back(), std::string(200, 'p') + std::to_string(count - 4));
  for (size_t i = kPrinterListBytes; i < guarded.size(); ++i) ASSERT_EQ(guarded[i], '\x7f') << i;
}

TEST_F(PrinterTable, DefaultFallbackWantsTheDefaultBitAlone) {
  installed(kDriver);
  ASSERT_TRUE(SetDefaultPrinterA(kOtherPrinter));
  std::string name;
  ASSERT_TRUE(CMyPrinter::MyGetDefaultPrinter(name));
  EXPECT_EQ(name, kOtherPrinter);

  qv::platform::system_modules::setFunctionMissing("Winspool.drv", "GetDefaultPrinterA", true);
  name.clear();
  EXPECT_FALSE(CMyPrinter::MyGetDefaultPrinter(name)) << "the default printer is also a local one";
  ASSERT_TRUE(sp::setPrinterAttributes(qv::platform::utf8ToUtf16(kDriver), PRINTER_ATTRIBUTE_DEFAULT,
                                       PRINTER_ATTRIBUTE_LOCAL));
  ASSERT_TRUE(CMyPrinter::MyGetDefaultPrinter(name));
  EXPECT_EQ(name, kDriver);
}

TEST_F(PrinterTable, NameInUseIgnoresTheOwnNameInAnyCase) {
  installed(kDriver);
  CMyPrinter& table = GetMyPrinter();
  PRINTER_DATA fax = record("Quorvin KD Fax", "Fax", false, true);
  ASSERT_TRUE(table.AddPrinterData(&fax));
  struct Case {
    const char* name;
    const char* own;
    bool inUse;
  };
  for (const Case& c : {Case{"office LASER", "Office Laser", false}, Case{"Office Laser", "Front Desk", true},
                        Case{"QUORVIN KD FAX", "", true}, Case{"Quorvin KD Fax", "quorvin kd fax", false},
                        Case{"Nobody", "", false}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(table.IsPrinterNameInUse(c.name, c.own), c.inUse);
  }
}

TEST_F(PrinterTable, DriverInfReachesTheSystemByFamilyAndSignature) {
  const std::string inf = "D:\\Driver\\WinXP\\qvkd.inf";
  const std::string installedInf = std::string(kInstallDir) + "\\Driver\\WinXP\\qvkd.inf";
  const std::string infText = readHost(machine.hostPath(inf));
  machine.writeFile(installedInf, infText);
  struct Case {
    const char* what;
    qv::platform::system::OsProfile system;
    bool isSigned;
    bool setSourcePath;
    bool result;
    const char* infFolderFile;  // what the INF folder then holds, or ""
    bool driverFolder;          // the INF's folder copied under the system's drivers
  };
  const Case cases[] = {
      {"XP, signed: from the install folder as an OEM INF", kWinXp, true, false, true, "oem0.inf", false},
      {"XP, unsigned", kWinXp, false, false, false, "", false},
      {"XP, unsigned, source path", kWinXp, false, true, false, "qvkd.inf", true},
      {"2000, unsigned: the INF alone", kWin2000, false, false, true, "qvkd.inf", false},
      {"98, signed: the INF alone", kWin98, true, false, true, "qvkd.inf", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(machine.hostPath("C:\\WINDOWS\\inf"));
    std::filesystem::remove_all(machine.hostPath("C:\\WINDOWS\\system32\\drivers\\Quorvin"));
    const std::string catalog = c.isSigned ? "qvkd.cat" : "";
    for (const std::string& folder : {std::string("D:\\Driver\\WinXP"), std::string(kInstallDir) + "\\Driver\\WinXP"}) {
      if (c.isSigned) {
        machine.writeFile(folder + "\\qvkd.cat", "catalog");
      } else {
        std::filesystem::remove(machine.hostPath(folder + "\\qvkd.cat"));
      }
    }
    const std::string withCatalog = infText + "\r\n[Version]\r\nCatalogFile=qvkd.cat\r\n";
    machine.writeFile(inf, withCatalog);
    machine.writeFile(installedInf, withCatalog);
    qv::platform::system::setOsProfile(c.system);
    GetOptions().setSourcePath = c.setSourcePath;

    EXPECT_EQ(CMyPrinter::CopyOemInf(inf.c_str(), ""), c.result);
    const std::string folderFile = std::string("C:\\WINDOWS\\inf\\") + c.infFolderFile;
    if (*c.infFolderFile) {
      EXPECT_EQ(readHost(machine.hostPath(folderFile)), withCatalog);
    } else {
      EXPECT_FALSE(std::filesystem::exists(machine.hostPath("C:\\WINDOWS\\inf\\oem0.inf")));
    }
    EXPECT_EQ(std::filesystem::exists(machine.hostPath("C:\\WINDOWS\\system32\\drivers\\Quorvin\\qvkd.inf")),
              c.driverFolder);
    if (c.isSigned && c.system.major == 5) {
      EXPECT_TRUE(CMyPrinter::CopyOemInf(inf.c_str(), "")) << "already there counts as done";
      EXPECT_FALSE(std::filesystem::exists(machine.hostPath("C:\\WINDOWS\\inf\\oem1.inf")));
    }
  }
  EXPECT_NE(log().find("[D:\\Driver\\WinXP\\qvkd.inf] inf is signed"), std::string::npos);
  EXPECT_NE(log().find("[D:\\Driver\\WinXP\\qvkd.inf] inf is unsigned"), std::string::npos);
}

}  // namespace
}  // namespace printer_table_test
