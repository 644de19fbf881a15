// qvunidrv: the framework host's command. Runs a job script through a
// model's rendering library on a printer of the model (added on first use)
// and names the job and its spool file.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>

#include "picture/paper_sizes.h"
#include "platform/modules.h"
#include "platform/spooler.h"
#include "platform/machine/spool_files.h"
#include "platform/machine/wide.h"
#include "unidrv/job_script.h"
#include "unidrv/model_printer.h"
#include "unidrv/render_host.h"

namespace {

using namespace qv;

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

const char kHelp[] =
    "usage: qvunidrv --model M [--printer NAME] SCRIPT\n"
    "       qvunidrv [--model M] --printer NAME --test-page\n"
    "\n"
    "Runs the job script SCRIPT (\"-\": standard input; at most 64 MiB) through\n"
    "qv<M>rend.so on the printer NAME (default \"QV <M>\"), which is added with the\n"
    "model's driver on first use, and prints the job's id and its spool file.\n"
    "--test-page prints the one-page test page of the system's printer commands\n"
    "instead of a script; without --model the model is the one whose UI library is\n"
    "the printer's driver.\n"
    "\n"
    "The script has one command a line; '#' starts a comment:\n"
    "  document NAME...               the job's name (default \"job script\")\n"
    "  device DPI PW PH OX OY W H     render resolution, physical page PW x PH and\n"
    "                                 printable area W x H at OX, OY, in pixels\n"
    "                                 (default Letter at 600 dpi: 600 5100 6600 150 150 4800 6150)\n"
    "  devmode FIELD VALUE            orientation portrait|landscape, quality DPI or -1..-4,\n"
    "                                 color mono|colour, media N, source N, paper N\n"
    "  callback ID                    a command callback at the next page's start (e.g. 257)\n"
    "  page W H [RRGGBB] [rect X Y W H RRGGBB]...\n"
    "                                 a page of one colour (white by default) with filled\n"
    "                                 rectangles, at the top left of the printable area\n"
    "  reset                          a new device (ResetPDEV) for the rest of the document\n"
    "document, device and devmode come before the first page or reset.\n"
    "\n"
    "Environment: QV_DRIVER_DIR (the deliverables and colour data), QV_MACHINE (the machine root).\n";

// The test page the system prints for a printer: a title bar and a band of
// the primary inks, small enough to print quickly.
constexpr char kTestPageScript[] =
    "document Test Page\n"
    "page 1200 600 FFFFFF rect 0 0 1200 100 000000 rect 0 200 300 200 00FFFF rect 300 200 300 200 FF00FF"
    " rect 600 200 300 200 FFFF00 rect 900 200 300 200 808080\n";

int usage(const std::string& message) {
  std::cerr << "qvunidrv: " << message << "\nTry 'qvunidrv --help'.\n";
  return kExitUsage;
}

// The devmode paper codes of the sizes the model's media tables know.
bool knowsPaper(const ModelDescriptor& model, SHORT code) {
  for (const picture::PaperSize& p : picture::paperSizes())
    if (p.devmodeCode == code && picture::findPaper(model, p.name) != nullptr) return true;
  return false;
}

// A script is text of a few megabytes at most: a larger one (a device
// that never ends, a file given by mistake) is refused before it fills the
// memory. "-" is standard input.
constexpr size_t kMaxScriptBytes = size_t{64} << 20;

std::optional<std::string> readScript(const std::string& path, std::string* text) {
  const int fd = path == "-" ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::string(std::strerror(errno));
  std::optional<std::string> why;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      why = std::strerror(errno);
      break;
    }
    if (n == 0) break;
    if (text->size() + size_t(n) > kMaxScriptBytes) {
      why = "larger than " + std::to_string(kMaxScriptBytes >> 20) + " MiB";
      break;
    }
    text->append(buffer, size_t(n));
  }
  if (fd != STDIN_FILENO) ::close(fd);
  return why;
}

}  // namespace

int main(int argc, char** argv) {
  std::string modelName, printerName, scriptPath;
  bool testPage = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "-h" || a == "--help") {
      std::cout << kHelp;
      return kExitOk;
    }
    if (a == "--test-page") {
      testPage = true;
      continue;
    }
    if (a == "--model" || a == "--printer") {
      if (i + 1 >= argc || argv[i + 1][0] == '\0') return usage("option '" + a + "' needs a value");
      (a == "--model" ? modelName : printerName) = argv[++i];
    } else if (a.size() > 1 && a[0] == '-') {
      return usage("unknown option '" + a + "'");
    } else if (scriptPath.empty()) {
      scriptPath = a;
    } else {
      return usage("one script only");
    }
  }
  if (testPage && !scriptPath.empty()) return usage("a script or --test-page, not both");
  if (testPage && printerName.empty()) return usage("--test-page needs the printer (--printer)");
  if (modelName.empty() && !testPage) return usage("no model given (--model)");
  if (scriptPath.empty() && !testPage) return usage("no script given");
  std::string error;
  const ModelDescriptor* model = nullptr;
  if (!modelName.empty()) {
    model = findModel(modelName);
    if (model == nullptr) return usage("unknown model '" + modelName + "'");
  } else {
    model = unidrv::modelOfPrinter(platform::utf8ToUtf16(printerName), &error);
    if (model == nullptr) {
      std::cerr << "qvunidrv: " << error << '\n';
      return kExitFailed;
    }
  }
  if (!model->hasCore) return usage("model '" + std::string(model->prefix) + "' has no rendering library");

  std::string text;
  if (testPage) {
    text = kTestPageScript;
    scriptPath = "the test page";
  } else if (const auto why = readScript(scriptPath, &text)) {
    std::cerr << "qvunidrv: cannot read the script " << scriptPath << ": " << *why << '\n';
    return kExitFailed;
  }
  unidrv::JobScript script;
  if (!unidrv::parseJobScript(text, &script, &error)) {
    std::cerr << "qvunidrv: " << (scriptPath == "-" ? "standard input" : scriptPath) << ": " << error << '\n';
    return kExitFailed;
  }
  if (!knowsPaper(*model, script.devmode.dmPaperSize)) {
    std::cerr << "qvunidrv: " << (scriptPath == "-" ? "standard input" : scriptPath) << ": paper "
              << script.devmode.dmPaperSize << " is not a size model " << model->prefix << " prints on ("
              << picture::paperNames(*model) << ")\n";
    return kExitFailed;
  }

  // The module loader and the printer's colour data both come from here.
  const std::string driverDir = platform::driverModuleFolder();
  const std::u16string printer =
      printerName.empty() ? unidrv::defaultPrinterName(*model) : platform::utf8ToUtf16(printerName);
  bool added = false;
  if (!unidrv::ensureModelPrinter(*model, printer, driverDir, &error, &added)) {
    std::cerr << "qvunidrv: " << error << '\n';
    return kExitFailed;
  }
  if (added) unidrv::openPortInRunningSpooler(printer);
  const std::u16string library = u"qv" + platform::utf8ToUtf16(model->prefix) + u"rend.dll";
  std::unique_ptr<unidrv::RenderHost> host = unidrv::RenderHost::load(library, &error);
  if (host == nullptr) {
    std::cerr << "qvunidrv: " << error << '\n';
    return kExitFailed;
  }
  unidrv::ScriptRun run;
  if (!unidrv::runJobScript(*host, printer, script, &run, &error)) {
    std::cerr << "qvunidrv: " << error << '\n';
    return kExitFailed;
  }
  const auto path = platform::spooler::spoolFilePath(run.jobId);
  std::error_code ec;
  const uintmax_t bytes = path ? std::filesystem::file_size(*path, ec) : 0;
  std::cout << "job " << run.jobId << " \"" << script.document << "\" on printer \""
            << platform::utf16ToUtf8(printer).value_or("?") << "\": " << run.pages
            << (run.pages == 1 ? " page" : " pages");
  if (run.resets != 0) std::cout << ", " << run.resets << (run.resets == 1 ? " reset" : " resets");
  std::cout << ", " << (ec ? 0 : bytes) << " bytes in " << path.value_or("?") << '\n';
  return kExitOk;
}
