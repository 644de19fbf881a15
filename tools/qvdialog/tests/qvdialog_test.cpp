// qvdialog run as a person's tool would be, on a module of dialog
// resources, and the resources rescomp packs into such a module.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "support/child_process.h"
#include "platform/gdi.h"
#include "platform/machine/port_kinds.h"
#include "platform/modules.h"
#include "platform/spooler.h"
#include "platform/machine/test_machine.h"

namespace {

using qv::platform::ScopedMachine;
using qv::platform::testing::ChildProcess;

const std::string kDrivers = std::string("QV_DRIVER_DIR=") + QV_DRIVER_DIR;

void addPrinter(const std::u16string& name) {
  namespace sp = qv::platform::spooler;
  sp::addPort(u"USB001");
  sp::PrinterSpec p;
  p.name = name;
  p.port = u"USB001";
  p.driver = u"QV Driver";
  ASSERT_TRUE(sp::addPrinter(p));
}

std::string slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

TEST(Qvdialog, RunsAScriptAndWritesAPictureAfterEveryChange) {
  ScopedMachine machine;
  const std::string script = machine.writeFile("C:\\answers.txt", "255 type 1002 42\n255 press 2\n");
  const std::string out = machine.root() + "/pictures";
  ChildProcess p(QV_QVDIALOG, {"--model", "kf", "--printer", "QV kf", "--module", QV_DIALOG_MODULE, "--script", script,
                               "--out", out, "--dialog", "255"},
                 machine.root());
  std::vector<std::string> lines;
  while (auto line = p.readLine()) lines.push_back(*line);
  ASSERT_EQ(p.wait(), 0);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "dialog 255 ended with 2");
  size_t pictures = 0;
  for (const auto& l : lines) pictures += l.rfind("picture " + out + "/", 0) == 0;
  EXPECT_EQ(pictures, 2u) << "the dialog as shown, then with the typed number";
  EXPECT_EQ(slurp(out + "/1-255.png").substr(1, 3), "PNG");
  // The process records what it showed in the machine's folder.
  const std::string log = slurp(machine.root() + "/dialogs/dialogs.log");
  EXPECT_NE(log.find("\t255\tQV kf\t2\t"), std::string::npos) << log;
}

// TYPE: the model's UI library runs the dialog as it does for its callers,
// by dispatcher type or by export name, the follow-ups included.
TEST(Qvdialog, RunsALibrarysDialogByTypeOrExport) {
  ScopedMachine machine;
  addPrinter(u"QV kf");
  struct Case {
    std::string type;
    std::string script;
    std::string ended;
    std::vector<std::string> pictures;  // the last picture of each dialog shown
  };
  const Case cases[] = {
      {"12", "255 press 2\n252 press 2\n", "12 ended with 2", {"255", "252"}},
      {"ShowPaperOutDlg", "255 press 2\n252 press 2\n", "ShowPaperOutDlg ended with 1", {"255", "252"}},
      {"CoverOpenDialog", "264 press 1\n", "CoverOpenDialog ended with 1", {"264"}},
      {"8", "247 press 2\n", "8 ended with 2", {"247"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    const std::string script = machine.writeFile("C:\\answers.txt", c.script);
    const std::string out = machine.root() + "/pictures-" + c.type;
    ChildProcess p(QV_QVDIALOG, {"--model", "kf", "--printer", "QV kf", "--script", script, "--out", out, c.type},
                   machine.root(), {kDrivers});
    std::vector<std::string> lines;
    while (auto line = p.readLine()) lines.push_back(*line);
    ASSERT_EQ(p.wait(), 0);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), c.ended);
    std::vector<std::string> dialogs;
    for (const auto& l : lines) {
      const size_t dash = l.rfind('-');
      if (l.rfind("picture ", 0) != 0 || dash == std::string::npos) continue;
      const std::string id = l.substr(dash + 1, l.size() - dash - 5);
      if (dialogs.empty() || dialogs.back() != id) dialogs.push_back(id);
      EXPECT_EQ(slurp(l.substr(8)).substr(1, 3), "PNG") << l;
    }
    EXPECT_EQ(dialogs, c.pictures);
  }
}

TEST(Qvdialog, RefusesWhatItCannotOpen) {
  ScopedMachine machine;
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int status;
  };
  const Case cases[] = {
      {"no such dialog", {"--model", "kf", "--module", QV_DIALOG_MODULE, "--dialog", "254"}, 1},
      {"no such library", {"--model", "zz", "--dialog", "255"}, 1},
      {"neither type nor export", {"--model", "kf", "ShowNothingDlg"}, 2},
      {"type and template", {"--model", "kf", "12", "--dialog", "255"}, 2},
      {"type without a dialog", {"--model", "kf", "--printer", "QV kf", "4"}, 1},
      {"printer unknown", {"--model", "kf", "--printer", "Nobody", "CoverOpenDialog"}, 1},
      {"export the family lacks", {"--model", "rh", "--printer", "QV kf", "CoverOpenDialog"}, 1},
      {"bad model", {"--model", "K-F", "--dialog", "255"}, 2},
  };
  addPrinter(u"QV kf");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChildProcess p(QV_QVDIALOG, c.args, machine.root(), {kDrivers});
    while (p.readLine()) {
    }
    EXPECT_EQ(p.wait(), c.status);
  }
}

// A type the library has no dialog for, one whose template it lacks, and a
// printer the machine does not have are named with the reason, before any
// dialog shows: never "error 0", never a bare number, never a wizard for
// nobody.
TEST(Qvdialog, SaysWhyATypeShowsNothing) {
  ScopedMachine machine;
  addPrinter(u"QV rh");
  struct Case {
    const char* model;
    const char* type;
    const char* printer;  // empty: none named, and the machine has no default
    const char* message;
  };
  const Case cases[] = {
      {"kf", "4", "QV rh", "qvdialog: qvkfui.dll has no dialog of type 4\n"},
      {"rh", "19", "QV rh", "qvdialog: qvrhui.dll has no dialog of type 19\n"},
      {"rh", "15", "QV rh", "(error 1814: The module has no resource of that name.)"},
      {"kf", "0", "Nobody", "qvdialog: there is no printer \"Nobody\" on this machine\n"},
      {"rh", "ShowPaperOutDlg", "Nobody", "qvdialog: there is no printer \"Nobody\" on this machine\n"},
      {"kf", "0", "", "qvdialog: the machine has no default printer; name one with --printer\n"},
  };
  const std::string err = machine.root() + "/err.txt";
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.printer);
    const std::string printer = *c.printer ? std::string(" --printer '") + c.printer + "'" : "";
    const std::string cmd = "QV_MACHINE=" + machine.root() + " " + kDrivers + " " + QV_QVDIALOG + " --model " +
                            c.model + printer + " --out " + machine.root() + "/pictures " + c.type +
                            " </dev/null >/dev/null 2>" + err;
    const int status = std::system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    EXPECT_NE(slurp(err).find(c.message), std::string::npos) << slurp(err);
  }
}

// The alignment and cartridge dialogs reach the printer only through a
// running spooler's monitor: without one, qvdialog says what to start
// rather than leave the person with "Printer Not Attached". Dialogs that
// do not reach the printer, and a machine whose spooler runs, get no word.
TEST(Qvdialog, SaysWhatToStartWhenItsDialogNeedsASpooler) {
  ScopedMachine machine;
  addPrinter(u"QV kf");
  const std::string note =
      "qvdialog: no spooler runs on this machine, so the dialog's cartridge setup and alignment find no printer "
      "(\"Printer Not Attached\"): start qvspooler first, and qvprinter --model kf --port USB001 for the simulated "
      "printer unless one listens\n";
  struct Case {
    const char* type;
    const char* script;
    bool spoolerRuns;
    bool told;
  };
  const Case cases[] = {
      {"1", "250 press 2\n", false, true},
      {"1", "250 press 2\n", true, false},
      {"12", "255 press 2\n252 press 2\n", false, false},
  };
  const std::string ready = *qv::platform::spooler::spoolerReadyPath();
  const std::string err = machine.root() + "/err.txt";
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + (c.spoolerRuns ? " with a spooler" : ""));
    // A live process's pid in the ready file is what a running spooler leaves.
    if (c.spoolerRuns) std::ofstream(ready) << ::getpid() << "\n";
    else std::filesystem::remove(ready);
    const std::string script = machine.writeFile("C:\\answers.txt", c.script);
    const std::string cmd = "QV_MACHINE=" + machine.root() + " " + kDrivers + " " + QV_QVDIALOG +
                            " --model kf --printer 'QV kf' --script " + script + " --out " + machine.root() +
                            "/pictures " + c.type + " </dev/null >/dev/null 2>" + err;
    const int status = std::system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << " " << slurp(err);
    EXPECT_EQ(slurp(err).find(note) != std::string::npos, c.told) << slurp(err);
  }
  std::filesystem::remove(ready);
}

TEST(DialogResources, BitmapsLoadAsDibSections) {
  HMODULE module = LoadLibraryA(QV_DIALOG_MODULE);
  ASSERT_NE(module, nullptr);
  HBITMAP picture = static_cast<HBITMAP>(LoadImageW(module, MAKEINTRESOURCEW(256), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  ASSERT_NE(picture, nullptr);
  BITMAP b{};
  ASSERT_EQ(GetObjectW(picture, sizeof b, &b), static_cast<INT>(sizeof b));
  EXPECT_EQ(b.bmWidth, 4);
  EXPECT_EQ(b.bmHeight, 2);
  HDC dc = CreateCompatibleDC(nullptr);
  SelectObject(dc, picture);
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0, 255, 0)) << "the file's rows run bottom-up; the picture's top-down";
  EXPECT_EQ(GetPixel(dc, 1, 0), RGB(200, 0, 0));
  EXPECT_EQ(GetPixel(dc, 0, 1), RGB(0, 0, 200));
  DeleteDC(dc);
  DeleteObject(picture);
  EXPECT_EQ(LoadImageW(module, MAKEINTRESOURCEW(262), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
  FreeLibrary(module);
}

TEST(DialogResources, RescompRefusesBadScriptsAndBitmapsByLine) {
  ScopedMachine machine;
  struct Case {
    const char* name;
    const char* script;
    const char* message;
  };
  const Case cases[] = {
      {"unknown kind", "DIALOG 5 0 0 10 10 \"x\"\n  SLIDER 1 \"\" 0 0 1 1\nEND\n", "line 2: unknown control kind 'SLIDER'"},
      {"no END", "DIALOG 5 0 0 10 10 \"x\"\n", "dialog 5 has no END"},
      {"position", "DIALOG 5 0 0 99999 10 \"x\"\nEND\n", "line 1: '99999' is not a position"},
      {"open quote", "DIALOG 5 0 0 10 10 \"x\nEND\n", "line 1: a quoted text is not closed"},
      {"twice", "DIALOG 5 0 0 1 1 \"a\"\nEND\nDIALOG 5 0 0 1 1 \"b\"\nEND\n", "line 3: dialog 5 is given twice"},
  };
  const std::string err = machine.root() + "/err.txt";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string script = machine.writeFile("C:\\d.txt", c.script);
    const std::string cmd = std::string(QV_RESCOMP) + " " + machine.root() + "/out.qvr --dialogs " + script + " 2>" + err;
    EXPECT_NE(std::system(cmd.c_str()), 0);
    EXPECT_NE(slurp(err).find(c.message), std::string::npos) << slurp(err);
    EXPECT_FALSE(std::filesystem::exists(machine.root() + "/out.qvr"));
  }
  const std::string notBmp = machine.writeFile("C:\\x.bmp", "BMxxxxxxxxxxxxxxxxxxxxxxxxxx");
  const std::string cmd = std::string(QV_RESCOMP) + " " + machine.root() + "/out.qvr --bitmap '#1' " + notBmp + " 2>" + err;
  EXPECT_NE(std::system(cmd.c_str()), 0);
  EXPECT_NE(slurp(err).find("has no 40-byte header"), std::string::npos) << slurp(err);
}

}  // namespace
