// The framework host's road through a plug-in: loading by class factory,
// the device and its devmode, documents and pages into the spool file, the
// reset between devices, refusals, and the host's own DDI table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_ops.h"
#include "platform/files.h"
#include "platform/lasterror.h"
#include "platform/machine/spool_files.h"
#include "platform/spooler.h"
#include "platform/machine/test_machine.h"
#include "platform/testing/switches.h"
#include "unidrv/job_script.h"
#include "unidrv/render_host.h"

namespace qv::unidrv {
namespace {

namespace sp = platform::spooler;

constexpr char16_t kPrinter[] = u"QV test";

class RenderHostTest : public ::testing::Test {
 protected:
  platform::ScopedMachine machine;
  std::unique_ptr<RenderHost> host;
  std::string error;

  void SetUp() override {
    ASSERT_TRUE(sp::addPort(u"USB001"));
    sp::PrinterSpec p;
    p.name = kPrinter;
    p.port = u"USB001";
    p.driver = u"QV test Series";
    ASSERT_TRUE(sp::addPrinter(p));
    std::string path = QV_TEST_RENDER_PLUGIN;
    host = RenderHost::load(std::u16string(path.begin(), path.end()), &error);
    ASSERT_NE(host, nullptr) << error;
  }

  static DeviceSetup smallPage() {
    DeviceSetup s;
    s.printer = kPrinter;
    s.physical = {4, 5};
    s.offset = {0, 0};
    s.printable = {2, 3};
    return s;
  }

  // A public devmode that asks for landscape, and nothing else.
  static std::vector<uint8_t> landscapeDevmode() {
    DEVMODEW dm{};
    dm.dmSize = sizeof dm;
    dm.dmOrientation = 2;
    std::vector<uint8_t> bytes(sizeof dm);
    std::memcpy(bytes.data(), &dm, sizeof dm);
    return bytes;
  }

  // A page of 2 x 3 pixels: row 0 coloured, row 1 white, row 2 grey.
  static PageImage page(uint8_t first, std::vector<DWORD> callbacks = {}) {
    PageImage p;
    p.width = 2;
    p.height = 3;
    p.rgb = {first, 2, 3, 4, 5, 6, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 9, 9, 9, 9, 9, 9};
    p.callbacks = std::move(callbacks);
    return p;
  }

  static std::vector<uint8_t> pageBytes(uint8_t first, std::vector<uint8_t> callbacks = {}) {
    std::vector<uint8_t> b{'P'};
    b.insert(b.end(), callbacks.begin(), callbacks.end());
    const std::vector<uint8_t> lines{'L', 0, 0, first, 2, 3, 4, 5, 6, 'L', 2, 0, 9, 9, 9, 9, 9, 9};
    b.insert(b.end(), lines.begin(), lines.end());
    return b;
  }

  static std::vector<uint8_t> docStart(DWORD id) {
    return {'D', uint8_t(id), uint8_t(id >> 8), uint8_t(id >> 16), uint8_t(id >> 24)};
  }

  std::vector<uint8_t> spoolFile() {
    auto bytes = sp::readSpoolFile(host->jobId());
    EXPECT_TRUE(bytes) << "error " << GetLastError();
    return bytes.value_or(std::vector<uint8_t>{});
  }

  size_t count(const std::string& name) {
    size_t n = 0;
    for (const CallRecord& c : host->calls()) n += c.name == name;
    return n;
  }
};

TEST_F(RenderHostTest, DocumentOfTwoPagesLandsInTheSpoolFile) {
  ASSERT_TRUE(host->enable(smallPage(), &error)) << error;
  ASSERT_TRUE(host->startDoc(u"two pages", &error)) << error;
  ASSERT_TRUE(host->printPage(page(1, {257}), &error)) << error;
  ASSERT_TRUE(host->printPage(page(7), &error)) << error;
  ASSERT_TRUE(host->endDoc(&error)) << error;

  std::vector<uint8_t> want = docStart(host->jobId());
  for (uint8_t b : pageBytes(1, {'C', 0x01, 0x01})) want.push_back(b);
  for (uint8_t b : pageBytes(7)) want.push_back(b);
  want.push_back('E');
  EXPECT_EQ(spoolFile(), want);

  // Each hook reached the host's own function once per call; a page of
  // one band is drawn and sent once; every scan line went to
  // FilterGraphics, white ones included.
  EXPECT_EQ(count("DrvStartDoc"), 1u);
  EXPECT_EQ(count("DrvStartPage"), 2u);
  EXPECT_EQ(count("DrvStartBanding"), 2u);
  EXPECT_EQ(count("DrvBitBlt"), 2u);
  EXPECT_EQ(count("DrvNextBand"), 2u);
  EXPECT_EQ(count("DrvSendPage"), 0u) << "a banding device's pages leave band by band";
  EXPECT_EQ(count("DrvEndDoc"), 1u);
  for (const CallRecord& c : host->calls()) {
    if (c.name == "FilterGraphics") {
      EXPECT_EQ(c.value, 3u);
    }
    if (c.name == "DrvWriteAbortBuf") {
      EXPECT_EQ(c.value, 2000u);
    }
    if (c.name == "DrvStartDoc") {
      EXPECT_EQ(c.value, host->jobId());
    }
  }
}

TEST_F(RenderHostTest, ResetBetweenPagesGivesTheSameSpoolFile) {
  ASSERT_TRUE(host->enable(smallPage(), &error)) << error;
  ASSERT_TRUE(host->startDoc(u"reset", &error)) << error;
  ASSERT_TRUE(host->printPage(page(1), &error)) << error;
  ASSERT_TRUE(host->reset(&error)) << error;
  ASSERT_TRUE(host->printPage(page(7), &error)) << error;
  ASSERT_TRUE(host->endDoc(&error)) << error;

  // The new device starts the document again under the same job.
  std::vector<uint8_t> want = docStart(host->jobId());
  for (uint8_t b : pageBytes(1)) want.push_back(b);
  for (uint8_t b : docStart(host->jobId())) want.push_back(b);
  for (uint8_t b : pageBytes(7)) want.push_back(b);
  want.push_back('E');
  EXPECT_EQ(spoolFile(), want);
  EXPECT_EQ(count("ResetPDEV"), 1u);
  EXPECT_EQ(count("DisablePDEV"), 1u);
  EXPECT_EQ(count("EnablePDEV"), 2u);
}

TEST_F(RenderHostTest, RefusalsAndBadInputAreReportedNotCarriedOn) {
  ASSERT_TRUE(host->enable(smallPage(), &error)) << error;
  EXPECT_FALSE(host->printPage(page(1), &error)) << "no document";
  EXPECT_FALSE(host->startDoc(u"refuse", &error));
  EXPECT_EQ(error.rfind("DrvStartDoc refused the document (last error ", 0), 0u) << error;
  EXPECT_EQ(host->jobId(), 0u);

  ASSERT_TRUE(host->startDoc(u"kept", &error)) << error;
  const DWORD id = host->jobId();
  PageImage shortImage = page(1);
  shortImage.rgb.pop_back();
  EXPECT_FALSE(host->printPage(shortImage, &error));
  PageImage large;
  large.width = 5;
  large.height = 9;
  large.rgb.assign(5 * 9 * 3, 0);
  EXPECT_TRUE(host->printPage(large, &error)) << "a larger page is clipped to the printable area: " << error;

  // A document left open is deleted with its spool file when the device goes.
  host->disable();
  EXPECT_FALSE(sp::readSpoolFile(id));
  EXPECT_FALSE(host->enable(DeviceSetup{}, &error)) << "no printer";

  std::string missing;
  EXPECT_EQ(RenderHost::load(u"qvnonerend.dll", &missing), nullptr);
  EXPECT_NE(missing.find("cannot load the rendering library qvnonerend.dll"), std::string::npos) << missing;
}

// A tall page crosses bands: its lines reach FilterGraphics in order, the
// same whether drawn from an image or row by row, and an application's
// rows are asked for band by band, never the page at once.
TEST_F(RenderHostTest, TallPagesGoOutBandByBand) {
  constexpr LONG kWidth = 3, kRows = 2 * RenderHost::kBandRows + 5, kImageRows = kRows - 3;
  DeviceSetup setup = smallPage();
  setup.physical = {kWidth, kRows};
  setup.printable = {kWidth, kRows};
  // Row y is coloured y except every seventh, which is white; the image
  // ends three rows short of the page and one column narrow.
  PageImage image;
  image.width = kWidth - 1;
  image.height = kImageRows;
  for (LONG y = 0; y < kImageRows; ++y)
    for (LONG x = 0; x < image.width; ++x)
      for (int c = 0; c < 3; ++c) image.rgb.push_back(y % 7 == 6 ? 0xFF : static_cast<uint8_t>(y));
  std::vector<uint8_t> want;
  for (LONG y = 0; y < kImageRows; ++y) {
    if (y % 7 == 6) continue;
    const std::vector<uint8_t> line{'L', uint8_t(y), 0, uint8_t(y), uint8_t(y), uint8_t(y), uint8_t(y), uint8_t(y),
                                    uint8_t(y), 0xFF, 0xFF, 0xFF};
    want.insert(want.end(), line.begin(), line.end());
  }

  ASSERT_TRUE(host->enable(setup, &error)) << error;
  ASSERT_TRUE(host->startDoc(u"tall", &error)) << error;
  ASSERT_TRUE(host->printPage(image, &error)) << error;
  std::vector<std::pair<LONG, LONG>> asked;
  ASSERT_TRUE(host->printPage(
      kWidth - 1, kImageRows,
      [&](LONG first, LONG count, uint8_t* rgb) {
        asked.emplace_back(first, count);
        std::memcpy(rgb, image.rgb.data() + 3 * size_t(first) * (kWidth - 1), 3 * size_t(count) * (kWidth - 1));
        return true;
      },
      {}, &error))
      << error;
  ASSERT_TRUE(host->endDoc(&error)) << error;

  std::vector<uint8_t> page{'P'};
  page.insert(page.end(), want.begin(), want.end());
  std::vector<uint8_t> expected = docStart(host->jobId());
  expected.insert(expected.end(), page.begin(), page.end());
  expected.insert(expected.end(), page.begin(), page.end());
  expected.push_back('E');
  EXPECT_EQ(spoolFile(), expected);
  const std::vector<std::pair<LONG, LONG>> bands{
      {0, RenderHost::kBandRows}, {RenderHost::kBandRows, RenderHost::kBandRows}, {2 * RenderHost::kBandRows, 2}};
  EXPECT_EQ(asked, bands);
  EXPECT_EQ(count("DrvNextBand"), 6u) << "three bands a page";
  for (const CallRecord& c : host->calls()) {
    if (c.name == "FilterGraphics") {
      EXPECT_EQ(c.value, DWORD(kRows));
    }
  }
}

// Rows as wide as the band are drawn straight into it: the lines and the
// plug-in's DrvBitBlt calls are those of the same page drawn from an image,
// whose rows are copied into the band.
TEST_F(RenderHostTest, FullWidthRowsGoOutAsTheSameImageDoes) {
  constexpr LONG kWidth = 3, kRows = 2 * RenderHost::kBandRows + 5;
  DeviceSetup setup = smallPage();
  setup.physical = {kWidth, kRows};
  setup.printable = {kWidth, kRows};
  PageImage image;
  image.width = kWidth;
  image.height = kRows;
  for (LONG y = 0; y < kRows; ++y)
    for (LONG x = 0; x < kWidth; ++x)
      for (int c = 0; c < 3; ++c) image.rgb.push_back(y % 7 == 6 ? 0xFF : static_cast<uint8_t>(y + x + c));

  ASSERT_TRUE(host->enable(setup, &error)) << error;
  ASSERT_TRUE(host->startDoc(u"image", &error)) << error;
  ASSERT_TRUE(host->printPage(image, &error)) << error;
  ASSERT_TRUE(host->endDoc(&error)) << error;
  const std::vector<uint8_t> fromImage = spoolFile();
  const size_t blits = count("DrvBitBlt");
  EXPECT_EQ(blits, 3u) << "one a band";
  host->clearCalls();

  ASSERT_TRUE(host->startDoc(u"rows", &error)) << error;
  ASSERT_TRUE(host->printPage(
      kWidth, kRows,
      [&](LONG first, LONG count, uint8_t* rgb) {
        std::memcpy(rgb, image.rgb.data() + 3 * size_t(first) * kWidth, 3 * size_t(count) * kWidth);
        return true;
      },
      {}, &error))
      << error;
  ASSERT_TRUE(host->endDoc(&error)) << error;
  std::vector<uint8_t> fromRows = spoolFile();
  ASSERT_GE(fromRows.size(), 5u);
  ASSERT_GE(fromImage.size(), 5u);
  EXPECT_TRUE(std::equal(fromRows.begin() + 5, fromRows.end(), fromImage.begin() + 5, fromImage.end()))
      << "the same lines after the document's start";
  EXPECT_EQ(count("DrvBitBlt"), blits);
}

// A document of many megabytes reaches its spool file whole and in order,
// though its bytes go to the file on another thread while the next ones
// are made; a disk that fills part way fails the document at its end, and
// the job it leaves is no finished one.
TEST_F(RenderHostTest, ManyMegabytesReachTheFileInOrderAndAFullDiskFailsTheDocument) {
  constexpr LONG kWidth = 30000, kRows = 2 * RenderHost::kBandRows + 5;
  DeviceSetup setup = smallPage();
  setup.physical = {kWidth, kRows};
  setup.printable = {kWidth, kRows};
  auto pixel = [](LONG y, size_t i) { return static_cast<uint8_t>((y * 7 + i) % 251); };
  const RenderHost::RowSource rows = [&](LONG first, LONG count, uint8_t* rgb) {
    for (LONG y = first; y < first + count; ++y)
      for (size_t i = 0; i < 3 * size_t(kWidth); ++i) *rgb++ = pixel(y, i);
    return true;
  };
  std::vector<uint8_t> page{'P'};
  for (LONG y = 0; y < kRows; ++y) {
    page.insert(page.end(), {'L', uint8_t(y), uint8_t(y >> 8)});
    for (size_t i = 0; i < 3 * size_t(kWidth); ++i) page.push_back(pixel(y, i));
  }
  ASSERT_GT(page.size(), size_t{8} << 20);

  ASSERT_TRUE(host->enable(setup, &error)) << error;
  ASSERT_TRUE(host->startDoc(u"large", &error)) << error;
  ASSERT_TRUE(host->printPage(kWidth, kRows, rows, {}, &error)) << error;
  ASSERT_TRUE(host->printPage(kWidth, kRows, rows, {}, &error)) << error;
  ASSERT_TRUE(host->endDoc(&error)) << error;
  std::vector<uint8_t> want = docStart(host->jobId());
  want.insert(want.end(), page.begin(), page.end());
  want.insert(want.end(), page.begin(), page.end());
  want.push_back('E');
  EXPECT_TRUE(spoolFile() == want) << "the spool file differs from the document's bytes in order";
  // A run of writes is one record of its bytes, never one a write: one
  // for the document's start, one for each page's start and band. The end
  // mark goes through the abort buffer.
  uint64_t recorded = 0;
  EXPECT_EQ(count("DrvWriteSpoolBuf"), 1 + count("DrvStartPage") + count("DrvNextBand"));
  for (const CallRecord& c : host->calls()) recorded += c.name == "DrvWriteSpoolBuf" ? c.value : 0;
  EXPECT_EQ(recorded, want.size() - 1);

  platform::spooler::limitSpoolRoom(uint64_t{3} << 20);
  ASSERT_TRUE(host->startDoc(u"full", &error)) << error;
  const DWORD id = host->jobId();
  host->printPage(kWidth, kRows, rows, {}, &error);
  EXPECT_FALSE(host->endDoc(&error));
  platform::spooler::limitSpoolRoom(std::nullopt);
  EXPECT_EQ(error.rfind("the spool file could not be written (error 112", 0), 0u) << error;
  EXPECT_FALSE(sp::readSpoolFile(id)) << "a job cut short is not complete";
}

// Rows an application lends are read where they lie: a page of lent rows
// goes out as the same page drawn from an image, whether its rows fill the
// band (read in place), are narrower (drawn into it) or make a landscape
// page (recorded). A lent band is not read once the next is asked for or
// the page is over, and a lender that fails stops the page there.
TEST_F(RenderHostTest, LentRowsGoOutAsTheSameImageDoes) {
  // Rows of 12 bytes: the band's rows need no padding, so whole rows fill it.
  constexpr LONG kWidth = 4, kRows = 2 * RenderHost::kBandRows + 5;
  struct Case {
    const char* name;
    LONG imageWidth;
    bool landscape;
  };
  for (const Case c : {Case{"as wide as the band", kWidth, false}, Case{"narrower than the band", kWidth - 2, false},
                       Case{"landscape", kWidth, true}}) {
    SCOPED_TRACE(c.name);
    PageImage image;
    image.width = c.imageWidth;
    image.height = kRows;
    for (LONG y = 0; y < kRows; ++y)
      for (LONG x = 0; x < c.imageWidth; ++x)
        for (int k = 0; k < 3; ++k) image.rgb.push_back(y % 9 == 4 ? 0xFF : uint8_t((y * 3 + x + k) % 200));
    DeviceSetup setup = smallPage();
    setup.physical = {kWidth, kRows};
    setup.printable = {kWidth, kRows};
    if (c.landscape) setup.devmode = landscapeDevmode();
    host->disable();
    ASSERT_TRUE(host->enable(setup, &error)) << error;
    ASSERT_TRUE(host->startDoc(u"image", &error)) << error;
    ASSERT_TRUE(host->printPage(image, &error)) << error;
    ASSERT_TRUE(host->printPage(image, &error)) << error;
    ASSERT_TRUE(host->endDoc(&error)) << error;
    const std::vector<uint8_t> fromImage = spoolFile();

    // Two buffers in turn; the one lent before is scribbled on as soon as
    // the next band is asked for, both once the page is over.
    std::vector<uint8_t> buffers[2];
    int turn = 0;
    const size_t rowBytes = 3 * size_t(c.imageWidth);
    const RenderHost::RowLender lend = [&](LONG first, LONG count) -> const uint8_t* {
      std::vector<uint8_t>& lent = buffers[turn];
      turn ^= 1;
      std::fill(buffers[turn].begin(), buffers[turn].end(), 0x5A);
      lent.assign(image.rgb.begin() + ptrdiff_t(rowBytes * first), image.rgb.begin() + ptrdiff_t(rowBytes * (first + count)));
      return lent.data();
    };
    ASSERT_TRUE(host->startDoc(u"lent", &error)) << error;
    ASSERT_TRUE(host->printPage(c.imageWidth, kRows, lend, {}, &error)) << error;
    for (std::vector<uint8_t>& b : buffers) std::fill(b.begin(), b.end(), 0x5A);
    ASSERT_TRUE(host->printPage(image, &error)) << error;
    ASSERT_TRUE(host->endDoc(&error)) << error;
    const std::vector<uint8_t> fromLent = spoolFile();
    ASSERT_GE(fromImage.size(), 5u);
    ASSERT_GE(fromLent.size(), 5u);
    EXPECT_TRUE(std::equal(fromLent.begin() + 5, fromLent.end(), fromImage.begin() + 5, fromImage.end()))
        << "the same lines after the document's start";
  }

  ASSERT_TRUE(host->startDoc(u"fails", &error)) << error;
  const std::vector<uint8_t> grey(3 * size_t(kWidth) * RenderHost::kBandRows, 0x11);
  EXPECT_FALSE(host->printPage(
      kWidth, kRows, [&](LONG first, LONG) { return first == 0 ? grey.data() : nullptr; }, {}, &error));
  EXPECT_EQ(error, "the page's rows could not be drawn");
}

// A drawing that fails part way still sends the whole page, the rest white.
TEST_F(RenderHostTest, RowsThatFailLeaveTheRestOfThePageWhite) {
  constexpr LONG kRows = RenderHost::kBandRows + 10;
  DeviceSetup setup = smallPage();
  setup.physical = {2, kRows};
  setup.printable = {2, kRows};
  ASSERT_TRUE(host->enable(setup, &error)) << error;
  ASSERT_TRUE(host->startDoc(u"fails", &error)) << error;
  EXPECT_FALSE(host->printPage(
      2, kRows,
      [&](LONG first, LONG count, uint8_t* rgb) {
        std::memset(rgb, 0x11, 6 * size_t(count));
        return first == 0;
      },
      {}, &error));
  EXPECT_EQ(error, "the page's rows could not be drawn");
  ASSERT_TRUE(host->endDoc(&error)) << error;
  const std::vector<uint8_t> spool = spoolFile();
  size_t lines = 0;
  for (size_t i = docStart(0).size() + 1; i + 9 <= spool.size() && spool[i] == 'L'; i += 9) ++lines;
  EXPECT_EQ(lines, size_t(RenderHost::kBandRows)) << "only the first band's rows were drawn";
  for (const CallRecord& c : host->calls()) {
    if (c.name == "FilterGraphics") {
      EXPECT_EQ(c.value, DWORD(kRows));
    }
  }
}

// A landscape page's sheet lines are its columns, read bottom up.
TEST_F(RenderHostTest, LandscapePagesTurnOntoTheSheet) {
  DeviceSetup setup = smallPage();
  setup.devmode = landscapeDevmode();
  ASSERT_TRUE(host->enable(setup, &error)) << error;
  ASSERT_TRUE(host->startDoc(u"landscape", &error)) << error;
  ASSERT_TRUE(host->printPage(page(1), &error)) << error;
  ASSERT_TRUE(host->endDoc(&error)) << error;
  std::vector<uint8_t> want = docStart(host->jobId());
  const std::vector<uint8_t> lines{'P', 'L', 0, 0, 9, 9, 9, 0xFF, 0xFF, 0xFF, 1, 2, 3,
                                   'L', 1, 0, 9, 9, 9, 0xFF, 0xFF, 0xFF, 4, 5, 6, 'E'};
  want.insert(want.end(), lines.begin(), lines.end());
  EXPECT_EQ(spoolFile(), want);
}

// The surface is a band, so a page of any height costs a band of memory;
// a surface or a band of rows over the framework's limit is refused by
// name, before anything is allocated.
TEST_F(RenderHostTest, SurfacesOverTheLimitAreRefusedByName) {
  DeviceSetup huge = smallPage();
  huge.physical = {0x7FFF, 0x7FFFF};
  huge.printable = huge.physical;
  ASSERT_TRUE(host->enable(huge, &error)) << "a portrait page needs only a band: " << error;
  ASSERT_TRUE(host->startDoc(u"wide rows", &error)) << error;
  EXPECT_FALSE(host->printPage(
      0x7FFFFFF, 1, [](LONG, LONG, uint8_t*) { return true; }, {}, &error));
  EXPECT_NE(error.find("more than the framework's surface limit of 536870912 bytes"), std::string::npos) << error;
  host->disable();

  huge.devmode = landscapeDevmode();
  ASSERT_TRUE(host->enable(huge, &error)) << "a landscape page needs only a band of columns: " << error;
  ASSERT_TRUE(host->startDoc(u"huge landscape", &error)) << error;
  EXPECT_FALSE(host->printPage(
      0x7FFF, 0x7FFFF, [](LONG, LONG, uint8_t*) { return true; }, {}, &error));
  EXPECT_EQ(error,
            "a landscape page of 32767 x 524287 pixels needs 51537936387 bytes of "
            "page record, more than the framework's record limit of 4294967296 bytes");
}

// A landscape page wider than a band goes out in bands of columns, drawn
// once by the application and played back from a record: each sheet line
// is a page column read bottom up, whichever way the page came, and the
// record leaves nothing behind.
TEST_F(RenderHostTest, LandscapePagesGoOutInBandsOfColumns) {
  constexpr LONG kWidth = 2 * RenderHost::kBandRows + 7, kHeight = 5;
  auto pixel = [](LONG x, LONG y, int k) { return uint8_t(k == 0 ? x : k == 1 ? y * 40 : (x * 7 + y) & 0x7F); };
  PageImage image;
  image.width = kWidth;
  image.height = kHeight;
  for (LONG y = 0; y < kHeight; ++y)
    for (LONG x = 0; x < kWidth; ++x)
      for (int k = 0; k < 3; ++k) image.rgb.push_back(pixel(x, y, k));
  std::vector<uint8_t> lines{'P'};
  for (LONG x = 0; x < kWidth; ++x) {
    lines.insert(lines.end(), {'L', uint8_t(x), 0});
    for (LONG y = kHeight - 1; y >= 0; --y)
      for (int k = 0; k < 3; ++k) lines.push_back(pixel(x, y, k));
  }

  DeviceSetup setup = smallPage();
  setup.physical = {kWidth + 2, kHeight + 2};
  setup.printable = {kWidth, kHeight};
  setup.devmode = landscapeDevmode();
  ASSERT_TRUE(host->enable(setup, &error)) << error;
  ASSERT_TRUE(host->startDoc(u"landscape bands", &error)) << error;
  ASSERT_TRUE(host->printPage(image, &error)) << error;
  LONG asked = 0;
  ASSERT_TRUE(host->printPage(
      kWidth, kHeight,
      [&](LONG first, LONG count, uint8_t* rgb) {
        EXPECT_EQ(first, asked) << "rows are drawn once, in order";
        asked = first + count;
        std::memcpy(rgb, image.rgb.data() + 3 * size_t(first) * kWidth, 3 * size_t(count) * kWidth);
        return true;
      },
      {}, &error))
      << error;
  ASSERT_TRUE(host->endDoc(&error)) << error;
  EXPECT_EQ(asked, kHeight);
  std::vector<uint8_t> want = docStart(host->jobId());
  want.insert(want.end(), lines.begin(), lines.end());
  want.insert(want.end(), lines.begin(), lines.end());
  want.push_back('E');
  EXPECT_EQ(spoolFile(), want);
  EXPECT_EQ(count("DrvNextBand"), 2 * 3u);

  WCHAR temp[MAX_PATH];
  ASSERT_NE(GetTempPathW(MAX_PATH, temp), 0u);
  WIN32_FIND_DATAW found;
  EXPECT_EQ(FindFirstFileW((std::u16string(temp) + u"*").c_str(), &found), INVALID_HANDLE_VALUE)
      << "the page record is deleted";
}

TEST_F(RenderHostTest, JobScriptRunsItsPagesCallbacksAndResets) {
  const char text[] =
      "# two pages, a banner callback and a reset\n"
      "document scripted\n"
      "device 600 4 5 0 0 2 3\n"
      "devmode color mono\n"
      "\n"
      "callback 257\n"
      "page 2 3 ffffff rect 0 0 2 1 010203 rect 1 2 9 9 090909   # clipped\n"
      "reset\n"
      "page 2 3 090909\n";
  JobScript script;
  ASSERT_TRUE(parseJobScript(text, &script, &error)) << error;
  EXPECT_EQ(script.document, "scripted");
  EXPECT_EQ(script.devmode.dmColor, 1);
  EXPECT_EQ(script.devmode.dmPrintQuality, 600) << "fields not named keep their defaults";
  ScriptRun run;
  ASSERT_TRUE(runJobScript(*host, kPrinter, script, &run, &error)) << error;
  EXPECT_EQ(run.pages, 2u);
  EXPECT_EQ(run.resets, 1u);
  EXPECT_EQ(run.jobId, host->jobId());

  std::vector<uint8_t> want = docStart(run.jobId);
  const std::vector<uint8_t> first{'P', 'C', 0x01, 0x01, 'L', 0, 0, 1, 2, 3, 1, 2, 3, 'L', 2, 0, 0xFF, 0xFF, 0xFF, 9, 9, 9};
  want.insert(want.end(), first.begin(), first.end());
  const std::vector<uint8_t> again = docStart(run.jobId);
  want.insert(want.end(), again.begin(), again.end());
  want.push_back('P');
  for (uint8_t y = 0; y < 3; ++y) {
    const std::vector<uint8_t> line{'L', y, 0, 9, 9, 9, 9, 9, 9};
    want.insert(want.end(), line.begin(), line.end());
  }
  want.push_back('E');
  EXPECT_EQ(spoolFile(), want);

  // A document the plug-in cancels at its check is said to be cancelled.
  JobScript refused;
  ASSERT_TRUE(parseJobScript("document refuse\npage 2 3\n", &refused, &error)) << error;
  host->disable();
  EXPECT_FALSE(runJobScript(*host, kPrinter, refused, &run, &error));
  EXPECT_EQ(error.rfind("the document was cancelled at the printer's check before it (DrvStartDoc refused the "
                        "document (last error 0: ", 0), 0u)
      << error;
}

TEST(JobScriptReader, BadLinesAreNamed) {
  using namespace std::string_view_literals;
  struct Case {
    std::string_view text;
    const char* error;
  };
  const Case cases[] = {
      {"page 2 2\nfrob 1\n", "line 2: unknown command 'frob' (document, device, devmode, callback, page, reset)"},
      {"page 0 2\n", "line 1: page size 0 x 2 is not 1 to 20000 a side"},
      {"page 20000 20000\n", "line 1: the page exceeds 50000000 pixels"},
      {"page 2 2 fffff\n", "line 1: colour 'fffff' is not RRGGBB"},
      {"page 2 2 ffffff rect 0 0 1\n", "line 1: rect needs X Y W H RRGGBB"},
      {"page 2 2 rect 0 0 1 1 zzzzzz\n", "line 1: colour 'zzzzzz' is not RRGGBB"},
      {"page 2 2 ffffff square\n", "line 1: 'square' where rect was expected"},
      {"page 2 2\ndevmode color mono\n", "line 2: devmode after the first page or reset"},
      {"devmode orientation sideways\n", "line 1: orientation 'sideways' (choose portrait, landscape)"},
      {"devmode quality -5\n", "line 1: quality '-5' is not a number from -4"},
      {"devmode media 99\n", "line 1: media '99' is not one the driver knows (1, 2, 3, 257, 258, 261, 262)"},
      {"devmode tint 3\n",
       "line 1: unknown devmode field 'tint' (orientation, quality, color, media, source, paper)"},
      {"device 600 10 10 5 5 6 6\n", "line 1: the printable area lies outside the physical page"},
      {"device 0 10 10 0 0 6 6\n", "line 1: resolution '0' is not 1 to 4800"},
      {"# fine\ncallback x\n", "line 2: callback id 'x' is not a number"},
      {"page 2 2\ncallback 257\n", "line 2: callback with no page after it"},
      {"reset now\n", "line 1: reset takes nothing"},
      {"document\n", "line 1: document needs a name"},
      {"page 2 2\npage 1\0 1\n"sv, "line 2: a NUL byte"},
      // Junk is shown as text, a long word cut.
      {"\x1b[2Jpage\x07 2 2\n",
       "line 1: unknown command '\\x1B[2Jpage\\x07' (document, device, devmode, callback, page, reset)"},
      {"fr\xff\xc2\x9bob\n", "line 1: unknown command 'fr\\xFF\\xC2\\x9Bob' (document, device, devmode, callback, page, reset)"},
      {"devmode orientation h\xc3\xb6he\n", "line 1: orientation 'h\xc3\xb6he' (choose portrait, landscape)"},
      {"page 2 2 0123456789abcdef0123456789abcdef0123456789abcdef\n",
       "line 1: colour '0123456789abcdef0123456789abcdef01234567...' is not RRGGBB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    JobScript script;
    std::string error;
    EXPECT_FALSE(parseJobScript(c.text, &script, &error));
    EXPECT_EQ(error, c.error);
  }
  JobScript empty;
  std::string error;
  EXPECT_TRUE(parseJobScript("", &empty, &error)) << "an empty script is a document without pages";
  EXPECT_TRUE(empty.steps.empty());
}

TEST(RenderHostTable, HostOffersTheTwentyNineFunctionsInTableOrder) {
  const ULONG want[kDdiCount] = {12, 13, 19, 18, 20, 69, 70, 74, 71, 68, 23, 14, 15, 16, 17,
                                 31, 33, 32, 24, 35, 34, 58, 57, 26, 27, 28, 53, 47, 37};
  for (ULONG i = 0; i < kDdiCount; ++i) {
    EXPECT_EQ(kDdiIndexes[i], want[i]) << i;
    EXPECT_NE(ddiName(kDdiIndexes[i]), nullptr);
  }
  EXPECT_EQ(ddiName(0), nullptr);
}

}  // namespace
}  // namespace qv::unidrv
