#include "qvprint_app.h"

#include <filesystem>
#include <ostream>
#include <vector>

#include "core_library.h"
#include "core_print_job.h"
#include "image_reader.h"
#include "options.h"
#include "output_file.h"
#include "page_canvas.h"
#include "preview.h"

namespace qv::qvprint {
namespace {

// The core's output callback: every block goes to the partial output file.
DWORD writeToOutput(void* context, const BYTE* data, DWORD length) {
  auto* out = static_cast<OutputFile*>(context);
  return out->write(data, length) ? length : 0;
}

struct DriverFiles {
  std::string core;
  std::string colorData;
};

Expected<DriverFiles> findDriverFiles(const ModelDescriptor& model) {
  const std::string dir = driverDirectory();
  const std::string prefix = "qv" + std::string(model.prefix);
  DriverFiles f{dir + "/" + prefix + "core.so", dir + "/" + prefix + "clr1.dll"};
  std::error_code ec;
  for (const std::string& p : {f.core, f.colorData})
    if (!std::filesystem::is_regular_file(p, ec))
      return Error{"driver file " + p + " is missing (build the deliverables, or set QV_DRIVER_DIR)"};
  return f;
}

PageGeometry pageFor(const Options& o) { return letterPage(renderDpi(*o.model, o.quality)); }

Status printPages(const Options& o, CorePrintJob& job, OutputFile& output) {
  const PageGeometry page = pageFor(o);
  std::vector<uint8_t> line(size_t{page.printableWidth} * 3);
  for (const std::string& path : o.images) {
    // One image in memory at a time; the page itself streams line by line.
    Expected<RgbImage> image = readImageFile(path);
    if (!image) return Error{image.error()};
    if (Status s = job.startPage(page); !s) return s;
    PageCanvas canvas(*image, page.printableWidth, page.printableHeight);
    for (uint32_t y = 0; y < canvas.height(); ++y) {
      canvas.renderRow(y, line.data());
      if (Status s = job.sendScanLine(line.data(), static_cast<uint32_t>(line.size())); !s) return s;
      if (!output.failure().empty()) return Error{output.failure()};
    }
  }
  return job.endDoc();
}

int fail(std::ostream& err, const std::string& message) {
  err << "qvprint: " << message << '\n';
  return kExitFailed;
}

}  // namespace

int runQvprint(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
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
  Expected<DriverFiles> files = findDriverFiles(*o.model);
  if (!files) return fail(err, files.error());
  Expected<std::unique_ptr<CoreLibrary>> core = CoreLibrary::load(files->core);
  if (!core) return fail(err, core.error());
  Expected<std::unique_ptr<OutputFile>> output = OutputFile::create(o.output);
  if (!output) return fail(err, output.error());

  {
    CorePrintJob job((*core)->exports(), &writeToOutput, output->get());
    JobSettings settings{o.quality, o.mediaType, o.inkset, files->colorData};
    if (Status s = job.startDoc(settings); !s) return fail(err, s.error());
    if (Status s = printPages(o, job, **output); !s) return fail(err, s.error());
  }
  if (Status s = (*output)->commit(); !s) return fail(err, s.error());
  out << "qvprint: " << o.images.size() << (o.images.size() == 1 ? " page" : " pages") << " for model "
      << o.model->prefix << ", " << (*output)->bytesWritten() << " bytes of command stream in " << o.output << '\n';

  if (o.preview) {
    PreviewRequest request{o.model, o.quality, o.mediaType, o.inkset, pageFor(o), o.output, *o.preview};
    Expected<size_t> pages = writePreview(request);
    if (!pages) return fail(err, pages.error());
    out << "qvprint: preview in " << *o.preview;
    if (*pages > 1) out << " (pages 2.." << *pages << " in " << previewPathOfPage(*o.preview, 2) << " and on)";
    out << '\n';
  }
  return kExitOk;
}

}  // namespace qv::qvprint
