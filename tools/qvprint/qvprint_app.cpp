#include "qvprint_app.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <ostream>
#include <thread>
#include <vector>

#include "check_outcome.h"
#include "drvcommon/printer_store.h"
#include "core_library.h"
#include "core_print_job.h"
#include "file_identity.h"
#include "framework_road.h"
#include "image_reader.h"
#include "interrupt_cleanup.h"
#include "options.h"
#include "output_file.h"
#include "page_canvas.h"
#include "picture/inksets.h"
#include "picture/job_settings.h"
#include "platform/process.h"
#include "platform/sync.h"
#include "platform/machine/database_open.h"
#include "platform/machine/wide.h"
#include "preview_files.h"
#include "progress_meter.h"
#include "wait_notice.h"
#include "row_pipeline.h"
#include "spooler_road.h"
#include "unidrv/model_printer.h"
#include "unidrv/render_host.h"

namespace qv::qvprint {
namespace {

// Where the core's blocks go: the output, and a scratch copy for the
// preview when the output cannot be read back (standard output, a device).
struct StreamSinks {
  OutputFile* output = nullptr;
  OutputFile* copy = nullptr;
};

DWORD writeToOutput(void* context, const BYTE* data, DWORD length) {
  auto* sinks = static_cast<StreamSinks*>(context);
  const bool written = sinks->output->write(data, length) && (!sinks->copy || sinks->copy->write(data, length));
  return written ? length : 0;
}

struct DriverFiles {
  std::string core;
  std::string colorData;
};

Expected<DriverFiles> findDriverFiles(const ModelDescriptor& model) {
  const std::string dir = driverDirectory();
  const std::string prefix = "qv" + std::string(model.prefix);
  const DriverFiles f{corePathFor(std::string(model.prefix)), dir + "/" + prefix + "clr1.dll"};
  std::error_code ec;
  for (const std::string& p : {dir + "/" + prefix + "core.so", f.colorData})
    if (!std::filesystem::is_regular_file(p, ec))
      return Error{"driver file " + p + " is missing (build the deliverables, or set QV_DRIVER_DIR)"};
  return f;
}

picture::PageGeometry pageFor(const Options& o) { return applicationPage(o); }

// The lines a page's ring holds: whole bands of the framework's, at least
// three (one lent, the next ones made meanwhile), about as many as a ring
// of the line's size holds.
uint32_t bandRingLines(size_t lineBytes) {
  constexpr uint32_t band = unidrv::RenderHost::kBandRows;
  return band * std::max<uint32_t>(3, pipelineLinesFor(lineBytes) / band);
}

// Page n's image scaled into the printable area, row by row: read, scaled
// and handed over in three stages at once. The scaled lines are made into
// a ring of whole bands, each lent to the framework where it lies.
class ImagePageRows final : public PageRows {
 public:
  ImagePageRows(std::unique_ptr<ImageSource> source, const picture::PageGeometry& page, uint32_t number,
                ProgressMeter& progress)
      : source_(std::move(source)),
        prefetched_(*source_),
        canvas_(prefetched_, page.printableWidth, page.printableHeight),
        lines_(canvas_, bandRingLines(size_t{page.printableWidth} * 3)),
        number_(number),
        progress_(progress) {}

  Expected<const uint8_t*> lend(uint32_t first, uint32_t count) override {
    if (first != next_)
      return Error{"row " + std::to_string(first) + " was asked for before row " + std::to_string(next_)};
    Expected<const uint8_t*> band = lines_.next(count);
    if (!band) return band;
    for (const uint32_t end = std::min(first + count, canvas_.height()); next_ < end;)
      progress_.update(number_, ++next_, canvas_.height());
    return band;
  }

 private:
  std::unique_ptr<ImageSource> source_;
  PrefetchedSource prefetched_;
  PageCanvas canvas_;
  RowPipeline lines_;
  uint32_t next_ = 0;  // the row the next band starts at
  uint32_t number_;
  ProgressMeter& progress_;
};

// What can be known wrong before a page is printed is found before the
// first page: an output or preview that is one of the images, a preview
// folder that is missing, an image that cannot be opened or whose header is
// bad.
Status checkBeforePrinting(const Options& o) {
  std::vector<std::pair<FileIdentity, std::string>> inputs;
  for (const std::string& path : o.images) {
    if (Status s = checkImageFile(path); !s) return s;
    if (std::optional<FileIdentity> id = identityOf(path)) inputs.emplace_back(*id, path);
  }
  auto clash = [&](const std::optional<FileIdentity>& id) -> const std::string* {
    if (!id) return nullptr;
    for (const auto& [input, path] : inputs)
      if (input == *id) return &path;
    return nullptr;
  };
  const bool toStandardOutput = o.output == kStandardOutputName;
  std::optional<FileIdentity> output;
  if (toStandardOutput)
    output = identityOfStandardOutput();
  else if (!o.output.empty())
    output = identityOf(o.output);
  if (const std::string* image = clash(output))
    return Error{(toStandardOutput ? std::string("standard output") : o.output) + ": the output is the image " +
                 *image + "; refusing to overwrite it"};
  if (!o.preview) return {};
  if (!folderOfExists(*o.preview))
    return Error{*o.preview + ": cannot write the preview: directory " +
                 std::filesystem::path(*o.preview).parent_path().string() + " does not exist"};
  for (size_t page = 1; page <= o.images.size(); ++page) {
    const std::string previewPath = picture::previewPathOfPage(*o.preview, page);
    const std::optional<FileIdentity> id = identityOf(previewPath);
    if (const std::string* image = clash(id))
      return Error{previewPath + ": the preview is the image " + *image + "; refusing to overwrite it"};
    // A new output file is not there yet to be known by its identity.
    const bool overOutput =
        toStandardOutput ? id && output && *id == *output : !o.output.empty() && samePlace(previewPath, o.output);
    if (overOutput) return Error{previewPath + ": the preview would overwrite the output " + o.output};
  }
  return {};
}

Status printPages(const Options& o, CorePrintJob& job, StreamSinks& sinks, ProgressMeter& progress) {
  const picture::PageGeometry page = pageFor(o);
  const uint32_t lineBytes = page.printableWidth * 3;
  uint32_t number = 0;
  for (const std::string& path : o.images) {
    ++number;
    Expected<std::unique_ptr<ImageSource>> source = openImageFile(path);
    if (!source) return Error{source.error()};
    if (Status s = job.startPage(page); !s) return s;
    // Three stages at once: rows read and decoded, scaled, sent to the core.
    PrefetchedSource rows(**source);
    PageCanvas canvas(rows, page.printableWidth, page.printableHeight);
    RowPipeline lines(canvas);
    for (uint32_t y = 0; y < canvas.height(); ++y) {
      Expected<const uint8_t*> line = lines.next();
      if (!line) return Error{line.error()};
      if (Status s = job.sendScanLine(*line, lineBytes); !s) return s;
      if (!sinks.output->failure().empty()) return Error{sinks.output->failure()};
      if (sinks.copy && !sinks.copy->failure().empty()) return Error{sinks.copy->failure()};
      progress.update(number, y + 1, canvas.height());
    }
  }
  return job.endDoc();
}

int fail(std::ostream& err, const std::string& message) {
  err << "qvprint: " << message << '\n';
  return kExitFailed;
}

// The simulated printer's options for the job: the settings its stream does
// not carry, by qvprinter's names.
std::vector<std::string> printerOptionsFor(const Options& o, uint32_t inkset) {
  // Codes outside the tables print as Normal on plain paper.
  const std::string_view quality = picture::settingName(picture::kQualities, o.quality);
  const std::string_view media = picture::settingName(picture::kMediaTypes, o.mediaType);
  std::vector<std::string> options{
      "--model",   std::string(o.model->prefix),
      "--quality", std::string(quality.empty() ? "normal" : quality),
      "--media",   std::string(media.empty() ? "plain" : media),
      "--paper",   std::string((o.paper != nullptr ? *o.paper : picture::letterPaper()).name),
      // The pages are named in the last lines, so the printer draws them.
      "--draw"};
  // An ink set the model's tables do not know prints nothing to draw.
  if (const std::string_view name = picture::inksetName(*o.model, inkset); !name.empty())
    options.insert(options.end(), {"--inkset", std::string(name)});
  return options;
}

std::string pagesText(size_t n) { return std::to_string(n) + (n == 1 ? " page" : " pages"); }

}  // namespace

int runQvprint(std::span<const std::string> args, std::ostream& out, std::ostream& err, const RunContext& context) {
  Expected<Options> parsed = parseOptions(args);
  if (!parsed) {
    err << "qvprint: " << parsed.error() << "\nTry 'qvprint --help'.\n";
    return kExitUsage;
  }
  const Options& o = *parsed;
  if (o.help) {
    out << usage();
    return kExitOk;
  }
  // The stream owns standard output when it goes there, by "-" or by a
  // name of the file standard output is open on (/dev/stdout), which is
  // written as "-" is: in place, never replaced by a file of its own.
  const std::optional<FileIdentity> outputFile = o.output.empty() ? std::nullopt : identityOf(o.output);
  const bool streamOnStandardOutput =
      o.output == kStandardOutputName || (outputFile && outputFile == identityOfStandardOutput());
  std::ostream& info = streamOnStandardOutput ? err : out;
  if (Status s = checkBeforePrinting(o); !s) return fail(err, s.error());
  // The framework's road starts on the machine's database, whose opening
  // reads back the log the last process kept: it opens on a thread of its
  // own while the output is made and the first page opened.
  std::jthread openingDatabase;
  if (!o.direct) openingDatabase = std::jthread([] { platform::db::openNow(); });
  const bool toOutput = !o.output.empty();
  std::unique_ptr<OutputFile> output;
  if (toOutput) {
    Expected<std::unique_ptr<OutputFile>> created =
        OutputFile::create(streamOnStandardOutput ? kStandardOutputName : o.output);
    if (!created) return fail(err, created.error());
    output = std::move(*created);
  }
  StreamSinks sinks{output.get(), nullptr};
  std::unique_ptr<OutputFile> copy;
  if (toOutput && o.preview && output->kind() != OutputFile::Kind::File) {
    Expected<std::unique_ptr<OutputFile>> scratch = OutputFile::create(*o.preview + ".stream");
    if (!scratch) return fail(err, scratch.error());
    copy = std::move(*scratch);
    sinks.copy = copy.get();
  }

  uint32_t inkset = o.inkset;
  // Declared before the road: let go once its hosts are stopped.
  std::unique_ptr<RoadTurn> turn;
  if (o.spooler && !o.direct) {
    Expected<std::unique_ptr<RoadTurn>> taken = RoadTurn::take(unidrv::defaultPrinterName(*o.model),
        [&] { err << "qvprint: waiting for another qvprint on this machine to finish its job\n"; });
    if (!taken) return fail(err, taken.error());
    turn = std::move(*taken);
  }
  // Declared before the job's guards: stopped after them.
  std::unique_ptr<SpoolerRoad> road;
  DWORD jobId = 0;
  std::u16string printer;
  if (o.direct) {
    Expected<DriverFiles> files = findDriverFiles(*o.model);
    if (!files) return fail(err, files.error());
    Expected<std::unique_ptr<CoreLibrary>> core = CoreLibrary::load(files->core, o.model->coreRecord);
    if (!core) return fail(err, core.error());
    ProgressMeter progress(err, context.showProgress, static_cast<uint32_t>(o.images.size()));
    CorePrintJob job((*core)->exports(), &writeToOutput, &sinks);
    JobSettings settings{o.quality, o.mediaType, o.inkset, files->colorData};
    if (Status s = job.startDoc(settings); !s) return fail(err, s.error());
    Status printed = printPages(o, job, sinks, progress);
    progress.finish();
    if (!printed) return fail(err, printed.error());
  } else {
    ProgressMeter progress(err, context.showProgress, static_cast<uint32_t>(o.images.size()));
    auto openPage = [&](size_t number) -> Expected<std::unique_ptr<PageRows>> {
      Expected<std::unique_ptr<ImageSource>> source = openImageFile(o.images[number - 1]);
      if (!source) return Error{source.error()};
      return std::unique_ptr<PageRows>(
          new ImagePageRows(std::move(*source), pageFor(o), static_cast<uint32_t>(number), progress));
    };
    // The first page's rows are read and scaled while the database, the
    // printer, its libraries and the document come up, so its first band
    // finds them waiting; a failure to open it is told when the page is
    // due, as any other page's is.
    std::optional<Expected<std::unique_ptr<PageRows>>> firstPage(openPage(1));
    // A document that gave way to the cartridge setup chosen at the
    // first-print prompt prints once the setup has set the printer up, as
    // the person who chose it would print it again.
    Expected<FrameworkResult> job = Error{std::string()};
    for (bool again = false;; again = true) {
      CheckWatch watch;
      FrameworkJob how;
      if (toOutput)
        how.takeSpool = [&](const std::string& spoolFile) -> Status {
          // A job not left queued has its spool file removed next: it becomes
          // the output itself. A queued one is the spooler's, so it is copied.
          if (!o.spooler && !sinks.copy && sinks.output->linkFrom(spoolFile)) return {};
          if (sinks.output->copyFrom(spoolFile) && (!sinks.copy || sinks.copy->copyFrom(spoolFile))) return {};
          if (!sinks.output->failure().empty()) return Error{sinks.output->failure()};
          if (sinks.copy != nullptr && !sinks.copy->failure().empty()) return Error{sinks.copy->failure()};
          return Error{"the job could not be written"};
        };
      how.keepQueued = o.spooler;
      // The spooler road's hosts come up before the document, so that the
      // check before it asks the printer through the monitor's pipe; a
      // document printed again takes the road already open.
      if (o.spooler)
        how.beforeDocument = [&](const std::u16string& name, uint32_t inks) -> Status {
          if (road) return {};
          Expected<std::unique_ptr<SpoolerRoad>> opened = SpoolerRoad::open(name, printerOptionsFor(o, inks));
          if (!opened) return Error{opened.error()};
          road = std::move(*opened);
          if (!road->warning().empty()) err << "qvprint: " << road->warning() << '\n';
          return {};
        };
      // The check asks the printer through the monitor, which waits minutes
      // for one that does not answer.
      if (o.spooler)
        how.watchDocumentStart = [&]() -> std::shared_ptr<void> {
          const std::string what = "waiting for the printer on port " + (road ? road->port() : std::string("?")) +
                                   " to answer the check before the document";
          return std::make_shared<WaitNotice>([&progress, what] { progress.tell("qvprint: " + what); },
                                              [&watch] { return watch.dialogShown(); });
        };
      how.explainRefusal = [&](DWORD lastError, const std::string& detail) {
        return watch.refusal(*o.model, unidrv::defaultPrinterName(*o.model), road ? road->port() : std::string(),
                             lastError, detail);
      };
      job = printThroughFramework(
          o,
          [&](size_t number) -> Expected<std::unique_ptr<PageRows>> {
            if (number == 1 && firstPage) {
              Expected<std::unique_ptr<PageRows>> rows = std::move(*firstPage);
              firstPage.reset();
              return rows;
            }
            return openPage(number);
          },
          how);
      firstPage.reset();
      progress.finish();
      if (job) break;
      // The setup may print through the hosts started here: they stay
      // until it ends, and then the document prints on them. With hosts
      // that were running already the setup goes on alone.
      const std::optional<int64_t> setup = watch.startedSetup();
      if (!setup || !road || !road->startedHosts()) return fail(err, job.error());
      err << "qvprint: the cartridge setup was chosen at the first-print prompt; waiting for it (process " << *setup
          << ") to end" << (again ? "" : ", then the document prints") << '\n';
      platform::process::waitForChild(*setup, INFINITE);
      DWORD alignNeed = 1;
      const std::u16string name = unidrv::defaultPrinterName(*o.model);
      if (again || !drv::ReadAlignNeed(name.c_str(), nullptr, &alignNeed) || alignNeed != 0)
        return fail(err, job.error());
      err << "qvprint: the cartridge setup is done; the document prints\n";
    }
    inkset = job->inkset;
    jobId = job->jobId;
    printer = job->printer;
  }
  if (toOutput) {
    if (Status s = output->commit(); !s) return fail(err, s.error());
    info << "qvprint: " << pagesText(o.images.size()) << " for model " << o.model->prefix << ", "
         << output->bytesWritten() << (o.direct ? " bytes of command stream " : " bytes of spool file ")
         << (o.output == kStandardOutputName ? std::string("to standard output") : "in " + o.output) << '\n';
  }

  std::string previewStream;
  bool previewOfSpoolFile = false;
  if (toOutput) {
    previewStream = o.output;
    previewOfSpoolFile = !o.direct;
    if (copy) {
      if (Status s = copy->flush(); !s) return fail(err, s.error());
      previewStream = copy->partialPath();
    }
  }
  std::string previewMissing;
  bool answeringPrinter = false;
  if (o.spooler) {
    DeleteJobOnInterrupt deleteOnInterrupt(printer, jobId);
    ProgressMeter progress(err, context.showProgress, 1);
    Expected<PrintedJob> printed =
        road ? road->print(jobId, [&](const std::string& what, uint32_t seconds) { progress.waiting(what, seconds); })
             : Error{"the spooler road was not opened"};
    progress.finish();
    if (!printed) return fail(err, printed.error());
    const std::string printerName = platform::utf16ToUtf8(printer).value_or("?");
    if (printed->stream.empty()) {
      previewMissing = "port " + printed->port + " leads to " + printed->target + ", not to the simulated printer";
      info << "qvprint: " << pagesText(o.images.size()) << " for model " << o.model->prefix << " printed on "
           << printerName << ", port " << printed->port << " into " << printed->target << '\n';
    } else {
      info << "qvprint: " << pagesText(o.images.size()) << " for model " << o.model->prefix << " printed on "
           << printerName << " into the simulated printer on port " << printed->port << '\n'
           << "qvprint: command stream in " << printed->stream << '\n';
      // A printer that was running already may keep no pictures of its pages.
      if (!printed->pages.empty())
        info << "qvprint: printed " << (printed->pages.size() == 1 ? "page" : "pages") << " in "
             << printed->pages.front() << (printed->pages.size() > 1 ? " and on" : "") << '\n';
      if (!toOutput) previewStream = printed->stream;
      answeringPrinter = true;
    }
  }

  if (o.preview) {
    if (previewStream.empty())
      return fail(err, "no preview: " + previewMissing + " (-o writes the spool file to preview)");
    picture::PreviewRequest request{
        o.model,       o.quality,  o.mediaType,        inkset,          o.direct ? pageFor(o) : sheetOf(o),
        previewStream, *o.preview, previewOfSpoolFile, answeringPrinter};
    Expected<size_t> pages = writePreview(request);
    if (!pages) return fail(err, pages.error());
    info << "qvprint: preview in " << *o.preview;
    if (*pages > 1)
      info << " (pages 2.." << *pages << " in " << picture::previewPathOfPage(*o.preview, 2) << " and on)";
    info << '\n';
  }
  return kExitOk;
}

}  // namespace qv::qvprint
