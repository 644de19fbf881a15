// What the spooler's monitors ask of the machine: level-1 job records (a
// monitor sets a job's status text and marks it printed), the version check
// behind a monitor's table size, and where each port leads.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/lasterror.h"
#include "platform/machine/port_kinds.h"
#include "platform/port_monitor.h"
#include "platform/spooler.h"
#include "platform/system_info.h"
#include "platform/machine/test_machine.h"
#include "platform/testing/switches.h"

namespace qv::platform {
namespace {

namespace sp = spooler;

class MonitorCalls : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sp::addPort(u"USB001"));
    sp::PrinterSpec p;
    p.name = u"P";
    p.port = u"USB001";
    ASSERT_TRUE(sp::addPrinter(p));
    sp::JobSpec j;
    j.document = u"first";
    j.user = u"ann";
    first = *sp::addJob(u"P", j);
    second = *sp::addJob(u"P", j);
    std::u16string name = u"P";
    ASSERT_TRUE(OpenPrinterW(name.data(), &printer, nullptr));
  }
  void TearDown() override { ClosePrinter(printer); }

  std::vector<uint8_t> job1(DWORD id) {
    DWORD needed = 0;
    EXPECT_FALSE(GetJobW(printer, id, 1, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    std::vector<uint8_t> b(needed);
    EXPECT_TRUE(GetJobW(printer, id, 1, b.data(), needed, &needed));
    return b;
  }

  ScopedMachine machine;
  HANDLE printer = nullptr;
  DWORD first = 0, second = 0;
};

TEST_F(MonitorCalls, Level1JobRecordsCarryTheStatusText) {
  std::vector<uint8_t> b = job1(second);
  auto* info = reinterpret_cast<JOB_INFO_1W*>(b.data());
  EXPECT_EQ(info->JobId, second);
  EXPECT_EQ(std::u16string(info->pDocument), u"first");
  EXPECT_EQ(info->pStatus, nullptr);
  EXPECT_EQ(info->Position, 2u);

  // As a monitor does: a fresh level-1 copy with the text replaced, Position 0.
  std::u16string text = u"Printing";
  info->pStatus = text.data();
  info->Position = JOB_POSITION_UNSPECIFIED;
  EXPECT_TRUE(SetJobW(printer, second, 1, b.data(), JOB_CONTROL_LAST_PAGE_EJECTED));
  std::vector<uint8_t> after = job1(second);
  const auto* again = reinterpret_cast<JOB_INFO_1W*>(after.data());
  EXPECT_EQ(std::u16string(again->pStatus), u"Printing");
  EXPECT_TRUE(again->Status & JOB_STATUS_PRINTED);
  // Level 2 carries the text too, as the queue lists it.
  DWORD needed = 0, returned = 0;
  EnumJobsW(printer, 0, 10, 2, nullptr, 0, &needed, &returned);
  std::vector<uint8_t> listed(needed);
  ASSERT_TRUE(EnumJobsW(printer, 0, 10, 2, listed.data(), needed, &needed, &returned));
  ASSERT_EQ(returned, 2u);
  const auto* jobs = reinterpret_cast<const JOB_INFO_2W*>(listed.data());
  EXPECT_EQ(jobs[0].pStatus, nullptr);
  ASSERT_NE(jobs[1].pStatus, nullptr);
  EXPECT_EQ(std::u16string(jobs[1].pStatus), u"Printing");
  GetJobW(printer, second, 2, nullptr, 0, &needed);
  std::vector<uint8_t> one(needed);
  ASSERT_TRUE(GetJobW(printer, second, 2, one.data(), needed, &needed));
  ASSERT_NE(reinterpret_cast<const JOB_INFO_2W*>(one.data())->pStatus, nullptr);
  EXPECT_EQ(std::u16string(reinterpret_cast<const JOB_INFO_2W*>(one.data())->pStatus), u"Printing");
  std::u16string empty;
  info->pStatus = empty.data();
  EXPECT_TRUE(SetJobW(printer, second, 1, b.data(), 0));
  EXPECT_EQ(reinterpret_cast<JOB_INFO_1W*>(job1(second).data())->pStatus, nullptr);
  EXPECT_TRUE(SetJobW(printer, second, 0, nullptr, JOB_CONTROL_SENT_TO_PRINTER));

  struct Bad {
    const char* name;
    DWORD recordJobId, level, priority, position, command, error;
    bool noRecord;
  };
  const Bad bad[] = {
      {"record of another job", first, 1, 1, 0, 0, ERROR_INVALID_PARAMETER, false},
      {"priority 0", second, 1, 0, 0, 0, ERROR_INVALID_PARAMETER, false},
      {"moved to another position", second, 1, 1, 1, 0, ERROR_NOT_SUPPORTED, false},
      {"level 1 without a record", second, 1, 1, 0, 0, ERROR_INVALID_PARAMETER, true},
      {"level 0 without a command", second, 0, 1, 0, 0, ERROR_INVALID_PARAMETER, true},
      {"unknown command", second, 0, 1, 0, 8, ERROR_INVALID_PARAMETER, true},
      {"level 3", second, 3, 1, 0, 0, ERROR_INVALID_LEVEL, true},
  };
  for (const auto& c : bad) {
    SCOPED_TRACE(c.name);
    info->JobId = c.recordJobId;
    info->pStatus = nullptr;
    info->Priority = c.priority;
    info->Position = c.position;
    EXPECT_FALSE(SetJobW(printer, second, c.level, c.noRecord ? nullptr : b.data(), c.command));
    EXPECT_EQ(GetLastError(), c.error);
  }
}

TEST_F(MonitorCalls, VersionCheckAnswersFromTheMachinesProfile) {
  struct Case {
    const char* name;
    DWORD major, minor;
    BYTE condition;
    bool onWindows2000, onXp;
  };
  const Case cases[] = {
      {"equal 5.0", 5, 0, VER_EQUAL, true, false},
      {"equal 5.1", 5, 1, VER_EQUAL, false, true},
      {"at least 5.0", 5, 0, VER_GREATER_EQUAL, true, true},
      {"below 5.1", 5, 1, VER_LESS, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const bool win2000 : {true, false}) {
      system::OsProfile profile;
      profile.minor = win2000 ? 0 : 1;
      system::setOsProfile(profile);
      OSVERSIONINFOEXW v{};
      v.dwOSVersionInfoSize = sizeof v;
      v.dwMajorVersion = c.major;
      v.dwMinorVersion = c.minor;
      ULONGLONG mask = VerSetConditionMask(0, VER_MAJORVERSION, c.condition);
      mask = VerSetConditionMask(mask, VER_MINORVERSION, c.condition);
      const bool want = win2000 ? c.onWindows2000 : c.onXp;
      EXPECT_EQ(VerifyVersionInfoW(&v, VER_MAJORVERSION | VER_MINORVERSION, mask), want ? TRUE : FALSE);
      if (!want) {
        EXPECT_EQ(GetLastError(), ERROR_OLD_WIN_VERSION);
      }
    }
  }
  system::resetOsProfile();
  OSVERSIONINFOEXW v{};
  v.dwOSVersionInfoSize = sizeof v - 1;
  EXPECT_FALSE(VerifyVersionInfoW(&v, VER_MAJORVERSION, VerSetConditionMask(0, VER_MAJORVERSION, VER_EQUAL)));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  v.dwOSVersionInfoSize = sizeof v;
  EXPECT_FALSE(VerifyVersionInfoW(&v, VER_MAJORVERSION, 0)) << "a type without a condition";
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(MonitorCalls, PortsLeadToThePrinterUnlessTheirRecordSaysOtherwise) {
  auto route = sp::portRoute(u"usb001");
  ASSERT_TRUE(route);
  EXPECT_EQ(route->kind, sp::PortKind::SimulatedPrinter);
  EXPECT_EQ(route->target, *sp::printerSocketPath(u"USB001")) << "names compare without regard to case";
  ASSERT_TRUE(sp::setPortKind(u"USB001", sp::PortKind::File, "C:\\Out\\job.prn"));
  route = sp::portRoute(u"USB001");
  EXPECT_EQ(route->kind, sp::PortKind::File);
  EXPECT_EQ(route->target, machine.hostPath("C:\\Out\\job.prn"));
  EXPECT_FALSE(sp::portRoute(u"LPT1:"));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(sp::setPortKind(u"USB001", sp::PortKind::SimulatedPrinter, "/tmp/x")) << "the printer's socket is fixed";
  EXPECT_FALSE(sp::setPortKind(u"USB001", static_cast<sp::PortKind>(9), "x"));
}

// Port names become file names through one mapping: none of them, however
// made of dots and separators, leads out of the printed folder or names it.
TEST_F(MonitorCalls, PortNamesStayInsideThePrintedFolder) {
  const std::string printed = machine.root() + "/printed";
  std::set<std::string> seen;
  for (const std::u16string port : {u"..", u".", u"", u"../x", u"..\\x", u"a/b", u"...", u".hidden", u"usb001"}) {
    SCOPED_TRACE(std::string(port.begin(), port.end()));
    const std::optional<std::string> folder = sp::printedFolder(port);
    ASSERT_TRUE(folder);
    const std::filesystem::path real = std::filesystem::canonical(*folder);
    EXPECT_EQ(real.parent_path(), std::filesystem::canonical(printed));
    EXPECT_TRUE(seen.insert(real.string()).second) << "another port's folder";
    const std::optional<std::string> socket = sp::printerSocketPath(port);
    ASSERT_TRUE(socket);
    EXPECT_EQ(std::filesystem::path(*socket).parent_path(), std::filesystem::path(machine.root() + "/run/printers"));
  }
}

}  // namespace
}  // namespace qv::platform
