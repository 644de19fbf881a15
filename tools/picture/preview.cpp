#include "picture/preview.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <span>
#include <vector>

#include "decode/page_render.h"
#include "models/ui_profile.h"

namespace qv::picture {
namespace {

constexpr uint32_t kPreviewGridDpi = 300;

// The formatter quality (bQuality) the core gives each job quality, on any
// page and on glossy pages with colour ink where the model prints those
// one quality step denser.
struct FormatterQualities {
  uint8_t plain, glossyColour;
};
constexpr std::array<FormatterQualities, 4> kFormatterQualities{{{0, 2}, {2, 4}, {4, 5}, {5, 6}}};

// The job-record code of plain, coated and glossy media, and of the black-only inkset.
constexpr uint32_t kPlainMedia = 1;
constexpr uint32_t kCoatedMedia = 2;
constexpr uint32_t kGlossyMedia = 3;
constexpr uint32_t kBlackInkset = 0;

// The formatter's resolution code for the page: its quality row, or the
// row's plain-media code. The special six-ink row asks for a printer id
// qvprint's jobs never carry.
int32_t resolutionCodeOf(const ModelDescriptor& model, uint8_t formatterQuality, uint32_t mediaType) {
  const std::span<const formatter::QualityRow> rows = model.formatter.qualityRows;
  const formatter::QualityRow& row = rows[std::min<size_t>(formatterQuality, rows.size() - 1)];
  const bool plainCode = row.when == formatter::QualityCondition::PlainMedia && mediaType == kPlainMedia;
  return plainCode ? row.codeWhen : row.resolutionCode;
}

// The rendering library asks a printer that answers it for the media and
// then prints Normal as Presentation on the media that needs more ink: glossy
// on models with feature switches that sense media; coated and glossy from
// the first tray, which the simulated printer always reports, on models that
// sense the paper type without feature switches.
QualityCode printedQuality(const PreviewRequest& r) {
  if (!r.answeringPrinter || r.quality != QualityCode::Normal) return r.quality;
  const UiRules& ui = uiRules(r.model->id);
  const bool raises = ui.hasFeatureSwitches
                          ? (ui.featureMask & features({FEATURE_MEDIA_SENSE})) != 0 && r.mediaType == kGlossyMedia
                          : ui.sensesPaperType && (r.mediaType == kCoatedMedia || r.mediaType == kGlossyMedia);
  return raises ? QualityCode::Presentation : r.quality;
}

}  // namespace

decode::DecodeSettings decodeSettingsFor(const PreviewRequest& r) {
  decode::DecodeSettings s;
  s.model = r.model;
  // The plug-in's printer id 1 reaches the formatter as 0.
  s.printerId = 0;
  const FormatterQualities q = kFormatterQualities[static_cast<size_t>(printedQuality(r)) - 1];
  const bool glossyColour =
      r.model->core.glossyColourQuality && r.mediaType == kGlossyMedia && r.inkset != kBlackInkset;
  s.resolutionCode = resolutionCodeOf(*r.model, glossyColour ? q.glossyColour : q.plain, r.mediaType);
  // A Letter sheet goes as a custom size: the ordinary size class.
  s.mediaSizeClass = 0;
  // Media codes 1..6 are the core's media 0..5, whose classes are the same numbers.
  s.mediaTypeClass = static_cast<int32_t>(r.mediaType) - 1;
  const uint32_t scale = r.page.renderDpi / kPreviewGridDpi;
  s.leftMargin = static_cast<uint16_t>(r.page.offsetX / scale);
  s.topMargin = static_cast<uint16_t>(r.page.offsetY / scale);
  return s;
}

// The planes start at the printable area's corner; the picture shows the
// whole sheet, drawn by the decoder's page renderer.
RgbImage drawPreview(const decode::DecodedPage& page, const PageGeometry& sheet) {
  decode::PictureFrame frame;
  frame.width = static_cast<uint32_t>(uint64_t{sheet.physicalWidth} * kPreviewDpi / sheet.renderDpi);
  frame.height = static_cast<uint32_t>(uint64_t{sheet.physicalHeight} * kPreviewDpi / sheet.renderDpi);
  frame.pixelsPerInch = kPreviewDpi;
  frame.left = uint64_t{sheet.offsetX} * std::max<uint32_t>(1, page.dotsAcrossPerInch) / sheet.renderDpi;
  frame.top = uint64_t{sheet.offsetY} * std::max<uint32_t>(1, page.rowsDownPerInch) / sheet.renderDpi;
  return decode::renderPage(page, frame);
}

std::string previewPathOfPage(const std::string& pngPath, size_t page) {
  if (page == 1) return pngPath;
  const std::filesystem::path p(pngPath);
  std::filesystem::path out = p.parent_path() / (p.stem().string() + "-" + std::to_string(page) + p.extension().string());
  return out.string();
}

}  // namespace qv::picture
