// The spooler's database: printers and their level-2 records, printer data,
// jobs walked by position and controlled, the driver directory.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/lasterror.h"
#include "platform/machine/port_kinds.h"
#include "platform/registry.h"
#include "platform/machine/spool_files.h"
#include "platform/spooler.h"
#include "platform/machine/test_machine.h"
#include "platform/testing/switches.h"

namespace qv::platform {
namespace {

namespace sp = spooler;

constexpr char16_t kPrinter[] = u"QV kd";

sp::PrinterSpec printerSpec(std::u16string name, std::u16string port, std::u16string server = u"") {
  sp::PrinterSpec p;
  p.name = std::move(name);
  p.port = std::move(port);
  p.serverName = std::move(server);
  return p;
}

sp::JobSpec jobSpec(DWORD status) {
  sp::JobSpec j;
  j.document = u"page";
  j.user = u"ann";
  j.status = status;
  return j;
}

class Spooler : public ::testing::Test {
 protected:
  ScopedMachine machine;
  HANDLE printer = nullptr;

  void SetUp() override {
    ASSERT_TRUE(sp::addPort(u"USB001"));
    ASSERT_TRUE(sp::addPort(u"\\\\office\\kd"));
    sp::PrinterSpec p;
    p.name = kPrinter;
    p.port = u"USB001";
    p.driver = u"QV kd Series";
    p.attributes = PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_ENABLE_BIDI;
    p.devmode.resize(sizeof(DEVMODEW) + 3, 0);
    p.devmode[0] = 'Q';
    p.devmode.back() = 0x77;
    ASSERT_TRUE(sp::addPrinter(p));
    std::u16string name = u"qv KD";  // names compare without case
    ASSERT_TRUE(OpenPrinterW(name.data(), &printer, nullptr));
  }
  void TearDown() override {
    if (printer) ClosePrinter(printer);
  }

  // The two-call pattern, with the buffer made exactly as large as asked.
  template <class Call>
  std::vector<uint8_t> twoCalls(Call call) {
    DWORD needed = 0;
    EXPECT_FALSE(call(nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    std::vector<uint8_t> buf(needed);
    DWORD again = 0;
    if (needed > 1) {
      EXPECT_FALSE(call(buf.data(), needed - 1, &again)) << "one byte short";
      EXPECT_EQ(again, needed);
    }
    EXPECT_TRUE(call(buf.data(), needed, &again));
    return buf;
  }

  static bool inside(const std::vector<uint8_t>& buf, const void* p) {
    auto* b = static_cast<const uint8_t*>(p);
    return b >= buf.data() && b < buf.data() + buf.size();
  }

  std::vector<DWORD> queue() {
    std::vector<DWORD> ids;
    for (DWORD pos = 0;; ++pos) {
      DWORD needed = 0, returned = 0;
      EnumJobsW(printer, pos, 1, 2, nullptr, 0, &needed, &returned);
      if (needed == 0) break;
      std::vector<uint8_t> buf(needed);
      EXPECT_TRUE(EnumJobsW(printer, pos, 1, 2, buf.data(), needed, &needed, &returned));
      EXPECT_EQ(returned, 1u);
      auto* job = reinterpret_cast<JOB_INFO_2W*>(buf.data());
      EXPECT_EQ(job->Position, pos + 1);
      ids.push_back(job->JobId);
    }
    return ids;
  }
};

TEST_F(Spooler, OpensPrintersByNameOnly) {
  HANDLE h = nullptr;
  std::u16string unknown = u"QV kf";
  EXPECT_FALSE(OpenPrinterW(unknown.data(), &h, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PRINTER_NAME);
  EXPECT_FALSE(OpenPrinterW(nullptr, &h, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PRINTER_NAME);
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  std::u16string name = kPrinter;
  ASSERT_TRUE(OpenPrinterW(name.data(), &h, &all));
  EXPECT_TRUE(ClosePrinter(h));
  EXPECT_FALSE(ClosePrinter(h));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  DWORD needed = 0;
  EXPECT_FALSE(GetPrinterW(h, 2, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(GetPrinterW(printer, 1, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_LEVEL);
  EXPECT_FALSE(sp::addPrinter(printerSpec(u"QV KD", u"USB001")));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_FALSE(sp::addPrinter(printerSpec(u"QV kx", u"LPT9:")));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(Spooler, PrinterInfo2HoldsEverythingInOneBlock) {
  ASSERT_TRUE(sp::addJob(kPrinter, {}));
  auto buf = twoCalls([&](LPBYTE b, DWORD n, LPDWORD need) { return GetPrinterW(printer, 2, b, n, need); });
  auto* info = reinterpret_cast<PRINTER_INFO_2W*>(buf.data());
  EXPECT_EQ(info->pServerName, nullptr) << "a local printer";
  EXPECT_EQ(std::u16string(info->pPrinterName), kPrinter);
  EXPECT_EQ(std::u16string(info->pPortName), u"USB001");
  EXPECT_EQ(std::u16string(info->pDriverName), u"QV kd Series");
  EXPECT_TRUE(info->Attributes & PRINTER_ATTRIBUTE_ENABLE_BIDI);
  EXPECT_EQ(info->cJobs, 1u);
  ASSERT_NE(info->pDevMode, nullptr);
  EXPECT_TRUE(inside(buf, info->pDevMode));
  EXPECT_EQ(reinterpret_cast<uint8_t*>(info->pDevMode)[0], 'Q');
  EXPECT_EQ(reinterpret_cast<uint8_t*>(info->pDevMode)[sizeof(DEVMODEW) + 2], 0x77);
  for (LPWSTR s : {info->pPrinterName, info->pShareName, info->pPortName, info->pDriverName, info->pComment,
                   info->pDatatype, info->pParameters}) {
    EXPECT_TRUE(inside(buf, s));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(s) % alignof(WCHAR), 0u);
  }

  // A connection to another computer's printer names its server; its port
  // is the share.
  ASSERT_TRUE(sp::addPrinter(printerSpec(u"\\\\office\\kd", u"\\\\office\\kd", u"\\\\office")));
  HANDLE remote = nullptr;
  std::u16string name = u"\\\\OFFICE\\kd";
  ASSERT_TRUE(OpenPrinterW(name.data(), &remote, nullptr));
  buf = twoCalls([&](LPBYTE b, DWORD n, LPDWORD need) { return GetPrinterW(remote, 2, b, n, need); });
  info = reinterpret_cast<PRINTER_INFO_2W*>(buf.data());
  ASSERT_NE(info->pServerName, nullptr);
  EXPECT_EQ(std::u16string(info->pServerName), u"\\\\office");
  EXPECT_EQ(info->pDevMode, nullptr);
  ClosePrinter(remote);

  ASSERT_TRUE(sp::deletePrinter(u"\\\\office\\kd"));
  DWORD needed = 0;
  EXPECT_FALSE(GetPrinterW(remote, 2, nullptr, 0, &needed));
}

TEST_F(Spooler, PrinterDataKeepsItsExactBytes) {
  // Stored without a terminator, as the UI plug-in does.
  const std::vector<uint8_t> name = {'Q', 0, 'V', 0, ' ', 0, 'k', 0, 'd', 0};
  ASSERT_TRUE(sp::setPrinterData(kPrinter, u"OriginalFriendlyName", REG_SZ, name));
  std::u16string value = u"originalfriendlyname";
  DWORD type = 0, needed = 0;
  EXPECT_EQ(GetPrinterDataW(printer, value.data(), &type, nullptr, 0, &needed), ERROR_MORE_DATA);
  EXPECT_EQ(needed, name.size());
  std::vector<uint8_t> buf(520, 0xEE);
  EXPECT_EQ(GetPrinterDataW(printer, value.data(), &type, buf.data(), 520, &needed), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_SZ);
  EXPECT_EQ(std::vector<uint8_t>(buf.begin(), buf.begin() + needed), name);
  EXPECT_EQ(buf[needed], 0xEE);
  std::u16string missing = u"Load Language Monitor";
  EXPECT_EQ(GetPrinterDataW(printer, missing.data(), &type, buf.data(), 520, &needed), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(sp::setPrinterData(kPrinter, u"Bad", REG_DWORD, {1, 2}));
}

TEST_F(Spooler, JobsAreWalkedByPositionAndControlled) {
  std::vector<DWORD> ids;
  for (DWORD status : {0u, JOB_STATUS_PAUSED, JOB_STATUS_PRINTING, 0u})
    ids.push_back(*sp::addJob(kPrinter, jobSpec(status)));
  EXPECT_EQ(queue(), ids);

  auto all = twoCalls([&](LPBYTE b, DWORD n, LPDWORD need) {
    DWORD returned = 0;
    const BOOL ok = EnumJobsW(printer, 0, 10, 2, b, n, need, &returned);
    if (ok) {
      EXPECT_EQ(returned, 4u);
    }
    return ok;
  });
  auto* infos = reinterpret_cast<JOB_INFO_2W*>(all.data());
  EXPECT_EQ(infos[1].Status, JOB_STATUS_PAUSED);
  EXPECT_EQ(std::u16string(infos[3].pDocument), u"page");
  EXPECT_EQ(std::u16string(infos[3].pPrinterName), kPrinter);
  EXPECT_TRUE(inside(all, infos[3].pUserName));

  EXPECT_TRUE(SetJobW(printer, ids[0], 0, nullptr, JOB_CONTROL_PAUSE));
  EXPECT_TRUE(SetJobW(printer, ids[1], 0, nullptr, JOB_CONTROL_RESUME));
  EXPECT_TRUE(SetJobW(printer, ids[2], 0, nullptr, JOB_CONTROL_CANCEL));
  EXPECT_TRUE(SetJobW(printer, ids[3], 0, nullptr, JOB_CONTROL_DELETE));
  EXPECT_EQ(queue(), std::vector<DWORD>(ids.begin(), ids.begin() + 3)) << "a printing job stays while deleting";
  auto job = twoCalls([&](LPBYTE b, DWORD n, LPDWORD need) { return GetJobW(printer, ids[2], 2, b, n, need); });
  EXPECT_EQ(reinterpret_cast<JOB_INFO_2W*>(job.data())->Status, JOB_STATUS_PRINTING | JOB_STATUS_DELETING);
  job = twoCalls([&](LPBYTE b, DWORD n, LPDWORD need) { return GetJobW(printer, ids[0], 2, b, n, need); });
  EXPECT_EQ(reinterpret_cast<JOB_INFO_2W*>(job.data())->Status, JOB_STATUS_PAUSED);
  job = twoCalls([&](LPBYTE b, DWORD n, LPDWORD need) { return GetJobW(printer, ids[1], 2, b, n, need); });
  EXPECT_EQ(reinterpret_cast<JOB_INFO_2W*>(job.data())->Status, 0u);
  EXPECT_EQ(reinterpret_cast<JOB_INFO_2W*>(job.data())->Position, 2u);

  DWORD needed = 0, returned = 7;
  EXPECT_TRUE(EnumJobsW(printer, 3, 1, 2, nullptr, 0, &needed, &returned)) << "past the end";
  EXPECT_EQ(needed, 0u);
  EXPECT_EQ(returned, 0u);
  EXPECT_FALSE(SetJobW(printer, ids[3], 0, nullptr, JOB_CONTROL_PAUSE));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(GetJobW(printer, ids[3], 2, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(SetJobW(printer, ids[0], 0, nullptr, 9));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(SetJobW(printer, ids[0], 3, nullptr, JOB_CONTROL_PAUSE));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_LEVEL);
}

// A wait of weeks on the clock ends only by a wake-up: the test ends only
// when the job's completion, a status change and a restart each woke it.
TEST_F(Spooler, WhatMakesAJobRunnableWakesTheWaitingHost) {
  constexpr DWORD kWeeks = 0xFFFFFFF0;
  SetLastError(ERROR_INVALID_DATA);
  sp::wakeSpooler();  // nobody listens yet: nothing happens
  EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA);

  std::unique_ptr<sp::SpoolerWake> stale = sp::SpoolerWake::listen();
  ASSERT_TRUE(stale);
  std::unique_ptr<sp::SpoolerWake> wake = sp::SpoolerWake::listen();  // a host after one that died
  ASSERT_TRUE(wake);

  const DWORD id = *sp::addJob(kPrinter, jobSpec(JOB_STATUS_SPOOLING));
  std::thread host([&] { wake->wait(kWeeks); });
  ASSERT_TRUE(sp::completeSpoolJob(id));
  host.join();

  HANDLE printer = nullptr;
  std::u16string name = kPrinter;
  ASSERT_TRUE(OpenPrinterW(name.data(), &printer, nullptr));
  ASSERT_TRUE(sp::setJobStatus(id, JOB_STATUS_ERROR));
  wake->wait(kWeeks);  // the status change came before the wait
  ASSERT_TRUE(SetJobW(printer, id, 0, nullptr, JOB_CONTROL_RESTART));
  wake->wait(kWeeks);
  ClosePrinter(printer);
}

TEST_F(Spooler, SpoolFileIsReadOnceCompleteAndGoesWithItsJob) {
  const DWORD id = *sp::addJob(kPrinter, jobSpec(JOB_STATUS_SPOOLING));
  const uint8_t first[] = {0xA5, 0x00, 0x05}, second[] = {0x1B, 0x00};
  ASSERT_TRUE(sp::appendSpoolData(id, first, sizeof first));
  ASSERT_TRUE(sp::appendSpoolData(id, second, sizeof second));
  EXPECT_FALSE(sp::readSpoolFile(id)) << "still spooling";
  EXPECT_FALSE(sp::SpoolFileReader::open(id)) << "still spooling";
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_TRUE(sp::syncSpoolFile(id));
  ASSERT_TRUE(sp::completeSpoolJob(id));
  EXPECT_EQ(sp::readSpoolFile(id), (std::vector<uint8_t>{0xA5, 0x00, 0x05, 0x1B, 0x00}));

  // The same bytes as a stream, in blocks smaller than the file.
  std::optional<sp::SpoolFileReader> reader = sp::SpoolFileReader::open(id);
  ASSERT_TRUE(reader);
  std::vector<uint8_t> streamed;
  uint8_t block[2];
  for (std::optional<size_t> n; (n = reader->read(block, sizeof block)) && *n > 0;)
    streamed.insert(streamed.end(), block, block + *n);
  EXPECT_EQ(streamed, (std::vector<uint8_t>{0xA5, 0x00, 0x05, 0x1B, 0x00}));

  const DWORD empty = *sp::addJob(kPrinter, jobSpec(JOB_STATUS_SPOOLING));
  EXPECT_TRUE(sp::syncSpoolFile(empty)) << "nothing written, nothing to sync";
  ASSERT_TRUE(sp::completeSpoolJob(empty));
  EXPECT_EQ(sp::readSpoolFile(empty), std::vector<uint8_t>{});
  std::optional<sp::SpoolFileReader> none = sp::SpoolFileReader::open(empty);
  ASSERT_TRUE(none);
  EXPECT_EQ(none->read(block, sizeof block), size_t{0});

  EXPECT_TRUE(SetJobW(printer, id, 0, nullptr, JOB_CONTROL_DELETE));
  EXPECT_FALSE(sp::readSpoolFile(id));
  EXPECT_FALSE(sp::appendSpoolData(id, first, sizeof first)) << "the job is gone";
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// A document is queued only once its spool file is durable: one whose
// file cannot be synced stays spooling, never printed, until its writer
// gives it up; the next one, on a sound disk, is queued.
TEST_F(Spooler, EndDocQueuesOnlyADurableDocument) {
  const auto document = [&](const char* bytes) -> DWORD {
    std::u16string name = u"doc";
    DOC_INFO_1W info{name.data(), nullptr, nullptr};
    const DWORD id = StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&info));
    EXPECT_NE(id, 0u) << GetLastError();
    DWORD written = 0;
    EXPECT_TRUE(WritePrinter(printer, const_cast<char*>(bytes), 3, &written));
    EXPECT_EQ(written, 3u);
    return id;
  };
  const auto status = [&](DWORD id) -> std::optional<DWORD> {
    DWORD needed = 0;
    GetJobW(printer, id, 2, nullptr, 0, &needed);
    if (needed == 0) return std::nullopt;
    std::vector<uint8_t> buf(needed);
    if (!GetJobW(printer, id, 2, buf.data(), needed, &needed)) return std::nullopt;
    return reinterpret_cast<const JOB_INFO_2W*>(buf.data())->Status;
  };

  const DWORD cut = document("abc");
  sp::failSpoolSyncs(true);
  EXPECT_FALSE(EndDocPrinter(printer));
  const DWORD error = GetLastError();
  sp::failSpoolSyncs(false);
  EXPECT_EQ(error, ERROR_WRITE_FAULT);
  ASSERT_TRUE(status(cut));
  EXPECT_TRUE(*status(cut) & JOB_STATUS_SPOOLING) << "a job that may not survive a crash was queued";
  EXPECT_FALSE(sp::readSpoolFile(cut));
  EXPECT_TRUE(SetJobW(printer, cut, 0, nullptr, JOB_CONTROL_DELETE));

  const DWORD sound = document("def");
  ASSERT_TRUE(EndDocPrinter(printer)) << GetLastError();
  ASSERT_TRUE(status(sound));
  EXPECT_FALSE(*status(sound) & JOB_STATUS_SPOOLING);
  EXPECT_EQ(sp::readSpoolFile(sound), (std::vector<uint8_t>{'d', 'e', 'f'}));
  EXPECT_EQ(queue(), std::vector<DWORD>{sound});
}

TEST_F(Spooler, AppendsStopOnceAnotherProcessRemovedTheHeldSpoolFile) {
  const DWORD id = *sp::addJob(kPrinter, jobSpec(JOB_STATUS_SPOOLING));
  const uint8_t data[] = {0xA5, 0x00, 0x05};
  ASSERT_TRUE(sp::appendSpoolData(id, data, sizeof data));
  ASSERT_TRUE(sp::appendSpoolData(id, data, 1));
  const std::string path = *sp::spoolFilePath(id);
  EXPECT_EQ(std::filesystem::file_size(path), sizeof data + 1) << "appended, not overwritten";

  // What a deletion by another process leaves this one: the file unlinked
  // while it is still held here.
  ASSERT_TRUE(std::filesystem::remove(path));
  EXPECT_FALSE(sp::appendSpoolData(id, data, sizeof data)) << "the job is gone";
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(std::filesystem::exists(path)) << "no file made anew for a deleted job";
  EXPECT_TRUE(SetJobW(printer, id, 0, nullptr, JOB_CONTROL_DELETE));
}

TEST_F(Spooler, ASpoolFileLeftUnderAJobsNumberIsReplacedNotTruncated) {
  const DWORD id = *sp::addJob(kPrinter, jobSpec(JOB_STATUS_SPOOLING));
  const uint8_t data[] = {0xA5, 0x00, 0x05};
  ASSERT_TRUE(sp::appendSpoolData(id, data, sizeof data));
  ASSERT_TRUE(sp::completeSpoolJob(id));
  const std::string path = *sp::spoolFilePath(id);
  const std::string kept = path + ".kept";
  ASSERT_EQ(::link(path.c_str(), kept.c_str()), 0);

  // The same number taken again (a machine whose store was made anew).
  ASSERT_TRUE(sp::holdSpoolFile(id));
  EXPECT_EQ(std::filesystem::file_size(path), 0u);
  EXPECT_EQ(std::filesystem::file_size(kept), sizeof data) << "the other name's data is untouched";
  ASSERT_TRUE(sp::appendSpoolData(id, data, 1));
  EXPECT_EQ(std::filesystem::file_size(path), 1u);
  EXPECT_EQ(std::filesystem::file_size(kept), sizeof data);
  ASSERT_TRUE(sp::completeSpoolJob(id));
  std::filesystem::remove(kept);
}

TEST_F(Spooler, DriverDirectoryIsTheLocalOneAndExists) {
  auto buf = twoCalls(
      [&](LPBYTE b, DWORD n, LPDWORD need) { return GetPrinterDriverDirectoryW(nullptr, nullptr, 1, b, n, need); });
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(buf.data())),
            u"C:\\WINDOWS\\system32\\spool\\drivers\\w32x86");
  EXPECT_TRUE(std::filesystem::is_directory(machine.hostPath("C:\\WINDOWS\\system32\\spool\\drivers\\w32x86\\3")));
  std::u16string env = u"Windows NT x86";
  DWORD needed = 0;
  EXPECT_FALSE(GetPrinterDriverDirectoryW(nullptr, env.data(), 1, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  env = u"Windows x64";
  EXPECT_FALSE(GetPrinterDriverDirectoryW(nullptr, env.data(), 1, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_ENVIRONMENT);
}

}  // namespace
}  // namespace qv::platform
