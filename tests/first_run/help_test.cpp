// Every program a person starts answers --help with a usage that names its
// commands and options on standard output, and exits 0; setup also answers
// "/?", the way its own switches are written.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "platform/machine/test_machine.h"
#include "support/child_process.h"

namespace {

using qv::platform::testing::ChildProcess;
using namespace std::chrono_literals;

struct HelpCase {
  const char* name;
  const char* program;
  std::vector<std::string> args;
  std::vector<std::string> names;  // commands and options the usage must name
};

void PrintTo(const HelpCase& c, std::ostream* os) { *os << c.name; }

const HelpCase kCases[] = {
    {"qvprint", QV_QVPRINT, {"--help"}, {"usage: qvprint", "--model", "--quality", "--paper", "-o", "--preview"}},
    {"setup", QV_SETUP, {"--help"}, {"usage: setup", "/S", "/R", "/U", "/A", "/L", "/D", "/?"}},
    {"setup_slash_question", QV_SETUP, {"/?"}, {"usage: setup", "/S", "/U"}},
    {"qvprinter", QV_QVPRINTER, {"--help"}, {"usage: qvprinter", "--model", "--port", "--draw", "ctl", "paper-out",
                                             "attributes", "printer.state"}},
    {"qvspooler", QV_QVSPOOLER, {"--help"}, {"usage: qvspooler", "--once", "--monitor", "--trace", "SIGTERM"}},
    {"qvadmin", QV_QVADMIN, {"--help"}, {"usage: qvadmin", "add-printer", "add-driver", "jobs", "cancel", "restart"}},
    {"decode", QV_DECODE, {"--help"}, {"usage: decode", "--model", "--left-margin", "--png", "--events"}},
    {"qvdialog", QV_QVDIALOG, {"--help"}, {"usage: qvdialog", "--model", "--script", "--dialog", "press"}},
    {"qvstoryboard", QV_QVSTORYBOARD, {"--help"}, {"usage: qvstoryboard", "--medium", "--script", "--hold", "--out"}},
};

class ProgramHelp : public ::testing::TestWithParam<HelpCase> {
 protected:
  qv::platform::ScopedMachine machine;
};

TEST_P(ProgramHelp, NamesItsCommandsAndOptionsAndExitsZero) {
  const HelpCase& c = GetParam();
  ChildProcess p(c.program, c.args, machine.root());
  ASSERT_TRUE(p.started());
  std::string text;
  while (std::optional<std::string> line = p.readLine(60s)) text += *line + "\n";
  EXPECT_EQ(p.wait(60s), 0) << text;
  EXPECT_EQ(text.rfind(c.names.front(), 0), 0u) << "the usage is not first on standard output:\n" << text;
  for (const std::string& name : c.names) EXPECT_NE(text.find(name), std::string::npos) << name << " in\n" << text;
}

INSTANTIATE_TEST_SUITE_P(Programs, ProgramHelp, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<HelpCase>& i) { return std::string(i.param.name); });

}  // namespace
