// qvadmin, run as its own process on the test's machine: what it sets up is
// what the spooler calls in this process see.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "platform/spooler.h"
#include "platform/machine/spooler_admin.h"
#include "platform/machine/wide.h"
#include "platform/machine/test_machine.h"

namespace {

class QvAdmin : public ::testing::Test {
 protected:
  qv::platform::ScopedMachine machine;

  // The command's exit status and its output.
  std::pair<int, std::string> run(const std::string& args) {
    const std::string command =
        "env -u QV_DRIVER_DIR QV_MACHINE='" + machine.root() + "' " QV_ADMIN " " + args + " 2>/dev/null";
    FILE* p = ::popen(command.c_str(), "r");
    std::string out;
    char buf[256];
    while (size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    const int st = ::pclose(p);
    return {WIFEXITED(st) ? WEXITSTATUS(st) : -1, out};
  }
};

TEST_F(QvAdmin, SetsUpPrintersDataAndJobsForOtherProcesses) {
  ASSERT_EQ(run("add-port USB001").first, 0);
  ASSERT_EQ(run("add-driver 'QV kd Series' --ui qvkdui.dll").first, 0);
  ASSERT_EQ(run("add-printer 'QV kd' --port USB001 --driver 'QV kd Series' --bidi").first, 0);
  ASSERT_EQ(run("set-data 'QV kd' OriginalFriendlyName --sz 'QV kd Series USB001'").first, 0);
  ASSERT_EQ(run("set-data 'QV kd' Flags --dword 0x11").first, 0);
  const auto first = run("add-job 'QV kd' --document one --status 0x1");
  const auto second = run("add-job 'QV kd' --document two");
  ASSERT_EQ(first.first, 0);
  ASSERT_EQ(run("set-job-status " + std::to_string(std::stoul(second.second)) + " 0x10").first, 0);
  EXPECT_EQ(run("list 'QV kd'").second, std::to_string(std::stoul(first.second)) + " 1 0x1 one\n" +
                                            std::to_string(std::stoul(second.second)) + " 2 0x10 two\n");

  std::u16string name = u"QV kd";
  HANDLE printer = nullptr;
  ASSERT_TRUE(OpenPrinterW(name.data(), &printer, nullptr));
  DWORD needed = 0;
  GetPrinterW(printer, 2, nullptr, 0, &needed);
  std::vector<uint8_t> buf(needed);
  ASSERT_TRUE(GetPrinterW(printer, 2, buf.data(), needed, &needed));
  const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buf.data());
  EXPECT_EQ(std::u16string(info->pDriverName), u"QV kd Series");
  EXPECT_TRUE(info->Attributes & PRINTER_ATTRIBUTE_ENABLE_BIDI);
  EXPECT_EQ(info->cJobs, 2u);
  std::u16string value = u"OriginalFriendlyName";
  std::vector<uint8_t> data(520);
  DWORD type = 0;
  ASSERT_EQ(GetPrinterDataW(printer, value.data(), &type, data.data(), 520, &needed), 0u);
  EXPECT_EQ(needed, 2 * std::u16string(u"QV kd Series USB001").size()) << "--sz stores no terminator";
  value = u"Flags";
  ASSERT_EQ(GetPrinterDataW(printer, value.data(), &type, data.data(), 520, &needed), 0u);
  EXPECT_EQ(type, REG_DWORD);
  EXPECT_EQ(data[0], 0x11);
  ClosePrinter(printer);
}

TEST_F(QvAdmin, RefusesWhatItCannotDo) {
  const char* kBad[] = {"add-printer X",  // no port
                        "add-printer X --port NOWHERE",
                        "set-data X V --dword 12",  // no such printer
                        "set-data X V --dword twelve",
                        "set-data X V --binary 0g",
                        "add-printer X --port USB001 --driver 'No Such Driver'",
                        "add-job X",
                        "cancel 99",
                        "restart 99",
                        "cancel one",
                        "jobs NOWHERE",
                        "set-job-status 99 1",
                        "frobnicate X"};
  for (const char* args : kBad) EXPECT_NE(run(args).first, 0) << args;
}

// Without QV_DRIVER_DIR, add-driver finds a model's maintenance files where
// it finds its modules, as every program does.
TEST_F(QvAdmin, AddDriverCopiesTheModelsFilesFromWhereItsModulesAre) {
  ASSERT_EQ(run("add-driver 'QV kf Series' --ui qvkfui.dll").first, 0);
  const std::string copied = machine.hostPath("C:\\WINDOWS\\system32\\spool\\drivers\\w32x86\\3\\qvkfcln4.out");
  std::FILE* f = std::fopen(copied.c_str(), "rb");
  EXPECT_NE(f, nullptr) << copied;
  if (f) std::fclose(f);
}

namespace sp = qv::platform::spooler;

std::vector<std::u16string> wideDriverNames() {
  DWORD needed = 0, count = 0;
  if (!EnumPrinterDriversW(nullptr, nullptr, 3, nullptr, 0, &needed, &count) && needed == 0) return {};
  std::vector<uint8_t> buffer(needed);
  if (!EnumPrinterDriversW(nullptr, nullptr, 3, buffer.data(), needed, &needed, &count)) return {u"(failed)"};
  std::vector<std::u16string> names;
  for (DWORD i = 0; i < count; ++i) names.emplace_back(reinterpret_cast<const DRIVER_INFO_3W*>(buffer.data())[i].pName);
  return names;
}

std::vector<std::u16string> ansiDriverNames() {
  DWORD needed = 0, count = 0;
  if (!EnumPrinterDriversA(nullptr, nullptr, 3, nullptr, 0, &needed, &count) && needed == 0) return {};
  std::vector<uint8_t> buffer(needed);
  if (!EnumPrinterDriversA(nullptr, nullptr, 3, buffer.data(), needed, &needed, &count)) return {u"(failed)"};
  std::vector<std::u16string> names;
  for (DWORD i = 0; i < count; ++i)
    names.push_back(qv::platform::utf8ToUtf16(reinterpret_cast<const DRIVER_INFO_3A*>(buffer.data())[i].pName));
  return names;
}

bool lists(const std::vector<std::u16string>& names, const std::u16string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Every way a driver enters the machine, crossed with every reader of the
// machine's drivers: each reader sees each driver, whoever added it.
TEST_F(QvAdmin, EveryReaderSeesEveryDriverWhoeverAddedIt) {
  // The UI and monitor libraries, as the driver directory holds them.
  machine.writeFile("C:\\WINDOWS\\system32\\spool\\drivers\\w32x86\\3\\qvxui.so", "ui");
  machine.writeFile("C:\\WINDOWS\\system32\\spool\\drivers\\w32x86\\3\\qvxlmon.so", "monitor");
  struct Entry {
    const char* how;
    std::function<bool(const std::u16string&)> add;
    const char16_t* ui;  // what the framework's lookup finds
    const char16_t* monitor;
  };
  const Entry kEntries[] = {
      {"qvadmin add-driver",
       [this](const std::u16string& name) {
         return run("add-driver '" + *qv::platform::utf16ToUtf8(name) + "' --ui qvxui.dll --monitor qvxlmon.dll")
                    .first == 0;
       },
       u"qvxui.dll", u"qvxlmon.dll"},
      {"the spooler's admin call",
       [](const std::u16string& name) { return sp::addDriver({name, u"qvxui.dll", u"qvxlmon.dll"}); },
       u"qvxui.dll", u"qvxlmon.dll"},
      {"the setup program's installer",
       [](const std::u16string& name) {
         sp::DriverSpec spec;
         spec.name = name;
         return sp::addPrinterDriver(spec);
       },
       u"", u""},
  };
  for (const Entry& e : kEntries) {
    SCOPED_TRACE(e.how);
    const std::u16string name = u"QV Driver by " + qv::platform::utf8ToUtf16(e.how);
    ASSERT_TRUE(e.add(name));
    EXPECT_TRUE(lists(ansiDriverNames(), name));
    EXPECT_TRUE(lists(wideDriverNames(), name));
    std::u16string lower = name;
    for (char16_t& c : lower) c = c < 0x80 ? static_cast<char16_t>(std::tolower(c)) : c;
    EXPECT_EQ(sp::driverUiModule(lower), std::optional<std::u16string>(e.ui));
    EXPECT_EQ(sp::driverMonitorModule(lower), std::optional<std::u16string>(e.monitor));
    EXPECT_FALSE(sp::addPrinterDriver(sp::DriverSpec(name)));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  }
  EXPECT_EQ(wideDriverNames().size(), std::size(kEntries));
}

}  // namespace

TEST_F(QvAdmin, ListsPrintersAndJobsAndCancelsAndRestartsJobs) {
  ASSERT_EQ(run("add-port USB001").first, 0);
  ASSERT_EQ(run("add-printer Office --port USB001").first, 0);
  ASSERT_EQ(run("add-printer Lab --port USB001").first, 0);
  const DWORD failed = std::stoul(run("add-job Office --document report --status 0x2 --size 300").second);
  const DWORD queued = std::stoul(run("add-job Lab --document photo").second);

  const auto printers = run("printers");
  ASSERT_EQ(printers.first, 0);
  EXPECT_EQ(printers.second.rfind("PRINTER ", 0), 0u) << printers.second;
  EXPECT_NE(printers.second.find("\nOffice "), std::string::npos) << printers.second;
  EXPECT_NE(printers.second.find("USB001   ready    1\n"), std::string::npos) << printers.second;

  const auto all = run("jobs");
  ASSERT_EQ(all.first, 0);
  EXPECT_EQ(all.second.rfind("JOB ", 0), 0u) << all.second;
  EXPECT_NE(all.second.find(std::to_string(failed) + " "), std::string::npos) << all.second;
  EXPECT_NE(all.second.find(" error "), std::string::npos) << all.second;
  EXPECT_NE(all.second.find(" queued "), std::string::npos) << all.second;
  const auto lab = run("jobs Lab");
  EXPECT_EQ(lab.second.find("report"), std::string::npos) << "another printer's job listed: " << lab.second;
  EXPECT_NE(lab.second.find("photo"), std::string::npos) << lab.second;

  // A failed job waits for a restart; a cancelled one leaves the queue.
  ASSERT_EQ(run("restart " + std::to_string(failed)).first, 0);
  EXPECT_EQ(run("list Office").second, std::to_string(failed) + " 1 0x0 report\n");
  ASSERT_EQ(run("cancel " + std::to_string(queued)).first, 0);
  EXPECT_EQ(run("list Lab").second, "");
  EXPECT_NE(run("cancel " + std::to_string(queued)).first, 0) << "a job cancelled twice";
}

// What cancel and restart did, said for each state a job can be in: a
// printing job is deleted once its spooler stops it and is not restarted
// under its spooler's hands, and the job's status shows what was said.
TEST_F(QvAdmin, CancelAndRestartSayWhatTheyDid) {
  struct Case {
    const char* name;
    DWORD status;
    const char* command;
    int exit;
    const char* said;    // the start of its one line, after "job N "
    const char* listed;  // the job's status after it ("gone": left the queue)
  };
  const Case kCases[] = {
      {"queued job cancelled", 0, "cancel", 0, "of printer Office deleted\n", "gone"},
      {"failed job cancelled", JOB_STATUS_ERROR, "cancel", 0, "of printer Office deleted\n", "gone"},
      {"printing job cancelled", JOB_STATUS_PRINTING, "cancel", 0,
       "of printer Office is deleted once its spooler stops printing it\n", "0x14"},
      {"failed job restarted", JOB_STATUS_ERROR, "restart", 0, "of printer Office prints again from its start\n",
       "0x0"},
      {"queued job restarted", 0, "restart", 0, "of printer Office has not printed yet; it prints in its turn\n",
       "0x0"},
      {"printing job restarted", JOB_STATUS_PRINTING, "restart", 1,
       "is printing now and cannot be restarted until it ends\n", "0x10"},
      {"spooling job restarted", JOB_STATUS_SPOOLING, "restart", 1,
       "is still being spooled and cannot be restarted\n", "0x8"},
      {"deleting job restarted", JOB_STATUS_PRINTING | JOB_STATUS_DELETING, "restart", 1,
       "is being deleted and cannot be restarted\n", "0x14"},
  };
  ASSERT_EQ(run("add-port USB001").first, 0);
  ASSERT_EQ(run("add-printer Office --port USB001").first, 0);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string id =
        std::to_string(std::stoul(run("add-job Office --document doc --status " + std::to_string(c.status)).second));
    const std::string command =
        "env -u QV_DRIVER_DIR QV_MACHINE='" + machine.root() + "' " QV_ADMIN " " + c.command + " " + id + " 2>&1";
    FILE* p = ::popen(command.c_str(), "r");
    std::string out;
    char buf[256];
    while (size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    const int st = ::pclose(p);
    EXPECT_EQ(WIFEXITED(st) ? WEXITSTATUS(st) : -1, c.exit);
    EXPECT_EQ(out, (c.exit ? "qvadmin: job " : "job ") + id + " " + c.said);
    const std::string listed = run("list Office").second;
    EXPECT_EQ(listed, std::string(c.listed) == "gone" ? "" : id + " 1 " + c.listed + " doc\n");
    if (!listed.empty()) {
      ASSERT_EQ(run("set-job-status " + id + " 0").first, 0);
      ASSERT_EQ(run("cancel " + id).first, 0);
    }
  }
}

// QV_MACHINE naming a folder that was there already: its mode stays as it
// was (others' files may be in it); one others may write in is refused,
// named, and nothing is made in it; a new one is made private.
TEST_F(QvAdmin, TakesAMachineFolderAsItIsAndRefusesOneOthersWriteIn) {
  struct Case {
    const char* name;
    int mode;  // -1: no folder yet
    int exit;
    int modeAfter;
  };
  const Case kCases[] = {
      {"shared temporary folder", 01777, 1, 01777},
      {"folder all may write in", 0777, 1, 0777},
      {"folder its group writes in", 0770, 1, 0770},
      {"folder others may read", 0755, 0, 0755},
      {"new folder", -1, 0, 0700},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string folder = machine.root() + "/folder-" + std::to_string(&c - kCases);
    if (c.mode >= 0) {
      ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
      ASSERT_EQ(::chmod(folder.c_str(), static_cast<mode_t>(c.mode)), 0);
    }
    const std::string command = "env -u QV_DRIVER_DIR QV_MACHINE='" + folder + "' " QV_ADMIN " printers 2>&1";
    FILE* p = ::popen(command.c_str(), "r");
    std::string out;
    char buf[256];
    while (size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    const int st = ::pclose(p);
    EXPECT_EQ(WIFEXITED(st) ? WEXITSTATUS(st) : -1, c.exit) << out;
    struct stat after {};
    ASSERT_EQ(::stat(folder.c_str(), &after), 0);
    EXPECT_EQ(static_cast<int>(after.st_mode & 07777), c.modeAfter);
    if (c.exit) {
      EXPECT_EQ(out.rfind("qvadmin: the machine folder " + folder + " lets other users write in it", 0), 0u) << out;
      EXPECT_TRUE(std::filesystem::is_empty(folder)) << "the machine was made in a folder it refused";
    } else {
      EXPECT_EQ(out.rfind("PRINTER ", 0), 0u) << out;
    }
  }
}
