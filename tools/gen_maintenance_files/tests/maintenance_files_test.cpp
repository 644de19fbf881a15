// The installed maintenance command files: every name of every model is the
// generator's current output and reads back as one whole page of the model's
// protocol; the alignment pages carry the marks the user picks from.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "decode/decoder.h"
#include "maintenance_files.h"
#include "models/ui_profile.h"

namespace qv::maintenance {
namespace {

using Bytes = std::vector<uint8_t>;

std::string installedPath(const ModelDescriptor& m, const MaintenanceFile& f) {
  std::string prefix;
  for (char16_t c : uiRules(m.id).prefix) prefix += static_cast<char>(c);
  return std::string(QV_DRIVER_DIR) + "/" + prefix + f.name;
}

Bytes readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}


TEST(MaintenanceFiles, EveryFileOfEveryModelIsInstalledAndDecodesAsOnePage) {
  for (const ModelDescriptor& m : allModels()) {
    for (const MaintenanceFile& f : maintenanceFiles()) {
      SCOPED_TRACE(std::string(m.prefix) + " " + f.name);
      const Bytes installed = readFile(installedPath(m, f));
      ASSERT_FALSE(installed.empty());
      EXPECT_TRUE(installed == makeFile(m, f)) << "the installed file is not the generator's output";
      size_t pages = 0, services = 0, sheets = 0;
      decode::DecodeSettings settings = fileSettings(m);
      settings.events = [&](const decode::MachineEvent& e) {
        services += e.kind == decode::MachineEventKind::Service;
        sheets += e.kind == decode::MachineEventKind::PaperPosition;
      };
      const decode::DecodeResult r = decode::decodeStreamPages(installed, settings, [&](decode::DecodedPage&) {
        ++pages;
        return true;
      });
      ASSERT_TRUE(r) << "byte " << r.error.offset << ": " << r.error.message;
      EXPECT_TRUE(r.job.endedNormally);
      EXPECT_EQ(pages, 1u);
      EXPECT_EQ(sheets, 1u) << "one sheet moves through";
      // Only protocol A has service commands; the others service on their own.
      const bool servicing = m.protocol == Protocol::A || m.protocol == Protocol::A2;
      if (f.kind == FileKind::Cleaning && servicing) {
        EXPECT_EQ(services, 1u);
      }
    }
  }
}

// The dots of one ink inside [top, top + lines) x [left, left + width).
uint64_t dotsIn(const decode::DotPlane& p, uint32_t top, uint32_t lines, uint32_t left, uint32_t width) {
  uint64_t n = 0;
  for (uint32_t y = top; y < top + lines && y < p.rows(); ++y)
    for (uint32_t x = left; x < left + width && x < p.columns(); ++x) n += p.test(y, x);
  return n;
}

struct FirstDot {
  uint32_t row = 0, column = 0;
};
// The first row with a dot, and the leftmost dot of that row's band.
FirstDot firstDot(const decode::DotPlane& p, uint32_t from, uint32_t band) {
  for (uint32_t y = from; y < p.rows(); ++y)
    for (uint32_t x = 0; x < p.columns(); ++x)
      if (p.test(y, x)) {
        FirstDot d{y, x};
        for (uint32_t yy = y; yy < y + band && yy < p.rows(); ++yy)
          for (uint32_t xx = 0; xx < d.column; ++xx)
            if (p.test(yy, xx)) d.column = xx;
        return d;
      }
  return {p.rows(), 0};
}

// Each position's row holds a mark per value 0..highest, in the pen the
// position aligns, one mark pitch apart; the default's mark is the solid,
// darkest one, the others half filled, and nothing else is in the row.
TEST(MaintenanceFiles, AlignmentPagesCarryAMarkPerValueWithTheDefaultDarkest) {
  using L = AlignLayout;
  constexpr uint64_t kSolid = uint64_t{L::kMarkPixels} * L::kMarkLines;
  for (const ModelDescriptor& m : allModels()) {
    const bool fourPlanes = std::find(m.inksetPlanes.begin(), m.inksetPlanes.end(), 4) != m.inksetPlanes.end();
    for (const MaintenanceFile& f : maintenanceFiles()) {
      if (f.kind != FileKind::Alignment) continue;
      const AlignSeries& series = uiRules(m.id).align[f.combination];
      SCOPED_TRACE(std::string(m.prefix) + " " + f.name);
      decode::DecodeResult r = decode::decodeStream(readFile(installedPath(m, f)), fileSettings(m));
      ASSERT_TRUE(r) << r.error.message;
      ASSERT_EQ(r.job.pages.size(), 1u);
      const decode::DecodedPage& page = r.job.pages[0];
      if (series.count == 0) {
        EXPECT_EQ(page.swaths.size(), 0u) << "a combination without alignment values prints no marks";
        continue;
      }
      ASSERT_EQ(page.dotsAcrossPerInch, 600);
      ASSERT_EQ(page.rowsDownPerInch, 600);
      // The first position in each ink fixes where that ink's rows lie.
      int firstOf[decode::kInkCount];
      std::fill(std::begin(firstOf), std::end(firstOf), -1);
      FirstDot base[decode::kInkCount];
      for (int pos = 0; pos < series.count; ++pos) {
        SCOPED_TRACE("position " + std::to_string(pos));
        const bool colour = f.combination == 1 || (f.combination != 0 && pos % 2 == 1);
        const decode::Ink ink = colour && fourPlanes ? decode::Ink::Cyan : decode::Ink::Black;
        const decode::DotPlane& plane = page.plane(ink);
        const size_t i = static_cast<size_t>(ink);
        if (firstOf[i] < 0) {
          firstOf[i] = pos;
          base[i] = firstDot(plane, 0, L::kMarkLines);
        }
        const uint32_t top = base[i].row + static_cast<uint32_t>(pos - firstOf[i]) * L::kRowPitch;
        const uint32_t left = base[i].column;
        uint64_t inMarks = 0;
        for (int v = 0; v <= series.highest[pos]; ++v) {
          const uint64_t n = dotsIn(plane, top, L::kMarkLines, left + static_cast<uint32_t>(v) * L::kMarkPitch, L::kMarkPixels);
          EXPECT_EQ(n, v == series.defaults[pos] ? kSolid : kSolid / 2) << "value " << v;
          inMarks += n;
        }
        EXPECT_EQ(dotsIn(plane, top, L::kMarkLines, 0, plane.columns()), inMarks) << "dots beside the marks";
      }
    }
  }
}

}  // namespace
}  // namespace qv::maintenance
