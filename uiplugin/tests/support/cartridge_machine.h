// A machine with one printer of the support library's test kind and its
// cartridge store, the vendor ini file and a registered browser: what the
// cartridge page and the ink-low warning read.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "platform/machine/test_machine.h"
#include "platform/types.h"

namespace qv::ui::testing {

inline constexpr char16_t kCartPrinter[] = u"QV Printer";
inline constexpr char kBrowserPath[] = "C:\\Browser\\browser.exe";

class CartridgeMachine {
 public:
  // A local printer on `port` with `attributes` (PRINTER_ATTRIBUTE_*).
  explicit CartridgeMachine(const std::u16string& port = u"USB001", DWORD attributes = 0x40);

  // CartLeft, CartRight and the named InkLevels totals.
  void setStore(DWORD left, DWORD right, std::initializer_list<std::pair<const char16_t*, LONG>> levels = {});
  // The vendor ini file of the printer's driver: [OEMFiles] `entries`
  // ("KEY=value" lines) after "OEMDriverName".
  void writeVendorIni(const std::string& entries);
  // ".htm" opened by the program at kBrowserPath with `openCommand`, and
  // registered as a known browser when `known`. The program writes its
  // arguments, one a line, then "group <process group> of <its id>".
  void registerBrowser(const std::u16string& openCommand, bool known = true);
  // Where the browser's program is on this computer.
  const std::string& browserHost() const { return browserHost_; }
  // What the browser last wrote (nothing before it ran).
  std::vector<std::string> browserRecord() const;

  // Waits (a minute at most) until every program this process started has
  // ended, so none outlives the machine's folder.
  void awaitLaunchesEnded() const;

  platform::ScopedMachine& machine() { return machine_; }

 private:
  platform::ScopedMachine machine_;
  std::string browserHost_;
};

}  // namespace qv::ui::testing
