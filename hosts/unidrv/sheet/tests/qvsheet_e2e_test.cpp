// qvsheet as a person runs it: its own process on a machine prepared here,
// loading the model's UI library by name.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "drvcommon/printer_store.h"
#include "platform/spooler.h"
#include "platform/machine/spooler_admin.h"
#include "platform/machine/test_machine.h"

namespace qv::unidrv {
namespace {

struct CommandRun {
  int exitCode = -1;
  std::string output;  // standard output and error together
};

std::string quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

class Qvsheet : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::spooler::addPort(u"USB001");
    platform::spooler::PrinterSpec spec;
    spec.name = u"QV Printer";
    spec.port = u"USB001";
    spec.driver = u"QV Inkjet";
    spec.attributes = PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_ENABLE_BIDI;
    ASSERT_TRUE(platform::spooler::addPrinter(spec));
    std::vector<uint8_t> bytes;
    for (char16_t c : std::u16string(u"QV Inkjet USB001")) {
      bytes.push_back(static_cast<uint8_t>(c));
      bytes.push_back(static_cast<uint8_t>(c >> 8));
    }
    ASSERT_TRUE(platform::spooler::setPrinterData(u"QV Printer", u"OriginalFriendlyName", 1, bytes));
    ASSERT_TRUE(drv::WriteCartridgeTypes(u"QV Printer", nullptr, 3, 1));
    ASSERT_TRUE(drv::WritePrinterBinary(u"QV Printer", nullptr, u"JobBidi", 1));
  }

  CommandRun qvsheet(const std::vector<std::string>& args, const std::string& input = "") {
    const std::string inputFile = machine_.root() + "/choices.txt";
    if (FILE* f = std::fopen(inputFile.c_str(), "w")) {
      std::fputs(input.c_str(), f);
      std::fclose(f);
    }
    // No pipe server and no answers: the run must not wait for either.
    std::string cmd = "QV_MACHINE=" + quoted(machine_.root()) + " QV_DRIVER_DIR=" + quoted(QV_DRIVER_DIR) +
                      " QV_DIALOG_ANSWERS= " + quoted(QV_QVSHEET);
    for (const std::string& a : args) cmd += " " + quoted(a);
    cmd += " <" + quoted(inputFile) + " 2>&1";
    CommandRun run;
    FILE* p = popen(cmd.c_str(), "r");
    if (p == nullptr) return run;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;) run.output.append(buffer, n);
    const int status = pclose(p);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
  }

  platform::ScopedMachine machine_;
};

TEST_F(Qvsheet, ShowsTheTreeTakesChoicesAndPrintsTheDevmode) {
  CommandRun run = qvsheet({"--ui", "qvkfui.dll", "QV Printer", "select", "15", "2", "apply"});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  const char* expected[] = {
      "Document sheet of \"QV Printer\" (qvkfui.dll): 7 framework items, 6 plug-in items",
      "  - Type [heading]  flags CALLBACK",
      "101 Media Sensed Tray 1 [LISTBOX] = 0 \"Plain Paper\"  flags COLLAPSE|CALLBACK|EXT_IS_EXTPUSH  button "
      "\"Calibrate &Now\"",
      "10 ICM Method [LISTBOX] = 1 \"ICM Handled by Host System\" of ICM Disabled | ICM Handled by Host System  "
      "flags HIDE",
      "> select 15 2",
      "callback change on item 15: action 1",
      "item 15 (position 6) selection \"1\" -> \"2\" [person]",
      "Private devmode: dwQuality 2, dwPrintQuality 3, dwUseQualityItem 1",
      "No store value changed.",
  };
  for (const char* line : expected) EXPECT_NE(run.output.find(line), std::string::npos) << line << "\n" << run.output;
}

// What apply stores is what the sheet shows, and revert puts back the
// choices of the last apply (or of the opening), in both families.
TEST_F(Qvsheet, ApplyStoresWhatTheSheetShowsAndRevertPutsTheLastApplyBack) {
  struct Case {
    const char* ui;
    std::vector<std::string> choices;
    std::vector<const char*> lines;
    int exitCode = 0;
    const char* absent = nullptr;  // a line the run must not print
  };
  const Case cases[] = {
      // A new media type puts the quality back to Normal on the item too.
      {"qvkfui.dll",
       {"select", "15", "0", "select", "12", "2", "apply"},
       {"item 15 (position 6) selection \"0\" -> \"1\" [change]",
        "Private devmode: dwQuality 1, dwPrintQuality 2, dwUseQualityItem 1, dwQualityShown 1"}},
      {"qvrhui.dll",
       {"select", "15", "2", "select", "12", "3", "apply"},
       {"item 15 (position 6) selection \"2\" -> \"1\" [change]",
        "Private devmode: dwQuality 1, dwPrintQuality 2, dwUseQualityItem 1, dwQualityShown 1"}},
      // The print quality a quality choice carries shows on its item, which
      // decides once its check box is checked.
      {"qvkfui.dll",
       {"check", "15", "on", "select", "5", "3", "select", "15", "0", "apply"},
       {"item 5 (position 1) selection \"3\" -> \"0\" [change]",
        "5 Print Quality [LISTBOX] = 0 \"Draft\"",
        "Private devmode: dwQuality 0, dwPrintQuality 0, dwUseQualityItem 0"}},
      // Choosing what an item already shows calls nobody back: the media
      // type stays automatic without a second look at the link.
      {"qvrhui.dll", {"select", "12", "0", "apply"}, {"> select 12 0"}, 0, "callback change on item 12"},
      // Nothing applied: revert goes back to the sheet as it opened.
      {"qvkfui.dll",
       {"select", "15", "2", "revert"},
       {"item 15 (position 6) selection \"2\" -> \"1\" [revert]",
        "Private devmode: dwQuality 1, dwPrintQuality 2, dwUseQualityItem 1, dwQualityShown 1, dwPrintQualityShown 2"}},
      {"qvkdui.dll",
       {"check", "15", "on", "select", "5", "0", "apply", "check", "15", "off", "select", "15", "0", "revert"},
       {"item 15 (position 6) flags CHANGED -> CHANGED|ECB_CHECKED [revert]",
        "item 15 (position 6) selection \"0\" -> \"1\" [revert]",
        "Private devmode: dwQuality 1, dwPrintQuality 0, dwUseQualityItem 0, dwQualityShown 1, dwPrintQualityShown 0"}},
      // The print-quality item greys again with its check box.
      {"qvrhui.dll",
       {"check", "15", "on", "revert", "select", "5", "3"},
       {"item 5 (position 1) flags CHANGED -> CHANGED|DISABLED [revert]", "qvsheet: item 5 is disabled"},
       1},
      {"qvrnui.dll",
       {"select", "15", "0", "apply", "select", "15", "2", "revert"},
       {"item 15 (position 6) selection \"2\" -> \"0\" [revert]",
        "Private devmode: dwQuality 0, dwPrintQuality 0, dwUseQualityItem 1, dwQualityShown 0, dwPrintQualityShown 0"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"--ui", c.ui, "QV Printer"};
    args.insert(args.end(), c.choices.begin(), c.choices.end());
    CommandRun run = qvsheet(args);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
    for (const char* line : c.lines) EXPECT_NE(run.output.find(line), std::string::npos) << line << "\n" << run.output;
    if (c.absent) {
      EXPECT_EQ(run.output.find(c.absent), std::string::npos) << c.absent << "\n" << run.output;
    }
  }
}

TEST_F(Qvsheet, LoadsTheUiLibraryOfThePrintersDriver) {
  setenv("QV_DRIVER_DIR", QV_DRIVER_DIR, 1);
  ASSERT_TRUE(platform::spooler::addDriver({u"QV Inkjet RH", u"qvrhui.dll", u""})) << GetLastError();
  platform::spooler::PrinterSpec spec;
  spec.name = u"QV Installed";
  spec.port = u"USB001";
  spec.driver = u"QV Inkjet RH";
  spec.attributes = PRINTER_ATTRIBUTE_LOCAL;
  ASSERT_TRUE(platform::spooler::addPrinter(spec));

  CommandRun run = qvsheet({"QV Installed"});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("Document sheet of \"QV Installed\" (qvrhui.dll)"), std::string::npos) << run.output;

  // The fixture's printer has a driver the machine never installed.
  run = qvsheet({"QV Printer"});
  EXPECT_EQ(run.exitCode, 1) << run.output;
  EXPECT_NE(run.output.find("the driver \"QV Inkjet\" of \"QV Printer\" is not installed"), std::string::npos)
      << run.output;
}

TEST_F(Qvsheet, ReadsChoicesFromItsInputUntilDone) {
  CommandRun run = qvsheet({"--ui", "qvkfui.dll", "QV Printer"}, "select 15 2\n\nbogus 1\napply\ndone\nselect 15 0\n");
  EXPECT_EQ(run.exitCode, 1) << run.output;
  EXPECT_NE(run.output.find("qvsheet: unknown choice \"bogus\""), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("Private devmode: dwQuality 2, dwPrintQuality 3"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("> select 15 0"), std::string::npos) << run.output;

  // Junk is named as text, cut short.
  run = qvsheet({"--ui", "qvkfui.dll", "QV Printer"}, "\x1b]0;x\a" + std::string(5000, 'z') + "\ndone\n");
  EXPECT_EQ(run.exitCode, 1) << run.output;
  EXPECT_NE(run.output.find("unknown choice \"\\x1B]0;x\\x07" + std::string(34, 'z') + "...\""), std::string::npos)
      << run.output;
}

TEST_F(Qvsheet, PrinterSheetApplyStoresItsValue) {
  CommandRun run = qvsheet({"--ui", "qvrhui.dll", "--printer-sheet", "QV Printer", "apply"});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("Printer sheet of \"QV Printer\" (qvrhui.dll): 0 framework items, 1 plug-in items"),
            std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("  OEMUI_VALUE: (none) -> 0"), std::string::npos) << run.output;
}

TEST_F(Qvsheet, DeviceSheetRecordsThePluginsPage) {
  CommandRun run = qvsheet({"--ui", "qvkfui.dll", "--device-sheet", "QV Printer"});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("  page added: template 201, parameter \"QV Printer\""), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("  title \"OEM UI Page\""), std::string::npos) << run.output;
  // No spooler runs on the machine: the page's maintenance would find no
  // printer, and the person is told what to start.
  EXPECT_NE(run.output.find("qvsheet: no spooler runs on this machine"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("start qvspooler"), std::string::npos) << run.output;
}

TEST_F(Qvsheet, RefusalsAndMistakesAreToldPlainly) {
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    const char* message;
  };
  const Case cases[] = {
      {{"--printer-sheet"}, 2, "usage: qvsheet"},
      {{"--ui", "qvkfui.dll", "QV Printer", "select", "15"}, 2, "cannot read the choice starting at \"select\""},
      {{"--ui", "qvzzui.dll", "QV Printer"}, 1, "cannot load the UI library qvzzui.dll"},
      {{"--ui", "qvkfui.dll", "No Such Printer"}, 1, "there is no printer \"No Such Printer\" on this machine"},
      {{"--ui", "qvkfui.dll", "QV Printer", "select", "6", "1"}, 1, "qvsheet: item 6 is disabled"},
      {{"--ui", "qvkfui.dll", "QV Printer", "select", "15", "9"}, 1, "qvsheet: item 15 has no value 9"},
      {{"--ui", "qvkfui.dll", "QV Printer", "push", "77"}, 1, "qvsheet: the sheet has no item 77"},
      {{"--ui", "qvkfui.dll", "QV Printer", "check", "15", "maybe"},
       2,
       "a check box is \"on\" or \"off\", not \"maybe\""},
  };
  // Colour and black cartridges: the colour item is fixed to colour and disabled.
  ASSERT_TRUE(drv::WriteCartridgeTypes(u"QV Printer", nullptr, 3, 0));
  for (const Case& c : cases) {
    CommandRun run = qvsheet(c.args);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << c.message << "\n" << run.output;
  }
}

}  // namespace
}  // namespace qv::unidrv
