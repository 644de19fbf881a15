// Installs through `setup` as its own process that end in the spooler:
// qvstoryboard runs the wizard on a machine folder of this test and holds
// it, with the story's printer, once the program has ended; the printers
// the run made are then looked at here and printed on with qvunidrv and
// qvspooler, which the test starts and stops by their ids.
#include <cstdio>
#include <functional>
#include <memory>
#include <thread>

#include "platform/machine/port_kinds.h"
#include "wizard_processes.h"

namespace printer_settings_e2e_test {

using namespace wizard_processes;
using qv::platform::testing::ChildProcess;

constexpr auto kPatience = std::chrono::minutes(3);
constexpr const char* kData = "Setup.dat";

// A printer as the spooler holds it.
struct Printer {
  std::string name, driver, port, share;
  bool shared = false, isDefault = false;
  bool operator==(const Printer&) const = default;
};

void PrintTo(const Printer& p, std::ostream* out) {
  *out << "{" << p.name << ", " << p.driver << ", " << p.port << ", " << p.share << (p.shared ? ", shared" : "")
       << (p.isDefault ? ", default" : "") << "}";
}

std::vector<Printer> localPrinters() {
  DWORD needed = 0, returned = 0;
  EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &returned);
  std::vector<BYTE> buffer(needed);
  if (needed == 0 || !EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, buffer.data(), needed, &needed, &returned))
    return {};
  std::vector<Printer> out;
  for (DWORD i = 0; i < returned; ++i) {
    const auto* p = reinterpret_cast<const PRINTER_INFO_2A*>(buffer.data()) + i;
    auto text = [](const char* s) { return std::string(s ? s : ""); };
    out.push_back({text(p->pPrinterName), text(p->pDriverName), text(p->pPortName), text(p->pShareName),
                   (p->Attributes & PRINTER_ATTRIBUTE_SHARED) != 0, (p->Attributes & PRINTER_ATTRIBUTE_DEFAULT) != 0});
  }
  return out;
}

// The jobs in a printer's queue (~0 when it cannot be asked).
DWORD jobsOf(std::u16string printer) {
  HANDLE h = nullptr;
  if (!OpenPrinterW(printer.data(), &h, nullptr)) return ~0u;
  DWORD needed = 0, returned = 0;
  EnumJobsW(h, 0, 100, 1, nullptr, 0, &needed, &returned);
  std::vector<BYTE> buffer(needed ? needed : 1);
  if (needed != 0 && !EnumJobsW(h, 0, 100, 1, buffer.data(), needed, &needed, &returned)) returned = ~0u;
  ClosePrinter(h);
  return returned;
}

// Another process's work is seen only in the files and records it writes.
bool eventually(const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + kPatience;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

class HeldStories : public ::testing::Test {
 protected:
  ScopedMachine machine;  // the test's own, the story's machine a folder in it
  std::unique_ptr<ChildProcess> storyboard, spooler;
  Story story;

  std::string storyRoot() const { return machine.root() + "/story"; }

  void TearDown() override {
    // The spooler ends before the printer it talks to, which ends with the storyboard.
    for (auto* p : {&spooler, &storyboard})
      if (*p) {
        ::kill((*p)->pid(), SIGTERM);
        EXPECT_EQ((*p)->wait(kPatience), 0);
        p->reset();
      }
  }

  // qvstoryboard on a copy of the medium with the edits, under the script,
  // held once the program has ended: what it recorded is read then.
  void tellAndHold(const std::string& script, const std::vector<Edit>& edits, const std::string& printer = "") {
    const fs::path root = machine.root();
    copyEditedMedium(root / "medium", edits);
    writeHostFile(root / "story.txt", script);
    ASSERT_TRUE(fs::create_directory(storyRoot()));
    std::vector<std::string> args = {"--medium",  (root / "medium").string(), "--script", (root / "story.txt").string(),
                                     "--out",     (root / "out").string(),    "--machine", storyRoot(), "--hold"};
    if (!printer.empty()) args.insert(args.end(), {"--printer", printer});
    storyboard = std::make_unique<ChildProcess>(QV_STORYBOARD, args, machine.root(),
                                                std::vector<std::string>{"QV_DRIVER_DIR=" QV_DRIVER_DIR});
    const std::optional<std::string> said = storyboard->readLine(kStoryTimeout);
    story = readStory(root / "out");
    ASSERT_EQ(said, std::optional<std::string>("held")) << story.log;
    EXPECT_EQ(readHost((root / "out" / "exit.txt").string()), "0\n") << story.log;
    EXPECT_EQ(story.pictures, story.steps.size());
  }

  bool shown(const std::string& text) const { return firstShown(text) < story.steps.size(); }
  // The first step that shows the text (the count of steps when none).
  size_t firstShown(const std::string& text) const {
    size_t n = 0;
    while (n < story.steps.size() && story.steps[n].find(text) == std::string::npos) ++n;
    return n;
  }
};

// The device page of the local printer run: its Next finds no printer and
// asks; the welcome page's Next opens it, it goes on into the install.
const Edit kDeviceFirst = {"CMD_PARAM1 = SELECT_TYPE.MAIN-x", "CMD_PARAM1 = DEVICE_CONNECT.USB"};
const Edit kDevicePage = {"[NORMAL.DESTINATION]\n", R"([DEVICE_CONNECT.USB]
BASE_ON = PAGE.BASE
CAPTION = Connect the printer
FIXED_NEXT = BUTTON.CONNECT_NEXT
CONNECT_WARNNING_MSG = Is the printer connected? Check again?

[BUTTON.CONNECT_NEXT]
NAME = Next
POSITION = 380,284
SIZE = 80,24
CMD_TYPE = CT_OPEN_DLG
CMD_PARAM1 = NORMAL.DESTINATION
CMD_PARAM2 = NORMAL.END

[NORMAL.DESTINATION]
)"};

// A printer plugged into USB001 while the device page asks moves the page
// on; the install puts the printer there, gives it the item's name, share
// and the default, and a page printed on it reaches that printer.
TEST_F(HeldStories, APrinterPluggedInWhileTheDevicePageAsksIsInstalledThereAndPrints) {
  ASSERT_NO_FATAL_FAILURE(tellAndHold(readHost(QV_SETUP_TEST_DATA "/story_local_printer.txt"),
                                      {kDeviceFirst, kDevicePage,
                                       {"DEFAULT_PRINTER = 1\n",
                                        "DEFAULT_PRINTER = 1\nSHARE_PRINTER = 1\nSHARE_NAME = kdshare\n", kData}},
                                      "kd:USB001"));
  // The device page, then the install's pages.
  EXPECT_LT(firstShown("\"Willkommen\""), firstShown("\"Connect the printer\""));
  EXPECT_LT(firstShown("\"Connect the printer\""), firstShown("\"Destination Folder\""));
  EXPECT_LT(firstShown("\"Destination Folder\""), firstShown("\"Setup Complete\""));
  // Next went once, on the page's own, not on the question's answer, which was on the screen.
  EXPECT_EQ(count(story.log, "]  Call Command : Type = CT_OPEN_DLG, Param1=NORMAL.DESTINATION,"), 1u) << story.log;
  EXPECT_EQ(count(story.log, "Param1=NORMAL.END,"), 0u) << story.log;
  EXPECT_TRUE(shown("Button id=1080 "));
  // Nothing was connected when Next asked; the utility library then found the printer on USB001.
  EXPECT_GE(count(story.helpers, "GetDevicePort|"), 2u) << story.helpers;
  EXPECT_EQ(count(story.log, " Installation ==> Success\r\n"), 2u) << story.log;
  // The installer made it under its driver's name on the connected port;
  // the install's end shared it, renamed it and made it the default.
  const std::pair<std::string, size_t> lines[] = {
      {"]  Share Quorvin KD Series Printer with kdshare share name successfully!\r\n", 1},
      {"]  Set Quorvin KD Series Printer name as Quorvin KD successfully!\r\n", 1},
      {"]  Set Default Printer (Quorvin KD Series) Success\r\n", 1},
      {"]  Set Default Printer (Quorvin KD) Success\r\n", 1},
  };
  for (const auto& [line, times] : lines) EXPECT_EQ(count(story.log, line), times) << line << "\n" << story.log;

  ScopedMachine onStory(storyRoot());  // this process looks at the story's machine
  EXPECT_EQ(localPrinters(),
            (std::vector<Printer>{{"Quorvin KD", "Quorvin KD Series", "USB001", "kdshare", true, true}}));
  spooler = std::make_unique<ChildProcess>(QV_QVSPOOLER, std::vector<std::string>{}, storyRoot());
  ASSERT_TRUE(eventually([] { return fs::exists(*qv::platform::spooler::spoolerReadyPath()); }));
  ChildProcess unidrv(QV_QVUNIDRV, {"--model", "kd", "--printer", "Quorvin KD", "--test-page"}, storyRoot(),
                      {"QV_DRIVER_DIR=" QV_DRIVER_DIR});
  const std::string queued = unidrv.readLine(kPatience).value_or("");
  ASSERT_EQ(unidrv.wait(kPatience), 0) << queued;
  unsigned job = 0;
  ASSERT_EQ(std::sscanf(queued.c_str(), "job %u ", &job), 1) << queued;
  const std::string printed = *qv::platform::spooler::printedFolder(u"USB001") + "/job-" + std::to_string(job);
  ASSERT_TRUE(eventually([&] { return fs::exists(printed + ".done"); })) << printed;
  EXPECT_EQ(readHost(printed + ".done").rfind("complete 1 page", 0), 0u) << readHost(printed + ".done");
  EXPECT_GT(fs::file_size(printed + ".prn"), 0u);
  EXPECT_TRUE(eventually([] { return jobsOf(u"Quorvin KD") == 0; })) << jobsOf(u"Quorvin KD");
}

// The interactive install with the printer settings: the welcome page's
// Next opens the destination page, whose Next writes the item records and
// opens the settings grid before the copy; the install page goes on to the
// printer name page before the finish page.
const Edit kSettingsPages[] = {
    kInteractiveInstall,
    {"CT_SET_SETUP_TYPE = INSTALL\nCT_OPEN_DLG = COPYFILE.RUN", "CT_SET_SETUP_TYPE = INSTALL\nCT_OPEN_DLG = SET_PRINTER.RUN"},
    {"[NEXT.TO_FINISH]\nCMD_TYPE = CT_OPEN_DLG\nCMD_PARAM1 = FINISH.RUN",
     "[NEXT.TO_FINISH]\nCMD_TYPE = CT_OPEN_DLG\nCMD_PARAM1 = SET_PRINTER1.RUN"},
    {"[NORMAL.DESTINATION]\n", R"([SET_PRINTER.RUN]
BASE_ON = PAGE.BASE
CAPTION = Printers
FIXED_CTL_LIST = LIST.PRINTERS
FIXED_NEXT = NEXT.PRINTERS
FIXED_INSTALL_SERVER = CHECK.SERVER
STR_WARNING_PRINTER_NAME = No ! , or \ in a printer name
STR_WARNING_SHARE_NAME = No , / or \ in a share name
STR_WARNING_SAME_PRINTER = That printer name is taken

[LIST.PRINTERS]
POSITION = 20,80
SIZE = 440,150
COLUMN_NAME_0 = Name
COLUMN_NAME_1 = Port
COLUMN_NAME_2 = Default
COLUMN_NAME_3 = Share

[NEXT.PRINTERS]
NAME = Next
POSITION = 380,284
SIZE = 80,24
CMD_TYPE = CT_OPEN_DLG
CMD_PARAM1 = COPYFILE.RUN

[CHECK.SERVER]
NAME = Install a printer as server
POSITION = 20,240
SIZE = 200,16

[SET_PRINTER1.RUN]
BASE_ON = PAGE.BASE
CAPTION = Printer name
FIXED_EDIT_SETDEFAULT = EDIT.NAME
FIXED_STATIC_SETDEFAULT = STATIC.ASK
FIXED_RADIO_0 = RADIO.YES
FIXED_RADIO_1 = RADIO.NO
FIXED_NEXT = NEXT.NAME
FIXED_MSG_PRINTERNAME = No ! , or \ in a printer name
FIXED_MSG_SAMEPRINTER = That printer name is taken

[EDIT.NAME]
POSITION = 40,100
SIZE = 300,20

[STATIC.ASK]
NAME = Make it the default printer?
POSITION = 40,130
SIZE = 300,16

[RADIO.YES]
NAME = Yes
POSITION = 60,150
SIZE = 100,16

[RADIO.NO]
NAME = No
POSITION = 60,170
SIZE = 100,16

[NEXT.NAME]
NAME = Next
POSITION = 380,284
SIZE = 80,24
CMD_TYPE = CT_OPEN_DLG
CMD_PARAM1 = FINISH.RUN

[NORMAL.DESTINATION]
)"},
    // A second printer item of its own driver; both items name a share.
    {"PRINTER_KD\nSTATUS_MONITOR", "PRINTER_KD\nPRINTER_KDP\nSTATUS_MONITOR", kData},
    {"DEFAULT_PRINTER = 1\n", "DEFAULT_PRINTER = 1\nSHARE_NAME = KDSHARE\n", kData},
    {"// A program with its own installer", R"([PRINTER_KDP]
DISPLAY_NAME = Quorvin KD Photo Printer Driver
INF_FILE = $SRC_DIR$\Driver\Win2000\qvkd.inf
INF_FILE.WINXP = $SRC_DIR$\Driver\WinXP\qvkd.inf
DRIVER_NAME = Quorvin KD Photo
PRINTER_NAME = Quorvin KD Photo
SHARE_NAME = KDSHARE
UNSUPPORTED_OS = WIN98, WINME
DEFAULT_INST_TYPE = CHK
SILENT_INST = ALL

// A program with its own installer)", kData},
    {"[Quorvin KD Series]\n", "[Quorvin KD Photo]\nConfigFile=qvkdui.dll\n\n[Quorvin KD Series]\n", "Driver/WinXP/qvkd.inf"},
};

// Two printers set on the grid before the copy: a bad name and a bad share
// name are warned about and cleaned, the second share made unique, the
// first printer's port (the third of FILE:, LPT1:, USB001) and the second's
// default chosen; after the install
// the printer name page refuses the first printer's name in another case,
// cleans the name typed next and renames the second printer.
constexpr const char* kSettingsStory = R"(wait page Willkommen
press 0
wait page Destination Folder
press 0
wait page Printers
type 4096 Front!Desk
wait box No ! , or \ in a printer name
press 1
check 12288
type 16384 KD/SHARE
wait box No , / or \ in a share name
press 1
check 12289
select 65535 2
check 8193
press 1004
wait page Printer name
type 1073 frontdesk
press 1004
wait box That printer name is taken
press 1
type 1073 Photo,Desk
wait box No ! , or \ in a printer name
press 1
press 1004
wait page Setup Complete
press 1019
)";

TEST_F(HeldStories, TwoPrintersTakeTheNamesSharesPortAndDefaultChosenOnTheSettingsPages) {
  ASSERT_NO_FATAL_FAILURE(
      tellAndHold(kSettingsStory, std::vector<Edit>(std::begin(kSettingsPages), std::end(kSettingsPages))));
  // Two rows of live controls: a name edit, a port list, a default radio and a share box with its edit each.
  for (const char* control : {"Edit id=4096 ", "Edit id=4097 ", "Button id=8192 ", "Button id=8193 ",
                              "Button id=12288 ", "Button id=12289 ", "Edit id=16384 ", "Edit id=16385 "})
    EXPECT_TRUE(shown(control)) << control;
  EXPECT_EQ(count(story.log, " Installation ==> Success\r\n"), 3u) << story.log;
  const std::pair<std::string, size_t> lines[] = {
      {"]  Set Quorvin KD Series Printer port as USB001 successfully!\r\n", 1},
      {"]  Share Quorvin KD Series Printer with KDSHARE share name successfully!\r\n", 1},
      {"]  Share Quorvin KD Photo Printer with KDSHARE1 share name successfully!\r\n", 1},
      {"]  Set Quorvin KD Series Printer name as FrontDesk successfully!\r\n", 1},
      {"]  Set Quorvin KD Photo Printer name as PhotoDesk successfully!\r\n", 1},
      {"]  Set Default Printer (PhotoDesk) Success\r\n", 1},
  };
  for (const auto& [line, times] : lines) EXPECT_EQ(count(story.log, line), times) << line << "\n" << story.log;
  // Next wrote the sharing into both items' records.
  for (const char* item : {"\\Items\\PRINTER_KD : Share = 4:01000000\n", "\\Items\\PRINTER_KDP : Share = 4:01000000\n"})
    EXPECT_EQ(count(story.machine, item), 1u) << item;

  ScopedMachine onStory(storyRoot());  // this process looks at the story's machine
  EXPECT_EQ(localPrinters(), (std::vector<Printer>{{"FrontDesk", "Quorvin KD Series", "USB001", "KDSHARE", true, false},
                                                   {"PhotoDesk", "Quorvin KD Photo", "LPT1:", "KDSHARE1", true, true}}));
}

}  // namespace printer_settings_e2e_test
