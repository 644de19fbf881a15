// Install items, item types and the printer table, on the test medium in
// drive D: (Windows XP in German) as the setup program loads them.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "engine/cmd_operator.h"
#include "engine/item.h"
#include "engine/my_printer.h"
#include "engine/registry_utils.h"
#include "engine/setup_env.h"
#include "engine/setup_globals.h"
#include "platform/file_ops.h"
#include "platform/files.h"
#include "platform/modules.h"
#include "platform/machine/clock.h"
#include "platform/locale_info.h"
#include "platform/registry.h"
#include "platform/security.h"
#include "platform/process.h"
#include "platform/spooler.h"
#include "platform/machine/spooler_admin.h"
#include "platform/system_info.h"
#include "platform/machine/test_machine.h"
#include "support/setup_machine.h"
#include "platform/machine/wide.h"
#include "platform/testing/switches.h"

namespace items_test {
namespace {

using qv::setup::testing::readHost;

namespace fs = std::filesystem;
using qv::platform::ScopedMachine;

constexpr const char* kInstalling = "Software\\Quorvin\\Quorvin Printer Installer Program\\Installing";
constexpr const char* kInstalled = "Software\\Quorvin\\Quorvin Printer Installer Program\\Installed";
constexpr const char* kInstallDir = "C:\\Program Files\\Quorvin\\Quorvin Printer Installer Program\\Install";

std::string text(const std::string& key, const char* value) { return qv::setup::testing::registryText(key, value); }
DWORD number(const std::string& key, const char* value) { return qv::setup::testing::registryNumber(key, value); }

// Sets a result or text of the helper stand-ins (fake_helper.cpp).
void setHelper(const char16_t* name, DWORD value) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\QvTest\\HelperResults", 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  RegCloseKey(key);
}
void setHelperText(const char* name, const char* value) {
  ASSERT_EQ(CRegistry::SetValue("Software\\QvTest\\HelperResults", name, value, HKEY_LOCAL_MACHINE), 0u);
}

class Items : public ::testing::Test {
 protected:
  ScopedMachine machine;

  void SetUp() override {
    qv::setup::testing::prepareBaseMachine({u"LPT1:"});
    qv::setup::testing::copyMedium(machine, QV_SETUP_MEDIUM);
    qv::setup::testing::installFakeLibraries(machine, QV_SETUP_FAKES, {"qxutil", "qxNetMan"});
    qv::platform::drives::setProgramPath("D:\\Setup.exe");
  }

  void TearDown() override {
    op.reset();
    app.reset();
    qv::platform::drives::setProgramPath(nullptr);
    qv::platform::system::resetOsProfile();
    qv::platform::locale::setDefaultLcids(0, 0);
    qv::platform::clock::runClock();
  }

  void editData(const std::string& from, const std::string& to) {
    const std::string host = machine.hostPath("D:\\Setup.dat");
    std::string content = readHost(host);
    const size_t at = content.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    content.replace(at, from.size(), to);
    machine.writeFile("D:\\Setup.dat", content);
  }

  // Starts the context and loads the item list.
  void load() {
    app = std::make_unique<CSetupApp>();
    app->silent = true;
    ASSERT_TRUE(GetSetupEnv().Init());
    op = std::make_unique<CCmdOperator>();
    ASSERT_TRUE(GetItems().LoadItems(nullptr));
  }

  ITEM_RECORD& item(const char* section) {
    const int at = GetItems().FindItem(section);
    EXPECT_GE(at, 0) << section;
    return *GetItems().GetItemAt(at < 0 ? 0 : at);
  }

  std::string log() const { return readHost(machine.hostPath("C:\\WINDOWS\\Temp\\Setup.exe.log")); }

  std::unique_ptr<CSetupApp> app;
  std::unique_ptr<CCmdOperator> op;
};

TEST_F(Items, LoadingKeepsWhatThisSystemCanInstall) {
  load();
  CItem& items = GetItems();
  ASSERT_EQ(items.GetItemCount(), 3);
  EXPECT_EQ(items.GetItemAt(0)->sectionName, "PRINTER_KD");
  EXPECT_EQ(items.GetItemAt(1)->sectionName, "STATUS_MONITOR");
  EXPECT_EQ(items.GetItemAt(2)->sectionName, "USER_MANUAL");
  EXPECT_EQ(items.FindItem("user_manual"), 2);
  EXPECT_EQ(items.FindItem("LEGACY_TOOL"), -1);
  EXPECT_EQ(items.GetItem(3), nullptr);
  const std::string l = log();
  for (const char* line : {"]   LEGACY_TOOL is not available in this OS(WINXP)\r\n",
                           "]  [Online Help] Inf name[] and installation command[] are invalid!!!\r\n",
                           "]  Online Help item is not available!!\r\n",
                           "]  Quorvin KD Printer Driver item is available!!\r\n"})
    EXPECT_NE(l.find(line), std::string::npos) << line << l;
  EXPECT_EQ(items.GetUninstallKeySection(), "ADD_REG.UNINSTKEY");

  // The INF-only printer item takes the installer of its INF's class, the
  // Windows XP variant of its INF and the driver switch; the type whose
  // installer is missing was dropped.
  EXPECT_EQ(items.GetItemTypeCount(), 1);
  const ITEM_RECORD& printer = item("PRINTER_KD");
  EXPECT_TRUE(printer.infTyped);
  EXPECT_EQ(printer.infFile, "D:\\Driver\\WinXP\\qvkd.inf");
  EXPECT_EQ(printer.copiedInfPath, std::string(kInstallDir) + "\\Driver\\WinXP\\qvkd.inf");
  EXPECT_EQ(printer.installCommand, std::string(kInstallDir) + "\\data\\qxprinst.exe");
  EXPECT_EQ(printer.uninstallCommand, printer.installCommand);
  EXPECT_EQ(printer.installParams, "/IN \"D:\\Driver\\WinXP\\qvkd.inf\" /C \"" + printer.copiedInfPath +
                                       "\" /O \"Quorvin KD Series\"");
  EXPECT_EQ(printer.uninstallParams, "/UN \"D:\\Driver\\WinXP\\qvkd.inf\" /O \"Quorvin KD Series\"");
  EXPECT_EQ(printer.checkType, kCheckChecked);
  EXPECT_EQ(printer.languageAbbr, "GR");
  EXPECT_EQ(item("USER_MANUAL").checkType, kCheckUnchecked);
  // Not installed yet: neither the driver, the UninstallInfo value nor an
  // Installed record exists.
  EXPECT_FALSE(items.HasInstalledItem());
}

TEST_F(Items, RecordsCarryWhatTheInstallerLibraryReads) {
  load();
  CItem& items = GetItems();
  for (int i = 0; i < items.GetItemCount(); ++i) items.GetItemAt(i)->checked = 1;
  ASSERT_TRUE(items.WriteAllItemRecords());

  const std::string monitor = std::string(kInstalling) + "\\Items\\STATUS_MONITOR";
  EXPECT_EQ(text(monitor, "Item_Name"), "STATUS_MONITOR");
  EXPECT_EQ(text(monitor, "InstCmd"), "D:\\data\\Monitor\\qxsmsetup.exe");
  EXPECT_EQ(text(monitor, "InstParam"), "/S /LANG=GR");  // two lines, one blank between
  EXPECT_EQ(text(monitor, "Uninstall_Value_Name"), "StatusMonitor");
  EXPECT_EQ(text(monitor, "WaitRegIntData"), "(missing)");  // 65535 counts as not given
  EXPECT_EQ(number(monitor, "WaitRegIntData"), 0xDEADBEEFu);
  EXPECT_EQ(number(monitor, "Success_Return"), 0u);
  EXPECT_EQ(number(monitor, "LangCode"), 0x0407u);
  EXPECT_EQ(number(monitor, "InstallNow"), 1u);
  EXPECT_EQ(number(monitor, "Printer"), 0xDEADBEEFu);  // not a printer item

  const std::string printer = std::string(kInstalling) + "\\Items\\PRINTER_KD";
  EXPECT_EQ(text(printer, "Driver_Name"), "Quorvin KD Series");
  EXPECT_EQ(number(printer, "Printer"), 1u);
  EXPECT_EQ(text(printer, "Printer_Name"), "Quorvin KD");
  EXPECT_EQ(text(kInstalling, "Default_Printer"), "Quorvin KD");
  EXPECT_EQ(text(printer, "Inf_Path"), "D:\\Driver\\WinXP\\qvkd.inf");
  EXPECT_EQ(number(printer, "Share"), 0u);
  EXPECT_EQ(text(printer, "UninstParam"), "/UN \"D:\\Driver\\WinXP\\qvkd.inf\" /O \"Quorvin KD Series\"");

  // The copy list of checked items and the default list.
  const std::string copy = std::string(kInstalling) + "\\CopyFiles\\MONITOR_FILES";
  ASSERT_TRUE(items.WriteAllCopyFileInfo());
  EXPECT_EQ(text(copy, "Src"), "D:\\data\\Monitor\\files");
  EXPECT_EQ(number(copy, "CopySubDir"), 1u);
  EXPECT_EQ(number(copy, "Delete"), 1u);
}

TEST_F(Items, InstalledIsFoundByDriverValueOrInstallerMark) {
  load();
  CItem& items = GetItems();
  struct Case {
    const char* name;
    std::function<void()> install;
    const char* section;
  };
  const std::string manual = std::string(kInstalled) + "\\Items\\USER_MANUAL";
  const Case cases[] = {
      {"driver",
       [] {
         qv::platform::spooler::DriverSpec driver;
         driver.name = u"quorvin kd series";
         qv::platform::spooler::addPrinterDriver(driver);
       },
       "PRINTER_KD"},
      {"UninstallInfo value",
       [] {
         CRegistry::SetValue("Software\\Quorvin\\Quorvin Printer Installer Program\\UninstallInfo", "StatusMonitor",
                             "x", HKEY_LOCAL_MACHINE);
       },
       "STATUS_MONITOR"},
      {"InstallNow 2", [&] { CRegistry::SetValue(manual.c_str(), "InstallNow", 2, HKEY_LOCAL_MACHINE); },
       "USER_MANUAL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(items.IsItemInstalled(c.section, nullptr, false));
    c.install();
    EXPECT_TRUE(items.IsItemInstalled(c.section, nullptr, false));
  }
  EXPECT_TRUE(items.HasInstalledItem());
  // The Installed record goes with its item.
  EXPECT_TRUE(items.DeleteItemKey(2));
  EXPECT_FALSE(items.IsItemInstalled("USER_MANUAL", nullptr, false));
  EXPECT_FALSE(items.DeleteItemKey(3));
}

TEST_F(Items, DeviceCheckRunsOnlyWhenTheTypeIsAskedAgain) {
  editData("DEFAULT_INST_TYPE = UNCHK", "DEFAULT_INST_TYPE = DEVCHK\nDEVICE_STRING = kd series");
  struct Case {
    const char* name;
    DWORD portFound;
    const char* deviceId;
    int want;
  };
  const Case cases[] = {
      {"not connected", 0, "MFG:Quorvin;MDL:KD Series;", kCheckUnchecked},
      {"this model", 1, "MFG:Quorvin;MDL:KD Series;", kCheckChecked},
      {"another model", 1, "MFG:Quorvin;MDL:KF Series;", kCheckNo},
  };
  load();
  CItem& items = GetItems();
  // The device string is read after the check type at load time.
  EXPECT_EQ(item("USER_MANUAL").checkType, kCheckUnchecked);
  setHelper(u"GetDevicePort", 1);
  EXPECT_EQ(items.GetItemCheckType(2, false), kCheckUnchecked);  // no Install_Type: nothing is asked
  ASSERT_EQ(CRegistry::SetValue(kInstalling, "Install_Type", "DEFAULT_INST_TYPE", HKEY_LOCAL_MACHINE), 0u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setHelper(u"GetDevicePort", c.portFound);
    setHelperText("MyGetDeviceIDFromPort.Text", c.deviceId);
    EXPECT_EQ(items.GetItemCheckType(2, false), c.want);
    EXPECT_EQ(items.GetItemCheckType(2, true), c.want);  // kept
  }
}

TEST_F(Items, PortSwitchIsReplacedAtTheEnd) {
  struct Case {
    const char* name;
    DWORD setupType;
    const char* params;
    const char* port;
    bool ok;
    const char* want;
  };
  const Case cases[] = {
      {"old switch between others", 1, "/X /P\"LPT1:\" /Q", "USB001", true, "/X /Q /P\"USB001\""},
      {"old switch last, lower case", 3, "/X /p\"LPT1:\"", "USB001", true, "/X  /P\"USB001\""},
      {"no switch", 1, "/X", "USB001", true, "/X /P\"USB001\""},
      {"uninstall leaves it", 2, "/X /P\"LPT1:\"", "USB001", true, "/X /P\"LPT1:\""},
      {"quote in the port", 1, "/X", "USB\" /D \"", false, "/X"},
  };
  load();
  CItem& items = GetItems();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(CRegistry::SetValue(kInstalling, "Setup_Type", c.setupType, HKEY_LOCAL_MACHINE), 0u);
    items.SetPrinterData(GetMyPrinter(), false);
    GetMyPrinter().SetAllPrinterPort(c.port, true);
    ITEM_RECORD& printer = item("PRINTER_KD");
    printer.installParams = c.params;
    EXPECT_EQ(items.ReplacePortParam(0), c.ok);
    EXPECT_EQ(printer.installParams, c.want);
    if (c.ok && c.setupType != 2) {
      EXPECT_EQ(text(std::string(kInstalling) + "\\Items\\PRINTER_KD", "InstParam"), c.want);
    }
  }
  EXPECT_NE(log().find("Refused the port [USB\" /D \"]"), std::string::npos);
  EXPECT_TRUE(items.ReplacePortParam(1));  // not a printer item
  EXPECT_FALSE(items.ReplacePortParam(3));
}

TEST(InfInstallerArgs, PrinterSwitchReplacesAnOldOne) {
  struct Case {
    const char* params;
    int index;
    const char* driver;
    const char* want;
  };
  const Case cases[] = {
      {"/A /O \"old\" /B", -1, "Quorvin KD", "/A /B /O \"Quorvin KD\""},
      {"/A /o old", -1, " \"Quorvin KD\"\t", "/A  /O \"Quorvin KD\""},
      {"/A", -1, "", "/A"},
      {"/A /I 5 /B", 2, "Quorvin KD", "/A /B /I 2"},
      {"", 0, "", " /I 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params);
    std::string params = c.params;
    AppendInfInstallerArgs(params, c.index, c.driver);
    EXPECT_EQ(params, c.want);
  }
}

TEST_F(Items, IndexedPrinterItemGetsTheIndexSwitch) {
  editData("DEFAULT_PRINTER = 1\n", "DEFAULT_PRINTER = 1\nINDEX = 2\n");
  load();
  const ITEM_RECORD& printer = item("PRINTER_KD");
  EXPECT_EQ(printer.index, 2);
  EXPECT_EQ(printer.installParams.substr(printer.installParams.size() - 5), " /I 2");
  EXPECT_EQ(printer.uninstallParams.substr(printer.uninstallParams.size() - 5), " /I 2");
}

TEST_F(Items, PrinterTableHoldsTenAndQuotesOnlySafeNames) {
  load();
  CMyPrinter& printers = GetMyPrinter();
  ASSERT_TRUE(GetItems().SetPrinterData(printers, false));
  ASSERT_EQ(printers.GetCount(), 1);
  PRINTER_DATA record;
  ASSERT_TRUE(printers.GetPrinterData(0, &record));
  record.shareName = "KD";  // a share name without the share flag
  ASSERT_TRUE(printers.SetPrinterData(&record));
  std::string params;
  ASSERT_TRUE(printers.GetInstallParam(0, params));
  const std::string inf = std::string(kInstallDir) + "\\Driver\\WinXP\\qvkd.inf";
  EXPECT_EQ(params, "\"" + inf + "\" /M\"KD Series\" /V\"VID_2F1A&PID_0107\" /L\"GR\" /N\"Quorvin KD\" "
                    "/D /P\"FILE:\"");
  // Sharing and a port to set.
  record.share = 1;
  ASSERT_TRUE(printers.SetPrinterData(&record));
  printers.SetAllPrinterPort("USB001", true);
  ASSERT_TRUE(printers.GetInstallParam(0, params));
  EXPECT_EQ(params.substr(params.find("/D")), "/D /S\"KD\" /P\"USB001\"");
  ASSERT_TRUE(printers.GetUninstallParam(0, params));
  EXPECT_EQ(params, "\"" + inf + "\" /U");
  EXPECT_FALSE(printers.GetInstallParam(1, params));
  EXPECT_FALSE(printers.GetInstallParam(-1, params));

  // A name holding a double quote would close its piece and add switches.
  for (std::string PRINTER_DATA::*field : {&PRINTER_DATA::printerName, &PRINTER_DATA::shareName}) {
    PRINTER_DATA bad = record;
    bad.*field = "KD\" /U \"x";
    ASSERT_TRUE(printers.SetPrinterData(&bad));
    EXPECT_FALSE(printers.GetInstallParam(0, params));
  }
  EXPECT_NE(log().find("Refused the share name [KD\" /U \"x] of printer [Quorvin KD Series]"), std::string::npos);

  // Ten records at most; an eleventh changes nothing.
  PRINTER_DATA extra;
  extra.driverName = "Extra";
  for (int i = printers.GetCount(); i < kMaxPrinterRecords; ++i) EXPECT_TRUE(printers.AddPrinterData(&extra));
  EXPECT_FALSE(printers.AddPrinterData(&extra));
  EXPECT_FALSE(printers.AddPrinterData(nullptr));
  EXPECT_EQ(printers.GetCount(), kMaxPrinterRecords);
  ASSERT_TRUE(printers.GetPrinterData(9, &record));
  EXPECT_EQ(record.slotIndex, 9);
  EXPECT_FALSE(printers.GetPrinterData(10, &record));
}

}  // namespace
}  // namespace items_test
