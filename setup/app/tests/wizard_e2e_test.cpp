// The wizard as processes: `setup` started from the medium in D: without
// /S, a second copy beside it, and qvstoryboard's record of scripted runs.
#include "wizard_processes.h"

namespace wizard_e2e_test {

using namespace wizard_processes;

// The welcome page's DLG_RECT (DLG_COMMON's) and the default screen.
constexpr LONG kPageWidth = 480, kPageHeight = 320;
constexpr LONG kScreenWidth = 1024, kScreenHeight = 768;

TEST_F(WizardProcesses, SecondCopyBringsUpTheFirstAndEnds) {
  setenv("QV_DIALOG_SCRIPT", QV_SETUP_TEST_DATA "/hold_wizard.txt", 1);
  HANDLE first = start();
  ASSERT_NE(first, nullptr);
  running.push_back(first);
  ASSERT_TRUE(awaitLog(first, 0, "]  Start installation\r\n")) << log(0);

  unsetenv("QV_DIALOG_SCRIPT");
  EXPECT_EQ(finish(start()), 1u);
  const std::string second = log(1);
  EXPECT_NE(second.find("]  The installer is already running\r\n"), std::string::npos) << second;
  EXPECT_EQ(second.find("Start installation"), std::string::npos);
  // The first copy goes on.
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeProcess(first, &code));
  EXPECT_EQ(code, STILL_ACTIVE);
}

TEST_F(WizardProcesses, StoryboardRecordsEveryStepOfARun) {
  // The welcome page in the system's German, English and German again; its
  // Next opens the choice page, whose Next with the preset third radio
  // opens the last page, whose Finish ends the run.
  const Story s = tell(readHost(QV_SETUP_TEST_DATA "/story_install.txt"));
  EXPECT_EQ(s.exit, 0) << s.log;
  const std::string preinstaller =
      "/P D:\\Setup.dat /S D: /D C:\\Program Files\\Quorvin\\Quorvin Printer Installer Program /R "
      "Software\\Quorvin\\Quorvin Printer Installer Program\\Installing\\InstHistory /L German /A GR";
  struct Line {
    std::string text;
    size_t times;
  };
  const Line lines[] = {
      {"]  Start Section is [INSTALL_START_INFO]\r\n", 1},
      {"]  Call Pre-Installer : Command ==> " + preinstaller + "\r\n", 1},
      {"]  Start installation\r\n", 1},
      // The start section has no CMD_TYPE: the first page, by an empty name.
      {"]  Dialog section is empty!!!\r\n", 1},
      {"]  Call Command : Type = CT_OPEN_DLG, Param1=SELECT_TYPE.MAIN-x,", 1},
      // The preset choice 2 posts the Next control's third parameter.
      {"]  Call Command : Type = CT_OPEN_DLG, Param1=NORMAL.END-3,Param2=NORMAL.END-2,", 1},
      {"]  Call Command : Type = CT_APP_TERMINATE,", 1},
      {"]  End of installation\r\n", 1},
  };
  for (const Line& l : lines) EXPECT_EQ(count(s.log, l.text), l.times) << l.text << "\n" << s.log;
  EXPECT_LT(s.log.find("Call Pre-Installer"), s.log.find("Start installation"));
  // Five items and three pages made up front: the init bar stands at 70
  // when the pre-installer, its last step, runs with it as owner.
  EXPECT_NE(s.helpers.find("Preinstall|" + preinstaller + "\nPreinstall.OwnerBar|70\n"), std::string::npos)
      << s.helpers;
  EXPECT_EQ(s.captions(),
            (std::vector<std::string>{"Willkommen", "Welcome", "Willkommen", "Installationsart w\xC3\xA4hlen",
                                      "Installation abgeschlossen"}));
  // The frame: the page's size plus the fixed frame and caption, centred.
  ASSERT_FALSE(s.steps.empty());
  const auto frame = frameOf(s.steps.front());
  ASSERT_TRUE(frame) << s.steps.front();
  RECT extra{0, 0, 0, 0};
  AdjustWindowRectEx(&extra, frame->style & ~(WS_VISIBLE | WS_DISABLED), FALSE, frame->exStyle);
  const LONG width = kPageWidth + extra.right - extra.left, height = kPageHeight + extra.bottom - extra.top;
  EXPECT_EQ(frame->rect.right - frame->rect.left, width);
  EXPECT_EQ(frame->rect.bottom - frame->rect.top, height);
  EXPECT_EQ(frame->rect.left, (kScreenWidth - width) / 2);
  EXPECT_EQ(frame->rect.top, (kScreenHeight - height) / 2);
  // Nothing was installed: Finish leaves neither the Installing nor the Installed key.
  EXPECT_FALSE(s.machine.empty());
  EXPECT_EQ(s.machine.find(kProductKey), std::string::npos) << s.machine;
}

// Stories told one after another on one machine: the second starts the
// program with switches on what the first installed, and its record (the
// log, the helpers' calls) is its own, not the first run's.
TEST_F(WizardProcesses, StoryboardRunsAgainOnTheMachineAnEarlierRunLeft) {
  const std::string root = machine.root() + "/kept-machine";
  ASSERT_TRUE(fs::create_directory(root));
  const Story install = tell("", {}, "", {"--machine", root, "--args", "/S"});
  EXPECT_EQ(install.exit, 0) << install.log;
  EXPECT_NE(install.machine.find(kProductKey), std::string::npos);
  // Every item's file, the first's too on a machine without a system folder yet.
  for (const char* item : {"PRINTER_KD", "STATUS_MONITOR", "USER_MANUAL"})
    EXPECT_NE(install.machine.find(std::string("file C:\\WINDOWS\\system32\\qx") + item + ".dll "), std::string::npos)
        << item;
  const Story uninstall = tell("", {}, "", {"--machine", root, "--args", "/S /U"});
  EXPECT_EQ(uninstall.exit, 0) << uninstall.log;
  EXPECT_EQ(count(uninstall.log, "]  Parameter : /S /U\r\n"), 1u) << uninstall.log;
  EXPECT_EQ(count(uninstall.log, "]  Parameter : "), 1u) << uninstall.log;
  EXPECT_EQ(count(uninstall.log, "]  Call Command : Type = CT_DELETE_ALL,"), 1u) << uninstall.log;
  EXPECT_EQ(count(uninstall.helpers, "Items\\PRINTER_KD|0\n"), 0u) << uninstall.helpers;
  EXPECT_EQ(count(uninstall.helpers, "Items\\PRINTER_KD|1\n"), 1u) << uninstall.helpers;
  EXPECT_EQ(uninstall.machine.find(kProductKey), std::string::npos) << uninstall.machine;
  EXPECT_EQ(uninstall.machine.find("system32\\qx"), std::string::npos) << uninstall.machine;
}

// Runs of the medium with one setting changed, each through qvstoryboard.
TEST_F(WizardProcesses, MediumVariantsRunAsTheirSettingsSay) {
  struct Case {
    const char* name;
    std::vector<Edit> edits;
    const char* script;
    std::vector<std::pair<const char*, size_t>> logged;  // lines and how often
    std::optional<RECT> firstFrame;
    // Texts some step's window tree shows, e.g. the box's buttons.
    std::vector<const char*> shown;
  };
  const Case cases[] = {
      {"no preset choice takes the first parameter",
       {{"FIXED_RADIO_INIT = 2\n", ""}},
       "wait page Willkommen\npress 0\nwait page Installationsart w\xC3\xA4hlen\npress 1059\n"
       "wait page Installation abgeschlossen\npress 0\n",
       {{"]  Call Command : Type = CT_OPEN_DLG, Param1=NORMAL.END-1,Param2=NORMAL.END-2,", 1}},
       std::nullopt,
       {}},
      {"a full-screen first page puts the frame at 0,0 with the screen's size",
       {{"CAPTION = @WELCOME_CAPTION@\n", "CAPTION = @WELCOME_CAPTION@\nDLG_POS_TYPE = FULL_SCREEN\n"},
        {"CANCEL_TYPE = ok_cancel", "CANCEL_TYPE = NULL"}},
       "wait page Willkommen\nclose\n",
       {{"]  End of installation\r\n", 1}},
       RECT{0, 0, kScreenWidth, kScreenHeight},
       {}},
      // The close box asks with the skinned box 0x36: Resume stays on the
      // page, Exit ends the run.
      {"the close box's Resume stays and its Exit ends the run",
       {{"CANCEL_TYPE = ok_cancel", "CANCEL_TYPE = RESUME_EXIT"}},
       "wait page Willkommen\nclose\nwait box Fortf\xC3\xBChren\npress 1079\nwait page Willkommen\nclose\n"
       "wait box Schlie\xC3\x9F" "en\npress 1080\n",
       {{"]  Call Command : Type = CT_DLG_CANCEL,", 2}, {"]  End of installation\r\n", 1}},
       std::nullopt,
       {"\"Fortf\xC3\xBChren\"", "\"Schlie\xC3\x9F" "en\""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Story s = tell(c.script, c.edits);
    EXPECT_EQ(s.exit, 0) << s.log;
    for (const auto& [line, times] : c.logged) EXPECT_EQ(count(s.log, line), times) << line << "\n" << s.log;
    EXPECT_EQ(count(s.log, "]  Start installation\r\n"), 1u);
    EXPECT_EQ(s.machine.find(kProductKey), std::string::npos) << s.machine;
    ASSERT_FALSE(s.steps.empty());
    if (c.firstFrame) {
      const auto frame = frameOf(s.steps.front());
      ASSERT_TRUE(frame);
      EXPECT_EQ(frame->rect.left, c.firstFrame->left);
      EXPECT_EQ(frame->rect.top, c.firstFrame->top);
      EXPECT_EQ(frame->rect.right, c.firstFrame->right);
      EXPECT_EQ(frame->rect.bottom, c.firstFrame->bottom);
    }
    for (const char* text : c.shown) {
      bool seen = false;
      for (const std::string& step : s.steps) seen |= step.find(text) != std::string::npos;
      EXPECT_TRUE(seen) << text;
    }
  }
}

TEST_F(WizardProcesses, InteractiveInstallGoesThroughEveryPageIntoTheMachine) {
  const Story s = tell(readHost(QV_SETUP_TEST_DATA "/story_interactive_install.txt"), {kInteractiveInstall});
  EXPECT_EQ(s.exit, 0) << s.log;
  // The pages the script waits for are pictured; the copy and install pages
  // in between show as long as their work takes, which may be less than a
  // step, so the log says they opened.
  std::vector<std::string> captions = s.captions();
  std::erase_if(captions, [](const std::string& c) { return c == "Copying Files" || c == "Installing"; });
  EXPECT_EQ(captions, (std::vector<std::string>{"Willkommen", "Destination Folder", "Setup Complete"}));
  const std::pair<std::string, size_t> lines[] = {
      {"]  Call Command : Type = CT_OPEN_DLG, Param1=COPYFILE.RUN,", 1},
      {"]  Call Command : Type = CT_OPEN_DLG, Param1=INSTALL.RUN,", 1},
      {"]  Change Destination directory ==> C:\\Quorvin Software\r\n", 1},
      {" Installation ==> Success\r\n", 2},
      {"]  Call Command : Type = CT_INSTALL_UPDATE,", 1},
      {"]  Call Command : Type = CT_PRINT_TEST_PAGE, Param1=Quorvin KD,", 1},
      {"]  End of installation\r\n", 1},
  };
  for (const auto& [line, times] : lines) EXPECT_EQ(count(s.log, line), times) << line << "\n" << s.log;
  EXPECT_EQ(count(s.helpers, "MyInstall|"), 2u) << s.helpers;
  EXPECT_NE(s.helpers.find("PrintTestPage|Quorvin KD"), std::string::npos) << s.helpers;
  for (const char* held : {"Quorvin Printer Installer Program\\Installed", "Quorvin KD", "Quorvin Software"})
    EXPECT_NE(s.machine.find(held), std::string::npos) << held << "\n" << s.machine;
}

// With the device install option on and a printer plugged into USB001,
// the install page's end refreshes the devices and waits for Plug and
// Play with the Compress thread stopped and the Active one running; once
// the wait is over the two run as they did before it. Each thread calls
// its utility function as soon as it starts and is waited for when it
// stops, so the helpers' journal orders them; with nothing pending the
// wait itself keeps no dialog in front, so every MySetForegroundNHWdDialog
// is the Active thread's.
TEST_F(WizardProcesses, TheInstallPagesDeviceWaitRunsTheActiveThreadInsteadOfTheCompressOne) {
  std::string script = readHost(QV_SETUP_TEST_DATA "/story_interactive_install.txt");
  const std::string welcome = "wait page Willkommen\n";
  script.insert(script.find(welcome) + welcome.size(), "plug USB001\n");
  const Story s = tell(script, {kInteractiveInstall}, "kd:USB001");
  EXPECT_EQ(s.exit, 0) << s.log;
  EXPECT_EQ(count(s.log, "]  Call Command : Type = CT_OPEN_DLG, Param1=INSTALL.RUN,"), 1u) << s.log;
  const std::string& h = s.helpers;
  const size_t refresh = h.find("SystemRefresh|");
  ASSERT_NE(refresh, std::string::npos) << h;
  // Before: the Compress thread, started with the wizard, and no Active one.
  const std::string before = h.substr(0, refresh);
  EXPECT_GT(count(before, "RemoveHardwareWizardDialog\n"), 0u) << h;
  EXPECT_EQ(count(before, "MySetForegroundNHWdDialog\n"), 0u) << h;
  // During the wait: the Active thread alone.
  const size_t compressAgain = h.find("RemoveHardwareWizardDialog\n", refresh);
  ASSERT_NE(compressAgain, std::string::npos) << "the Compress thread never came back\n" << h;
  EXPECT_GT(count(h.substr(refresh, compressAgain - refresh), "MySetForegroundNHWdDialog\n"), 0u) << h;
  // After: the Compress thread again, the Active one gone.
  EXPECT_EQ(count(h.substr(compressAgain), "MySetForegroundNHWdDialog\n"), 0u) << h;
}

// With every destination candidate refused (a colon in the program's
// name), the interactive run asks for a folder before the wizard starts
// and installs into the one chosen.
TEST_F(WizardProcesses, AnInteractiveRunWithEveryDestinationRefusedAsksForOne) {
  const Story s = tell(
      "65534 type 14148 C:\\Chosen Folder\n65534 press 1\n65535 press 6\nwait page Willkommen\nclose\n",
      {{"PROGRAM_NAME = Quorvin Printer Installer Program", "PROGRAM_NAME = Quorvin Installer: KD Series", "Setup.dat"},
       {"CANCEL_TYPE = ok_cancel", "CANCEL_TYPE = NULL"}});
  EXPECT_EQ(s.exit, 0) << s.log;
  EXPECT_EQ(count(s.log, "]  No valid destination directory: every candidate was refused\r\n"), 1u) << s.log;
  EXPECT_EQ(count(s.log, "]  Change Destination directory ==> C:\\Chosen Folder\r\n"), 1u) << s.log;
  EXPECT_LT(s.log.find("Change Destination directory"), s.log.find("Start installation")) << s.log;
}

// The second interactive install: the language combo, the item selection
// and the install page with its progress bar and result list.
TEST_F(WizardProcesses, InteractiveInstallChoosesLanguageAndItemsAndShowsTheProgress) {
  const Story s = tell(readHost(QV_SETUP_TEST_DATA "/story_interactive_custom.txt"),
                       {{"CMD_PARAM1 = SELECT_TYPE.MAIN-x", "CMD_PARAM1 = CUSTOM.RUN"},
                        {"[NEXT.TO_INSTALL]\nCMD_TYPE = CT_OPEN_DLG\nCMD_PARAM1 = INSTALL.RUN",
                         "[NEXT.TO_INSTALL]\nCMD_TYPE = CT_OPEN_DLG\nCMD_PARAM1 = INSTALL1.RUN"}});
  EXPECT_EQ(s.exit, 0) << s.log;
  // German chosen in the combo rebuilds the pages in German. These are the
  // pages the script waits for; the copy and install pages in between show
  // as long as their work takes.
  const std::vector<std::string> captions = s.captions();
  ASSERT_GE(captions.size(), 5u);
  EXPECT_EQ(std::vector<std::string>(captions.begin(), captions.begin() + 4),
            (std::vector<std::string>{"Willkommen", "Welcome", "Choose the components", "Komponenten w\xC3\xA4hlen"}));
  EXPECT_EQ(captions.back(), "Setup Complete");
  const std::pair<std::string, size_t> lines[] = {
      {"]  Call Command : Type = CT_CHANGE_LANG, Param1=0X0407,", 1},
      {"]  User Manual item is checked!!\r\n", 2},
      {"]  Status Monitor item is checked!!\r\n", 0},
      {" Installation ==> Success\r\n", 2},
      {"]  Call Command : Type = CT_OPEN_DLG, Param1=INSTALL1.RUN,", 1},
      {"]  Call Command : Type = CT_INSTALL_UPDATE,", 1},
      {"]  End of installation\r\n", 1},
  };
  for (const auto& [line, times] : lines) EXPECT_EQ(count(s.log, line), times) << line << "\n" << s.log;
  // The monitor unchecked, the manual checked: what reached the installer.
  const std::pair<const char*, size_t> installed[] = {
      {"Items\\PRINTER_KD|", 1}, {"Items\\STATUS_MONITOR|", 0}, {"Items\\USER_MANUAL|", 1}};
  for (const auto& [item, times] : installed) EXPECT_EQ(count(s.helpers, item), times) << item << "\n" << s.helpers;
  EXPECT_EQ(s.pictures, s.steps.size());
  for (const char* held : {"Quorvin Printer Installer Program\\Installed", "Quorvin KD"})
    EXPECT_NE(s.machine.find(held), std::string::npos) << held << "\n" << s.machine;
}


// Next on the item selection with nothing checked goes on and installs
// nothing; the run's end takes away what the install's close made, the
// system's uninstall entry with the rest.
TEST_F(WizardProcesses, AnInstallOfNothingLeavesNoUninstallEntry) {
  const Story s = tell(
      "wait page Willkommen\npress 1\nwait page Welcome\npress 0\nwait page Choose the components\n"
      "click 392 334\nclick 392 352\npress 1004\nwait page Setup Complete\npress 1019\n",
      {{"CMD_PARAM1 = SELECT_TYPE.MAIN-x", "CMD_PARAM1 = CUSTOM.RUN"},
       {"[NEXT.TO_INSTALL]\nCMD_TYPE = CT_OPEN_DLG\nCMD_PARAM1 = INSTALL.RUN",
        "[NEXT.TO_INSTALL]\nCMD_TYPE = CT_OPEN_DLG\nCMD_PARAM1 = INSTALL1.RUN"}});
  EXPECT_EQ(s.exit, 0) << s.log;
  EXPECT_EQ(count(s.log, " item is checked!!"), 0u) << s.log;
  EXPECT_EQ(count(s.log, "]  Save Installed Registry Key\r\n"), 1u) << s.log;
  EXPECT_EQ(count(s.helpers, "MyInstall|"), 0u) << s.helpers;
  for (const char* gone : {"CurrentVersion\\Uninstall\\Quorvin KD Series", kProductKey, "Install\\Setup.exe"})
    EXPECT_EQ(s.machine.find(gone), std::string::npos) << gone << "\n" << s.machine;
}

TEST_F(InteractiveRuns, AnInteractiveUninstallLeavesTheMachineAsBeforeTheInstall) {
  // The uninstall takes the driver and its files, not what the system had.
  ASSERT_NO_FATAL_FAILURE(qv::setup::testing::addSystemLeftovers(machine));
  const std::string before = qv::setup::testing::dumpWithoutTemp();
  ASSERT_EQ(runScripted("", readHost(QV_SETUP_TEST_DATA "/story_interactive_install.txt")), 0u) << log(0);
  const std::string installed = qv::setup::testing::dumpWithoutTemp();
  for (const char* held : {"Quorvin Printer Installer Program\\Installed", "Quorvin KD", "Quorvin Software"})
    EXPECT_NE(installed.find(held), std::string::npos) << held << "\n" << installed;
  EXPECT_EQ(count(log(0), "]  Change Destination directory ==> C:\\Quorvin Software\r\n"), 1u) << log(0);

  // The uninstall's install page hands each installed item over, then the finish page's End.
  ASSERT_EQ(runScripted("/U", "wait page Setup Complete\npress 1019\n"), 0u) << log(1);
  EXPECT_EQ(count(log(1), " Uninstallation ==> Success\r\n"), 2u) << log(1);
  EXPECT_EQ(count(log(1), "]  Call Command : Type = CT_DELETE_ALL,"), 1u) << log(1);
  EXPECT_EQ(qv::setup::testing::dumpDifference(before, qv::setup::testing::dumpWithoutTemp()), "");
}

// The installer library makes the printer under its driver's name; the
// install's end gives it the item's name and share and makes it the default.
TEST_F(InteractiveRuns, TheInstalledPrinterTakesTheItemsNameShareAndDefault) {
  ASSERT_NO_FATAL_FAILURE(qv::setup::testing::addOtherPrinter(machine));
  ASSERT_TRUE(SetDefaultPrinterA(qv::setup::testing::kOtherPrinter));
  edit("D:\\Setup.dat", "DEVICE_INSTALL = 0", "DEVICE_INSTALL = 0x1");
  edit("D:\\Setup.dat", "DEFAULT_PRINTER = 1\n", "DEFAULT_PRINTER = 1\nSHARE_PRINTER = 1\nSHARE_NAME = kdshare\n");
  ASSERT_EQ(runScripted("", readHost(QV_SETUP_TEST_DATA "/story_interactive_install.txt")), 0u) << log(0);

  DWORD needed = 0, printers = 0;
  EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &printers);
  std::vector<BYTE> buffer(needed);
  ASSERT_TRUE(EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, buffer.data(), needed, &needed, &printers));
  std::vector<std::string> names;
  const PRINTER_INFO_2A* kd = nullptr;
  for (DWORD i = 0; i < printers; ++i) {
    const auto* p = reinterpret_cast<const PRINTER_INFO_2A*>(buffer.data()) + i;
    names.push_back(p->pPrinterName);
    if (std::string(p->pPrinterName) == "Quorvin KD") kd = p;
  }
  EXPECT_EQ(names, (std::vector<std::string>{qv::setup::testing::kOtherPrinter, "Quorvin KD"}));
  ASSERT_NE(kd, nullptr);
  EXPECT_STREQ(kd->pDriverName, "Quorvin KD Series");
  EXPECT_STREQ(kd->pShareName, "kdshare");
  EXPECT_EQ(kd->Attributes & (PRINTER_ATTRIBUTE_SHARED | PRINTER_ATTRIBUTE_DEFAULT),
            PRINTER_ATTRIBUTE_SHARED | PRINTER_ATTRIBUTE_DEFAULT);
  const std::pair<std::string, size_t> lines[] = {
      {"]  Share Quorvin KD Series Printer with kdshare share name successfully!\r\n", 1},
      {"]  Set Quorvin KD Series Printer name as Quorvin KD successfully!\r\n", 1},
      {"]  Set Default Printer (Quorvin KD Series) Success\r\n", 1},
      {"]  Set Default Printer (Quorvin KD) Success\r\n", 1},
  };
  for (const auto& [line, times] : lines) EXPECT_EQ(count(log(0), line), times) << line << "\n" << log(0);
  size_t announced = 0;
  for (const auto& b : qv::platform::user32::broadcasts()) announced += b.message == WM_WININICHANGE && b.text == "Windows";
  EXPECT_EQ(announced, 2u);
}

// A named pipe among the status monitor's files holds the copy thread in its
// read, from before the first Cancel (the script waits until the page names
// the file) until the test writes it, once both boxes are gone: the second
// Cancel comes while files are still left to copy, and the page is idle and
// recorded after each box, whatever the speed of the threads.
TEST_F(InteractiveRuns, ExitInTheMiddleOfTheCopyRemovesTheCopiesAndLeavesNeitherKey) {
  // The system's own folders stand before the run, as on any machine.
  ASSERT_NO_FATAL_FAILURE(qv::setup::testing::addSystemLeftovers(machine));
  const std::string before = qv::setup::testing::dumpWithoutTemp();
  const std::string hold = machine.hostPath("D:\\data\\Monitor\\files\\hold.dat");
  ASSERT_EQ(::mkfifo(hold.c_str(), 0600), 0) << hold;
  const std::string file = machine.root() + "/script-copy.txt";
  writeHostFile(file, readHost(QV_SETUP_TEST_DATA "/story_copy_exit.txt"));
  setenv("QV_DIALOG_SCRIPT", file.c_str(), 1);
  setenv("QV_SCRIPT_LOG", "C:\\WINDOWS\\Temp\\Setup.exe.log", 1);
  HANDLE process = start();
  ASSERT_NE(process, nullptr);
  running.push_back(process);
  unsetenv("QV_SCRIPT_LOG");
  unsigned next = 1;
  for (int box = 1; box <= 2; ++box) {
    SCOPED_TRACE(box);
    ASSERT_TRUE(awaitShownThenGone(process, "\"Fortf\xC3\xBChren\"", &next)) << log(0);
  }
  release(process, hold);
  running.pop_back();
  EXPECT_EQ(finish(process), 0u);
  const std::string run = log(0);
  EXPECT_EQ(count(run, "]  Call Command : Type = CT_APP_TERMINATE,"), 1u) << run;
  EXPECT_EQ(count(run, "]  End of installation\r\n"), 1u) << run;
  EXPECT_EQ(count(run, "Installation ==>"), 0u) << run;
  // Every copy undone, neither the Installing nor the Installed key left
  // (the pipe, which a dump would wait on, gone first).
  fs::remove(hold);
  EXPECT_EQ(qv::setup::testing::dumpDifference(before, qv::setup::testing::dumpWithoutTemp()), "");
  // Exit turned the page's Cancel off; it was on until then.
  bool on = false, off = false;
  for (const auto& entry : fs::directory_iterator(machine.root() + "/dialogs")) {
    if (entry.path().extension() != ".txt") continue;
    const std::string tree = readHost(entry.path().string());
    on |= tree.find("id=1028 style=0x50010000 exstyle=0x00000000 rect=380,284,460,308 \"Cancel\"") != std::string::npos;
    off |= tree.find("id=1028 style=0x58010000 exstyle=0x00000000 rect=380,284,460,308 [disabled] \"Cancel\"") !=
           std::string::npos;
  }
  EXPECT_TRUE(on);
  EXPECT_TRUE(off);
}

}  // namespace wizard_e2e_test
