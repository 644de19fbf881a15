// qvprint's command line.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "expected.h"
#include "models/model.h"
#include "picture/page_geometry.h"
#include "picture/paper_sizes.h"

namespace qv::qvprint {

struct Options {
  bool help = false;
  const ModelDescriptor* model = nullptr;
  picture::QualityCode quality = picture::QualityCode::Normal;
  uint32_t mediaType = 1;  // job-record media code
  uint32_t inkset = 2;     // CMYK
  bool inksetGiven = false;  // else the printer's cartridges as they are
  const picture::PaperSize* paper = nullptr;  // Letter unless --paper
  bool landscape = false;
  bool direct = false;  // the imaging core's exports without the framework
  // The job goes on through the spooler host into the printer: asked for
  // with --spooler, and the road taken when there is no -o.
  bool spooler = false;
  std::vector<std::string> images;
  std::string output;  // empty: no spool file is written
  std::optional<std::string> preview;
};

// Arguments without the program name. "--name value" and "--name=value" both
// work; "--" ends the options. Each option may be given once.
Expected<Options> parseOptions(std::span<const std::string> args);

std::string usage();

}  // namespace qv::qvprint
