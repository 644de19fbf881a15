#include "maintenance_files.h"

#include <algorithm>
#include <array>

#include "formatter/formatter_api.h"
#include "models/ui_profile.h"
#include "picture/page_geometry.h"
#include "picture/preview.h"

namespace qv::maintenance {
namespace {

constexpr uint8_t kComboK = 0, kComboCMY = 1, kComboCMYK = 2, kComboPhoto = 3;

// Normal quality on plain paper: what the simulated printer draws by default.
constexpr BYTE kQuality = 2;
constexpr uint32_t kPixelsPer300 = 2;
constexpr WORD kWidth300 = 2112;  // seven inches, an even number of bytes a line
constexpr uint32_t kPixels = kWidth300 * kPixelsPer300;
constexpr uint32_t kRowBytes = kPixels / 8;

// Four one-bit planes where the model prints them (cyan, magenta, yellow,
// black), else black alone.
struct Planes {
  BYTE count;
  int black, colour;
};
Planes planesOf(const ModelDescriptor& m) {
  const bool four = std::find(m.inksetPlanes.begin(), m.inksetPlanes.end(), 4) != m.inksetPlanes.end();
  return four ? Planes{4, 3, 0} : Planes{1, 0, 0};
}

// A cleaning services the combination's pens: its document prints with the
// combination's planes, where the model has them.
BYTE cleaningPlanes(const ModelDescriptor& m, uint8_t combination) {
  static constexpr BYTE kPlanes[] = {1, 3, 4, 6};
  const BYTE want = kPlanes[combination];
  if (std::find(m.inksetPlanes.begin(), m.inksetPlanes.end(), want) != m.inksetPlanes.end()) return want;
  return planesOf(m).count;
}

DWORD collect(void* context, const BYTE* data, DWORD length) {
  auto* out = static_cast<std::vector<uint8_t>*>(context);
  out->insert(out->end(), data, data + length);
  return length;
}

// One raster line of every plane, and the span that holds dots.
class Line {
 public:
  explicit Line(BYTE planes) : bytes_(size_t{planes} * kRowBytes, 0) {}
  void set(int plane, uint32_t x) {
    bytes_[size_t(plane) * kRowBytes + x / 8] |= static_cast<uint8_t>(0x80u >> (x % 8));
    first_ = std::min(first_, x / 8);
    end_ = std::max(end_, x / 8 + 1);
  }
  bool empty() const { return end_ <= first_; }
  const BYTE* data() const { return bytes_.data(); }
  DWORD first() const { return first_; }
  DWORD end() const { return end_; }

 private:
  std::vector<uint8_t> bytes_;
  DWORD first_ = kRowBytes, end_ = 0;
};

// Digits of the marks' numbers, three by five cells, top row first.
constexpr std::array<std::array<uint8_t, 5>, 10> kDigits{{{7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7},
                                                          {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1}, {7, 4, 7, 1, 7},
                                                          {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1}, {7, 5, 7, 5, 7},
                                                          {7, 5, 7, 1, 7}}};
constexpr uint32_t kCell = 4;  // pixels (and lines) of one digit cell
constexpr uint32_t kNumberGap = 10;

bool numberDot(int value, uint32_t dx, uint32_t dy) {
  const std::string text = std::to_string(value);
  const uint32_t digit = dx / (4 * kCell), col = dx % (4 * kCell) / kCell, row = dy / kCell;
  if (digit >= text.size() || col >= 3 || row >= 5) return false;
  return (kDigits[static_cast<size_t>(text[digit] - '0')][row] >> (2 - col)) & 1;
}

// A row per alignment position of the combination; in it a mark per value
// from 0 to the position's highest, numbered beneath, the default solid and
// the others half filled.
void drawAlignmentLine(const ModelDescriptor& m, uint8_t combination, uint32_t y, Line& line) {
  const AlignSeries& series = uiRules(m.id).align[combination];
  const Planes planes = planesOf(m);
  using L = AlignLayout;
  if (y < L::kTopLine) return;
  const uint32_t position = (y - L::kTopLine) / L::kRowPitch, dy = (y - L::kTopLine) % L::kRowPitch;
  if (position >= series.count) return;
  // Black alone and the black positions of four inks print black; the rest colour.
  const bool black = combination == kComboK || (combination != kComboCMY && position % 2 == 0);
  const int plane = black ? planes.black : planes.colour;
  for (int v = 0; v <= series.highest[position]; ++v) {
    const uint32_t left = L::kLeftPixel + static_cast<uint32_t>(v) * L::kMarkPitch;
    const bool solid = v == series.defaults[position];
    for (uint32_t dx = 0; dx < L::kMarkPixels; ++dx) {
      if (dy < L::kMarkLines) {
        if (solid || (dx + dy) % 2 == 0) line.set(plane, left + dx);
      } else if (dy >= L::kMarkLines + kNumberGap && numberDot(v, dx, dy - L::kMarkLines - kNumberGap)) {
        line.set(planes.black, left + dx);
      }
    }
  }
}

uint32_t alignmentLines(const ModelDescriptor& m, uint8_t combination) {
  return AlignLayout::kTopLine + uiRules(m.id).align[combination].count * AlignLayout::kRowPitch;
}

}  // namespace

decode::DecodeSettings fileSettings(const ModelDescriptor& m) {
  picture::PreviewRequest job;
  job.model = &m;
  job.page = picture::letterPage(picture::renderDpi(m, job.quality));
  return picture::decodeSettingsFor(job);
}

const std::vector<MaintenanceFile>& maintenanceFiles() {
  static const std::vector<MaintenanceFile> files = {
      {"cln1.out", FileKind::Cleaning, kComboK},      {"cln3.out", FileKind::Cleaning, kComboCMY},
      {"cln4.out", FileKind::Cleaning, kComboCMYK},   {"cln6.out", FileKind::Cleaning, kComboPhoto},
      {"mcal.out", FileKind::Calibration, 0},         {"alg1.out", FileKind::Alignment, kComboK},
      {"alg3.out", FileKind::Alignment, kComboCMY},   {"alg4.out", FileKind::Alignment, kComboCMYK},
      {"alg6.out", FileKind::Alignment, kComboPhoto}, {"kau.out", FileKind::Alignment, kComboK},
      {"cau.out", FileKind::Alignment, kComboCMY},    {"aual.out", FileKind::Alignment, kComboCMYK},
      {"phau.out", FileKind::Alignment, kComboPhoto},
  };
  return files;
}

std::vector<uint8_t> makeFile(const ModelDescriptor& m, const MaintenanceFile& file) {
  const ModelDescriptor& fm = model(m.formatterModel);
  const Planes planes = planesOf(m);
  std::vector<uint8_t> out;
  DVDATAREC r = {};
  r.pfnOutput = collect;
  r.pOutputContext = &out;
  r.wSwathWidth = kWidth300;
  const decode::DecodeSettings job = fileSettings(m);
  r.wLeftMargin = job.leftMargin;
  r.wTopMargin = job.topMargin;
  r.bQuality = kQuality;
  r.bColorPlanes = file.kind == FileKind::Cleaning ? cleaningPlanes(m, file.combination) : planes.count;
  // Six inks print two-bit colours: the photo pen's mode.
  r.bBitsPerPixel = r.bColorPlanes == 6 ? 2 : 1;
  r.bCompress = 1;
  r.bMediaType = 0;
  r.bVerticalAdj = r.bHorizontalAdj = 7;
  r.bColorBidiAlign = r.bMonoBidiAlign = 10;
  if (formatter::FCStartDoc(fm, &r) != 1) return {};
  if (formatter::FCStartPage(fm, &r) != 1) {
    formatter::FCEndDoc(fm, &r);
    return {};
  }
  if (file.kind == FileKind::Alignment) {
    const uint32_t lines = alignmentLines(m, file.combination);
    for (uint32_t y = 0; y < lines; ++y) {
      Line line(planes.count);
      drawAlignmentLine(m, file.combination, y, line);
      if (!line.empty() && formatter::FCOutputStrip(fm, &r, line.data(), y, line.first(), line.end()) != 1) {
        r.bAbortJob = 1;
        break;
      }
    }
  }
  formatter::FCEndPage(fm, &r);
  const bool aborted = r.bAbortJob != 0;
  formatter::FCEndDoc(fm, &r);
  if (aborted) return {};
  return out;
}

}  // namespace qv::maintenance
