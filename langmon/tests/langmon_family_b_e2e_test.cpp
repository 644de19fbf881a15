// Family B through the real hosts: a job of model rh or rj goes from
// qvspooler through the model's own monitor and the port monitor into
// qvprinter on a USB port. The monitor frames it in its packets with no
// pause after the start command, writes it whole in pieces, and the printer
// draws the pages the stream holds. Hosts run in the test's private machine
// on a faster clock and are stopped by their ids.
#include <signal.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "drvcommon/printer_store.h"
#include "models/model.h"
#include "platform/machine/port_kinds.h"
#include "platform/machine/spooler_admin.h"
#include "platform/machine/test_machine.h"
#include "platform/machine/wide.h"
#include "picture/page_geometry.h"
#include "preview_files.h"
#include "support/child_process.h"
#include "support/received_packets.h"
#include "support/spool_job.h"
#include "three_group_page.h"

namespace {

namespace sp = qv::platform::spooler;
namespace st = qv::spooler::testing;
namespace fs = std::filesystem;
using qv::platform::testing::ChildProcess;
using Bytes = std::vector<uint8_t>;
using namespace std::chrono_literals;

const std::vector<std::string> kFamilyBFastClock{"QV_CLOCK_SPEED=20", "QV_DRIVER_DIR=" QV_DRIVER_DIR};
constexpr DWORD kMaxPortWrite = 4096;
constexpr size_t kMaxPiecesPerWritePort = 4;

// A draft page of colour and black lines, as the model's own formatter
// writes it.
Bytes draftPage(const qv::ModelDescriptor& m) {
  const qv::three_group_pages::PageCase page{"300 colour and black", 0, 0, 4, 1, 0, 12};
  return qv::three_group_pages::printPage(m, page, 3).stream;
}

class FamilyBE2e : public ::testing::TestWithParam<const char*> {
 protected:
  qv::platform::ScopedMachine machine;
};

TEST_P(FamilyBE2e, JobGoesThroughTheModelsMonitorAtOnceAndWhole) {
  const std::string m = GetParam();
  const qv::ModelDescriptor& model = *qv::findModel(m);
  sp::DriverSpec driver;
  driver.name = u"QV driver";
  driver.uiModule = qv::platform::utf8ToUtf16("qv" + m + "ui.dll");
  driver.monitorModule = qv::platform::utf8ToUtf16("qv" + m + "lmon.dll");
  ::setenv("QV_DRIVER_DIR", QV_DRIVER_DIR, 1);
  ASSERT_TRUE(sp::addDriver(driver));
  ASSERT_TRUE(sp::addPort(u"USB001"));
  sp::PrinterSpec printer;
  printer.name = u"QV printer";
  printer.port = u"USB001";
  printer.driver = driver.name;
  printer.attributes = PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_ENABLE_BIDI;
  ASSERT_TRUE(sp::addPrinter(printer));
  // Family B talks to the printer only when the job may use the back channel.
  ASSERT_TRUE(qv::drv::WritePrinterBinary(u"QV printer", nullptr, u"JobBidi", 1));

  const Bytes stream = draftPage(model);
  ASSERT_GT(stream.size(), 4u * kMaxPortWrite);
  ASSERT_TRUE(st::queueSpoolJob(u"QV printer", stream));

  ChildProcess printerHost(QV_QVPRINTER,
                           {"--model", m, "--port", "USB001", "--quality", "draft", "--draw", "--keep-received"},
                           machine.root(), kFamilyBFastClock);
  ASSERT_TRUE(st::waitFor([&] { return fs::exists(*sp::printerReadyPath(u"USB001")); }, 60s));
  const std::string tracePath = machine.root() + "/trace.txt";
  ChildProcess spooler(QV_QVSPOOLER, {"--once", "--trace", tracePath}, machine.root(), kFamilyBFastClock);
  EXPECT_EQ(spooler.wait(120s), 0);

  const std::string printed = *sp::printedFolder(u"USB001");
  ASSERT_TRUE(st::waitFor([&] { return fs::exists(printed + "/job-1.done"); }, 60s));
  const Bytes verdict = st::readBytes(printed + "/job-1.done");
  EXPECT_EQ(std::string(verdict.begin(), verdict.end()), "complete 1 pages\n");
  EXPECT_TRUE(st::readBytes(printed + "/job-1.prn") == stream) << "the printer's copy differs from the job";

  // The page is the stream's own picture, drawn as the printer was told.
  const std::string streamPath = machine.root() + "/job.prn", picture = machine.root() + "/direct.png";
  {
    std::ofstream out(streamPath, std::ios::binary);
    out.write(reinterpret_cast<const char*>(stream.data()), static_cast<std::streamsize>(stream.size()));
  }
  qv::picture::PreviewRequest direct;
  direct.model = &model;
  direct.quality = qv::picture::QualityCode::Draft;
  direct.page = qv::picture::letterPage(qv::picture::renderDpi(model, direct.quality));
  direct.streamPath = streamPath;
  direct.pngPath = picture;
  ASSERT_TRUE(qv::qvprint::writePreview(direct));
  EXPECT_TRUE(st::readBytes(printed + "/job-1-page-1.png") == st::readBytes(picture));

  // Start and report commands with nothing between them, the job's bytes
  // once and in order, the end query, job-end queries, the end packet, the
  // ping.
  const st::Received r = st::cutReceived(st::readBytes(printed + "/received.bin"));
  EXPECT_TRUE(r.document == stream) << "the job's bytes arrived otherwise";
  ASSERT_GE(r.packets.size(), 7u);
  EXPECT_EQ(r.packets[0], st::kStartCommand);
  EXPECT_EQ(r.packets[1], st::kReportOn);
  EXPECT_EQ(r.packets[2], Bytes{}) << "the document";
  EXPECT_EQ(r.packets[3], st::kEndQuery);
  size_t at = 4;
  while (at < r.packets.size() && r.packets[at] == st::kJobEndQuery) ++at;
  EXPECT_GT(at, 4u) << "no job-end query";
  ASSERT_EQ(r.packets.size(), at + 2);
  EXPECT_EQ(r.packets[at], st::kEndPacket);
  EXPECT_EQ(r.packets[at + 1], st::kPing);

  // The start and report commands leave in consecutive port writes, then
  // the job in writes of at most 4096 bytes, four per WritePort.
  std::vector<std::string> calls;
  std::ifstream in(tracePath);
  for (std::string line; std::getline(in, line);) calls.push_back(line);
  auto writeOf = [](const std::string& line, unsigned* bytes) {
    char port[32];
    unsigned done = 0;
    return std::sscanf(line.c_str(), "WritePort %31s %u %u", port, bytes, &done) == 3;
  };
  std::vector<unsigned> portWrites;
  size_t pieces = 0;
  for (const std::string& line : calls) {
    unsigned bytes = 0;
    if (writeOf(line, &bytes)) {
      portWrites.push_back(bytes);
      EXPECT_LE(bytes, kMaxPortWrite) << line;
      if (bytes > st::kPing.size()) ++pieces;
    } else if (line.rfind("spooler:WritePort", 0) == 0) {
      EXPECT_LE(pieces, kMaxPiecesPerWritePort) << line;
      pieces = 0;
    }
  }
  ASSERT_GE(portWrites.size(), 2u);
  EXPECT_EQ(portWrites[0], st::kStartCommand.size());
  EXPECT_EQ(portWrites[1], st::kReportOn.size());
  ::kill(printerHost.pid(), SIGTERM);
  EXPECT_EQ(printerHost.wait(30s), 0);
}

INSTANTIATE_TEST_SUITE_P(Models, FamilyBE2e, ::testing::Values("rh", "rj"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
