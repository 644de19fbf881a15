#include "drvcommon/spooler_info.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <vector>

#include "drvcommon/oem_ini.h"
#include "drvcommon/printer_store.h"
#include "platform/locale_info.h"
#include "platform/testing/switches.h"
#include "support/test_machine_printers.h"
#include "support/test_profiles.h"

namespace qv::drv {
namespace {

using testing::TestPrinter;
namespace spooler = platform::spooler;

class Spooler : public ::testing::Test {
 protected:
  void SetUp() override { testing::addTestPrinter(printer_); }
  LPCWSTR name() const { return printer_.name.c_str(); }

  DWORD addJob(DWORD status) {
    spooler::JobSpec j;
    j.document = u"doc";
    j.status = status;
    const auto id = spooler::addJob(printer_.name, j);
    EXPECT_TRUE(id.has_value());
    return id.value_or(0);
  }
  DWORD statusOf(DWORD job) {
    const auto info = GetJobInfo2(name(), nullptr, job);
    EXPECT_TRUE(info);
    return info ? info->Status : 0;
  }

  platform::ScopedMachine machine_;
  TestPrinter printer_;
};

TEST_F(Spooler, PrinterKinds) {
  TestPrinter share;
  share.name = u"Shared";
  share.port = u"\\\\server\\share";
  share.attributes = PRINTER_ATTRIBUTE_LOCAL;
  testing::addTestPrinter(share);
  TestPrinter remote;
  remote.name = u"\\\\server\\Remote";
  remote.serverName = u"\\\\server";
  testing::addTestPrinter(remote);

  struct Case { const char16_t* printer; BOOL remote, network, bidi; };
  const Case cases[] = {
      {u"QV Printer", FALSE, FALSE, TRUE},
      {u"Shared", FALSE, TRUE, FALSE},
      {u"\\\\server\\Remote", TRUE, FALSE, TRUE},
      {u"Unknown", FALSE, FALSE, FALSE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.printer, c.printer + 2));
    EXPECT_EQ(IsRemotePrinter(c.printer, nullptr), c.remote);
    EXPECT_EQ(IsNetworkPort(c.printer, nullptr), c.network);
    EXPECT_EQ(IsRemoteOrNetworkPrinter(c.printer, nullptr), c.remote || c.network);
    DWORD flag = 99;
    EXPECT_EQ(QueryBidiEnabled(c.printer, nullptr, &flag), std::u16string_view(c.printer) != u"Unknown");
    EXPECT_EQ(flag != 0, c.bidi != 0);
    EXPECT_EQ(IsBidiEnabled(c.printer, nullptr), c.bidi);
  }
  // Family B also asks the store and refuses network ports.
  EXPECT_FALSE(IsBidiUsable(name(), nullptr));
  ASSERT_TRUE(WritePrinterBinary(name(), nullptr, u"JobBidi", 1));
  EXPECT_TRUE(IsBidiUsable(name(), nullptr));

  const auto info = GetPrinterInfo2(name(), nullptr);
  ASSERT_TRUE(info);
  EXPECT_EQ(std::u16string_view(info->pPortName), u"USB001");
  EXPECT_FALSE(GetJobInfo2(name(), nullptr, 12345));
}

// A pause while jobs an earlier one paused are still held keeps their ids:
// the one resume that follows frees them all.
TEST_F(Spooler, SecondPauseAddsToTheRecordedJobs) {
  const DWORD early = addJob(0);
  ASSERT_TRUE(PauseResumeJobs(name(), kPauseJobs));
  const DWORD later = addJob(0);
  ASSERT_TRUE(PauseResumeJobs(name(), kPauseJobs));
  DWORD count = 0;
  ASSERT_TRUE(ReadPrinterValue(name(), nullptr, u"PausedJobCount", &count));
  EXPECT_EQ(count, 2u);
  ASSERT_TRUE(PauseResumeJobs(name(), kResumeJobs));
  EXPECT_EQ(statusOf(early) & JOB_STATUS_PAUSED, 0u);
  EXPECT_EQ(statusOf(later) & JOB_STATUS_PAUSED, 0u);
}

TEST_F(Spooler, PauseAndResumeExactlyTheRightJobs) {
  const DWORD running = addJob(0);
  const DWORD pausedByUser = addJob(JOB_STATUS_PAUSED);
  const DWORD deleting = addJob(JOB_STATUS_DELETING);
  const DWORD queued = addJob(JOB_STATUS_SPOOLING);

  ASSERT_TRUE(PauseResumeJobs(name(), kPauseJobs));
  EXPECT_EQ(statusOf(running) & JOB_STATUS_PAUSED, JOB_STATUS_PAUSED);
  EXPECT_EQ(statusOf(queued) & JOB_STATUS_PAUSED, JOB_STATUS_PAUSED);
  EXPECT_EQ(statusOf(deleting) & JOB_STATUS_PAUSED, 0u);
  DWORD count = 0;
  ASSERT_TRUE(ReadPrinterValue(name(), nullptr, u"PausedJobCount", &count));
  EXPECT_EQ(count, 2u);

  ASSERT_TRUE(PauseResumeJobs(name(), kResumeJobs));
  EXPECT_EQ(statusOf(running) & JOB_STATUS_PAUSED, 0u);
  EXPECT_EQ(statusOf(queued) & JOB_STATUS_PAUSED, 0u);
  EXPECT_EQ(statusOf(pausedByUser) & JOB_STATUS_PAUSED, JOB_STATUS_PAUSED);  // the user's pause stays
  DWORD ids[4];
  DWORD bytes = sizeof ids;
  EXPECT_FALSE(ReadPausedJobIds(name(), nullptr, ids, &bytes));  // deleted

  // A recorded count far beyond the ids stored resumes only those ids.
  ASSERT_TRUE(WritePrinterValue(name(), nullptr, u"PausedJobCount", 0xFFFFFFFF));
  ASSERT_TRUE(WritePausedJobIds(name(), nullptr, &pausedByUser, sizeof pausedByUser));
  ASSERT_TRUE(PauseResumeJobs(name(), kResumeJobs));
  EXPECT_EQ(statusOf(pausedByUser) & JOB_STATUS_PAUSED, 0u);

  // Count 0 resumes nothing and still deletes the ids.
  ASSERT_TRUE(spooler::setJobStatus(running, JOB_STATUS_PAUSED));
  ASSERT_TRUE(WritePrinterValue(name(), nullptr, u"PausedJobCount", 0));
  ASSERT_TRUE(WritePausedJobIds(name(), nullptr, &running, sizeof running));
  ASSERT_TRUE(PauseResumeJobs(name(), kResumeJobs));
  EXPECT_EQ(statusOf(running) & JOB_STATUS_PAUSED, JOB_STATUS_PAUSED);
  bytes = sizeof ids;
  EXPECT_FALSE(ReadPausedJobIds(name(), nullptr, ids, &bytes));

  EXPECT_FALSE(PauseResumeJobs(u"Unknown", kPauseJobs));
  EXPECT_FALSE(PauseResumeJobs(name(), 3));
}

// Nothing queued is nothing to pause: the walk succeeds (a first-use setup
// started from the last job of the queue depends on it), and a resume
// still forgets the recorded ids.
TEST_F(Spooler, AnEmptyQueueIsWalked) {
  ASSERT_TRUE(PauseResumeJobs(name(), kPauseJobs));
  DWORD count = 0xDEAD;
  ASSERT_TRUE(ReadPrinterValue(name(), nullptr, u"PausedJobCount", &count));
  EXPECT_EQ(count, 0u);
  const DWORD gone = 77;
  ASSERT_TRUE(WritePausedJobIds(name(), nullptr, &gone, sizeof gone));
  ASSERT_TRUE(PauseResumeJobs(name(), kResumeJobs));
  DWORD ids[4];
  DWORD bytes = sizeof ids;
  EXPECT_FALSE(ReadPausedJobIds(name(), nullptr, ids, &bytes));
}

TEST_F(Spooler, PausingRecordsAtMost256Jobs) {
  std::vector<DWORD> jobs;
  for (int i = 0; i < 258; ++i) jobs.push_back(addJob(0));
  ASSERT_TRUE(PauseResumeJobs(name(), kPauseJobs));
  DWORD count = 0;
  ASSERT_TRUE(ReadPrinterValue(name(), nullptr, u"PausedJobCount", &count));
  EXPECT_EQ(count, kMaxPausedJobs);
  EXPECT_EQ(statusOf(jobs[255]) & JOB_STATUS_PAUSED, JOB_STATUS_PAUSED);
  EXPECT_EQ(statusOf(jobs[256]) & JOB_STATUS_PAUSED, 0u);  // left alone
}

constexpr char kFilesDir[] = "C:\\WINDOWS\\system32\\spool\\drivers\\w32x86\\3\\";

TEST_F(Spooler, VendorIniFiles) {
  WCHAR dir[MAX_PATH];
  ASSERT_TRUE(GetDriverFilesDir(dir, sizeof dir));
  EXPECT_EQ(std::u16string_view(dir), u"C:\\WINDOWS\\system32\\spool\\drivers\\w32x86\\3\\");
  WCHAR tiny[8];
  EXPECT_FALSE(GetDriverFilesDir(tiny, sizeof tiny));

  const std::string d = kFilesDir;
  machine_.writeFile(d + "a_other.ini", "[OEMFiles]\nOEMDriverName=Another Driver\nCART_BLK=Wrong\n");
  machine_.writeFile(d + "b_first.ini",
                     "[OEMFiles]\nOEMDriverName=Daltrop QV Inkjet\nCART_BLK=Black\n"
                     "[Strings.0807]\nORDER_URL=user\n[Strings.0007]\nORDER_URL=user language\nCART_PHO=Foto\n"
                     "[Strings.0409]\nCART_STD=Colour\nCART_PHO=Photo\n[Strings.0009]\nCART_ALTC=Alt\nCART_STD=Color\n");
  machine_.writeFile(d + "c_second.ini", "[OEMFiles]\nOEMDriverName=Daltrop QV Inkjet\nCART_BLK=Second\n");
  std::u16string path;
  ASSERT_TRUE(FindOEMIniFile(name(), &path));
  EXPECT_EQ(path, u"C:\\WINDOWS\\system32\\spool\\drivers\\w32x86\\3\\b_first.ini");

  platform::locale::setDefaultLcids(0x0807, 0x0409);
  struct Case { const char16_t* key; DWORD found; const char16_t* text; };
  const Case cases[] = {
      {u"CART_BLK", 1, u"Black"},        {u"ORDER_URL", 1, u"user"},     {u"CART_PHO", 1, u"Foto"},
      {u"CART_STD", 1, u"Colour"},       {u"CART_ALTC", 1, u"Alt"},      {u"CART_BLK0", 0, u"Not Found"},
  };
  for (const Case& c : cases) {
    WCHAR out[64];
    EXPECT_EQ(GetOEMIniString(name(), c.key, out, 64) != 0, c.found != 0);
    EXPECT_EQ(std::u16string_view(out), c.text);
  }
  WCHAR out[4];
  EXPECT_EQ(GetOEMIniString(name(), u"CART_BLK", out, 0), 0u);
  EXPECT_TRUE(GetOEMIniString(name(), u"CART_BLK", out, 4));
  EXPECT_EQ(std::u16string_view(out), u"Bla");
  platform::locale::setDefaultLcids(0, 0);
  EXPECT_EQ(stringsSection(0x0807), u"Strings.0807");
  EXPECT_EQ(stringsSection(0x7), u"Strings.0007");

  TestPrinter other;
  other.name = u"Other";
  other.driver = u"No vendor file";
  testing::addTestPrinter(other);
  EXPECT_FALSE(FindOEMIniFile(u"Other", &path));
  std::fill(std::begin(out), std::end(out), u'x');
  EXPECT_EQ(GetOEMIniString(u"Other", u"CART_BLK", out, 4), 0u);
  EXPECT_EQ(std::u16string_view(out, 4), std::u16string_view(u"Not\0", 4)) << "the buffer was left as it was";
}

TEST_F(Spooler, OptionsFlag) {
  const testing::TestProfile kf = testing::kfProfile();
  // Without a vendor file: the system directory and the model prefix.
  machine_.writeFile("C:\\WINDOWS\\system32\\qvkfPLC.INI", "[Options]\nPostInstallDialogs=1\nDefaultPrinter=yes\n");
  EXPECT_EQ(ReadOptionsFlag(kf, name(), u"PostInstallDialogs", 0), 1u);
  EXPECT_EQ(ReadOptionsFlag(kf, name(), u"DefaultPrinter", 0), 0u);  // "yes" is no switch
  EXPECT_EQ(ReadOptionsFlag(kf, name(), u"DefaultPrinter", 1), 1u);
  EXPECT_EQ(ReadOptionsFlag(kf, name(), u"Missing", 1), 1u);

  // The vendor file names its own options file, when that exists.
  const std::string d = kFilesDir;
  machine_.writeFile(d + "vendor.ini", "[OEMFiles]\nOEMDriverName=Daltrop QV Inkjet\nPLC=C:\\Vendor\\plc.ini\n");
  EXPECT_EQ(ReadOptionsFlag(kf, name(), u"PostInstallDialogs", 0), 1u);  // not there yet: the system one
  machine_.writeFile("C:\\Vendor\\plc.ini", "[Options]\nPostInstallDialogs=0\n");
  EXPECT_EQ(ReadOptionsFlag(kf, name(), u"PostInstallDialogs", 1), 0u);
}

}  // namespace
}  // namespace qv::drv
