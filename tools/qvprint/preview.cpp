#include "preview.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "png_writer.h"

namespace qv::qvprint {
namespace {

constexpr uint32_t kGridDpi = 300;

// The formatter's resolution code of a quality, on plain media and on glossy
// media with colour ink (which prints one quality step denser).
struct ResolutionCodes {
  int32_t plain, glossyColour;
};
constexpr std::array<ResolutionCodes, 4> kResolutionCodes{{{0, 1}, {1, 2}, {2, 4}, {4, 9}}};

// The job-record code of glossy media, and of the black-only inkset.
constexpr uint32_t kGlossyMedia = 3;
constexpr uint32_t kBlackInkset = 0;

// A drop covers about a 1/600-inch square however finely the head addresses
// it: on a finer grid each dot darkens more than its own cell.
constexpr uint32_t kDropDpi = 600;

struct InkColour {
  float r, g, b;  // what the ink leaves of white light, 0..1
};
// In the decoder's ink order: cyan, magenta, yellow, black, light cyan, light magenta.
constexpr std::array<InkColour, decode::kInkCount> kInkColours{{{0.00f, 0.68f, 0.94f},
                                                               {0.93f, 0.00f, 0.55f},
                                                               {1.00f, 0.93f, 0.00f},
                                                               {0.08f, 0.08f, 0.08f},
                                                               {0.50f, 0.84f, 0.97f},
                                                               {0.96f, 0.50f, 0.77f}}};

}  // namespace

decode::DecodeSettings decodeSettingsFor(const PreviewRequest& r) {
  decode::DecodeSettings s;
  s.model = r.model;
  // The plug-in's printer id 1 reaches the formatter as 0.
  s.printerId = 0;
  const ResolutionCodes codes = kResolutionCodes[static_cast<size_t>(r.quality) - 1];
  const bool glossyColour = r.mediaType == kGlossyMedia && r.inkset != kBlackInkset;
  s.resolutionCode = glossyColour ? codes.glossyColour : codes.plain;
  // A Letter sheet goes as a custom size: the ordinary size class.
  s.mediaSizeClass = 0;
  // Media codes 1..6 are the core's media 0..5, whose classes are the same numbers.
  s.mediaTypeClass = static_cast<int32_t>(r.mediaType) - 1;
  const uint32_t scale = r.page.renderDpi / kGridDpi;
  s.leftMargin = static_cast<uint16_t>(r.page.offsetX / scale);
  s.topMargin = static_cast<uint16_t>(r.page.offsetY / scale);
  return s;
}

// The planes start at the printable area's corner; the picture shows the
// whole sheet. Each picture pixel takes the fraction of its cell that each
// ink's drops cover, and the inks filter the light one after another, as on
// paper.
RgbImage drawPreview(const decode::DecodedPage& page, const PageGeometry& sheet) {
  RgbImage img;
  img.width = static_cast<uint32_t>(uint64_t{sheet.physicalWidth} * kPreviewDpi / sheet.renderDpi);
  img.height = static_cast<uint32_t>(uint64_t{sheet.physicalHeight} * kPreviewDpi / sheet.renderDpi);
  img.pixels.assign(size_t{img.width} * img.height * 3, 0xFF);
  const uint64_t across = std::max<uint32_t>(1, page.dotsAcrossPerInch);
  const uint64_t down = std::max<uint32_t>(1, page.rowsDownPerInch);
  // The printable area's corner on the sheet, in dots of the planes.
  const uint64_t left = uint64_t{sheet.offsetX} * across / sheet.renderDpi;
  const uint64_t top = uint64_t{sheet.offsetY} * down / sheet.renderDpi;
  const uint64_t sheetColumns = uint64_t{img.width} * across / kPreviewDpi;
  const float dropCells = static_cast<float>(std::max<uint64_t>(1, across / kDropDpi) * std::max<uint64_t>(1, down / kDropDpi));

  std::array<std::vector<uint32_t>, decode::kInkCount> hits;
  for (auto& h : hits) h.resize(img.width);
  std::vector<float> light(size_t{img.width} * 3);
  for (uint32_t py = 0; py < img.height; ++py) {
    const uint64_t row0 = uint64_t{py} * down / kPreviewDpi;
    const uint64_t row1 = uint64_t{py + 1} * down / kPreviewDpi;
    for (auto& h : hits) std::fill(h.begin(), h.end(), 0u);
    bool any = false;
    for (size_t ink = 0; ink < decode::kInkCount; ++ink) {
      const decode::DotPlane& plane = page.planes[ink];
      if (plane.count() == 0) continue;
      const uint64_t columns = std::min<uint64_t>(plane.columns(), sheetColumns > left ? sheetColumns - left : 0);
      for (uint64_t sy = std::max(row0, top); sy < row1 && sy - top < plane.rows(); ++sy)
        for (uint64_t x = 0; x < columns; ++x)
          if (plane.test(static_cast<uint32_t>(sy - top), static_cast<uint32_t>(x))) {
            ++hits[ink][static_cast<size_t>((x + left) * kPreviewDpi / across)];
            any = true;
          }
    }
    if (!any) continue;
    const float rows = static_cast<float>(std::max<uint64_t>(1, row1 - row0));
    std::fill(light.begin(), light.end(), 1.0f);
    for (uint32_t px = 0; px < img.width; ++px) {
      const uint64_t col0 = uint64_t{px} * across / kPreviewDpi;
      const uint64_t col1 = uint64_t{px + 1} * across / kPreviewDpi;
      const float cell = rows * static_cast<float>(std::max<uint64_t>(1, col1 - col0));
      float* l = &light[size_t{px} * 3];
      for (size_t ink = 0; ink < decode::kInkCount; ++ink) {
        if (hits[ink][px] == 0) continue;
        const float coverage = std::min(1.0f, static_cast<float>(hits[ink][px]) * dropCells / cell);
        const InkColour& c = kInkColours[ink];
        l[0] *= 1.0f - coverage * (1.0f - c.r);
        l[1] *= 1.0f - coverage * (1.0f - c.g);
        l[2] *= 1.0f - coverage * (1.0f - c.b);
      }
    }
    uint8_t* out = img.pixels.data() + size_t{py} * img.width * 3;
    for (size_t i = 0; i < light.size(); ++i) out[i] = static_cast<uint8_t>(light[i] * 255.0f + 0.5f);
  }
  return img;
}

std::string previewPathOfPage(const std::string& pngPath, size_t page) {
  if (page == 1) return pngPath;
  const std::filesystem::path p(pngPath);
  std::filesystem::path out = p.parent_path() / (p.stem().string() + "-" + std::to_string(page) + p.extension().string());
  return out.string();
}

Expected<size_t> writePreview(const PreviewRequest& r) {
  std::ifstream in(r.streamPath, std::ios::binary);
  if (!in) return Error{r.streamPath + ": cannot read the command stream for the preview"};
  const std::vector<uint8_t> stream((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const decode::DecodeResult decoded = decode::decodeStream(stream, decodeSettingsFor(r));
  if (!decoded)
    return Error{"preview: the decoder rejected " + r.streamPath + " at byte " + std::to_string(decoded.error.offset) +
                 ": " + decoded.error.message};
  if (decoded.job.pages.empty()) return Error{"preview: " + r.streamPath + " holds no page"};
  for (size_t i = 0; i < decoded.job.pages.size(); ++i) {
    const RgbImage picture = drawPreview(decoded.job.pages[i], r.page);
    if (Status s = writePngFile(picture, previewPathOfPage(r.pngPath, i + 1)); !s) return Error{s.error()};
  }
  return decoded.job.pages.size();
}

}  // namespace qv::qvprint
