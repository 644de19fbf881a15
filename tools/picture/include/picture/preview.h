// The picture of what the printer would place: the command stream decoded
// back into dots per ink and drawn at a viewing resolution by the decoder's
// page renderer, so halftoned areas read as the tones they make.
#pragma once

#include <cstdint>
#include <string>

#include "decode/decoder.h"
#include "models/model.h"
#include "picture/page_geometry.h"
#include "picture/rgb_image.h"

namespace qv::picture {

// The preview's resolution, in pixels per inch of paper.
inline constexpr uint32_t kPreviewDpi = 150;

struct PreviewRequest {
  const ModelDescriptor* model = nullptr;
  QualityCode quality = QualityCode::Normal;
  uint32_t mediaType = 1;  // job-record media code
  uint32_t inkset = 2;
  PageGeometry page;
  std::string streamPath;  // the finished command stream
  std::string pngPath;     // page 1; page n goes to "<stem>-<n><ext>"
  bool spoolFile = false;  // the stream is a spool file: its frame is checked first
  // The job went to a printer that answers the rendering library, which may
  // then print the page at a higher quality than the job asked for.
  bool answeringPrinter = false;
};

// What the decoder must be told about a qvprint job: the values the core and
// the formatter derive from the job's quality, media and page.
decode::DecodeSettings decodeSettingsFor(const PreviewRequest& request);

// The picture of one decoded page: a sheet of the page's size at kPreviewDpi.
RgbImage drawPreview(const decode::DecodedPage& page, const PageGeometry& sheet);

// The file name of page n (1-based).
std::string previewPathOfPage(const std::string& pngPath, size_t page);

}  // namespace qv::picture
