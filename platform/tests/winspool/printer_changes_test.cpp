// Changing printers through a handle (SetPrinter level 2 in both forms), the
// ANSI open and read, the default printer and the local port monitor as the
// built-in "WinSpool.drv" gives them, and the journal of broadcasts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/lasterror.h"
#include "platform/machine/spooler_admin.h"
#include "platform/machine/test_machine.h"
#include "platform/modules.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "platform/spooler.h"
#include "platform/testing/switches.h"
#include "platform/window.h"

namespace qv::platform {
namespace printer_changes {

namespace sp = spooler;

constexpr char kDevicesKey[] = "Software\\Microsoft\\Windows NT\\CurrentVersion\\Devices";

std::string devicesValue(const char* printer) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kDevicesKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return "<no key>";
  char text[600] = {};
  DWORD size = sizeof text - 1;
  const LONG r = RegQueryValueExA(key, printer, nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size);
  RegCloseKey(key);
  return r == ERROR_SUCCESS ? std::string(text) : "<none>";
}

struct Printer2 {
  std::vector<BYTE> bytes;
  PRINTER_INFO_2A& info() { return *reinterpret_cast<PRINTER_INFO_2A*>(bytes.data()); }
};

Printer2 readPrinter(HANDLE h) {
  Printer2 p;
  DWORD needed = 0;
  EXPECT_FALSE(GetPrinterA(h, 2, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  p.bytes.assign(needed, 0);
  EXPECT_TRUE(GetPrinterA(h, 2, p.bytes.data(), needed, &needed));
  return p;
}

class PrinterChanges : public ::testing::Test {
 protected:
  ScopedMachine machine;
  HANDLE admin = nullptr;

  void SetUp() override {
    for (const char16_t* port : {u"USB001", u"LPT1:", u"FILE:"}) ASSERT_TRUE(sp::addPort(port));
    for (const char16_t* name : {u"QV kd Series", u"Other Printer"}) {
      sp::PrinterSpec p;
      p.name = name;
      p.port = u"USB001";
      p.driver = name;
      ASSERT_TRUE(sp::addPrinter(p));
    }
    char name[] = "qv KD series";
    char raw[] = "RAW";
    PRINTER_DEFAULTSA defaults{raw, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterA(name, &admin, &defaults));
  }
  void TearDown() override {
    if (admin) ClosePrinter(admin);
  }
};

TEST_F(PrinterChanges, Level2ChangesNamePortShareAndAttributes) {
  EXPECT_EQ(devicesValue("QV kd Series"), "winspool,USB001");
  Printer2 p = readPrinter(admin);
  EXPECT_STREQ(p.info().pPrinterName, "QV kd Series");
  EXPECT_STREQ(p.info().pPortName, "USB001");
  char name[] = "Office";
  char port[] = "lpt1:";
  char share[] = "office";
  p.info().pPrinterName = name;
  p.info().pPortName = port;
  p.info().pShareName = share;
  p.info().pSecurityDescriptor = nullptr;  // keeps the printer's
  p.info().Attributes |= PRINTER_ATTRIBUTE_SHARED | PRINTER_ATTRIBUTE_DEFAULT;
  ASSERT_TRUE(SetPrinterA(admin, 2, p.bytes.data(), 0)) << GetLastError();

  Printer2 after = readPrinter(admin);
  EXPECT_STREQ(after.info().pPrinterName, "Office");
  EXPECT_STREQ(after.info().pPortName, "LPT1:") << "the port keeps its own spelling";
  EXPECT_STREQ(after.info().pShareName, "office");
  EXPECT_EQ(after.info().Attributes & (PRINTER_ATTRIBUTE_SHARED | PRINTER_ATTRIBUTE_DEFAULT),
            PRINTER_ATTRIBUTE_SHARED | PRINTER_ATTRIBUTE_DEFAULT);
  EXPECT_EQ(devicesValue("QV kd Series"), "<none>");
  EXPECT_EQ(devicesValue("Office"), "winspool,LPT1:");
  char chars[300] = {};
  DWORD n = sizeof chars;
  ASSERT_TRUE(GetDefaultPrinterA(chars, &n));
  EXPECT_STREQ(chars, "Office");
}

TEST_F(PrinterChanges, RefusedChangesLeaveThePrinterAsItWas) {
  HANDLE other = nullptr;
  char otherName[] = "Other Printer";
  PRINTER_DEFAULTSA all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  ASSERT_TRUE(OpenPrinterA(otherName, &other, &all));
  Printer2 shared = readPrinter(other);
  char taken[] = "Taken";
  shared.info().pShareName = taken;
  shared.info().Attributes |= PRINTER_ATTRIBUTE_SHARED;
  ASSERT_TRUE(SetPrinterA(other, 2, shared.bytes.data(), 0));
  ClosePrinter(other);

  struct Case {
    const char* what;
    const char* name;
    const char* port;
    const char* share;
    DWORD attributes;
    DWORD error;
  };
  const Case cases[] = {
      {"another printer's name in other case", "OTHER printer", nullptr, nullptr, 0, ERROR_PRINTER_ALREADY_EXISTS},
      {"a comma in the name", "a,b", nullptr, nullptr, 0, ERROR_INVALID_PRINTER_NAME},
      {"a backslash in the name", "a\\b", nullptr, nullptr, 0, ERROR_INVALID_PRINTER_NAME},
      {"an unknown port", nullptr, "COM9:", nullptr, 0, ERROR_UNKNOWN_PORT},
      {"an empty port", nullptr, "", nullptr, 0, ERROR_INVALID_PARAMETER},
      {"a share name another shares under", nullptr, nullptr, "TAKEN", PRINTER_ATTRIBUTE_SHARED,
       ERROR_INVALID_SHARENAME},
      {"shared without a share name", nullptr, nullptr, "", PRINTER_ATTRIBUTE_SHARED, ERROR_INVALID_SHARENAME},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Printer2 p = readPrinter(admin);
    p.info().pPrinterName = const_cast<char*>(c.name);
    p.info().pPortName = const_cast<char*>(c.port);
    p.info().pShareName = const_cast<char*>(c.share);
    p.info().Attributes |= c.attributes;
    EXPECT_FALSE(SetPrinterA(admin, 2, p.bytes.data(), 0));
    EXPECT_EQ(GetLastError(), c.error);
    Printer2 after = readPrinter(admin);
    EXPECT_STREQ(after.info().pPrinterName, "QV kd Series");
    EXPECT_STREQ(after.info().pPortName, "USB001");
    EXPECT_EQ(after.info().Attributes & PRINTER_ATTRIBUTE_SHARED, 0u);
  }

  // A handle opened for use only changes nothing; a data type other than RAW
  // opens nothing.
  HANDLE user = nullptr;
  char name[] = "QV kd Series";
  ASSERT_TRUE(OpenPrinterA(name, &user, nullptr));
  Printer2 p = readPrinter(user);
  EXPECT_FALSE(SetPrinterA(user, 2, p.bytes.data(), 0));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  ClosePrinter(user);
  char emf[] = "NT EMF 1.008";
  PRINTER_DEFAULTSA wrongType{emf, nullptr, PRINTER_ALL_ACCESS};
  EXPECT_FALSE(OpenPrinterA(name, &user, &wrongType));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_DATATYPE);
}

TEST_F(PrinterChanges, BuiltInWinSpoolSetsAndGetsTheDefault) {
  for (const char* library : {"WinSpool.drv", "Winspool.drv"}) {
    SCOPED_TRACE(library);
    HMODULE m = LoadLibraryA(library);
    ASSERT_NE(m, nullptr);
    auto set = reinterpret_cast<BOOL (*)(LPCSTR)>(reinterpret_cast<void (*)()>(GetProcAddress(m, "SetDefaultPrinterA")));
    auto get = reinterpret_cast<BOOL (*)(LPSTR, LPDWORD)>(
        reinterpret_cast<void (*)()>(GetProcAddress(m, "GetDefaultPrinterA")));
    ASSERT_TRUE(set && get);
    ASSERT_TRUE(set("other printer"));
    char name[8] = {};
    DWORD chars = sizeof name;
    EXPECT_FALSE(get(name, &chars)) << "too small";
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(chars, sizeof "Other Printer");
    char whole[64] = {};
    chars = sizeof whole;
    ASSERT_TRUE(get(whole, &chars));
    EXPECT_STREQ(whole, "Other Printer");
    EXPECT_FALSE(set("No Such Printer"));
    FreeLibrary(m);
  }
  system_modules::setFunctionMissing("winspool.drv", "SetDefaultPrinterA", true);
  HMODULE m = LoadLibraryA("WinSpool.drv");
  EXPECT_EQ(GetProcAddress(m, "SetDefaultPrinterA"), nullptr);
  FreeLibrary(m);
  system_modules::resetMissing();
}

TEST_F(PrinterChanges, LocalPortMonitorAddsAndDeletesPorts) {
  const auto ports = [] {
    DWORD needed = 0, count = 0;
    EnumPortsA(nullptr, 1, nullptr, 0, &needed, &count);
    std::vector<BYTE> buffer(needed);
    EXPECT_TRUE(EnumPortsA(nullptr, 1, buffer.data(), needed, &needed, &count));
    std::vector<std::string> names;
    for (DWORD i = 0; i < count; ++i) names.push_back(reinterpret_cast<PORT_INFO_1A*>(buffer.data())[i].pName);
    return names;
  };
  HANDLE xcv = nullptr;
  char monitor[] = ",XcvMonitor Local Port";
  PRINTER_DEFAULTSA defaults{nullptr, nullptr, SERVER_ACCESS_ADMINISTER};
  ASSERT_TRUE(OpenPrinterA(monitor, &xcv, &defaults));
  DWORD needed = 0;
  EXPECT_FALSE(GetPrinterA(xcv, 2, nullptr, 0, &needed)) << "a monitor's handle is no printer's";
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

  const auto call = [&](const char16_t* command, std::u16string input, DWORD bytes) {
    DWORD status = 12345, out = 0;
    EXPECT_TRUE(XcvDataW(xcv, command, reinterpret_cast<BYTE*>(input.data()), bytes, nullptr, 0, &out, &status));
    return status;
  };
  const std::u16string port = u"\\\\server\\kd";
  const auto whole = static_cast<DWORD>((port.size() + 1) * sizeof(char16_t));
  EXPECT_EQ(call(u"AddPort", port, whole), ERROR_SUCCESS);
  EXPECT_EQ(ports().back(), "\\\\server\\kd");
  EXPECT_EQ(call(u"AddPort", port, whole), ERROR_ALREADY_EXISTS);
  EXPECT_EQ(call(u"AddPort", u"NOEND", 10), ERROR_INVALID_PARAMETER) << "no terminator in the bytes given";
  EXPECT_EQ(call(u"ConfigureLPTPortCommandOK", port, whole), ERROR_NOT_SUPPORTED);
  EXPECT_EQ(call(u"DeletePort", u"USB001", 14), ERROR_BUSY) << "a printer uses it";
  EXPECT_EQ(call(u"DeletePort", port, whole), ERROR_SUCCESS);
  EXPECT_EQ(call(u"DeletePort", port, whole), ERROR_UNKNOWN_PORT);
  ClosePrinter(xcv);

  char other[] = ",XcvMonitor Standard TCP/IP Port";
  EXPECT_FALSE(OpenPrinterA(other, &xcv, &defaults));
  std::u16string name = u"IP_192.0.2.10";
  PORT_INFO_1W info{name.data()};
  std::u16string local = u"local port";
  ASSERT_TRUE(AddPortExW(nullptr, 1, reinterpret_cast<BYTE*>(&info), local.data()));
  EXPECT_EQ(ports().back(), "IP_192.0.2.10");
  EXPECT_FALSE(AddPortExW(nullptr, 1, reinterpret_cast<BYTE*>(&info), local.data()));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  std::u16string tcp = u"Standard TCP/IP Port";
  EXPECT_FALSE(AddPortExW(nullptr, 1, reinterpret_cast<BYTE*>(&info), tcp.data()));
  EXPECT_FALSE(AddPortExW(nullptr, 2, reinterpret_cast<BYTE*>(&info), local.data()));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_LEVEL);
}

TEST_F(PrinterChanges, ProfileWritesAndBroadcastsAreSeen) {
  machine.writeFile("C:\\WINDOWS\\WIN.INI", "[windows]\r\nload=\r\n");
  ASSERT_TRUE(WriteProfileStringA("Windows", "Device", "Office,winspool,LPT1:"));
  char device[100] = {};
  GetPrivateProfileStringA("windows", "device", "", device, sizeof device, "WIN.INI");
  EXPECT_STREQ(device, "Office,winspool,LPT1:");
  ASSERT_TRUE(SendNotifyMessageA(HWND_BROADCAST, WM_WININICHANGE, 0, reinterpret_cast<LPARAM>("Windows")));
  const auto sent = user32::broadcasts();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].message, WM_WININICHANGE);
  EXPECT_EQ(sent[0].text, "Windows");
}

}  // namespace printer_changes
}  // namespace qv::platform
