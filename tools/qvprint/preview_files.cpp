#include "preview_files.h"

#include <fstream>
#include <iterator>
#include <span>
#include <vector>

#include "decode/spool_file.h"
#include "output_file.h"
#include "picture/png_writer.h"

namespace qv::qvprint {
namespace {

// Through an output file, as qvprint's other files: an interrupted run
// leaves no partial picture.
Status writePicture(const picture::RgbImage& image, const std::string& path) {
  Expected<std::vector<uint8_t>> bytes = picture::encodePng(image);
  if (!bytes) return Error{path + ": " + bytes.error()};
  Expected<std::unique_ptr<OutputFile>> out = OutputFile::create(path);
  if (!out) return Error{out.error()};
  (*out)->write(bytes->data(), bytes->size());
  return (*out)->commit();
}

}  // namespace

Expected<size_t> writePreview(const picture::PreviewRequest& r) {
  std::ifstream in(r.streamPath, std::ios::binary);
  if (!in) return Error{r.streamPath + ": cannot read the command stream for the preview"};
  const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::span<const uint8_t> stream(file);
  size_t streamOffset = 0;
  if (r.spoolFile) {
    const decode::SpoolSplit split = decode::splitSpoolFile(file, decode::ejectCommandOf(*r.model));
    if (!split)
      return Error{"preview: " + r.streamPath + " is no sound spool file at byte " +
                   std::to_string(split.error.offset) + ": " + split.error.message};
    streamOffset = split.framing.streamBegin;
    stream = stream.subspan(streamOffset, split.framing.streamEnd - streamOffset);
  }
  // Page by page: each page's planes are freed once its picture is written.
  size_t pages = 0;
  std::string failure;
  const decode::DecodeResult decoded =
      decode::decodeStreamPages(stream, picture::decodeSettingsFor(r), [&](decode::DecodedPage& page) {
        const picture::RgbImage drawn = picture::drawPreview(page, r.page);
        if (Status s = writePicture(drawn, picture::previewPathOfPage(r.pngPath, ++pages)); !s) {
          failure = s.error();
          return false;
        }
        return true;
      });
  if (!failure.empty()) return Error{failure};
  if (!decoded)
    return Error{"preview: the decoder rejected " + r.streamPath + " at byte " +
                 std::to_string(streamOffset + decoded.error.offset) + ": " + decoded.error.message};
  if (pages == 0) return Error{"preview: " + r.streamPath + " holds no page"};
  return pages;
}

}  // namespace qv::qvprint
