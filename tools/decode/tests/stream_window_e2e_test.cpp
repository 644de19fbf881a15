// A job read from its file a piece at a time, through one reused buffer as
// the simulated printer reads it, gives exactly what the job held whole
// gives: the same verdict, pages, swaths, dots and machine events, on every
// protocol, for whole streams and for streams cut short or damaged anywhere,
// whatever the size of the pieces. A file shorter than the size it was
// opened with is a fault, never a verdict.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "../stream_window.h"
#include "decode/decoder.h"
#include "support/job_builder.h"
#include "support/job_builder_b.h"
#include "three_group_page.h"

namespace qv::decode {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;

struct Read {
  DecodeResult result;
  std::vector<DecodedPage> pages;
  std::vector<std::string> events;
};

DecodeSettings withEvents(DecodeSettings s, Read& into) {
  s.events = [&into](const MachineEvent& e) { into.events.push_back(std::to_string(e.offset) + " " + describeEvent(e)); };
  return s;
}

PageSink keeper(Read& into) {
  return [&into](DecodedPage& page) {
    into.pages.push_back(std::move(page));
    return true;
  };
}

Read readHeld(const Bytes& stream, const DecodeSettings& s) {
  Read r;
  r.result = decodeStreamPages(stream, withEvents(s, r), keeper(r));
  return r;
}

// `size` may claim more than the file holds.
Read readInPieces(const std::string& path, size_t size, size_t piece, const DecodeSettings& s) {
  Read r;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  EXPECT_GE(fd, 0) << path;
  StreamWindow window(fd, size, piece);
  r.result = decodeWindowPages(window, withEvents(s, r), keeper(r));
  ::close(fd);
  return r;
}

void expectSamePlane(const DotPlane& a, const DotPlane& b) {
  ASSERT_EQ(a.rows(), b.rows());
  ASSERT_EQ(a.columns(), b.columns());
  for (uint32_t row = 0; row < a.rows(); ++row) {
    const std::span<const uint8_t> x = a.rowBits(row), y = b.rowBits(row);
    ASSERT_TRUE(std::equal(x.begin(), x.end(), y.begin(), y.end())) << "row " << row;
  }
}

void expectSame(const Read& want, const Read& got) {
  ASSERT_EQ(got.result.ok, want.result.ok) << got.result.error.message;
  EXPECT_EQ(got.result.error.offset, want.result.error.offset);
  EXPECT_EQ(got.result.error.message, want.result.error.message);
  EXPECT_EQ(got.result.job.pageCount, want.result.job.pageCount);
  EXPECT_EQ(got.result.job.sawStartOfDocument, want.result.job.sawStartOfDocument);
  EXPECT_EQ(got.result.job.endedNormally, want.result.job.endedNormally);
  EXPECT_EQ(got.result.job.maintenanceDots, want.result.job.maintenanceDots);
  EXPECT_EQ(got.events, want.events);
  ASSERT_EQ(got.pages.size(), want.pages.size());
  for (size_t i = 0; i < want.pages.size(); ++i) {
    const DecodedPage &a = want.pages[i], &b = got.pages[i];
    EXPECT_EQ(b.index, a.index);
    EXPECT_EQ(b.printModeCode, a.printModeCode);
    EXPECT_EQ(b.lineBytes, a.lineBytes);
    EXPECT_EQ(b.sheetRows, a.sheetRows);
    EXPECT_EQ(b.sheetColumns, a.sheetColumns);
    EXPECT_EQ(b.dotsOffPage, a.dotsOffPage);
    ASSERT_EQ(b.swaths.size(), a.swaths.size());
    for (size_t k = 0; k < a.swaths.size(); ++k) {
      const SwathRecord &x = a.swaths[k], &y = b.swaths[k];
      EXPECT_TRUE(x.offset == y.offset && x.pen == y.pen && x.direction == y.direction && x.groups == y.groups &&
                  x.groupBytes == y.groupBytes && x.compressed == y.compressed && x.planningRow == y.planningRow &&
                  x.column == y.column && x.reportedDots == y.reportedDots && x.decodedDots == y.decodedDots)
          << "page " << i << " swath " << k;
    }
    for (size_t ink = 0; ink < kInkCount; ++ink) expectSamePlane(a.planes[ink], b.planes[ink]);
  }
}

struct Job {
  std::string name;
  Bytes stream;
  DecodeSettings settings;
};

// A job of each protocol, two or three pages where the maker prints more than one.
std::vector<Job> jobs() {
  std::vector<Job> out;
  std::mt19937 rng(17);
  {
    testing::JobSettings a{ModelId::kd, 0, 1, 12};
    a.joinPages = true;
    testing::JobBuilder job(a);
    std::vector<testing::PageSpec> pages = {{{{1, 300, 1}, {2, 340, 2}}, {}}, {{{1, 420, 2}, {2, 500, 1}}, {}}};
    for (testing::PageSpec& p : pages)
      for (const testing::SwathSpec& s : p.swaths) p.dots.push_back(job.randomDots(s, rng, 300));
    out.push_back({"protocol A", job.buildPages(pages), job.settings()});
  }
  {
    testing::JobBuilderB job(testing::JobSettingsB{});
    const std::vector<testing::SwathSpecB> swaths{{1, 200, 1}, {2, 230, 2}, {1, 260, 2}, {2, 400, 1}};
    std::vector<std::set<testing::Dot>> dots;
    for (const testing::SwathSpecB& s : swaths) dots.push_back(job.randomDots(s, rng, 300));
    out.push_back({"protocol B", job.build(swaths, dots), job.settings()});
  }
  for (const auto& [id, name] : {std::pair{ModelId::rn, "protocol A2"}, std::pair{ModelId::rj, "protocol B2"}}) {
    const three_group_pages::PageCase page{"600 colour and black", 2, 0, 4, 1, 1, 12};
    DecodeSettings s;
    s.model = &model(id);
    s.resolutionCode = page.resolution;
    s.mediaTypeClass = page.mediaType;
    out.push_back({name, three_group_pages::printPage(model(id), page, 5).stream, s});
  }
  return out;
}

class InPieces : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("qv-stream-window-" + std::to_string(::getpid()));
    fs::create_directories(folder_);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }
  std::string write(const Bytes& bytes) {
    const std::string path = (folder_ / "job.prn").string();
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(bytes.data()),
                                                                   static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  fs::path folder_;
};

TEST_F(InPieces, ReadsEveryJobAsTheJobHeldWhole) {
  for (const Job& job : jobs()) {
    SCOPED_TRACE(job.name);
    const Read whole = readHeld(job.stream, job.settings);
    ASSERT_TRUE(whole.result) << whole.result.error.offset << ": " << whole.result.error.message;
    ASSERT_FALSE(whole.pages.empty());
    const std::string path = write(job.stream);
    for (size_t piece : {size_t{1}, size_t{509}, size_t{65536}, StreamWindow::kPieceBytes}) {
      SCOPED_TRACE(piece);
      expectSame(whole, readInPieces(path, job.stream.size(), piece, job.settings));
    }
    Read viaPath;
    viaPath.result = decodeFilePages(path, withEvents(job.settings, viaPath), keeper(viaPath));
    expectSame(whole, viaPath);
  }
}

TEST_F(InPieces, ReadsCutAndDamagedJobsAsTheJobHeldWhole) {
  std::mt19937 rng(3);
  for (const Job& job : jobs()) {
    SCOPED_TRACE(job.name);
    for (int variant = 0; variant < 12; ++variant) {
      Bytes bytes = job.stream;
      const size_t at = rng() % bytes.size();
      if (variant % 2 == 0)
        bytes.resize(at);
      else
        bytes[at] ^= static_cast<uint8_t>(1 + rng() % 255);
      SCOPED_TRACE((variant % 2 == 0 ? "cut at " : "damaged at ") + std::to_string(at));
      const std::string path = write(bytes);
      expectSame(readHeld(bytes, job.settings), readInPieces(path, bytes.size(), 509, job.settings));
    }
  }
}

TEST_F(InPieces, AFileShorterThanItsSizeIsAFaultNotAVerdict) {
  const Job job = jobs().front();
  const std::string path = write(job.stream);
  const size_t claimed = job.stream.size() + 100;
  for (size_t piece : {size_t{509}, StreamWindow::kPieceBytes}) {
    const Read r = readInPieces(path, claimed, piece, job.settings);
    EXPECT_FALSE(r.result.ok);
    EXPECT_EQ(r.result.error.offset, job.stream.size());
    EXPECT_NE(r.result.error.message.find("cannot read the stream at byte"), std::string::npos)
        << r.result.error.message;
  }
  Read missing;
  missing.result = decodeFilePages((folder_ / "none.prn").string(), job.settings, keeper(missing));
  EXPECT_FALSE(missing.result.ok);
  EXPECT_NE(missing.result.error.message.find("cannot read"), std::string::npos) << missing.result.error.message;
}

}  // namespace
}  // namespace qv::decode
