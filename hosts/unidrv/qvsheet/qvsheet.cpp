// qvsheet: shows a printer's document or printer property sheet as a text
// tree, as the framework builds it with the printer's UI plug-in, and plays
// a person's choices on it.
//
//   qvsheet --ui LIBRARY [--printer-sheet | --device-sheet] PRINTER [CHOICE...]
//
// Choices: "select ID VALUE", "check ID on|off", "push ID", "focus ID",
// "apply", "revert"; ID is an item's DMPubID. Without choices on the command
// line they are read from standard input, one a line, until its end or
// "done". Afterwards the private devmode and the store values the sheet
// changed are printed. The device sheet lists the pages the plug-in adds and
// then shows each as a dialog (answered by QV_DIALOG_SCRIPT or the terminal). The machine is QV_MACHINE's (or the default).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "drvcommon/printer_store.h"
#include "drvcommon/private_devmode.h"
#include "platform/machine/dialog_requests.h"
#include "platform/lasterror.h"
#include "platform/machine/port_kinds.h"
#include "platform/sized_read.h"
#include "platform/spooler.h"
#include "platform/machine/spooler_admin.h"
#include "platform/machine/wide.h"
#include "unidrv/device_sheet.h"
#include "unidrv/option_sheet.h"
#include "unidrv/sheet_choice.h"
#include "unidrv/ui_plugin_host.h"

namespace {

using qv::platform::utf16ToUtf8;
using qv::platform::utf8ToUtf16;
using namespace qv::unidrv;

int usage() {
  std::fprintf(stderr,
               "usage: qvsheet [--ui LIBRARY] [--printer-sheet | --device-sheet] PRINTER [CHOICE...]\n"
               "  LIBRARY   the UI library to load, e.g. qvkfui.dll; by default the one of the\n"
               "            printer's driver\n"
               "  CHOICE    select ID VALUE | check ID on|off | push ID | focus ID | apply | revert\n"
               "            (ID: the item's DMPubID); without choices they are read from standard input\n");
  return 2;
}

std::string utf8(const std::u16string& s) { return utf16ToUtf8(s).value_or("?"); }

void printItem(const ItemView& v) {
  std::string indent(2 + 2 * std::min<int>(v.level, 4), ' ');
  std::printf("%s", indent.c_str());
  if (!v.filled) {
    std::printf("(item %zu: empty)\n", v.index);
    return;
  }
  if (v.dmPubId == DMPUB_NONE) {
    std::printf("- %s [heading]  flags %s\n", utf8(v.name).c_str(), flagNames(v.flags).c_str());
    return;
  }
  std::printf("%u %s [%s]", v.dmPubId, utf8(v.name).c_str(), typeName(v.type).c_str());
  if (v.type == TVOT_EDITBOX) {
    std::printf(" = \"%s\"", utf8(v.text).c_str());
  } else {
    std::printf(" = %d", v.selection);
    if (v.selection >= 0 && static_cast<size_t>(v.selection) < v.values.size()) {
      std::printf(" \"%s\"", utf8(v.values[v.selection]).c_str());
    }
    if (v.values.size() > 1) {
      std::printf(" of");
      for (size_t i = 0; i < v.values.size(); ++i) std::printf("%s%s", i ? " | " : " ", utf8(v.values[i]).c_str());
    }
  }
  std::printf("  flags %s", flagNames(v.flags).c_str());
  if (v.pushButton) std::printf("  button \"%s\"", utf8(*v.pushButton).c_str());
  if (v.checkBox) std::printf("  check box \"%s\" %s", utf8(*v.checkBox).c_str(),
                              (v.flags & OPTIF_ECB_CHECKED) ? "on" : "off");
  std::printf("\n");
}

std::string changeText(const ItemChange& c) {
  std::string what;
  switch (c.what) {
    case ItemChange::What::Flags: {
      const DWORD was = static_cast<DWORD>(std::stoul(utf8(c.before)));
      const DWORD now = static_cast<DWORD>(std::stoul(utf8(c.after)));
      return "flags " + flagNames(was) + " -> " + flagNames(now);
    }
    case ItemChange::What::Selection: what = "selection"; break;
    case ItemChange::What::Text: what = "text"; break;
    case ItemChange::What::Name: what = "name"; break;
    case ItemChange::What::ValueText: what = "value " + std::to_string(c.valueIndex) + " text"; break;
  }
  return what + " \"" + utf8(c.before) + "\" -> \"" + utf8(c.after) + "\"";
}

// The store and printer-data values a sheet's items may write.
struct Watched {
  const char16_t* name;
  bool printerData;
};
constexpr Watched kWatched[] = {{u"JobBidi", false},
                                {u"AutoQualAdjust", false},
                                {u"UseBothTrays", false},
                                {u"OEMUI_VALUE", true}};

std::optional<DWORD> readWatched(const std::u16string& printer, const Watched& w) {
  DWORD value = 0;
  if (!w.printerData) {
    if (qv::drv::ReadPrinterBinary(printer.c_str(), nullptr, w.name, &value)) return value;
    if (qv::drv::ReadPrinterValue(printer.c_str(), nullptr, w.name, &value)) return value;
    return std::nullopt;
  }
  HANDLE h = nullptr;
  std::u16string name = printer;
  if (!OpenPrinterW(name.data(), &h, nullptr)) return std::nullopt;
  DWORD type = 0;
  DWORD needed = 0;
  std::u16string valueName = w.name;
  const DWORD rc = GetPrinterDataW(h, valueName.data(), &type, reinterpret_cast<LPBYTE>(&value), sizeof value, &needed);
  ClosePrinter(h);
  if (rc != ERROR_SUCCESS || needed != sizeof value) return std::nullopt;
  return value;
}

std::string shown(std::optional<DWORD> v) { return v ? std::to_string(*v) : "(none)"; }

// The UI library of the printer's driver, as the framework would load it.
bool findPrintersUiLibrary(const std::u16string& printer, std::u16string* library, std::string* error) {
  std::u16string name = printer;
  HANDLE handle = nullptr;
  if (!OpenPrinterW(name.data(), &handle, nullptr)) {
    *error = "there is no printer \"" + utf8(printer) + "\" on this machine";
    return false;
  }
  std::vector<BYTE> info;
  const bool read = qv::platform::readPrinterRecord(handle, info);
  ClosePrinter(handle);
  if (!read) {
    *error = "cannot read the printer \"" + utf8(printer) + "\"";
    return false;
  }
  const auto* record = reinterpret_cast<const PRINTER_INFO_2W*>(info.data());
  const std::u16string driver = record->pDriverName ? record->pDriverName : u"";
  std::optional<std::u16string> ui = qv::platform::spooler::driverUiModule(driver);
  if (!ui) {
    *error = "the driver \"" + utf8(driver) + "\" of \"" + utf8(printer) +
             "\" is not installed (qvadmin add-driver); name its UI library with --ui";
    return false;
  }
  *library = *ui;
  return true;
}

struct Options {
  std::u16string library;
  SheetKind kind = SheetKind::Document;
  bool device = false;
  std::u16string printer;
  std::vector<SheetChoice> choices;
};

class Session {
 public:
  Session(OptionSheet& sheet) : sheet_(sheet) {}

  // False when the choice could not be made; the message is printed.
  bool run(const SheetChoice& choice) {
    std::printf("> %s\n", describe(choice).c_str());
    const size_t before = sheet_.changes().size();
    const size_t callsBefore = sheet_.calls().size();
    std::string error;
    std::optional<LONG> action;
    std::optional<size_t> index;
    if (choice.kind == SheetChoice::Kind::Apply) {
      action = sheet_.apply();
    } else if (choice.kind == SheetChoice::Kind::Revert) {
      action = sheet_.revert();
    } else if (!(index = sheet_.indexOf(choice.item))) {
      error = "the sheet has no item " + std::to_string(choice.item);
    } else if (choice.kind == SheetChoice::Kind::Push) {
      action = sheet_.push(*index, &error);
    } else if (choice.kind == SheetChoice::Kind::Focus) {
      action = sheet_.focus(*index, &error);
    } else if (choice.kind == SheetChoice::Kind::Select) {
      action = sheet_.select(*index, choice.value, &error);
    } else {
      action = sheet_.check(*index, choice.value != 0, &error);
    }
    for (size_t i = callsBefore; i < sheet_.calls().size(); ++i) {
      const CallbackCall& c = sheet_.calls()[i];
      std::printf("  callback %s on item %u: action %d\n", reasonName(c.reason), sheet_.item(c.item).DMPubID,
                  c.action);
    }
    for (size_t i = before; i < sheet_.changes().size(); ++i) {
      const ItemChange& c = sheet_.changes()[i];
      std::printf("  item %u (position %zu) %s [%s]\n", c.dmPubId, c.index, changeText(c).c_str(),
                  reasonName(c.reason));
    }
    reportDialogs();
    if (!action) {
      std::fflush(stdout);
      std::fprintf(stderr, "qvsheet: %s\n", error.c_str());
      return false;
    }
    return true;
  }

 private:
  static std::string describe(const SheetChoice& c) {
    const std::string id = std::to_string(c.item);
    switch (c.kind) {
      case SheetChoice::Kind::Select: return "select " + id + " " + std::to_string(c.value);
      case SheetChoice::Kind::Check: return "check " + id + (c.value ? " on" : " off");
      case SheetChoice::Kind::Push: return "push " + id;
      case SheetChoice::Kind::Focus: return "focus " + id;
      case SheetChoice::Kind::Apply: return "apply";
      case SheetChoice::Kind::Revert: return "revert";
    }
    return "?";
  }

 private:
  void reportDialogs() {
    auto all = dialogs_.requests();
    for (; reported_ < all.size(); ++reported_) {
      const auto& r = all[reported_];
      std::printf("  dialog %u requested with strings", r.templateId);
      for (UINT id : r.stringIds) std::printf(" %u", id);
      std::printf(" and \"%s\"\n", utf8(r.text).c_str());
    }
  }

  OptionSheet& sheet_;
  qv::platform::dialogs::DialogRequestWatch dialogs_;
  size_t reported_ = 0;
};

int runDevice(UiPluginHost& host, const Options& o) {
  DeviceSheetRun run = runDeviceSheet(host.devicePropertySheets(), o.printer, nullptr, host.module());
  std::printf("Device sheet of \"%s\"\n", utf8(o.printer).c_str());
  for (const DeviceSheetStep& s : run.steps) {
    std::printf("  reason %u: result %lu (0x%08X)\n", s.reason, static_cast<unsigned long>(s.result),
                static_cast<unsigned>(s.hr));
  }
  for (const AddedPage& p : run.pages) {
    std::printf("  page added: template %u, parameter \"%s\"\n", p.templateId, utf8(p.parameter).c_str());
  }
  if (run.pages.empty()) std::printf("  no page added\n");
  if (run.title) std::printf("  title \"%s\"\n", utf8(*run.title).c_str());
  // Each page opens as a dialog of its own, answered like every dialog of
  // the process (a script, else the person at the terminal).
  for (const AddedPage& p : run.pages) {
    std::fflush(stdout);
    const INT_PTR result = showDevicePage(p);
    std::printf("  page %u closed: result %ld\n", p.templateId, static_cast<long>(result));
  }
  return 0;
}

int runSheet(UiPluginHost& host, Options& o) {
  HANDLE printer = nullptr;
  if (!OpenPrinterW(o.printer.data(), &printer, nullptr)) {
    std::fprintf(stderr, "qvsheet: there is no printer \"%s\" on this machine\n", utf8(o.printer).c_str());
    return 1;
  }
  ClosePrinter(printer);

  DEVMODEW publicDevmode{};
  publicDevmode.dmSize = sizeof(DEVMODEW);
  std::vector<BYTE> privateDevmode;
  SheetSetup setup;
  setup.kind = o.kind;
  setup.printerName = o.printer;
  setup.pluginModule = host.module();
  if (o.kind == SheetKind::Document) {
    privateDevmode = host.defaultPrivateDevmode(&publicDevmode, nullptr);
    if (privateDevmode.empty()) {
      std::fprintf(stderr, "qvsheet: the plug-in gave no private devmode\n");
      return 1;
    }
    setup.publicDevmode = &publicDevmode;
    setup.privateDevmode = privateDevmode.data();
    const auto dm = qv::drv::readPrivateDevmode(privateDevmode);
    setup.qualityBoxChecked = dm.dwUseQualityItem == 0;
  }
  std::vector<std::optional<DWORD>> stored;
  for (const Watched& w : kWatched) stored.push_back(readWatched(o.printer, w));

  std::string error;
  auto sheet = OptionSheet::open(setup, host.commonUIProp(), &error);
  if (!sheet) {
    std::fprintf(stderr, "qvsheet: %s\n", error.c_str());
    return 1;
  }
  std::printf("%s sheet of \"%s\" (%s): %zu framework items, %zu plug-in items\n",
              o.kind == SheetKind::Document ? "Document" : "Printer", utf8(o.printer).c_str(),
              utf8(o.library).c_str(), sheet->itemCount() - sheet->pluginItemCount(), sheet->pluginItemCount());
  for (const ItemView& v : sheet->items()) printItem(v);

  Session session(*sheet);
  bool allTaken = true;
  if (!o.choices.empty()) {
    for (const SheetChoice& c : o.choices) allTaken = session.run(c) && allTaken;
  } else {
    const bool terminal = isatty(STDIN_FILENO) != 0;
    for (std::string line;;) {
      if (terminal) {
        std::printf("choice (done to finish)> ");
        std::fflush(stdout);
      }
      if (!std::getline(std::cin, line) || line == "done") break;
      if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
      std::string error;
      auto choice = parseSheetChoice(line, &error);
      if (!choice) {
        std::fprintf(stderr, "qvsheet: %s\n", error.c_str());
        allTaken = false;
        continue;
      }
      allTaken = session.run(*choice) && allTaken;
    }
  }
  if (!o.choices.empty() || sheet->calls().size() > 1) {
    std::printf("Sheet after the choices:\n");
    for (const ItemView& v : sheet->items()) printItem(v);
  }
  if (o.kind == SheetKind::Document) {
    const auto dm = qv::drv::readPrivateDevmode(privateDevmode);
    std::printf("Private devmode: dwQuality %u, dwPrintQuality %u, dwUseQualityItem %u, dwQualityShown %u, "
                "dwPrintQualityShown %u\n",
                dm.dwQuality, dm.dwPrintQuality, dm.dwUseQualityItem, dm.dwQualityShown, dm.dwPrintQualityShown);
  }
  bool anyChanged = false;
  for (size_t i = 0; i < std::size(kWatched); ++i) {
    auto now = readWatched(o.printer, kWatched[i]);
    if (now == stored[i]) continue;
    if (!anyChanged) std::printf("Store values changed:\n");
    anyChanged = true;
    std::printf("  %s: %s -> %s\n", utf8(kWatched[i].name).c_str(), shown(stored[i]).c_str(), shown(now).c_str());
  }
  if (!anyChanged) std::printf("No store value changed.\n");
  return allTaken ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  std::vector<std::string> rest;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--ui" && i + 1 < argc) {
      o.library = utf8ToUtf16(argv[++i]);
    } else if (a == "--printer-sheet") {
      o.kind = SheetKind::Printer;
    } else if (a == "--device-sheet") {
      o.device = true;
    } else if (a == "-h" || a == "--help") {
      usage();
      return 0;
    } else if (!a.empty() && a[0] == '-' && rest.empty()) {
      std::fprintf(stderr, "qvsheet: unknown option %s\n", a.c_str());
      return usage();
    } else {
      rest.push_back(a);
    }
  }
  if (rest.empty()) return usage();
  o.printer = utf8ToUtf16(rest[0]);
  if (o.printer.empty()) return usage();
  std::string error;
  auto choices = parseSheetChoices({rest.begin() + 1, rest.end()}, &error);
  if (!choices) {
    std::fprintf(stderr, "qvsheet: %s\n", error.c_str());
    return usage();
  }
  o.choices = std::move(*choices);
  if (o.library.empty() && !findPrintersUiLibrary(o.printer, &o.library, &error)) {
    std::fprintf(stderr, "qvsheet: %s\n", error.c_str());
    return 1;
  }

  auto host = UiPluginHost::load(o.library, &error);
  if (!host) {
    std::fprintf(stderr, "qvsheet: %s\n", error.c_str());
    return 1;
  }
  // The page's maintenance reaches the printer only through the spooler.
  if (o.device && !qv::platform::spooler::spoolerRuns())
    std::fprintf(stderr,
                 "qvsheet: no spooler runs on this machine, so the page's Clean, Align and cartridge setup find no "
                 "printer (\"Printer Not Attached\"): start qvspooler first, and qvprinter --model M --port PORT "
                 "for the simulated printer unless one listens\n");
  return o.device ? runDevice(*host, o) : runSheet(*host, o);
}
