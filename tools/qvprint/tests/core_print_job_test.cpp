// The job record as the rendering plug-in fills it, checked against a
// recording stand-in for the core's exports: which export runs when, and
// what the record holds at that moment.
#include "core_print_job.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qv::qvprint {
namespace {

struct Call {
  std::string name;
  IPC_Block record;                  // as the export saw it
  std::vector<uint8_t> band;         // IPCsend_rgb_image: the band's bytes
  std::vector<BYTE> alignment;       // IPCcreate_printer: the alignment bytes
  std::string colorPath;             // IPCcreate_printer: the path buffer
};

// The stand-in's state: what was called, and what the next calls answer.
struct FakeCore {
  std::vector<Call> calls;
  BYTE createPrinterResult = 1;
  BYTE sendResult = 1;
  bool pageOpen = false;
};
FakeCore* fake = nullptr;

Call& record(const char* name, IPC_Block* b) {
  fake->calls.push_back({name, *b, {}, {}, {}});
  return fake->calls.back();
}

BYTE createPrinter(IPC_Block* b) {
  Call& c = record("IPCcreate_printer", b);
  c.alignment.assign(b->pAlignmentValues, b->pAlignmentValues + kAlignmentValueCount);
  c.colorPath = b->pColorDataPath;
  if (fake->createPrinterResult == 1) b->pPrinter = b;
  return fake->createPrinterResult;
}
void destroyPrinter(IPC_Block* b) {
  record("IPCdestroy_printer", b);
  b->pPrinter = nullptr;
}
BYTE sendRgbImage(IPC_Block* b) {
  Call& c = record("IPCsend_rgb_image", b);
  c.band.assign(b->pBandData, b->pBandData + b->dwBandRowBytes);
  return fake->sendResult;
}
BYTE endJob(IPC_Block* b) {
  record("IPCend_job", b);
  return b->dwJobId != 0 && !fake->pageOpen ? 1 : 0;
}
BYTE endPage(IPC_Block* b) {
  record("IPCend_page", b);
  if (!fake->pageOpen) return 0;
  fake->pageOpen = false;
  b->dwInkBlack = 1234;
  return 1;
}
BYTE createJob(IPC_Block* b) {
  record("IPCcreate_job", b);
  b->dwJobId = 7;
  return 1;
}
BYTE startPage(IPC_Block* b) {
  record("IPCstart_page", b);
  fake->pageOpen = true;
  return 1;
}

const CoreExports kFakeExports{&createPrinter, &destroyPrinter, &sendRgbImage, &endJob, &endPage, &createJob, &startPage};

DWORD countBytes(void* context, const BYTE*, DWORD length) {
  *static_cast<uint64_t*>(context) += length;
  return length;
}

class CorePrintJobTest : public ::testing::Test {
 protected:
  void SetUp() override { fake = &state; }
  void TearDown() override { fake = nullptr; }

  std::vector<std::string> names() const {
    std::vector<std::string> n;
    for (const Call& c : state.calls) n.push_back(c.name);
    return n;
  }

  FakeCore state;
  uint64_t written = 0;
  JobSettings settings{picture::QualityCode::Draft, 3, 1, "/drivers/qvkdclr1.dll"};
  picture::PageGeometry page = picture::letterPage(300);
};

TEST_F(CorePrintJobTest, DrivesTheExportsInThePluginsOrder) {
  CorePrintJob job(kFakeExports, &countBytes, &written);
  std::vector<uint8_t> white(page.printableWidth * 3, 0xFF), ink(page.printableWidth * 3, 0x80);
  ASSERT_TRUE(job.startDoc(settings));
  for (int p = 0; p < 2; ++p) {
    ASSERT_TRUE(job.startPage(page));
    ASSERT_TRUE(job.sendScanLine(white.data(), static_cast<uint32_t>(white.size())));
    ASSERT_TRUE(job.sendScanLine(ink.data(), static_cast<uint32_t>(ink.size())));
  }
  ASSERT_TRUE(job.endDoc());
  EXPECT_EQ(names(), (std::vector<std::string>{"IPCcreate_printer", "IPCcreate_job", "IPCend_page", "IPCstart_page",
                                               "IPCsend_rgb_image", "IPCend_page", "IPCstart_page",
                                               "IPCsend_rgb_image", "IPCend_page", "IPCend_job",
                                               "IPCdestroy_printer"}));
}

TEST_F(CorePrintJobTest, FillsTheStartOfDocumentFields) {
  CorePrintJob job(kFakeExports, &countBytes, &written);
  ASSERT_TRUE(job.startDoc(settings));
  const Call& c = state.calls.at(0);
  EXPECT_EQ(c.record.dwPrinterId, 1u);
  EXPECT_EQ(c.record.dwQuality, 1u);
  EXPECT_EQ(c.record.dwHalftone, 2u);  // Draft
  EXPECT_EQ(c.record.dwInkset, 1u);
  EXPECT_EQ(c.colorPath, "/drivers/qvkdclr1.dll");
  EXPECT_EQ(c.alignment, std::vector<BYTE>(kAlignmentValueCount, 0));
  ASSERT_NE(c.record.pOutputCallback, nullptr);
  EXPECT_EQ(c.record.pOutputCallback->pfnWrite, &countBytes);
  EXPECT_EQ(c.record.pOutputCallback->pContext, &written);
  // Fields the plug-in never writes stay zero.
  EXPECT_EQ(c.record.dwAbortJob, 0u);
  EXPECT_EQ(c.record.bEdgeDetect, 0);
  EXPECT_EQ(c.record.bPageOption, 0);
  EXPECT_EQ(c.record.dwReserved2, 0u);
  EXPECT_EQ(c.record.dwJobId, 0u);
}

TEST_F(CorePrintJobTest, HalftoneStaysAutomaticAboveDraft) {
  settings.quality = picture::QualityCode::Best;
  CorePrintJob job(kFakeExports, &countBytes, &written);
  ASSERT_TRUE(job.startDoc(settings));
  EXPECT_EQ(state.calls.at(0).record.dwQuality, 4u);
  EXPECT_EQ(state.calls.at(0).record.dwHalftone, 0u);
}

TEST_F(CorePrintJobTest, FillsThePageFieldsBeforeTheJobStarts) {
  CorePrintJob job(kFakeExports, &countBytes, &written);
  ASSERT_TRUE(job.startDoc(settings));
  ASSERT_TRUE(job.startPage(page));
  const IPC_Block& r = state.calls.at(1).record;  // as IPCcreate_job saw it
  ASSERT_EQ(state.calls.at(1).name, "IPCcreate_job");
  EXPECT_EQ(r.dwPaperSize, 29u);
  EXPECT_EQ(r.dwMediaSource, 1u);
  EXPECT_EQ(r.dwMediaType, 3u);
  EXPECT_EQ(r.dwInkset, 1u);
  EXPECT_EQ(r.dwBandX, 0u);
  EXPECT_EQ(r.dwBandY, 0u);
  // Portrait: top and left are the printable area's offsets, bottom its
  // height, right the sheet's width.
  EXPECT_EQ(r.dwTopMargin, page.offsetY);
  EXPECT_EQ(r.dwLeftMargin, page.offsetX);
  EXPECT_EQ(r.dwBottomMargin, page.printableHeight);
  EXPECT_EQ(r.dwRightMargin, page.physicalWidth);
}

TEST_F(CorePrintJobTest, BlankLinesOnlyAdvanceTheBandRow) {
  CorePrintJob job(kFakeExports, &countBytes, &written);
  std::vector<uint8_t> white(12, 0xFF), line(12, 0xFF);
  line[7] = 0xFE;
  ASSERT_TRUE(job.startDoc(settings));
  ASSERT_TRUE(job.startPage(page));
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(job.sendScanLine(white.data(), 12));
  ASSERT_TRUE(job.sendScanLine(line.data(), 12));
  ASSERT_TRUE(job.sendScanLine(white.data(), 12));
  ASSERT_TRUE(job.sendScanLine(line.data(), 12));
  std::vector<const Call*> sends;
  for (const Call& c : state.calls)
    if (c.name == "IPCsend_rgb_image") sends.push_back(&c);
  ASSERT_EQ(sends.size(), 2u);
  EXPECT_EQ(sends[0]->record.dwBandY, 3u);
  EXPECT_EQ(sends[1]->record.dwBandY, 5u);
  for (const Call* c : sends) {
    EXPECT_EQ(c->record.dwBandHeight, 1u);
    EXPECT_EQ(c->record.dwBandLength, 4u);
    EXPECT_EQ(c->record.dwBandRowBytes, 12u);
    EXPECT_EQ(c->record.dwBandX, 0u);
    EXPECT_EQ(c->band, line);
  }
  EXPECT_EQ(job.record().dwBandY, 6u);
  // The next page starts counting again.
  ASSERT_TRUE(job.startPage(page));
  EXPECT_EQ(state.calls.back().record.dwBandY, 0u);
}

TEST_F(CorePrintJobTest, CoreRefusalsBecomeErrors) {
  {
    state.createPrinterResult = 0;
    CorePrintJob job(kFakeExports, &countBytes, &written);
    Status s = job.startDoc(settings);
    ASSERT_FALSE(s);
    EXPECT_NE(s.error().find("IPCcreate_printer"), std::string::npos);
  }
  // The abandoned record is still ended and destroyed, as on a device that goes away.
  EXPECT_EQ(names().back(), "IPCdestroy_printer");

  state = FakeCore{};
  state.sendResult = 0;
  CorePrintJob job(kFakeExports, &countBytes, &written);
  std::vector<uint8_t> line(6, 0);
  ASSERT_TRUE(job.startDoc(settings));
  ASSERT_TRUE(job.startPage(page));
  Status s = job.sendScanLine(line.data(), 6);
  ASSERT_FALSE(s);
  EXPECT_NE(s.error().find("scan line 0 of page 1"), std::string::npos) << s.error();
}

TEST_F(CorePrintJobTest, AColourPathTooLongForTheRecordIsRefused) {
  settings.colorDataPath = std::string(kColorDataPathBytes, 'x');
  CorePrintJob job(kFakeExports, &countBytes, &written);
  Status s = job.startDoc(settings);
  ASSERT_FALSE(s);
  EXPECT_NE(s.error().find("260-byte"), std::string::npos) << s.error();
  EXPECT_TRUE(state.calls.empty());
}

}  // namespace
}  // namespace qv::qvprint
