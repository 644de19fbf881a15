#include "framework_road.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>

#include "core_library.h"
#include "drvcommon/cartridge.h"
#include "models/ui_profile.h"
#include "drvcommon/printer_store.h"
#include "drvcommon/private_devmode.h"
#include "interrupt_cleanup.h"
#include "platform/format_message.h"
#include "platform/lasterror.h"
#include "platform/machine/spool_files.h"
#include "platform/spooler.h"
#include "platform/machine/wide.h"
#include "spooler_road.h"
#include "unidrv/model_printer.h"
#include "unidrv/render_host.h"

namespace qv::qvprint {
namespace {

constexpr SHORT kPortrait = 1;
constexpr SHORT kLandscape = 2;
constexpr SHORT kColour = 2;
constexpr SHORT kStandardDpi = 600;
constexpr SHORT kResDraft = -1;   // DMRES_DRAFT
constexpr SHORT kResMedium = -3;  // DMRES_MEDIUM
constexpr SHORT kResHigh = -4;    // DMRES_HIGH
// The private print-quality item: 0 the best the model has, 1 presentation.
constexpr DWORD kPrintQualityItemBest = 0;
constexpr DWORD kPrintQualityItemPresentation = 1;

// The devmode media whose mapping gives each job-record media code 1..6.
constexpr DWORD kDevmodeMedia[] = {1, 261, 3, 2, 258, 262};

std::u16string wide(std::string_view s) { return platform::utf8ToUtf16(s); }

// Deletes the job unless told it is done with.
struct JobGuard {
  HANDLE printer = nullptr;
  DWORD jobId = 0;
  ~JobGuard() {
    if (printer == nullptr) return;
    if (jobId != 0) SetJobW(printer, jobId, 0, nullptr, JOB_CONTROL_DELETE);
    ClosePrinter(printer);
  }
};

}  // namespace

picture::PageGeometry sheetOf(const Options& o) {
  const picture::PaperSize& paper = o.paper != nullptr ? *o.paper : picture::letterPaper();
  return picture::sheetPage(picture::renderDpi(*o.model, o.quality), paper.width, paper.height);
}

picture::PageGeometry applicationPage(const Options& o) {
  const picture::PageGeometry sheet = sheetOf(o);
  return o.landscape ? picture::landscapeOf(sheet) : sheet;
}

std::vector<uint8_t> devmodeFor(const Options& o) {
  DEVMODEW dm{};
  dm.dmSize = sizeof(DEVMODEW);
  dm.dmDriverExtra = static_cast<WORD>(drv::kPrivateDevmodeSize);
  dm.dmOrientation = o.landscape ? kLandscape : kPortrait;
  dm.dmPaperSize = (o.paper != nullptr ? *o.paper : picture::letterPaper()).devmodeCode;
  dm.dmColor = kColour;
  dm.dmMediaType = kDevmodeMedia[(o.mediaType >= 1 && o.mediaType <= 6 ? o.mediaType : 1) - 1];
  drv::PrivateDevmode priv = drv::privateDevmodeDefaults();
  // The merge sets dmPrintQuality from the resolution asked for and the
  // private items; the plug-in maps what it left to the quality code.
  switch (o.quality) {
    case picture::QualityCode::Draft: dm.dmPrintQuality = kResDraft; break;
    case picture::QualityCode::Normal: dm.dmPrintQuality = kResMedium; break;
    case picture::QualityCode::Presentation:
      dm.dmPrintQuality = kStandardDpi;
      priv.dwUseQualityItem = 0;
      priv.dwPrintQuality = kPrintQualityItemPresentation;
      break;
    case picture::QualityCode::Best:
      dm.dmPrintQuality = kResHigh;
      priv.dwUseQualityItem = 0;
      priv.dwPrintQuality = kPrintQualityItemBest;
      break;
  }
  std::vector<uint8_t> bytes(sizeof(DEVMODEW) + sizeof priv);
  std::memcpy(bytes.data(), &dm, sizeof dm);
  std::memcpy(bytes.data() + sizeof dm, &priv, sizeof priv);
  return bytes;
}

Expected<FrameworkResult> printThroughFramework(const Options& o, const PageOpener& open, const FrameworkJob& how) {
  const ModelDescriptor& model = *o.model;
  // The module loader finds the rendering, UI and core libraries here.
  const std::string dir = driverDirectory();
  ::setenv("QV_DRIVER_DIR", dir.c_str(), 1);
  const std::string prefix = "qv" + std::string(model.prefix);
  std::error_code ec;
  for (const std::string& f : {prefix + "rend.so", prefix + "ui.so", prefix + "core.so"})
    if (!std::filesystem::is_regular_file(dir + "/" + f, ec))
      return Error{"driver file " + dir + "/" + f + " is missing (build the deliverables, or set QV_DRIVER_DIR)"};

  const std::u16string printer = unidrv::defaultPrinterName(model);
  const std::string printerName = platform::utf16ToUtf8(printer).value_or("?");
  std::string error;
  if (!unidrv::ensureModelPrinter(model, printer, dir, &error)) return Error{error};
  if (how.keepQueued)
    if (Status s = readyForSpooler(model, printer); !s) return Error{s.error()};
  if (o.inksetGiven) {
    const auto pair = qv::cartridgesForInkset(model, o.inkset);
    if (!pair)
      return Error{"the cartridge slots of model " + std::string(model.prefix) +
                   " take no pair for that ink set (--inkset)"};
    if (!drv::WriteCartridgeTypes(printer.c_str(), nullptr, pair->left, pair->right))
      return Error{"cannot write the cartridges of printer " + printerName + " (" +
                   platform::errorText(GetLastError()) + ")"};
  }
  FrameworkResult result;
  DWORD left = 0, right = 0;
  if (!drv::ReadCartridgeTypes(printer.c_str(), nullptr, &left, &right))
    return Error{"cannot read the cartridges of printer " + printerName};
  const DWORD combination = drv::GetCartridgeCombination(drv::cartridgeRulesFor(model), left, right);
  result.inkset = combination >= 1 && combination <= 3 ? combination : 0;

  if (how.beforeDocument)
    if (Status s = how.beforeDocument(printer, result.inkset); !s) return Error{s.error()};

  std::unique_ptr<unidrv::RenderHost> host = unidrv::RenderHost::load(wide(prefix + "rend.dll"), &error);
  if (host == nullptr) return Error{error};
  const picture::PageGeometry page = applicationPage(o);
  unidrv::DeviceSetup setup;
  setup.printer = printer;
  setup.devmode = devmodeFor(o);
  setup.dpi = static_cast<LONG>(page.renderDpi);
  setup.physical = {static_cast<LONG>(page.physicalWidth), static_cast<LONG>(page.physicalHeight)};
  setup.offset = {static_cast<LONG>(page.offsetX), static_cast<LONG>(page.offsetY)};
  setup.printable = {static_cast<LONG>(page.printableWidth), static_cast<LONG>(page.printableHeight)};
  if (!host->enable(setup, &error)) return Error{"printer " + printerName + ": " + error};
  // Interrupted, the job goes with its spool file, as a failed one does.
  std::optional<DeleteJobOnInterrupt> deleteOnInterrupt;
  std::shared_ptr<void> watching = how.watchDocumentStart ? how.watchDocumentStart() : nullptr;
  const bool started = host->startDoc(u"qvprint", &error, [&](DWORD id) { deleteOnInterrupt.emplace(printer, id); });
  const DWORD lastError = GetLastError();
  watching.reset();
  if (!started) {
    const std::string detail = "printer " + printerName + ": " + error;
    return Error{how.explainRefusal ? how.explainRefusal(lastError, detail) : detail};
  }
  JobGuard guard;
  std::u16string name = printer;
  if (OpenPrinterW(name.data(), &guard.printer, nullptr)) guard.jobId = host->jobId();

  const std::vector<DWORD> noCallbacks;
  for (size_t n = 1; n <= o.images.size(); ++n) {
    Expected<std::unique_ptr<PageRows>> rows = open(n);
    if (!rows) return Error{rows.error()};
    std::string failure;
    const unidrv::RenderHost::RowLender lend = [&](LONG first, LONG count) -> const uint8_t* {
      Expected<const uint8_t*> lent = (*rows)->lend(static_cast<uint32_t>(first), static_cast<uint32_t>(count));
      if (!lent) failure = lent.error();
      return lent ? *lent : nullptr;
    };
    const bool printed = host->printPage(setup.printable.cx, setup.printable.cy, lend, noCallbacks, &error);
    if (!failure.empty()) return Error{failure};
    if (!printed) return Error{"page " + std::to_string(n) + ": " + error};
  }
  if (!host->endDoc(&error, how.keepQueued)) return Error{"printer " + printerName + ": " + error};
  result.jobId = host->jobId();
  result.printer = printer;
  if (how.takeSpool) {
    const std::optional<std::string> spool = platform::spooler::spoolFilePath(host->jobId());
    if (!spool) return Error{"the spool file of job " + std::to_string(host->jobId()) + " has no place"};
    if (Status s = how.takeSpool(*spool); !s) return Error{s.error()};
  }
  if (how.keepQueued) guard.jobId = 0;
  return result;
}

}  // namespace qv::qvprint
