// A page of colour patches printed through a model's imaging core as the
// rendering library would drive it, decoded and drawn by the preview's
// renderer, so that colour tests measure what a person would see.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core_library.h"
#include "core_print_job.h"
#include "decode/decoder.h"
#include "picture/ink_model.h"
#include "picture/preview.h"

namespace qv::decode {

struct PatchPageJob {
  const char* model;
  picture::QualityCode quality;
  uint32_t media;
  uint32_t inkset;
  double patchWideInches;
  double patchHighInches;
  int rows;
};

struct PatchPage {
  picture::PageGeometry page;
  uint32_t patchW = 0, patchH = 0;  // in render pixels
  picture::RgbImage preview;        // the preview of the whole sheet
  bool printed = false;

  // Calls `pixel` with each preview pixel of the middle half of a patch,
  // clear of its neighbours' edges.
  void forEachPixelOf(int row, int column, const std::function<void(const uint8_t*)>& pixel) const {
    const double scale = static_cast<double>(picture::kPreviewDpi) / page.renderDpi;
    const double x0 = (page.offsetX + (column + 0.25) * patchW) * scale, x1 = x0 + patchW * 0.5 * scale;
    const double y0 = (page.offsetY + (row + 0.25) * patchH) * scale, y1 = y0 + patchH * 0.5 * scale;
    for (auto y = static_cast<uint32_t>(y0); y < static_cast<uint32_t>(y1); ++y)
      for (auto x = static_cast<uint32_t>(x0); x < static_cast<uint32_t>(x1); ++x)
        pixel(preview.row(y) + size_t{x} * 3);
  }
};

// `fillRow(row, line)` paints one scan line of patch row `row` into `line`
// (whitened before each call; three bytes a pixel, patchW pixels a column).
inline PatchPage printPatchPage(const PatchPageJob& c,
                                const std::function<void(int row, uint32_t patchW, std::vector<uint8_t>& line)>& fillRow) {
  PatchPage out;
  const ModelDescriptor& model = *findModel(c.model);
  const std::string dir = qvprint::driverDirectory();
  auto lib = qvprint::CoreLibrary::load(dir + "/qv" + c.model + "core.so", model.coreRecord);
  EXPECT_TRUE(lib) << lib.error();
  if (!lib) return out;

  out.page = picture::letterPage(picture::renderDpi(model, c.quality));
  out.patchW = static_cast<uint32_t>(c.patchWideInches * out.page.renderDpi);
  out.patchH = static_cast<uint32_t>(c.patchHighInches * out.page.renderDpi);
  out.page.printableHeight = out.patchH * static_cast<uint32_t>(c.rows);

  std::vector<uint8_t> stream;
  auto write = [](void* context, const BYTE* data, DWORD length) -> DWORD {
    auto* s = static_cast<std::vector<uint8_t>*>(context);
    s->insert(s->end(), data, data + length);
    return length;
  };
  {
    qvprint::CorePrintJob job((*lib)->exports(), write, &stream);
    picture::Status s = job.startDoc({c.quality, c.media, c.inkset, dir + "/qv" + c.model + "clr1.dll"});
    EXPECT_TRUE(s) << s.error();
    if (s) s = job.startPage(out.page);
    EXPECT_TRUE(s) << s.error();
    std::vector<uint8_t> line(size_t{out.page.printableWidth} * 3);
    for (uint32_t y = 0; y < out.page.printableHeight && s; ++y) {
      std::fill(line.begin(), line.end(), 0xFF);
      fillRow(static_cast<int>(y / out.patchH), out.patchW, line);
      s = job.sendScanLine(line.data(), static_cast<uint32_t>(line.size()));
      EXPECT_TRUE(s) << s.error();
    }
    if (s) s = job.endDoc();
    EXPECT_TRUE(s) << s.error();
  }

  picture::PreviewRequest request{&model, c.quality, c.media, c.inkset, out.page, "", ""};
  const DecodeResult decoded = decodeStream(stream, picture::decodeSettingsFor(request));
  EXPECT_TRUE(decoded) << decoded.error.message;
  if (!decoded || decoded.job.pages.empty()) return out;
  out.preview = picture::drawPreview(decoded.job.pages[0], out.page);
  out.printed = true;
  return out;
}

}  // namespace qv::decode
