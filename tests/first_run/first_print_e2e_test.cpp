// The first minutes of a person with the system, through the real
// processes, each test on a fresh machine of its own: the first print, whose
// first-print prompt sets the cartridges up through the simulated printer
// before the page prints, and the prints after it, which ask nothing, also
// once the printer was restarted from what it kept; the decoder reading
// qvprint's own spool files with nothing but the model; and a printer that
// does not answer, which qvprint names while it waits. Every process a test
// or qvprint started is stopped by its id, also when the test fails.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/machine/clock.h"
#include "platform/machine/port_kinds.h"
#include "platform/machine/test_machine.h"
#include "support/child_process.h"
#include "support/clock_speed.h"
#include "support/spool_job.h"

namespace {

namespace fs = std::filesystem;
namespace sp = qv::platform::spooler;
using qv::platform::testing::ChildProcess;
using qv::spooler::testing::waitFor;
using namespace std::chrono_literals;

// The monitor's seconds of waiting pass in a tenth of the time.
const std::vector<std::string> kFastClock{"QV_CLOCK_SPEED=10", "QV_DRIVER_DIR=" QV_DRIVER_DIR};

// What a person does at the terminal on a fresh machine: Enter at the
// first-print prompt (its preselected "Yes"); in the cartridge
// identification, the cartridges in each slot (the first of each list, the
// colour and the black one) and Continue; Continue at the alignment start;
// OK for the alignment values as the page shows them.
constexpr char kPersonAtTheTerminal[] =
    "244 press 1\n"
    "249 select 1043 0\n"
    "249 select 1049 0\n"
    "249 press 1\n"
    "246 press 1\n"
    "200 press 1\n";

std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class FirstRun : public ::testing::Test {
 protected:
  void SetUp() override { image = qv::spooler::testing::writeRampImage(machine.root()); }

  std::string dialogLog() const { return machine.root() + "/dialogs/dialogs.log"; }
  std::string printed() const { return *sp::printedFolder(u"USB001"); }
  size_t promptsShown() const {
    std::istringstream log(readText(dialogLog()));
    size_t n = 0;
    for (std::string line; std::getline(log, line);) n += line.find("\t244\t") != std::string::npos;
    return n;
  }

  struct Said {
    int exit = -1;
    std::string text;  // standard output and error
  };
  // qvprint on the page, its dialogs answered by `script` (empty: nobody
  // answers them, as with no terminal).
  Said print(const std::string& script) {
    const std::string out = machine.root() + "/qvprint-" + std::to_string(++runs) + ".out";
    std::vector<std::string> env = kFastClock;
    if (!script.empty()) {
      std::ofstream(out + ".script") << script;
      env.push_back("QV_DIALOG_SCRIPT=" + out + ".script");
    }
    ChildProcess p("/bin/sh",
                   {"-c", "exec \"$0\" \"$@\" >\"" + out + "\" 2>&1", QV_QVPRINT, "--model", "kd", "--quality",
                    "draft", "--paper", "a6", image},
                   machine.root(), env);
    Said said;
    said.exit = p.wait(300s);
    said.text = readText(out);
    return said;
  }

  qv::platform::ScopedMachine machine;
  std::string image;
  int runs = 0;
};

// The story of the first print: the prompt's "Yes" sets the cartridges up
// through the simulated printer, then the page prints; the second print
// asks nothing, and the printer restarted from what it kept asks nothing
// either.
TEST_F(FirstRun, YesSetsThePrinterUpThenThePagePrintsAndLaterPrintsAskNothing) {
  const Said first = print(kPersonAtTheTerminal);
  ASSERT_EQ(first.exit, 0) << first.text;
  EXPECT_NE(first.text.find("qvprint: the cartridge setup is done; the document prints"), std::string::npos)
      << first.text;
  EXPECT_NE(first.text.find("qvprint: printed page in " + printed() + "/job-"), std::string::npos) << first.text;
  EXPECT_EQ(first.text.find("Error aligning"), std::string::npos) << first.text;
  EXPECT_EQ(promptsShown(), 1u);
  const std::string log = readText(dialogLog());
  for (const char* setupStep : {"\t249\t", "\t246\t", "\t200\t"})
    EXPECT_NE(log.find(setupStep), std::string::npos) << setupStep << " was not shown:\n" << log;
  EXPECT_EQ(log.find("nobody"), std::string::npos) << "a dialog of the setup went unanswered:\n" << log;
  EXPECT_FALSE(fs::exists(*sp::spoolerReadyPath())) << "the spooler qvprint started still runs";
  EXPECT_FALSE(fs::exists(*sp::printerReadyPath(u"USB001"))) << "the printer qvprint started still runs";
  EXPECT_NE(readText(printed() + "/printer.state").find("\n20 0\n"), std::string::npos)
      << "the printer did not keep that it has its host's values";

  // Nobody at the terminal: a prompt now would be cancelled, and the page
  // printed all the same, so the dialog log tells whether one came.
  const Said second = print("");
  ASSERT_EQ(second.exit, 0) << second.text;
  EXPECT_NE(second.text.find("qvprint: printed page in"), std::string::npos) << second.text;
  EXPECT_EQ(promptsShown(), 1u) << "the second print asked again:\n" << readText(dialogLog());

  // The printer of the test, started from what the last one kept.
  ChildProcess printer(QV_QVPRINTER, {"--model", "kd", "--port", "USB001", "--quality", "draft", "--paper", "a6"},
                       machine.root(), kFastClock);
  ASSERT_TRUE(waitFor([&] { return fs::exists(*sp::printerReadyPath(u"USB001")); }, 60s));
  ChildProcess ctl(QV_QVPRINTER, {"--port", "USB001", "ctl", "attributes"}, machine.root());
  const std::string attributes = ctl.readLine(30s).value_or("");
  EXPECT_EQ(ctl.wait(30s), 0);
  EXPECT_NE(attributes.find(" 20=0 "), std::string::npos) << attributes;
  const Said third = print("");
  EXPECT_EQ(third.exit, 0) << third.text;
  EXPECT_EQ(promptsShown(), 1u) << "the restarted printer asked again:\n" << readText(dialogLog());
  ::kill(printer.pid(), SIGTERM);
  EXPECT_EQ(printer.wait(30s), 0);
}

// A state file the printer cannot read gives a fresh printer, said on its
// standard error, never a printer that fails to start.
TEST_F(FirstRun, APrintersStateItCannotReadGivesAFreshPrinter) {
  const std::string state = printed() + "/printer.state";
  for (const std::string& bad : {std::string("qvprinter state 1\nproduct 206383638\n20 0\n"),
                                 std::string("\x7f" "ELF\x01\x02", 6), std::string()}) {
    SCOPED_TRACE(bad);
    std::ofstream(state, std::ios::trunc | std::ios::binary) << bad;
    const std::string err = machine.root() + "/printer.err";
    ChildProcess printer("/bin/sh",
                         {"-c", "exec \"$0\" \"$@\" 2>\"" + err + "\"", QV_QVPRINTER, "--model", "kd", "--port",
                          "USB001"},
                         machine.root());
    ASSERT_TRUE(waitFor([&] { return fs::exists(*sp::printerReadyPath(u"USB001")); }, 60s)) << readText(err);
    ChildProcess ctl(QV_QVPRINTER, {"--port", "USB001", "ctl", "attributes"}, machine.root());
    const std::string attributes = ctl.readLine(30s).value_or("");
    EXPECT_EQ(ctl.wait(30s), 0);
    EXPECT_NE(attributes.find(" 20=1 "), std::string::npos) << "not a fresh printer: " << attributes;
    EXPECT_NE(readText(err).find("starts as a fresh printer"), std::string::npos) << readText(err);
    ::kill(printer.pid(), SIGTERM);
    EXPECT_EQ(printer.wait(30s), 0);
    ASSERT_FALSE(fs::exists(*sp::printerReadyPath(u"USB001")));
  }
}

// The decoder reads the spool file qvprint -o writes, on every model that
// prints, given nothing but the model: the margins are the stream's own.
TEST_F(FirstRun, DecodeReadsQvprintsOwnSpoolFileOfEveryModel) {
  for (const char* model : {"kd", "kf", "rh", "rj", "rn"}) {
    SCOPED_TRACE(model);
    const std::string job = machine.root() + "/" + model + ".prn";
    ChildProcess qvprint(QV_QVPRINT, {"--model", model, "--paper", "a6", image, "-o", job}, machine.root(),
                         kFastClock);
    while (qvprint.readLine(120s)) {
    }
    ASSERT_EQ(qvprint.wait(120s), 0);
    const std::string err = machine.root() + "/decode.err";
    ChildProcess decode("/bin/sh", {"-c", "exec \"$0\" \"$@\" 2>\"" + err + "\"", QV_DECODE, "--model", model, job},
                        machine.root());
    std::string said;
    while (const std::optional<std::string> line = decode.readLine(120s)) said += *line + "\n";
    EXPECT_EQ(decode.wait(120s), 0) << said << readText(err);
    EXPECT_EQ(said.rfind("spool file: start packets", 0), 0u) << said;
    EXPECT_NE(said.find("page 1: "), std::string::npos) << said;
    EXPECT_NE(said.find("ended normally"), std::string::npos) << said << readText(err);
  }
}

// A printer that does not answer holds the check before the document for
// minutes; qvprint names what it waits for within 3 s of the machine's
// clock of asking it, as a line when its standard error is no terminal.
TEST_F(FirstRun, ASilentPrinterIsNamedWithinThreeSecondsOfTheClock) {
  // This process reads the machine's clock, shared with qvprint's processes.
  const qv::platform::testing::ScopedClockSpeed fast(4);
  const std::vector<std::string> env{"QV_CLOCK_SPEED=4", "QV_DRIVER_DIR=" QV_DRIVER_DIR};
  ChildProcess printer(QV_QVPRINTER, {"--model", "kd", "--port", "USB001", "--quality", "draft", "--paper", "a6"},
                       machine.root(), env);
  ASSERT_TRUE(waitFor([&] { return fs::exists(*sp::printerReadyPath(u"USB001")); }, 60s));
  ChildProcess silent(QV_QVPRINTER, {"--port", "USB001", "ctl", "silent"}, machine.root());
  ASSERT_EQ(silent.wait(30s), 0);

  const std::string out = machine.root() + "/qvprint.out";
  ChildProcess qvprint("/bin/sh",
                       {"-c", "exec \"$0\" \"$@\" >\"" + out + "\" 2>&1", QV_QVPRINT, "--model", "kd", "--quality",
                        "draft", "--paper", "a6", image},
                       machine.root(), env);
  // Asked: the printer writes what it received once it falls idle.
  const std::string received = printed() + "/received.bin";
  ASSERT_TRUE(waitFor([&] { return fs::exists(received) && fs::file_size(received) > 0; }, 120s))
      << readText(out);
  const int64_t asked = qv::platform::clock::ticks();
  const std::string notice = "qvprint: waiting for the printer on port USB001 to answer the check before the document";
  ASSERT_TRUE(waitFor([&] { return readText(out).find(notice) != std::string::npos; }, 120s)) << readText(out);
  const int64_t told = qv::platform::clock::ticks();
  EXPECT_LE(told - asked, 3000) << "ms of the clock before qvprint named the wait";
  EXPECT_EQ(readText(out).find(notice), readText(out).rfind(notice)) << "told more than once:\n" << readText(out);

  ::kill(qvprint.pid(), SIGTERM);
  qvprint.wait(60s);
  ::kill(printer.pid(), SIGTERM);
  EXPECT_EQ(printer.wait(30s), 0);
}

}  // namespace
