// The six UI libraries through their exports and their plug-in object,
// loaded by name as the framework loads them.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "drvcommon/com_server.h"
#include "drvcommon/private_devmode.h"
#include "platform/lasterror.h"
#include "platform/registry.h"
#include "platform/spooler.h"
#include "platform/machine/test_machine.h"
#include "support/ui_library.h"
#include "models/ui_profile.h"
#include "uiplugin/events.h"
#include "uiplugin/model_exports.h"
#include "uiplugin/oem_inf.h"

namespace {

using qv::ui::testing::FakeDriverUi;
using qv::ui::testing::UiLibrary;
using Bytes = std::vector<BYTE>;

const char* const kPrefixes[] = {"qvkd", "qvkf", "qvrh", "qvrj", "qvrn", "qvrt"};

TEST(UiLibraries, LoadThroughTheirClassFactoryAndUnloadWhenReleased) {
  for (const char* prefix : kPrefixes) {
    SCOPED_TRACE(prefix);
    UiLibrary lib(prefix);
    ASSERT_NE(lib.ui(), nullptr);
    auto canUnloadNow = lib.proc<LPFNCANUNLOADNOW>("DllCanUnloadNow");
    ASSERT_NE(canUnloadNow, nullptr);
    EXPECT_EQ(canUnloadNow(), S_FALSE);

    FakeDriverUi driver;
    EXPECT_EQ(lib.ui()->PublishDriverInterface(&driver), S_OK);
    EXPECT_EQ(driver.refs, 2);
    DWORD needed = 0;
    DWORD signature = 0;
    EXPECT_EQ(lib.ui()->GetInfo(OEMGI_GETSIGNATURE, &signature, sizeof signature, &needed), S_OK);
    EXPECT_EQ(std::memcmp(&signature, "QVRD", 4), 0);

    // The strings of the resource script are in the library.
    std::array<WCHAR, 64> text{};
    EXPECT_GT(LoadStringW(lib.module(), 61, text.data(), text.size()), 0);
    EXPECT_EQ(std::u16string(text.data()), u"Bidirectional communication is off.");

    lib.releaseObject();
    EXPECT_EQ(driver.refs, 1) << "the driver interface is released with the object";
    EXPECT_EQ(canUnloadNow(), S_OK);
  }
}

TEST(UiLibraries, ClassFactoryRefusesOtherClassesAndInterfaces) {
  UiLibrary lib("qvkf");
  auto getClassObject = lib.proc<LPFNGETCLASSOBJECT>("DllGetClassObject");
  void* object = reinterpret_cast<void*>(1);
  EXPECT_EQ(getClassObject(qv::drv::CLSID_RenderPlugin, IID_IClassFactory, &object), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(object, nullptr);
  IClassFactory* factory = nullptr;
  ASSERT_EQ(getClassObject(qv::drv::CLSID_UiPlugin, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
  EXPECT_EQ(factory->CreateInstance(nullptr, qv::drv::IID_IPrintOemUni, &object), E_NOINTERFACE);
  factory->Release();
}

struct ModelExports {
  const char* prefix;
  Bytes formFeed;
  Bytes eject;
  std::vector<DWORD> alignCounts;
};

const ModelExports kExports[] = {
    {"qvkf", {0x1B, 0x2A, 0x07, 0x63}, {0x1B, 0x22, 0x80, 0x41, 0xA0, 0x00, 0x00, 0x83}, {1, 1, 4, 4, 0}},
    {"qvkd", {0x1B, 0x21, 0x00, 0x00, 0x00, 0x00, 0x00, 0x21}, {0x1B, 0x22, 0x80, 0x41, 0xA0, 0x00, 0x00, 0x83},
     {1, 1, 4, 0, 0}},
    {"qvrh", {0x1B, 0x2A, 0x07, 0x63}, {0x1B, 0x22, 0x80, 0x41, 0xA0, 0x00, 0x00, 0x83}, {0, 0, 5, 0}},
    {"qvrj", {0x1B, 0x2A, 0x07, 0x63}, {0x1B, 0x2A, 0x07, 0x65}, {0, 0, 4, 4}},
    {"qvrn", {0x1B, 0x21, 0x00, 0x00, 0x00, 0x00, 0x00, 0x21}, {0x1B, 0x22, 0x80, 0x41, 0xA0, 0x00, 0x00, 0x83},
     {1, 1, 4, 0}},
    {"qvrt", {0x1B, 0x21, 0x00, 0x00, 0x00, 0x00, 0x00, 0x21}, {0x1B, 0x22, 0x80, 0x41, 0xA0, 0x00, 0x00, 0x83},
     {1, 1, 4, 0}},
};

Bytes command(const UiLibrary& lib, const char* name) {
  using Command = DWORD (*)(BYTE*);
  Bytes buffer(16, 0xEE);
  const DWORD n = lib.proc<Command>(name)(buffer.data());
  EXPECT_EQ(buffer[n], 0xEE) << name << " wrote past its length";
  buffer.resize(n);
  return buffer;
}

TEST(UiLibraries, ExportCommandsCountsAndPrefix) {
  const Bytes endJob = {0x1B, 0x62, 0x00, 0x00, 0x00, 0x00, 0x00, 0x62};
  for (const ModelExports& m : kExports) {
    SCOPED_TRACE(m.prefix);
    UiLibrary lib(m.prefix);
    EXPECT_EQ(command(lib, "OEMFormFeedCmd"), m.formFeed);
    EXPECT_EQ(command(lib, "OEMEjectPageCmd"), m.eject);
    EXPECT_EQ(command(lib, "OEMEndPrintJobCmd"), endJob);

    std::vector<DWORD> counts(m.alignCounts.size() + 1, 0xEEEE);
    lib.proc<void (*)(DWORD*)>("OEMGetNumAlignValues")(counts.data());
    EXPECT_EQ(counts.back(), 0xEEEEu) << "more counts than the family has";
    counts.pop_back();
    EXPECT_EQ(counts, m.alignCounts);

    std::array<WCHAR, MAX_PATH> prefix{};
    lib.proc<LPWSTR (*)(LPWSTR)>("GetOEMPrefix")(prefix.data());
    EXPECT_EQ(std::u16string(prefix.data()), std::u16string(m.prefix, m.prefix + 4));
  }
  // rh's form feed with no buffer still reports its length.
  UiLibrary rh("qvrh");
  EXPECT_EQ(rh.proc<DWORD (*)(BYTE*)>("OEMFormFeedCmd")(nullptr), 4u);
}

TEST(UiLibraries, FeatureSwitchesAnswerExactlyTheModelsNumbers) {
  struct Case {
    const char* prefix;
    std::vector<DWORD> features;
    DWORD leftCaps, rightCaps;
  };
  const Case cases[] = {{"qvkf", {1, 3, 5, 7, 9, 10, 14}, 9, 7}, {"qvkd", {2, 5, 9, 14}, 9, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prefix);
    UiLibrary lib(c.prefix);
    auto isSupported = lib.proc<BOOL (*)(DWORD)>("IsFeatureSupported");
    ASSERT_NE(isSupported, nullptr);
    std::vector<DWORD> on;
    for (DWORD f : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 11u, 12u, 13u, 14u, 15u, 16u, 17u, 31u, 32u,
                    0xFFFFFFFFu})
      if (isSupported(f)) on.push_back(f);
    EXPECT_EQ(on, c.features);
    DWORD left = 0, right = 0;
    lib.proc<void (*)(DWORD*, DWORD*)>("GetCartridgeCaps")(&left, &right);
    EXPECT_EQ(left, c.leftCaps);
    EXPECT_EQ(right, c.rightCaps);
  }
  UiLibrary kf("qvkf"), kd("qvkd");
  EXPECT_EQ(kd.proc<DWORD (*)()>("GetDeviceID")(), kf.proc<DWORD (*)()>("GetDeviceID")() - 1);
  for (const char* prefix : {"qvrh", "qvrj", "qvrn", "qvrt"}) {
    UiLibrary lib(prefix);
    for (const char* name : {"IsFeatureSupported", "GetDeviceID", "GetCartridgeCaps"})
      EXPECT_EQ(lib.proc<void (*)()>(name), nullptr) << prefix << " " << name;
  }
}

void setCountry(const std::u16string& text, DWORD type = REG_SZ) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Control Panel\\International", 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  if (type == REG_DWORD) {
    const DWORD value = 49;
    ASSERT_EQ(RegSetValueExW(key, u"iCountry", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4), ERROR_SUCCESS);
  } else {
    ASSERT_EQ(RegSetValueExW(key, u"iCountry", 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                             static_cast<DWORD>((text.size() + 1) * 2)),
              ERROR_SUCCESS);
  }
  RegCloseKey(key);
}

TEST(UiLibraries, ColourDataPathFollowsTheCountry) {
  qv::platform::ScopedMachine machine;
  UiLibrary lib("qvkf");
  auto path = lib.proc<BOOL (*)(char*)>("GetColorDataDLLPath");
  const std::string dir = "C:\\WINDOWS\\system32\\spool\\drivers\\w32x86\\3\\";
  struct Case {
    const char* name;
    std::u16string country;
    DWORD type;
    const char* file;
  };
  const Case cases[] = {
      {"not set", u"", REG_NONE, "qvkfclr1.dll"},   {"Germany", u"49", REG_SZ, "qvkfclr2.dll"},
      {"Japan", u"81", REG_SZ, "qvkfclr3.dll"},     {"US", u"1", REG_SZ, "qvkfclr1.dll"},
      {"unknown", u"999", REG_SZ, "qvkfclr1.dll"},  {"not a number", u"4x", REG_SZ, "qvkfclr1.dll"},
      {"not text", u"", REG_DWORD, "qvkfclr1.dll"}, {"too long", u"4900000000000000000", REG_SZ, "qvkfclr1.dll"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.type != REG_NONE) setCountry(c.country, c.type);
    std::array<char, MAX_PATH> out{};
    EXPECT_EQ(path(out.data()), TRUE);
    EXPECT_EQ(std::string(out.data()), dir + c.file);
  }
}

TEST(UiLibraries, ColourDataPathThatDoesNotFitFailsCleanly) {
  qv::platform::ScopedMachine machine;
  std::array<char, 20> out;
  out.fill('x');
  EXPECT_EQ(qv::ui::colorDataPath(qv::uiRules(qv::ModelId::kf), out.data(), out.size()), FALSE);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(out[0], '\0');
  EXPECT_EQ(out[1], 'x') << "nothing past the empty string";
}

TEST(PluginObject, GetInfoAnswersSignatureAndVersionOnly) {
  UiLibrary lib("qvrj");
  IPrintOemUI* ui = lib.ui();
  DWORD needed = 0;
  std::array<BYTE, 4> four{};
  EXPECT_EQ(ui->GetInfo(OEMGI_GETVERSION, four.data(), 4, &needed), S_OK);
  EXPECT_EQ(four[0], 2);
  std::array<BYTE, 2> two{};
  EXPECT_EQ(ui->GetInfo(OEMGI_GETSIGNATURE, two.data(), 2, &needed), E_FAIL);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(needed, 4u);
  EXPECT_EQ(ui->GetInfo(OEMGI_GETPUBLISHERINFO, four.data(), 4, &needed), E_FAIL);
  EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
  EXPECT_EQ(needed, 0u);
  for (DWORD mode : {0u, OEMGI_GETINTERFACEVERSION, 5u}) {
    EXPECT_EQ(ui->GetInfo(mode, four.data(), 4, &needed), E_FAIL);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
  EXPECT_EQ(ui->GetInfo(OEMGI_GETSIGNATURE, four.data(), 4, nullptr), E_FAIL);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(PluginObject, QueryColorProfileNamesTheProfileFile) {
  UiLibrary lib("qvkd");
  std::array<WCHAR, 16> profile{};
  ULONG bytes = 32;
  FLONG flags = 0;
  EXPECT_EQ(lib.ui()->QueryColorProfile(nullptr, nullptr, nullptr, nullptr, QCP_DEVICEPROFILE, profile.data(), &bytes,
                                        &flags),
            S_OK);
  EXPECT_EQ(std::u16string(profile.data()), u"OEMPROFILE.icm");
  EXPECT_EQ(bytes, 32u);
  EXPECT_EQ(flags, QCP_PROFILEDISK);
  bytes = 20;
  EXPECT_EQ(lib.ui()->QueryColorProfile(nullptr, nullptr, nullptr, nullptr, QCP_DEVICEPROFILE, profile.data(), &bytes,
                                        &flags),
            E_FAIL);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(bytes, 32u);
  EXPECT_EQ(lib.ui()->QueryColorProfile(nullptr, nullptr, nullptr, nullptr, 1, profile.data(), &bytes, &flags), E_FAIL);
  EXPECT_EQ(lib.ui()->CommonUIProp(3, nullptr), E_FAIL);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(lib.ui()->DocumentPropertySheets(nullptr, 0), E_NOTIMPL);
}

// The sheet's add-page callback, recording the pages it is given.
struct AddedPage {
  UINT function = 0;
  PROPSHEETPAGEW page{};
};
std::vector<AddedPage> addedPages;
LONG_PTR recordPage(HANDLE, UINT function, LPARAM page, LPARAM) {
  addedPages.push_back({function, *reinterpret_cast<const PROPSHEETPAGEW*>(page)});
  return 77;
}

void addPrinter(const std::u16string& name, const std::u16string& port, const std::u16string& server = u"") {
  qv::platform::spooler::addPort(port);
  qv::platform::spooler::PrinterSpec spec;
  spec.name = name;
  spec.port = port;
  spec.driver = u"DriverA";
  spec.serverName = server;
  ASSERT_TRUE(qv::platform::spooler::addPrinter(spec)) << GetLastError();
}

TEST(PluginObject, DevicePropertySheetsAddsTheMaintenancePageToLocalPrinters) {
  qv::platform::ScopedMachine machine;
  addPrinter(u"Local", u"USB001");
  addPrinter(u"Shared", u"\\\\host\\share");
  addPrinter(u"Remote", u"USB002", u"\\\\host");
  struct Case {
    const char* prefix;
    std::u16string printer;
    size_t pages;
    WORD pageTemplate;
  };
  const Case cases[] = {{"qvkf", u"Local", 1, 201}, {"qvrh", u"Local", 1, 102},
                        {"qvkf", u"Shared", 0, 0},  {"qvkf", u"Remote", 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.prefix) + " " + std::string(c.printer.begin(), c.printer.end()));
    UiLibrary lib(c.prefix);
    std::u16string printer = c.printer;
    OEMUIPSPARAM sheet{};
    sheet.cbSize = sizeof sheet;
    sheet.pPrinterName = printer.data();
    PROPSHEETUI_INFO info{};
    info.cbSize = sizeof info;
    info.Version = PROPSHEETUI_INFO_VERSION;
    info.Reason = PROPSHEETUI_REASON_INIT;
    info.pfnComPropSheet = &recordPage;
    info.lParamInit = reinterpret_cast<LPARAM>(&sheet);
    addedPages.clear();
    ASSERT_EQ(lib.ui()->DevicePropertySheets(&info, 5), S_OK);
    EXPECT_EQ(info.UserData, reinterpret_cast<ULONG_PTR>(printer.data()));
    ASSERT_EQ(addedPages.size(), c.pages);
    if (c.pages == 0) {
      EXPECT_EQ(info.Result, 5u) << "the parameter, for a page not added";
      continue;
    }
    EXPECT_EQ(info.Result, 77u);
    const AddedPage& added = addedPages.front();
    EXPECT_EQ(added.function, CPSFUNC_ADD_PROPSHEETPAGEW);
    EXPECT_EQ(added.page.dwSize, sizeof(PROPSHEETPAGEW));
    EXPECT_EQ(added.page.dwFlags, 0u);
    EXPECT_EQ(added.page.hInstance, lib.module()) << "the handle the entry point kept";
    EXPECT_EQ(reinterpret_cast<ULONG_PTR>(added.page.pszTemplate), c.pageTemplate);
    EXPECT_NE(added.page.pfnDlgProc, nullptr);
    EXPECT_EQ(added.page.lParam, reinterpret_cast<LPARAM>(printer.data()));
  }
}

TEST(PluginObject, DevicePropertySheetsOtherReasonsAndBadRecords) {
  UiLibrary lib("qvkd");
  IPrintOemUI* ui = lib.ui();
  PROPSHEETUI_INFO info{};
  info.cbSize = sizeof info;
  info.Version = PROPSHEETUI_INFO_VERSION;

  PROPSHEETUI_INFO_HEADER header{};
  info.Reason = PROPSHEETUI_REASON_GET_INFO_HEADER;
  EXPECT_EQ(ui->DevicePropertySheets(&info, reinterpret_cast<LPARAM>(&header)), S_OK);
  EXPECT_EQ(std::u16string(header.pTitle), u"OEM UI Page");
  EXPECT_EQ(info.Result, 1u);

  SETRESULT_INFO set{};
  set.Result = 1234;
  const struct {
    WORD reason;
    LPARAM param;
    ULONG_PTR result;
  } reasons[] = {{PROPSHEETUI_REASON_DESTROY, 9, 1},
                 {PROPSHEETUI_REASON_SET_RESULT, reinterpret_cast<LPARAM>(&set), 1234},
                 {PROPSHEETUI_REASON_GET_ICON, 9, 0},
                 {17, 9, 9}};
  for (const auto& r : reasons) {
    info.Reason = r.reason;
    EXPECT_EQ(ui->DevicePropertySheets(&info, r.param), S_OK);
    EXPECT_EQ(info.Result, r.result) << "reason " << r.reason;
  }

  // A missing or foreign record is refused before anything is written.
  EXPECT_EQ(ui->DevicePropertySheets(nullptr, 0), E_FAIL);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  info.Version = 0x200;
  info.Result = 55;
  EXPECT_EQ(ui->DevicePropertySheets(&info, 0), E_FAIL);
  EXPECT_EQ(info.Result, 55u);
}

TEST(PluginObject, DevModeSharesThePrivateBlock) {
  UiLibrary lib("qvkf");
  OEMDMPARAM p{};
  p.cbSize = sizeof p;
  EXPECT_EQ(lib.ui()->DevMode(qv::drv::OEMDM_SIZE, &p), S_OK);
  EXPECT_EQ(p.cbBufSize, 36u);
  qv::drv::PrivateDevmode out{};
  p.pOEMDMOut = &out;
  EXPECT_EQ(lib.ui()->DevMode(qv::drv::OEMDM_DEFAULT, &p), S_OK);
  EXPECT_EQ(out.dwSignature, qv::drv::kPrivateDevmodeSignature);
  EXPECT_EQ(out.dwPrintQuality, 2u);
  EXPECT_EQ(lib.ui()->DevMode(qv::drv::OEMDM_DEFAULT, nullptr), E_FAIL);
}

TEST(StoreNames, BelongToADriverOnlyAsNameBlankAndPort) {
  const struct {
    const char16_t* key;
    bool drivers;
  } cases[] = {
      {u"DriverA USB001", true},          {u"DriverA //host/share", true}, {u"DriverA Photo USB001", false},
      {u"DriverAB USB001", false},        {u"DriverA", false},             {u"DriverA ", false},
      {u"driverA USB001", false},         {u"XDriverA USB001", false},     {u"DriverA  USB001", false},
  };
  for (const auto& c : cases) EXPECT_EQ(qv::ui::isDriversStore(c.key, u"DriverA"), c.drivers) << std::u16string(c.key).size();
  EXPECT_FALSE(qv::ui::isDriversStore(u" USB001", u""));

  EXPECT_EQ(qv::ui::formatStoreName(u"DriverA", u"USB001"), std::u16string(u"DriverA USB001"));
  EXPECT_FALSE(qv::ui::formatStoreName(std::u16string(200, u'D'), std::u16string(60, u'P')).has_value());
  EXPECT_TRUE(qv::ui::formatStoreName(std::u16string(200, u'D'), std::u16string(58, u'P')).has_value());
}

TEST(OemInfNames, OnlyPlainOemInfFileNamesAreTaken) {
  for (const char16_t* good : {u"oem12.inf", u"OEM3.INF", u"oem.inf"}) EXPECT_TRUE(qv::ui::isPlainOemInfName(good));
  for (const char16_t* bad : {u"..\\system32\\oem1.inf", u"C:oem1.inf", u"oem1/../x.inf", u"printer.inf", u"oem1.dll",
                              u"\\\\host\\oem1.inf", u""})
    EXPECT_FALSE(qv::ui::isPlainOemInfName(bad)) << std::u16string(bad).size();
}

}  // namespace
