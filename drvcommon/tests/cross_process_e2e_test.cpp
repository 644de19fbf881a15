// The store and the pipe shared by separate processes, as the UI, the
// rendering plug-in and the monitor share them.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string>

#include "drvcommon/bidi_session.h"
#include "drvcommon/printer_store.h"
#include "platform/pipes.h"
#include "support/test_machine_printers.h"
#include "support/test_profiles.h"

namespace qv::drv {
namespace {

class CrossProcess : public ::testing::Test {
 protected:
  void SetUp() override { testing::addTestPrinter(printer_); }

  // Starts the peer; pclose gives its exit status.
  FILE* start(const std::string& args) {
    const std::string cmd = "QV_MACHINE='" + machine_.root() + "' '" QV_DRVCOMMON_PEER "' " + args;
    return popen(cmd.c_str(), "r");
  }
  int run(const std::string& args) {
    FILE* f = start(args);
    return f ? pclose(f) : -1;
  }

  platform::ScopedMachine machine_;
  testing::TestPrinter printer_;
  const std::string printerArg_ = "'QV Printer'";
};

TEST_F(CrossProcess, AnotherProcessReadsWhatOneWrote) {
  ASSERT_EQ(run("write-store " + printerArg_), 0);
  std::array<LONG, kMaxInkLevels> levels{};
  ASSERT_TRUE(ReadInkLevels(cartridgeRulesFamilyA(), printer_.name.c_str(), nullptr, levels.data()));
  for (size_t i = 0; i < levels.size(); ++i) EXPECT_EQ(levels[i], static_cast<LONG>(i * 10 + 1));
  DWORD v = 0;
  ASSERT_TRUE(ReadPrinterBinary(printer_.name.c_str(), nullptr, u"AlignCMYKcm_2", &v));
  EXPECT_EQ(v, 12u);
}

TEST_F(CrossProcess, LockedUpdatesAreNotLost) {
  std::array<LONG, kMaxInkLevels> zero{};
  ASSERT_TRUE(WriteInkLevels(cartridgeRulesFamilyA(), printer_.name.c_str(), nullptr, zero.data()));
  FILE* a = start("add-ink " + printerArg_ + " 40");
  FILE* b = start("add-ink " + printerArg_ + " 40");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(pclose(a), 0);
  EXPECT_EQ(pclose(b), 0);
  std::array<LONG, kMaxInkLevels> levels{};
  ASSERT_TRUE(ReadInkLevels(cartridgeRulesFamilyA(), printer_.name.c_str(), nullptr, levels.data()));
  EXPECT_EQ(levels[0], 80);
}

TEST_F(CrossProcess, PipeServerInAnotherProcess) {
  FILE* server = start("serve-pipe USB001");
  ASSERT_NE(server, nullptr);
  char line[32] = {};
  ASSERT_NE(std::fgets(line, sizeof line, server), nullptr);  // the pipe exists
  BidiSession s(nullptr);
  s.InitFromName(printer_.name.c_str());
  BidiPacket request;
  const BYTE sig[] = {3, 0x81, 0x00, 0xFF};
  request.BuildHeader(kClassHost, kCommandAttributes, sig);
  BidiPacket reply;
  DWORD result = 0;
  EXPECT_EQ(s.Query(request, reply, &result), 1);
  EXPECT_EQ(result, PIPE_OK_DATA);
  EXPECT_EQ(reply.GetFieldValue(17, 0), 4u);
  EXPECT_EQ(pclose(server), 0);
}

}  // namespace
}  // namespace qv::drv
