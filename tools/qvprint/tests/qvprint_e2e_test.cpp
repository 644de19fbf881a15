// qvprint end to end: the model's imaging core deliverable, loaded by file
// name and driven through its exported symbols only, prints real pages; the
// stream decodes back into dots; every failure leaves no output behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "core_library.h"
#include "core_print_job.h"
#include "decode/decoder.h"
#include "decode/spool_file.h"
#include "framework_road.h"
#include "image_reader.h"
#include "page_canvas.h"
#include "platform/machine/test_machine.h"
#include "picture/png_writer.h"
#include "picture/preview.h"
#include "qvprint_app.h"
#include "support/png_kinds.h"
#include "support/temp_dir.h"

namespace qv::qvprint {
namespace {

namespace fs = std::filesystem;

// Every document that is not aborted ends with the end-of-document unit.
constexpr std::array<uint8_t, 8> kEndOfDocument{0x1B, 0x2A, 0x82, 0x00, 0x00, 0x00, 0x00, 0xAC};

// A small chart: colour ramps on a white page with a black bar.
RgbImage chart() {
  RgbImage img;
  img.width = 48;
  img.height = 60;
  img.pixels.assign(size_t{img.width} * img.height * 3, 0xFF);
  for (uint32_t y = 0; y < 60; ++y)
    for (uint32_t x = 0; x < 48; ++x) {
      uint8_t* p = img.pixels.data() + (size_t{y} * 48 + x) * 3;
      const auto ramp = static_cast<uint8_t>(255 - x * 5);
      if (y < 15) p[0] = ramp;                      // cyan ramp
      else if (y < 30) p[1] = ramp;                 // magenta ramp
      else if (y < 40) p[0] = p[1] = p[2] = ramp;   // grey ramp
      else if (y >= 50 && x > 4 && x < 40) p[0] = p[1] = p[2] = 0;  // black bar
    }
  return img;
}

struct Captured {
  std::vector<uint8_t> bytes;
  uint32_t calls = 0;
};

DWORD capture(void* context, const BYTE* data, DWORD length) {
  auto* c = static_cast<Captured*>(context);
  c->bytes.insert(c->bytes.end(), data, data + length);
  ++c->calls;
  return length;
}

std::string corePath(const char* model) { return driverDirectory() + "/qv" + model + "core.so"; }
std::string colourPath(const char* model) { return driverDirectory() + "/qv" + model + "clr1.dll"; }

bool endsWithEndOfDocument(const std::vector<uint8_t>& s) {
  return s.size() >= kEndOfDocument.size() && std::equal(kEndOfDocument.begin(), kEndOfDocument.end(), s.end() - 8);
}

// The core's command stream inside a spool file whose frame is sound.
std::vector<uint8_t> streamInside(const std::vector<uint8_t>& spool, const char* model) {
  const decode::SpoolSplit split = decode::splitSpoolFile(spool, decode::ejectCommandOf(*findModel(model)));
  EXPECT_TRUE(split) << split.error.offset << ": " << split.error.message;
  if (!split) return {};
  EXPECT_TRUE(split.framing.startPackets && split.framing.endPacket && split.framing.ejectBuffer);
  return {spool.begin() + static_cast<ptrdiff_t>(split.framing.streamBegin),
          spool.begin() + static_cast<ptrdiff_t>(split.framing.streamEnd)};
}

using test::fileBytes;

// Prints the chart through the deliverable's exports; returns the stream.
std::vector<uint8_t> printThroughExports(const char* model, picture::QualityCode quality, uint32_t media,
                                         uint32_t inkset, int pages,
                                         std::vector<IPC_Block>* recordsAfterPages = nullptr) {
  auto lib = CoreLibrary::load(corePath(model), findModel(model)->coreRecord);
  EXPECT_TRUE(lib) << lib.error();
  if (!lib) return {};
  Captured out;
  const RgbImage img = chart();
  // A Letter sheet printed down to its first inch: the whole road at a tenth of the work.
  picture::PageGeometry page = picture::letterPage(picture::renderDpi(*findModel(model), quality));
  page.printableHeight = page.renderDpi;
  {
    CorePrintJob job((*lib)->exports(), &capture, &out);
    Status s = job.startDoc({quality, media, inkset, colourPath(model)});
    EXPECT_TRUE(s) << s.error();
    std::vector<uint8_t> line(size_t{page.printableWidth} * 3);
    for (int p = 0; p < pages && s; ++p) {
      s = job.startPage(page);
      EXPECT_TRUE(s) << s.error();
      if (recordsAfterPages && p > 0) recordsAfterPages->push_back(job.record());
      PageCanvas canvas(img, page.printableWidth, page.printableHeight);
      for (uint32_t y = 0; y < canvas.height() && s; ++y) {
        canvas.renderRow(y, line.data());
        s = job.sendScanLine(line.data(), static_cast<uint32_t>(line.size()));
        EXPECT_TRUE(s) << s.error();
      }
    }
    s = job.endDoc();
    EXPECT_TRUE(s) << s.error();
    if (recordsAfterPages) recordsAfterPages->push_back(job.record());
  }
  return out.bytes;
}

TEST(CoreDeliverable, PrintsAPageThroughItsExportedSymbolsOnly) {
  platform::ScopedMachine machine;
  const std::vector<uint8_t> stream = printThroughExports("kd", picture::QualityCode::Normal, 1, 2, 1);
  ASSERT_GT(stream.size(), 32u);
  // The first page header leads the stream: 1B 2F 81 00 20 "NV".
  EXPECT_EQ(std::vector<uint8_t>(stream.begin(), stream.begin() + 7),
            (std::vector<uint8_t>{0x1B, 0x2F, 0x81, 0x00, 0x20, 'N', 'V'}));
  EXPECT_TRUE(endsWithEndOfDocument(stream));
}

struct Job {
  const char* model;
  picture::QualityCode quality;
  uint32_t media, inkset;
};

// The dots a swath command reports for a channel that fires `dots`: rj's
// swath command counts in 64s and rh's halves its colour counts, both
// truncating; protocol A counts one by one.
uint64_t reportedFor(Protocol protocol, size_t channel, uint64_t dots) {
  const uint64_t unit = protocol == Protocol::B2 ? 64 : protocol == Protocol::B && channel != 3 ? 2 : 1;
  return dots / unit * unit;
}

// The decoder must read back every page qvprint makes, with the settings
// qvprint tells it: every dot inside the page, and each swath carrying
// exactly the dots the stream says it fires.
TEST(CoreDeliverable, StreamsDecodeBackIntoTheirDots) {
  platform::ScopedMachine machine;
  const Job jobs[] = {
      {"kd", picture::QualityCode::Draft, 1, 2},        {"kd", picture::QualityCode::Normal, 1, 2},
      {"kd", picture::QualityCode::Presentation, 1, 1}, {"kd", picture::QualityCode::Best, 1, 2},
      {"kd", picture::QualityCode::Normal, 3, 2},       {"kd", picture::QualityCode::Best, 3, 3},
      {"kf", picture::QualityCode::Normal, 1, 3},       {"kf", picture::QualityCode::Draft, 3, 0},
      {"kf", picture::QualityCode::Presentation, 2, 2},
      {"rj", picture::QualityCode::Draft, 1, 2},        {"rj", picture::QualityCode::Normal, 1, 1},
      {"rj", picture::QualityCode::Normal, 1, 3},       {"rj", picture::QualityCode::Presentation, 3, 3},
      {"rj", picture::QualityCode::Best, 2, 0},         {"rn", picture::QualityCode::Draft, 1, 0},
      {"rn", picture::QualityCode::Normal, 1, 2},       {"rn", picture::QualityCode::Best, 3, 1},
      {"rh", picture::QualityCode::Draft, 1, 2},        {"rh", picture::QualityCode::Normal, 1, 2},
      {"rh", picture::QualityCode::Presentation, 2, 2}, {"rh", picture::QualityCode::Best, 1, 0},
  };
  for (const Job& j : jobs) {
    SCOPED_TRACE(::testing::Message() << j.model << " quality " << static_cast<int>(j.quality) << " media " << j.media
                                    << " inkset " << j.inkset);
    std::vector<IPC_Block> records;
    const std::vector<uint8_t> stream = printThroughExports(j.model, j.quality, j.media, j.inkset, 2, &records);
    ASSERT_TRUE(endsWithEndOfDocument(stream));
    picture::PreviewRequest request{findModel(j.model),
                                    j.quality,
                                    j.media,
                                    j.inkset,
                                    picture::letterPage(picture::renderDpi(*findModel(j.model), j.quality)),
                                    "",
                                    ""};
    const decode::DecodeResult decoded = decode::decodeStream(stream, picture::decodeSettingsFor(request));
    ASSERT_TRUE(decoded) << "offset " << decoded.error.offset << ": " << decoded.error.message;
    EXPECT_TRUE(decoded.job.endedNormally);
    ASSERT_EQ(decoded.job.pages.size(), 2u);
    ASSERT_EQ(records.size(), 2u);
    for (size_t p = 0; p < 2; ++p) {
      SCOPED_TRACE(::testing::Message() << "page " << p + 1);
      const decode::DecodedPage& page = decoded.job.pages[p];
      EXPECT_EQ(page.dotsOffPage, 0u);
      uint64_t dots = 0;
      for (const auto& plane : page.planes) dots += plane.count();
      EXPECT_GT(dots, 0u);
      const Protocol protocol = findModel(j.model)->protocol;
      for (const decode::SwathRecord& swath : page.swaths)
        for (size_t ch = 0; ch < swath.reportedDots.size(); ++ch)
          EXPECT_EQ(swath.reportedDots[ch], reportedFor(protocol, ch, swath.decodedDots[ch]))
              << "swath at " << swath.offset << ", pen " << swath.pen << ", channel " << ch + 1;
      // The chart lands where it was laid: fitted to the inch-high area, so
      // 0.8 in wide and centred, its right edge at 4.4 in, its foot at 1 in.
      uint32_t rows = 0, columns = 0;
      for (const auto& plane : page.planes) {
        rows = std::max(rows, plane.rows());
        columns = std::max(columns, plane.columns());
      }
      EXPECT_NEAR(rows, page.rowsDownPerInch, page.rowsDownPerInch / 50.0);
      EXPECT_NEAR(columns, 4.4 * page.dotsAcrossPerInch, page.dotsAcrossPerInch / 50.0);
      // The core reports the page's ink, at least one count per dot placed.
      const IPC_Block& r = records[p];
      const uint64_t counted = uint64_t{r.dwInkCyan} + r.dwInkMagenta + r.dwInkYellow + r.dwInkBlack +
                               (j.inkset == 3 ? uint64_t{r.dwInkFifth} + r.dwInkSixth : 0);
      EXPECT_GE(counted, dots);
    }
  }
}

// A core of family B takes its own record, which has no printer id, so its
// ink counters lie elsewhere: each ink's count comes back in that ink's field.
TEST(CoreDeliverable, FamilyBCoresCountEachInkInItsOwnField) {
  platform::ScopedMachine machine;
  for (const char* model : {"rj", "rn"}) {
    SCOPED_TRACE(model);
    std::vector<IPC_Block> records;
    const std::vector<uint8_t> stream = printThroughExports(model, picture::QualityCode::Normal, 1, 1, 1, &records);
    picture::PreviewRequest request{findModel(model), picture::QualityCode::Normal, 1, 1,
                                    picture::letterPage(picture::renderDpi(*findModel(model), picture::QualityCode::Normal)),
                                    "", ""};
    const decode::DecodeResult decoded = decode::decodeStream(stream, picture::decodeSettingsFor(request));
    ASSERT_TRUE(decoded) << "offset " << decoded.error.offset << ": " << decoded.error.message;
    ASSERT_EQ(decoded.job.pages.size(), 1u);
    ASSERT_EQ(records.size(), 1u);
    const IPC_Block& r = records[0];
    const DWORD perInk[] = {r.dwInkCyan, r.dwInkMagenta, r.dwInkYellow, r.dwInkBlack};
    for (size_t i = 0; i < std::size(perInk); ++i)
      EXPECT_EQ(perInk[i] > 0, decoded.job.pages[0].planes[i].count() > 0) << decode::inkName(decode::Ink(i));
  }
}

// The command as a user runs it.
class QvprintCommand : public ::testing::Test {
 protected:
  int run(std::vector<std::string> args) {
    out.str("");
    err.str("");
    return runQvprint(args, out, err);
  }
  std::string image(const std::string& name) {
    const std::string path = dir.file(name);
    EXPECT_TRUE(picture::writePngFile(chart(), path));
    return path;
  }

  platform::ScopedMachine machine;
  test::TempDir dir;
  std::ostringstream out, err;
};

TEST_F(QvprintCommand, PrintsPagesAndDrawsTheirPreview) {
  const std::string a = image("a.png");
  // The same chart as a PPM.
  auto chartPixels = chart();
  {
    std::ofstream ppm(dir.file("b.ppm"), std::ios::binary);
    ppm << "P6\n48 60\n255\n";
    ppm.write(reinterpret_cast<const char*>(chartPixels.pixels.data()), static_cast<std::streamsize>(chartPixels.pixels.size()));
  }
  ASSERT_EQ(run({"--model", "kf", "--quality", "draft", a, dir.file("b.ppm"), "-o", dir.file("job.prn"), "--preview",
                 dir.file("page.png")}),
            kExitOk)
      << err.str();
  EXPECT_EQ(err.str(), "");
  EXPECT_NE(out.str().find("2 pages"), std::string::npos) << out.str();
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"a.png", "b.ppm", "job.prn", "page-2.png", "page.png"}));

  std::ifstream in(dir.file("job.prn"), std::ios::binary);
  const std::vector<uint8_t> spool((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_TRUE(endsWithEndOfDocument(streamInside(spool, "kf")));

  // The preview is the whole sheet at the preview resolution, ink on white.
  auto shown = readImageFile(dir.file("page.png"));
  ASSERT_TRUE(shown) << shown.error();
  EXPECT_EQ(shown->width, picture::kPreviewDpi * 17 / 2);
  EXPECT_EQ(shown->height, picture::kPreviewDpi * 11);
  EXPECT_EQ(shown->row(0)[0], 255);
  const uint8_t* middle = shown->row(shown->height / 2 - 400) + size_t{shown->width / 2} * 3;
  EXPECT_LT(int{middle[0]} + middle[1] + middle[2], 3 * 255);
}

TEST_F(QvprintCommand, MistakesLeaveNoOutput) {
  const std::string a = image("a.png");
  std::ofstream(dir.file("broken.png"), std::ios::binary) << "\x89PNG\r\n\x1a\n";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int exit;
    std::string want;
  };
  const std::string job = dir.file("job.prn");
  const Case cases[] = {
      {"unknown model", {"--model", "xx", a, "-o", job}, kExitUsage, "unknown model 'xx'"},
      {"unknown option", {"--model", "kd", "--speed", "9", a, "-o", job}, kExitUsage, "unknown option '--speed'"},
      {"missing image", {"--model", "kd", dir.file("none.png"), "-o", job}, kExitFailed,
       dir.file("none.png") + ": cannot read image: no such file"},
      {"corrupt second page", {"--model", "kd", a, dir.file("broken.png"), "-o", job}, kExitFailed,
       dir.file("broken.png") + ": truncated PNG"},
      {"output in a missing folder", {"--model", "kd", a, "-o", dir.file("no/job.prn")}, kExitFailed,
       "does not exist"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(run(c.args), c.exit);
    EXPECT_NE(err.str().find(c.want), std::string::npos) << err.str();
    EXPECT_EQ(err.str().rfind("qvprint: ", 0), 0u) << err.str();
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"a.png", "broken.png"}));
  }
}

// A PNG prints exactly the page its 8-bit RGB equivalent prints, read row by
// row or, interlaced, whole first. That every layout reads as its RGB
// picture is the reader's test; printing all of them again shows nothing more.
TEST_F(QvprintCommand, APngPrintsAsItsRgbEquivalent) {
  const std::vector<test::PngKind> kinds = test::pngKinds(37, 29);
  for (const char* name : {"palette 4-bit with tRNS alphas", "interlaced rgba 16-bit"}) {
    SCOPED_TRACE(name);
    const auto found = std::find_if(kinds.begin(), kinds.end(), [&](const auto& k) { return k.name == name; });
    ASSERT_NE(found, kinds.end());
    const test::PngKind& kind = *found;
    {
      std::ofstream(dir.file("kind.png"), std::ios::binary)
          .write(reinterpret_cast<const char*>(kind.png.data()), static_cast<std::streamsize>(kind.png.size()));
    }
    ASSERT_TRUE(picture::writePngFile(kind.rgb, dir.file("rgb.png")));
    // The image reader's concern: the direct road is the shorter way to a stream.
    ASSERT_EQ(run({"--direct", "--model", "kd", "--quality", "draft", dir.file("kind.png"), "-o", dir.file("kind.prn")}),
              kExitOk)
        << err.str();
    ASSERT_EQ(run({"--direct", "--model", "kd", "--quality", "draft", dir.file("rgb.png"), "-o", dir.file("rgb.prn")}),
              kExitOk)
        << err.str();
    const std::vector<uint8_t> printed = fileBytes(dir.file("kind.prn"));
    EXPECT_TRUE(endsWithEndOfDocument(printed));
    EXPECT_TRUE(printed == fileBytes(dir.file("rgb.prn")));
  }
}

// A driver directory whose colour-data file is no colour-data file: the
// core, driven directly, refuses the printer and qvprint says so.
TEST_F(QvprintCommand, ACoreRefusalIsReportedAndLeavesNoOutput) {
  test::TempDir drivers;
  for (const char* f : {"qvkdcore.so", "qvkdfmt.so", "libqvplatform.so"})
    fs::copy_file(driverDirectory() + "/" + f, drivers.file(f));
  std::ofstream(drivers.file("qvkdclr1.dll")) << "not a colour table";
  const std::string saved = driverDirectory();
  ASSERT_EQ(setenv("QV_DRIVER_DIR", drivers.path().c_str(), 1), 0);
  const std::string a = image("a.png");
  const int code = run({"--model", "kd", "--direct", a, "-o", dir.file("job.prn")});
  ASSERT_EQ(setenv("QV_DRIVER_DIR", saved.c_str(), 1), 0);
  EXPECT_EQ(code, kExitFailed);
  EXPECT_NE(err.str().find("IPCcreate_printer"), std::string::npos) << err.str();
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"a.png"});
}

// An image whose left half is black and right half white, twice as wide as high.
RgbImage halfBlack() {
  RgbImage img;
  img.width = 64;
  img.height = 32;
  img.pixels.assign(size_t{img.width} * img.height * 3, 0xFF);
  for (uint32_t y = 0; y < img.height; ++y)
    std::fill_n(img.pixels.data() + size_t{y} * img.width * 3, img.width / 2 * 3, uint8_t{0});
  return img;
}

// Where the road puts the page on the sheet: each case's image lands in the
// printable area turned, mirrored and sized as its options say, read back
// from the spool file's stream by the decoder. Inches from the printable
// area's top left corner on a Letter sheet (8 x 10.25 in printable).
TEST_F(QvprintCommand, TheRoadPlacesThePageAsTheDevmodeSays) {
  const std::string image = dir.file("half.png");
  ASSERT_TRUE(picture::writePngFile(halfBlack(), image));
  struct Case {
    const char* name;
    std::vector<std::string> options;
    double top, bottom, left, right;  // the inked box
  };
  const Case cases[] = {
      // 8 x 4 in, centred down the 10.25 in; the black half on the left.
      {"portrait", {}, 3.125, 7.125, 0, 4},
      // Iron-on media: the same page mirrored, the black half on the right.
      {"iron-on", {"--media", "iron-on"}, 3.125, 7.125, 4, 8},
      // 10.25 x 5.125 in across the turned page, centred in its 8 in; turned
      // a quarter clockwise onto the sheet, the page's left half leads and its
      // foot lies along the sheet's left.
      {"landscape", {"--orientation", "landscape"}, 0, 5.125, 1.4375, 6.5625},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args{"--model", "kd", "--quality", "draft"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.insert(args.end(), {image, "-o", dir.file("job.prn")});
    ASSERT_EQ(run(args), kExitOk) << err.str();
    auto parsed = parseOptions(args);
    ASSERT_TRUE(parsed);
    picture::PreviewRequest request{parsed->model, parsed->quality, parsed->mediaType, 2, sheetOf(*parsed), "", ""};
    const decode::DecodeResult d =
        decode::decodeStream(streamInside(fileBytes(dir.file("job.prn")), "kd"), picture::decodeSettingsFor(request));
    ASSERT_TRUE(d) << d.error.offset << ": " << d.error.message;
    ASSERT_EQ(d.job.pages.size(), 1u);
    const decode::DecodedPage& page = d.job.pages[0];
    uint32_t top = UINT32_MAX, bottom = 0, left = UINT32_MAX, right = 0;
    for (const auto& plane : page.planes) {
      for (uint32_t y = 0; y < plane.rows(); ++y)
        for (uint32_t x = 0; x < plane.columns(); ++x) {
          if (!plane.test(y, x)) continue;
          top = std::min(top, y);
          bottom = std::max(bottom, y + 1);
          left = std::min(left, x);
          right = std::max(right, x + 1);
        }
    }
    const double down = page.rowsDownPerInch, across = page.dotsAcrossPerInch;
    EXPECT_NEAR(top / down, c.top, 0.05);
    EXPECT_NEAR(bottom / down, c.bottom, 0.05);
    EXPECT_NEAR(left / across, c.left, 0.05);
    EXPECT_NEAR(right / across, c.right, 0.05);
  }
}

TEST_F(QvprintCommand, RoadOptionsAndTheirRefusals) {
  const std::string a = image("a.png");
  const std::string job = dir.file("job.prn");
  // A4 is the road's: the sheet the preview draws is A4 at 150 dpi.
  ASSERT_EQ(run({"--model", "kd", "--quality", "draft", "--paper", "a4", a, "-o", job, "--preview",
                 dir.file("page.png")}),
            kExitOk)
      << err.str();
  auto shown = readImageFile(dir.file("page.png"));
  ASSERT_TRUE(shown) << shown.error();
  EXPECT_EQ(shown->width, 2480u * picture::kPreviewDpi / 300);
  EXPECT_EQ(shown->height, 3508u * picture::kPreviewDpi / 300);
  fs::remove(dir.file("page.png"));
  fs::remove(job);

  struct Case {
    const char* name;
    std::vector<std::string> options;
    int exit;
    std::string want;
  };
  const Case cases[] = {
      {"unknown paper", {"--paper", "tabloid"}, kExitUsage, "unknown paper 'tabloid' for model kd (choose letter, "},
      {"unknown orientation", {"--orientation", "upside-down"}, kExitUsage,
       "unknown orientation 'upside-down' (choose portrait, landscape)"},
      {"direct road on A4", {"--direct", "--paper", "a4"}, kExitUsage, "--direct prints Letter portrait only"},
      // kd's slots hold black and colour cartridges, no photo one.
      {"photo ink set on kd", {"--inkset", "cmykcm"}, kExitUsage,
       "unknown inkset 'cmykcm' for model kd (choose black, cmy, cmyk)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args{"--model", "kd"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.insert(args.end(), {a, "-o", job});
    EXPECT_EQ(run(args), c.exit);
    EXPECT_NE(err.str().find(c.want), std::string::npos) << err.str();
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"a.png"});
  }
}

// The options reach the plug-in as devmode fields and store cartridges that
// map to the core's codes the direct road sets itself.
TEST(QvprintDevmode, QualityMediaAndInksetMapToTheDirectRoadsCodes) {
  platform::ScopedMachine machine;
  test::TempDir dir;
  const std::string a = dir.file("a.png");
  ASSERT_TRUE(picture::writePngFile(chart(), a));
  struct Case {
    std::vector<std::string> options;
    // Dot for dot, where the printer's store gives the road no alignment
    // the direct road lacks.
    bool sameDots = true;
  };
  // Without --inkset the road prints with the printer's cartridges, which
  // for a new printer are the UI's first ones: black and colour.
  const Case cases[] = {
      {{"--model", "kf", "--quality", "draft"}},
      {{"--model", "kf", "--quality", "presentation", "--media", "glossy", "--inkset", "cmy"}},
      {{"--model", "kd", "--quality", "best", "--media", "card", "--inkset", "black"}},
      {{"--model", "kd", "--quality", "draft", "--media", "transparency", "--inkset", "cmyk"}},
      // Iron-on media prints mirrored on both roads.
      {{"--model", "rn", "--quality", "normal", "--media", "iron-on", "--inkset", "cmyk"}},
      // Family B's plug-in leaves the halftone to the core at Draft, and
      // its core takes the record without a printer id.
      {{"--model", "rj", "--quality", "draft", "--inkset", "cmy"}},
      {{"--model", "rh", "--quality", "draft"}, false},
  };
  for (const Case& c : cases) {
    std::string name;
    for (const std::string& o : c.options) name += o + " ";
    SCOPED_TRACE(name);
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {a, "-o", dir.file("road.prn")});
    std::ostringstream out, err;
    ASSERT_EQ(runQvprint(args, out, err), kExitOk) << err.str();
    args.back() = dir.file("direct.prn");
    args.insert(args.begin(), "--direct");
    ASSERT_EQ(runQvprint(args, out, err), kExitOk) << err.str();
    // The decoder reads both with the settings the direct road's codes give.
    auto parsed = parseOptions(args);
    ASSERT_TRUE(parsed);
    picture::PreviewRequest request{
        parsed->model, parsed->quality, parsed->mediaType, parsed->inkset, sheetOf(*parsed), "", ""};
    const decode::DecodeSettings settings = picture::decodeSettingsFor(request);
    const decode::DecodeResult road =
        decode::decodeStream(streamInside(fileBytes(dir.file("road.prn")), c.options[1].c_str()), settings);
    const decode::DecodeResult direct = decode::decodeStream(fileBytes(dir.file("direct.prn")), settings);
    ASSERT_TRUE(road) << road.error.offset << ": " << road.error.message;
    ASSERT_TRUE(direct) << direct.error.offset << ": " << direct.error.message;
    ASSERT_EQ(road.job.pages.size(), 1u);
    ASSERT_EQ(direct.job.pages.size(), 1u);
    EXPECT_EQ(road.job.pages[0].printModeCode, direct.job.pages[0].printModeCode);
    EXPECT_EQ(road.job.pages[0].rowsDownPerInch, direct.job.pages[0].rowsDownPerInch);
    EXPECT_EQ(road.job.pages[0].dotsAcrossPerInch, direct.job.pages[0].dotsAcrossPerInch);
    for (size_t i = 0; c.sameDots && i < decode::kInkCount; ++i) {
      const decode::DotPlane& r = road.job.pages[0].planes[i];
      const decode::DotPlane& d = direct.job.pages[0].planes[i];
      EXPECT_EQ(r.count(), d.count()) << decode::inkName(decode::Ink(i));
      size_t differing = 0;
      for (uint32_t y = 0; y < std::min(r.rows(), d.rows()); ++y) {
        const auto a = r.rowBits(y), b = d.rowBits(y);
        if (!std::equal(a.begin(), a.end(), b.begin(), b.end())) ++differing;
      }
      EXPECT_EQ(differing, 0u) << decode::inkName(decode::Ink(i)) << ": rows whose dots differ";
    }
  }
}

}  // namespace
}  // namespace qv::qvprint
