// A printer's test page through the framework host, and the journal of the
// printer commands.
#include "printui/test_page.h"

#include <optional>
#include <vector>

#include "kernel32/process_handle.h"
#include "machine/machine.h"
#include "machine/machine_db.h"
#include "machine/test_hooks.h"
#include "platform/lasterror.h"
#include "platform/spooler.h"
#include "platform/sync.h"
#include "platform/machine/wide.h"

namespace qv::platform::printui {
namespace {

// Where the build put the framework host; never looked up by name.
constexpr char kFrameworkHost[] = QV_UNIDRV_HOST;

BOOL fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

bool printerExists(std::u16string_view printer) {
  std::u16string name(printer);
  HANDLE handle = nullptr;
  if (!OpenPrinterW(name.data(), &handle, nullptr)) return false;
  ClosePrinter(handle);
  return true;
}

// The host's exit status, or nothing when it could not be started.
std::optional<DWORD> runFrameworkHost(const std::string& printer) {
  process::MachineChild child;
  child.args = {kFrameworkHost, "--printer", printer, "--test-page"};
  // The host names the job on its standard output; nobody reads it here.
  child.discardOutput = true;
  int error = 0;
  auto host = process::startMachineChild(child, error);
  if (!host) return std::nullopt;
  host->wait(INFINITE);
  std::lock_guard l(host->state->m);
  return host->state->exitCode;
}

}  // namespace

BOOL printTestPage(std::u16string_view printer) {
  if (printer.empty() || !printerExists(printer)) return fail(ERROR_INVALID_PRINTER_NAME);
  const auto name = utf16ToUtf8(printer);
  if (!name) return fail(ERROR_INVALID_PRINTER_NAME);
  const auto status = runFrameworkHost(*name);
  if (!status || *status != 0) return fail(ERROR_GEN_FAILURE);
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

void journal(std::string_view function, std::string_view arguments, int64_t result, DWORD error) {
  db::transact(true, [&](db::Transaction& t) -> DWORD {
    auto s = t.prepare("INSERT INTO printer_commands(function, arguments, result, error) VALUES(?, ?, ?, ?)");
    s.bind(1, function).bind(2, std::vector<uint8_t>(arguments.begin(), arguments.end()));
    s.bind(3, result).bind(4, static_cast<int64_t>(error));
    s.run();
    return ERROR_SUCCESS;
  });
}

namespace {

std::vector<PrinterCommand> printerCommands() {
  std::vector<PrinterCommand> out;
  db::transact(false, [&](db::Transaction& t) -> DWORD {
    auto s = t.prepare("SELECT function, arguments, result, error FROM printer_commands ORDER BY id");
    while (s.step()) {
      const auto arguments = s.blob(1);
      out.push_back({s.text(0), std::string(arguments.begin(), arguments.end()), s.integer(2),
                     static_cast<DWORD>(s.integer(3))});
    }
    return ERROR_SUCCESS;
  });
  return out;
}

[[maybe_unused]] const bool hooked = (hooks::testHooks().printerCommands = &printerCommands, true);

}  // namespace

}  // namespace qv::platform::printui
