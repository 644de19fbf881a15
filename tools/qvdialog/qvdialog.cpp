// qvdialog: opens a dialog of a model's UI library for a person or a script
// and writes a picture of it after every change.
//
//   qvdialog --model M [--printer NAME] [--script FILE] [--out DIR] [--module PATH] --dialog ID
//
// The UI library is qv<M>ui.so, found by name as the system finds it
// (--module names another file holding dialog resources). Without --script
// the dialog asks the terminal for actions (press 2, type 1002 12, close);
// a script file has the same lines (platform/dialog_host.h). Each picture
// is DIR/<n>-<dialog id>.png (DIR: ./qvdialog-pictures); its path is
// printed. Exit status: 0 when the dialog ran (its result is printed),
// 1 when it could not be opened, 2 for a bad command line.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/dialog_host.h"
#include "platform/modules.h"
#include "platform/wide.h"
#include "platform/window.h"

namespace {

namespace dlg = qv::platform::dialogs;

int usage(const char* why) {
  std::fprintf(stderr, "qvdialog: %s\nusage: qvdialog --model M [--printer NAME] [--script FILE] [--out DIR] "
               "[--module PATH] --dialog ID\n", why);
  return 2;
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
  if (!o.type.empty())
    return usage(("dialog type " + o.type + " opens once qv" + o.model + "ui.so has its dialogs; use --dialog ID").c_str());
  if (!o.dialog) return usage("say which dialog: --dialog ID");

  if (!o.script.empty()) {
    if (!std::filesystem::is_regular_file(o.script)) return usage(("no script file " + o.script).c_str());
    ::setenv("QV_DIALOG_SCRIPT", o.script.c_str(), 1);
  }
  const std::string library = o.module.empty() ? "qv" + o.model + "ui.dll" : o.module;
  HMODULE module = LoadLibraryA(library.c_str());
  if (!module) {
    std::fprintf(stderr, "qvdialog: cannot load %s (error %u)\n", library.c_str(), GetLastError());
    return 1;
  }
  std::error_code ec;
  std::filesystem::create_directories(o.out, ec);
  if (ec) {
    std::fprintf(stderr, "qvdialog: cannot make %s: %s\n", o.out.c_str(), ec.message().c_str());
    return 1;
  }
  captionFor = o.printer;
  unsigned pictures = 0;
  dlg::setObserver([&](const dlg::DialogView& view, const std::vector<uint8_t>& png) {
    const std::string path = o.out + "/" + std::to_string(++pictures) + "-" + std::to_string(view.dialogId) + ".png";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(png.data(), 1, png.size(), f) != png.size()) std::fprintf(stderr, "qvdialog: cannot write %s\n", path.c_str());
    if (f) std::fclose(f);
    std::printf("picture %s\n", path.c_str());
    std::fflush(stdout);
  });
  const INT_PTR result = DialogBoxParamW(module, MAKEINTRESOURCEW(static_cast<WORD>(o.dialog)), nullptr, plainProcedure, 0);
  dlg::setObserver({});
  FreeLibrary(module);
  if (result == -1) {
    std::fprintf(stderr, "qvdialog: %s has no readable dialog %ld (error %u)\n", library.c_str(), o.dialog, GetLastError());
    return 1;
  }
  std::printf("dialog %ld ended with %ld\n", o.dialog, static_cast<long>(result));
  return 0;
}
