// qvdialog: opens a dialog of a model's UI library for a person or a script
// and writes a picture of it after every change.
//
//   qvdialog --model M [--printer NAME] [--script FILE] [--out DIR] TYPE
//   qvdialog --model M [--printer NAME] [--script FILE] [--out DIR] [--module PATH] --dialog ID
//
// TYPE is a type number of the library's dialog dispatcher (WispPopupDialog)
// or the name of one of its dialog exports (ShowPaperOutDlg, CoverOpenDialog,
// PopupManualDialog ...); the library runs the dialog as it does for its
// callers, with NAME (else the machine's default printer) as the printer
// and a status record naming no job; a printer the machine does not have is
// refused. --dialog ID shows a bare template.
//
// The UI library is qv<M>ui.so, found by name as the system finds it
// (--module names another file holding dialog resources). Without --script
// the dialog asks the terminal for actions (press 2, type 1002 12, close);
// a script file has the same lines (platform/dialog_host.h). Each picture
// is DIR/<n>-<dialog id>.png (DIR: ./qvdialog-pictures); its path is
// printed. Exit status: 0 when the dialog ran (its result is printed),
// 1 when it could not be opened, 2 for a bad command line.
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/machine/dialog_host.h"
#include "platform/machine/port_kinds.h"
#include "platform/format_message.h"
#include "platform/lasterror.h"
#include "platform/modules.h"
#include "platform/sized_read.h"
#include "platform/spooler.h"
#include "platform/machine/spooler_admin.h"
#include "platform/sync.h"
#include "platform/machine/wide.h"
#include "platform/window.h"
#include "uiplugin/status_dlg_info.h"

namespace {

namespace dlg = qv::platform::dialogs;

constexpr const char* kUsage =
    "usage: qvdialog --model M [--printer NAME] [--script FILE] [--out DIR] TYPE\n"
    "       qvdialog --model M [--printer NAME] [--script FILE] [--out DIR] [--module PATH] --dialog ID\n"
    "TYPE: a WispPopupDialog type number or a dialog export's name\n";

int usage(const char* why) {
  std::fprintf(stderr, "qvdialog: %s\n%s", why, kUsage);
  return 2;
}

int help() {
  std::printf("%s", kUsage);
  std::printf(
      "Runs a dialog of the model's UI library as it does for its callers and writes\n"
      "DIR/<n>-<id>.png after every change.\n"
      "  --model M        the model (kd, kf, rh, rj, rn, rt)\n"
      "  --printer NAME   the printer the dialog is about (else the default printer)\n"
      "  --script FILE    the actions, one a line, instead of the terminal\n"
      "  --out DIR        where the pictures go (qvdialog-pictures)\n"
      "  --dialog ID      shows dialog template ID bare\n"
      "  --module PATH    the library whose template --dialog shows\n"
      "  --help           this text\n"
      "Actions: press ID, type ID TEXT, close (format in\n"
      "platform/include/platform/machine/dialog_host.h).\n");
  return 0;
}

struct Options {
  std::string model;
  std::u16string printer;
  std::string script;
  std::string out = "qvdialog-pictures";
  std::string module;
  long dialog = 0;
  std::string type;
};

std::u16string captionFor;  // the printer's name, the dialogs' caption

// Plays a dialog procedure that knows only the standard answers: OK ends
// with 1, Cancel with 2; the caption becomes the printer's name.
INT_PTR plainProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) {
    if (!captionFor.empty()) SetWindowTextW(dialog, captionFor.c_str());
    return TRUE;
  }
  if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
    EndDialog(dialog, LOWORD(wParam));
    return TRUE;
  }
  return FALSE;
}

// How each dialog export of the UI libraries is called.
enum class Call { threaded, byWindow, byPrinter };
struct DialogExport {
  const char* name;
  Call call;
};
constexpr DialogExport kExports[] = {
    {"ShowPaperOutDlg", Call::threaded},        {"ShowPaperOut2Dlg", Call::threaded},
    {"ShowPaperJamDlg", Call::threaded},        {"ShowCancelPrintDlg", Call::threaded},
    {"ShowPrintingFailureDlg", Call::threaded}, {"CoverOpenDialog", Call::byWindow},
    {"PrinterNotAttachedDialog", Call::byWindow}, {"ShowCommNotAvailDlg", Call::byWindow},
    {"PopupManualDialog", Call::byPrinter},     {"PopupBannerDialog", Call::byPrinter},
};
constexpr DWORD kHighestType = 0xFFFF;

const DialogExport* exportNamed(const std::string& name) {
  for (const DialogExport& e : kExports)
    if (name == e.name) return &e;
  return nullptr;
}

bool typeNumber(const std::string& text, DWORD* type) {
  if (text.empty() || text.size() > 5) return false;
  DWORD v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<DWORD>(c - '0');
  }
  *type = v;
  return v <= kHighestType;
}

// Runs TYPE from the library; false (with a message) when the library lacks it.
bool runType(HMODULE module, const std::string& library, const std::string& type, std::u16string& printer,
             long* result) {
  auto symbol = [&](const char* name) { return reinterpret_cast<void*>(GetProcAddress(module, name)); };
  DWORD number = 0;
  if (typeNumber(type, &number)) {
    using Dispatcher = INT (*)(DWORD, LPVOID, StatusDlgInfo*);
    auto dispatch = reinterpret_cast<Dispatcher>(symbol("WispPopupDialog"));
    if (!dispatch) {
      std::fprintf(stderr, "qvdialog: %s has no dialog dispatcher\n", library.c_str());
      return false;
    }
    StatusDlgInfo record;
    record.printerName.store(printer.data());
    *result = dispatch(number, printer.data(), &record);
    return true;
  }
  const DialogExport* e = exportNamed(type);
  void* address = e ? symbol(e->name) : nullptr;
  if (!address) {
    std::fprintf(stderr, "qvdialog: %s has no dialog export %s\n", library.c_str(), type.c_str());
    return false;
  }
  switch (e->call) {
    case Call::threaded: {
      StatusDlgInfo record;
      record.printerName.store(printer.data());
      *result = reinterpret_cast<BOOL (*)(StatusDlgInfo*)>(address)(&record);
      // The export returns once its dialog shows; the dialog thread, with
      // its follow-up, ends when the dialog is answered. A handle already
      // closed is a thread that has ended.
      if (HANDLE thread = record.dialogThread.load()) WaitForSingleObject(thread, INFINITE);
      return true;
    }
    case Call::byWindow:
      *result = reinterpret_cast<INT (*)(HWND, LPCWSTR)>(address)(nullptr, printer.c_str());
      return true;
    case Call::byPrinter:
      *result = reinterpret_cast<INT (*)(LPCWSTR, HANDLE)>(address)(printer.c_str(), nullptr);
      return true;
  }
  return false;
}

// The dispatcher's cartridge setup, alignment and calibration dialogs
// (types 0, 1, 2, 5, 7 and 10) reach the printer through its language
// monitor, which only a running spooler host loads.
bool reachesPrinter(const std::string& type) {
  DWORD number = 0;
  if (!typeNumber(type, &number)) return false;
  for (DWORD t : {0u, 1u, 2u, 5u, 7u, 10u})
    if (number == t) return true;
  return false;
}

std::string portOf(std::u16string& printer) {
  HANDLE handle = nullptr;
  if (!OpenPrinterW(printer.data(), &handle, nullptr)) return {};
  std::vector<uint8_t> info;
  std::string port;
  if (qv::platform::readPrinterRecord(handle, info)) {
    const auto* record = reinterpret_cast<const PRINTER_INFO_2W*>(info.data());
    if (record->pPortName) port = qv::platform::utf16ToUtf8(record->pPortName).value_or("");
  }
  ClosePrinter(handle);
  return port;
}

bool modelName(const std::string& m) {
  if (m.empty() || m.size() > 8) return false;
  for (char c : m)
    if (c < 'a' || c > 'z') return false;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    const char* v = nullptr;
    if (a == "--help") return help();
    if (a == "--model" && (v = value())) o.model = v;
    else if (a == "--printer" && (v = value())) o.printer = qv::platform::utf8ToUtf16(v);
    else if (a == "--script" && (v = value())) o.script = v;
    else if (a == "--out" && (v = value())) o.out = v;
    else if (a == "--module" && (v = value())) o.module = v;
    else if (a == "--dialog" && (v = value())) {
      char* end = nullptr;
      o.dialog = std::strtol(v, &end, 10);
      if (*end || o.dialog < 1 || o.dialog > 65535) return usage("--dialog takes an id 1..65535");
    } else if (a.rfind("--", 0) != 0 && o.type.empty()) o.type = a;
    else return usage(("unknown or incomplete argument " + a).c_str());
  }
  if (!modelName(o.model)) return usage("--model takes a model name such as kd");
  if (!o.type.empty() && o.dialog) return usage("give TYPE or --dialog ID, not both");
  if (!o.type.empty() && !o.module.empty()) return usage("--module goes with --dialog ID only");
  DWORD number = 0;
  if (!o.type.empty() && !typeNumber(o.type, &number) && !exportNamed(o.type))
    return usage(("'" + o.type + "' is neither a type number nor a dialog export").c_str());
  if (o.type.empty() && !o.dialog) return usage("say which dialog: TYPE or --dialog ID");

  if (!o.script.empty()) {
    if (!std::filesystem::is_regular_file(o.script)) return usage(("no script file " + o.script).c_str());
    // A line the dialogs cannot act on is named now, before any dialog waits on it.
    std::ifstream in(o.script, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string why;
    if (!in || !dlg::parseScript(text, &why)) {
      std::fprintf(stderr, "qvdialog: %s: %s\n", o.script.c_str(), in ? why.c_str() : "cannot be read");
      return 2;
    }
    ::setenv("QV_DIALOG_SCRIPT", o.script.c_str(), 1);
  }
  const std::string library = o.module.empty() ? "qv" + o.model + "ui.dll" : o.module;
  HMODULE module = LoadLibraryA(library.c_str());
  if (!module) {
    std::fprintf(stderr, "qvdialog: cannot load %s: %s\n", library.c_str(),
                 qv::platform::moduleLoadError(GetLastError()).c_str());
    return 1;
  }
  std::error_code ec;
  std::filesystem::create_directories(o.out, ec);
  if (ec) {
    std::fprintf(stderr, "qvdialog: cannot make %s: %s\n", o.out.c_str(), ec.message().c_str());
    return 1;
  }
  if (!o.type.empty() && o.printer.empty()) {
    std::array<WCHAR, 256> name{};
    DWORD chars = static_cast<DWORD>(name.size());
    if (GetDefaultPrinterW(name.data(), &chars)) o.printer = name.data();
  }
  // The library's dialogs act on the printer (its store, its jobs): one the
  // machine does not have is refused before any dialog shows.
  if (!o.type.empty()) {
    HANDLE handle = nullptr;
    if (o.printer.empty()) {
      std::fprintf(stderr, "qvdialog: the machine has no default printer; name one with --printer\n");
      FreeLibrary(module);
      return 1;
    }
    if (!OpenPrinterW(o.printer.data(), &handle, nullptr)) {
      std::fprintf(stderr, "qvdialog: there is no printer \"%s\" on this machine\n",
                   qv::platform::utf16ToUtf8(o.printer).value_or("?").c_str());
      FreeLibrary(module);
      return 1;
    }
    ClosePrinter(handle);
  }
  if (!o.type.empty() && reachesPrinter(o.type) && !qv::platform::spooler::spoolerRuns()) {
    const std::string port = portOf(o.printer);
    std::fprintf(stderr,
                 "qvdialog: no spooler runs on this machine, so the dialog's cartridge setup and alignment find no "
                 "printer (\"Printer Not Attached\"): start qvspooler first, and qvprinter --model %s --port %s "
                 "for the simulated printer unless one listens\n",
                 o.model.c_str(), port.empty() ? "PORT" : port.c_str());
  }
  captionFor = o.printer;
  std::atomic<unsigned> pictures{0};
  dlg::setObserver([&](const dlg::DialogView& view, const std::vector<uint8_t>& png) {
    const std::string path = o.out + "/" + std::to_string(++pictures) + "-" + std::to_string(view.dialogId) + ".png";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(png.data(), 1, png.size(), f) != png.size()) std::fprintf(stderr, "qvdialog: cannot write %s\n", path.c_str());
    if (f) std::fclose(f);
    std::printf("picture %s\n", path.c_str());
    std::fflush(stdout);
  });
  if (!o.type.empty()) {
    long result = -1;
    SetLastError(ERROR_SUCCESS);
    const bool ran = runType(module, library, o.type, o.printer, &result);
    const DWORD error = GetLastError();
    dlg::setObserver({});
    FreeLibrary(module);
    if (!ran) return 1;
    // The launchers answer 1 once shown, 0 when their dialog could not show;
    // the others −1 when theirs could not.
    const DialogExport* e = exportNamed(o.type);
    const bool failed = e && e->call == Call::threaded ? result == 0 : result == -1;
    if (failed && error == ERROR_SUCCESS) {
      // The dispatcher answers a type it has no dialog for without a reason.
      std::fprintf(stderr, "qvdialog: %s has no dialog of type %s\n", library.c_str(), o.type.c_str());
      return 1;
    }
    if (failed) {
      std::fprintf(stderr, "qvdialog: %s could not show %s (%s)\n", library.c_str(), o.type.c_str(),
                   qv::platform::errorText(error).c_str());
      return 1;
    }
    std::printf("%s ended with %ld\n", o.type.c_str(), result);
    return 0;
  }
  const INT_PTR result = DialogBoxParamW(module, MAKEINTRESOURCEW(static_cast<WORD>(o.dialog)), nullptr, plainProcedure, 0);
  dlg::setObserver({});
  FreeLibrary(module);
  if (result == -1) {
    std::fprintf(stderr, "qvdialog: %s has no readable dialog %ld (%s)\n", library.c_str(), o.dialog,
                 qv::platform::errorText(GetLastError()).c_str());
    return 1;
  }
  std::printf("dialog %ld ended with %ld\n", o.dialog, static_cast<long>(result));
  return 0;
}
