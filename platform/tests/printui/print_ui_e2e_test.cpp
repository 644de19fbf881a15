// The printer commands of "printui.dll" and "shell32.dll" as the setup
// program binds them: a test page is rendered by the framework host and
// queued on the printer; everything else is refused and journalled.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/handles.h"
#include "platform/lasterror.h"
#include "platform/modules.h"
#include "platform/print_ui.h"
#include "platform/shell_objects.h"
#include "platform/spooler.h"
#include "platform/machine/spooler_admin.h"
#include "platform/machine/system_modules.h"
#include "platform/machine/test_machine.h"
#include "platform/testing/switches.h"
#include "platform/machine/wide.h"

namespace print_ui_e2e_test {
namespace {

using qv::platform::ScopedMachine;
namespace sp = qv::platform::spooler;
namespace sm = qv::platform::system_modules;
using PrintUIEntryFn = DWORD (*)(HWND, HINSTANCE, LPCWSTR, INT);
using InvokePrinterCommandFn = BOOL (*)(HWND, UINT, LPCSTR, LPCSTR, BOOL);

// The documents queued on the printer, in order.
std::vector<std::u16string> documents(const std::u16string& printer) {
  std::u16string name = printer;
  HANDLE h = nullptr;
  if (!OpenPrinterW(name.data(), &h, nullptr)) return {};
  DWORD needed = 0, count = 0;
  EnumJobsW(h, 0, 100, 2, nullptr, 0, &needed, &count);
  std::vector<BYTE> buffer(needed);
  std::vector<std::u16string> out;
  if (needed && EnumJobsW(h, 0, 100, 2, buffer.data(), needed, &needed, &count))
    for (DWORD i = 0; i < count; ++i) out.emplace_back(reinterpret_cast<JOB_INFO_2W*>(buffer.data())[i].pDocument);
  ClosePrinter(h);
  return out;
}

class PrinterCommands : public ::testing::Test {
 protected:
  ScopedMachine machine;
  const std::u16string printer = u"Quorvin KD";
  void SetUp() override {
    // The kd printer as its installer leaves it: a driver of its own name whose UI library is the model's.
    ASSERT_TRUE(sp::addPort(u"USB001"));
    ASSERT_TRUE(sp::addDriver({u"QuorvinKD Series", u"qvkdui.dll", {}})) << GetLastError();
    sp::PrinterSpec p;
    p.name = printer;
    p.port = u"USB001";
    p.driver = u"QuorvinKD Series";
    ASSERT_TRUE(sp::addPrinter(p)) << GetLastError();
  }
  void TearDown() override {
    for (HMODULE m : loaded) FreeLibrary(m);
    sm::resetMissing();
  }
  template <typename Fn>
  Fn bind(const char* library, const char* function) {
    HMODULE m = LoadLibraryA(library);
    if (!m) return nullptr;
    loaded.push_back(m);
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(m, function)));
  }
  std::vector<HMODULE> loaded;
};

TEST_F(PrinterCommands, ATestPageIsQueuedOnTheNamedPrinter) {
  auto printUi = bind<PrintUIEntryFn>("printui.dll", "PrintUIEntryW");
  auto invoke = bind<InvokePrinterCommandFn>("SHELL32.DLL", "SHInvokePrinterCommandA");
  ASSERT_NE(printUi, nullptr);
  ASSERT_NE(invoke, nullptr);
  EXPECT_EQ(printUi(nullptr, nullptr, u"/k /n\"Quorvin KD\"", 1), 1u) << GetLastError();
  EXPECT_EQ(printUi(nullptr, nullptr, u"/n \"quorvin kd\" /k", 1), 1u) << GetLastError();
  EXPECT_TRUE(invoke(nullptr, PRINTACTION_TESTPAGE, "Quorvin KD", nullptr, TRUE)) << GetLastError();
  EXPECT_EQ(documents(printer), (std::vector<std::u16string>{u"Test Page", u"Test Page", u"Test Page"}));
  const auto journal = qv::platform::printui::printerCommands();
  ASSERT_EQ(journal.size(), 3u);
  EXPECT_EQ(journal[0].function, "PrintUIEntryW");
  EXPECT_EQ(journal[0].arguments, "/k /n\"Quorvin KD\"");
  EXPECT_EQ(journal[0].result, 1);
  EXPECT_EQ(journal[0].error, 0u);
  EXPECT_EQ(journal[2].function, "SHInvokePrinterCommand");
  EXPECT_EQ(journal[2].arguments, "4|Quorvin KD|(null)|1");
}

TEST_F(PrinterCommands, RefusedCommandsQueueNothing) {
  struct Case {
    const char* name;
    const char16_t* line;
    DWORD error;
  };
  // A printer whose driver is of no model: the host cannot render for it.
  ASSERT_TRUE(sp::addPrinterDriver({u"Plain Driver", u"plainui.dll", {}})) << GetLastError();
  sp::PrinterSpec plain;
  plain.name = u"Plain";
  plain.port = u"USB001";
  plain.driver = u"Plain Driver";
  ASSERT_TRUE(sp::addPrinter(plain)) << GetLastError();
  const Case kCases[] = {
      {"unknown printer", u"/k /n\"Other\"", ERROR_INVALID_PRINTER_NAME},
      {"a printer of no model", u"/k /n\"Plain\"", ERROR_GEN_FAILURE},
      {"switches after the name", u"/k /n\"Quorvin KD\" /dl", ERROR_INVALID_PARAMETER},
      {"a name that closes its quote", u"/k /n\"Quorvin KD\" /n\"x\"", ERROR_INVALID_PARAMETER},
      {"no test page switch", u"/n\"Quorvin KD\"", ERROR_INVALID_PARAMETER},
      {"no name", u"/k", ERROR_INVALID_PARAMETER},
      {"an empty name", u"/k /n\"\"", ERROR_INVALID_PARAMETER},
      {"no line", nullptr, ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SetLastError(0);
    EXPECT_EQ(PrintUIEntryW(nullptr, nullptr, c.line, 1), 0u);
    EXPECT_EQ(GetLastError(), c.error);
  }
  struct ShellCase {
    const char* name;
    UINT action;
    const char* printer;
    DWORD error;
  };
  const ShellCase kShellCases[] = {
      {"unknown printer", PRINTACTION_TESTPAGE, "Other", ERROR_INVALID_PRINTER_NAME},
      {"no printer", PRINTACTION_TESTPAGE, nullptr, ERROR_INVALID_PRINTER_NAME},
      {"another action", 1, "Quorvin KD", ERROR_NOT_SUPPORTED},
  };
  for (const ShellCase& c : kShellCases) {
    SCOPED_TRACE(c.name);
    SetLastError(0);
    EXPECT_FALSE(SHInvokePrinterCommandA(nullptr, c.action, c.printer, nullptr, TRUE));
    EXPECT_EQ(GetLastError(), c.error);
  }
  EXPECT_TRUE(documents(printer).empty());
  EXPECT_TRUE(documents(u"Plain").empty());
  const auto journal = qv::platform::printui::printerCommands();
  ASSERT_EQ(journal.size(), std::size(kCases) + std::size(kShellCases));
  EXPECT_EQ(journal[2].arguments, "/k /n\"Quorvin KD\" /dl");
  EXPECT_EQ(journal[2].result, 0);
  EXPECT_EQ(journal[2].error, ERROR_INVALID_PARAMETER);
}

TEST_F(PrinterCommands, EitherLibraryOrFunctionMayBeMissing) {
  sm::setLibraryMissing("printui.dll", true);
  EXPECT_EQ(LoadLibraryA("printui.dll"), nullptr);
  sm::setFunctionMissing("shell32.dll", "SHInvokePrinterCommandA", true);
  HMODULE shell = LoadLibraryA("shell32.dll");
  ASSERT_NE(shell, nullptr);
  EXPECT_EQ(GetProcAddress(shell, "SHInvokePrinterCommandA"), nullptr);
  FreeLibrary(shell);
}

}  // namespace
}  // namespace print_ui_e2e_test
