// Maintenance jobs: RAW jobs as the spooler keeps them (checked byte for
// byte in their spool files), the set requests the monitor's pipe gets (a
// scripted stand-in answers), the copy of a status reply into the store, and
// the cartridge warnings. Strings and dialogs come from the built UI
// libraries, answered by scripts.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "drvcommon/bidi_session.h"
#include "drvcommon/pipe_client.h"
#include "drvcommon/printer_store.h"
#include "drvcommon/spooler_info.h"
#include "models/ui_profile.h"
#include "platform/machine/clock.h"
#include "platform/cursor.h"
#include "platform/machine/dialog_host.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/lasterror.h"
#include "platform/machine/spool_files.h"
#include "platform/spooler.h"
#include "platform/machine/test_machine.h"
#include "platform/machine/wide.h"
#include "platform/testing/switches.h"
#include "support/scripted_pipe_server.h"
#include "support/print_queue.h"
#include "support/test_machine_printers.h"
#include "support/ui_library.h"
#include "uiplugin/maintenance_jobs.h"

namespace qv::ui::maintenance_jobs_test {
namespace {

namespace sp = qv::platform::spooler;
namespace dlg = qv::platform::dialogs;
using Bytes = std::vector<BYTE>;
using drv::testing::pipeReply;
using drv::testing::ScriptedPipeServer;

constexpr char16_t kPrinter[] = u"QV Printer";
constexpr char16_t kPort[] = u"USB001";

// Head and tail of a command-file job.
using qv::ui::testing::kHead;
using qv::ui::testing::kTail;

using qv::ui::testing::failOnFault;

using testing::cat;
using testing::QueuedJob;

std::vector<QueuedJob> queuedJobs() { return testing::queuedJobs(kPrinter); }

std::string narrow(std::u16string_view s) { return qv::platform::utf16ToUtf8(s).value_or("?"); }

// A request to the monitor that carries `path` (as UTF-16LE).
bool namesPath(const Bytes& request, const std::u16string& path) {
  Bytes wide;
  for (char16_t ch : path) wide.insert(wide.end(), {static_cast<BYTE>(ch), static_cast<BYTE>(ch >> 8)});
  return std::search(request.begin(), request.end(), wide.begin(), wide.end()) != request.end();
}

class Maintenance : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::useBuiltDrivers();
    drv::testing::TestPrinter p;
    p.attributes = PRINTER_ATTRIBUTE_LOCAL;
    drv::testing::addTestPrinter(p);
    useModel(ModelId::kf);
  }
  void useModel(ModelId id) { useRules(id, uiRules(id)); }
  // The model's library gives the strings and dialogs; its rules may be a test's own.
  void useRules(ModelId id, const UiRules& rules) {
    rules_ = rules;
    library_.reset();
    library_.emplace(std::string(rules_.prefix.begin(), rules_.prefix.end()));
    ui_.emplace(model(id), rules_);
    ui_->handle = library_->module();
  }
  void setCartridges(DWORD left, DWORD right) { ASSERT_TRUE(drv::WriteCartridgeTypes(kPrinter, nullptr, left, right)); }
  void setAlignValues(std::vector<LONG> v) {
    v.resize(drv::kMaxAlignValues);
    ASSERT_TRUE(drv::WriteAlignValues(ui_->profile, kPrinter, nullptr, v.data()));
  }
  std::string writeCommandFile(std::u16string_view file, const Bytes& contents) {
    std::array<WCHAR, kCommandPathChars> path{};
    EXPECT_TRUE(commandFilePath(*ui_, file, path.data()));
    return machine_.writeFile(narrow(path.data()), contents);
  }
  std::u16string commandPath(std::u16string_view file) {
    std::array<WCHAR, kCommandPathChars> path{};
    EXPECT_TRUE(commandFilePath(*ui_, file, path.data()));
    return path.data();
  }

  qv::platform::ScopedMachine machine_;
  UiRules rules_;
  std::optional<testing::UiLibrary> library_;
  std::optional<UiModule> ui_;
};

TEST_F(Maintenance, FileJobIsFramedNamedOneCopyAndFirstInQueue) {
  ASSERT_TRUE(sp::addJob(kPrinter, {}));  // waiting before it
  for (const Bytes& contents : {Bytes{}, Bytes(5000, 0x1B)}) {
    SCOPED_TRACE(contents.size());
    writeCommandFile(kCleanCmykFile, contents);
    DWORD jobId = 0;
    ASSERT_TRUE(SendFileAsRawJob(kPrinter, commandPath(kCleanCmykFile).c_str(), &jobId)) << GetLastError();
    const auto jobs = queuedJobs();
    ASSERT_FALSE(jobs.empty());
    const QueuedJob& first = jobs.front();
    EXPECT_EQ(first.id, jobId);
    EXPECT_EQ(first.document, u"Inkjet Download");
    EXPECT_EQ(first.priority, 99u);
    EXPECT_EQ(first.copies, 1);
    EXPECT_EQ(first.bytes, cat({kHead, contents, kTail}));
    EXPECT_EQ(first.bytes.size(), 26 + contents.size());
  }
}

TEST_F(Maintenance, BufferJobNamesAndPorts) {
  struct Case {
    const char* name;
    Bytes bytes;
    std::u16string document;  // empty: no job
    BOOL result;
    DWORD error;
  };
  const Case cases[] = {
      {"ESC z alone", {0x1B, 0x7A}, u"No Document Name", TRUE, 0},
      {"ESC z and more", {0x1B, 0x7A, 0x00}, u"Inkjet Download", TRUE, 0},
      {"nothing", {}, u"", FALSE, ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t before = queuedJobs().size();
    SetLastError(0);
    EXPECT_EQ(SendBufferAsRawJob(kPrinter, c.bytes.empty() ? nullptr : c.bytes.data(),
                                 static_cast<DWORD>(c.bytes.size())),
              c.result);
    if (!c.result) {
      EXPECT_EQ(GetLastError(), c.error);
    }
    const auto jobs = queuedJobs();
    if (c.document.empty()) {
      EXPECT_EQ(jobs.size(), before);
      continue;
    }
    ASSERT_EQ(jobs.size(), before + 1);
    EXPECT_EQ(jobs.back().document, c.document);
    EXPECT_EQ(jobs.back().bytes, c.bytes);
  }
}

TEST_F(Maintenance, PrinterOnFilePortGetsNoJobYetSucceeds) {
  ASSERT_TRUE(sp::addPort(u"FILE:"));
  sp::PrinterSpec p;
  p.name = u"File Printer";
  p.port = u"FILE:";
  ASSERT_TRUE(sp::addPrinter(p));
  const BYTE bytes[] = {1, 2, 3};
  EXPECT_TRUE(SendBufferAsRawJob(u"File Printer", bytes, sizeof bytes));
  HANDLE h = nullptr;
  std::u16string name = u"File Printer";
  ASSERT_TRUE(OpenPrinterW(name.data(), &h, nullptr));
  DWORD needed = 0, returned = 0;
  EnumJobsW(h, 0, 10, 2, nullptr, 0, &needed, &returned);
  EXPECT_EQ(needed, 0u);
  ClosePrinter(h);
}

// A job that cannot be written whole leaves nothing in the queue.
TEST_F(Maintenance, SpoolerFaultsLeaveNoJobAndSayWhy) {
  struct Case {
    const char* name;
    sp::SpoolerFault fault;
    DWORD fileError, bufferError;
  };
  const Case cases[] = {
      {"open fails", sp::SpoolerFault::openForDocuments, ERROR_PRINTER_NOT_FOUND, 0},
      {"start fails", sp::SpoolerFault::startDoc, ERROR_SPL_NO_STARTDOC, 0},
      {"write takes nothing", sp::SpoolerFault::zeroByteWrite, ERROR_WRITE_FAULT, ERROR_WRITE_FAULT},
  };
  writeCommandFile(kCleanCmykFile, Bytes(3000, 0x42));
  const BYTE buffer[] = {0xA5, 0x00, 0x01, 0x40};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The administrator's open for the settings goes on: the job's open fails.
    ASSERT_TRUE(sp::injectSpoolerFault(kPrinter, c.fault, 1));
    DWORD jobId = 7;
    EXPECT_FALSE(SendFileAsRawJob(kPrinter, commandPath(kCleanCmykFile).c_str(), &jobId));
    EXPECT_EQ(GetLastError(), c.fileError);
    EXPECT_EQ(jobId, 0u);
    ASSERT_TRUE(sp::injectSpoolerFault(kPrinter, c.fault, 1));
    SetLastError(12345);
    EXPECT_FALSE(SendBufferAsRawJob(kPrinter, buffer, sizeof buffer));
    EXPECT_EQ(GetLastError(), c.bufferError);
    EXPECT_TRUE(queuedJobs().empty());
  }
  EXPECT_FALSE(SendFileAsRawJob(kPrinter, u"C:\\no\\such.out", nullptr));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_TRUE(queuedJobs().empty());
  // A read failing after the first piece is a cut file, not its end: no
  // job goes on to print the part that was read.
  qv::platform::failFileRead(1, ERROR_READ_FAULT);
  EXPECT_FALSE(SendFileAsRawJob(kPrinter, commandPath(kCleanCmykFile).c_str(), nullptr));
  EXPECT_EQ(GetLastError(), ERROR_READ_FAULT);
  EXPECT_TRUE(queuedJobs().empty());
}

TEST_F(Maintenance, CommandPathsFitWholeOrNotAtAll) {
  std::array<WCHAR, kCommandPathChars> path{};
  ASSERT_TRUE(commandFilePath(*ui_, kCalibrationFile, path.data()));
  const std::u16string fits = path.data();
  EXPECT_TRUE(fits.ends_with(u"\\3\\qvkfmcal.out")) << narrow(fits);
  const size_t room = kCommandPathChars - 1 - (fits.size() - std::u16string_view(u"qvkf").size());
  for (size_t prefixChars : {room - 1, room, room + 1}) {
    SCOPED_TRACE(prefixChars);
    static std::u16string prefix;
    prefix.assign(prefixChars, u'p');
    UiRules rules = uiRules(ModelId::kf);
    rules.prefix = prefix;
    UiModule ui(model(ModelId::kf), rules);
    path.fill(u'x');
    const bool fitsWhole = prefixChars <= room;
    EXPECT_EQ(commandFilePath(ui, kCalibrationFile, path.data()), fitsWhole);
    const std::u16string got = path.data();
    if (fitsWhole) {
      EXPECT_EQ(got.size(), kCommandPathChars - 1 - (room - prefixChars));
    } else {
      EXPECT_TRUE(got.empty());
      EXPECT_EQ(GetLastError(), ERROR_BUFFER_OVERFLOW);
    }
  }
}

// The RAW packets of the stored values and cartridges, per combination.
TEST_F(Maintenance, RawAlignmentAndCartridgePackets) {
  struct Case {
    const char* name;
    ModelId model;
    DWORD left, right;
    std::vector<LONG> values;
    Bytes packet;  // empty: nothing is sent
  };
  const Case cases[] = {
      {"CMYK", ModelId::kf, 3, 1, {14, 5, 8, 11},
       {0xA5, 0x00, 0x17, 0x40, 0xE0, 0x81, 0x00, 0x01, 0x00, 0x04, 0x03, 0x00, 0x01, 0x0E, 0x03, 0x01, 0x01, 0x05,
        0x03, 0x02, 0x01, 0x08, 0x03, 0x03, 0x01, 0x0B}},
      {"CMYKcm", ModelId::kf, 3, 2, {14, 5, 12, 0},
       {0xA5, 0x00, 0x17, 0x40, 0xE0, 0x81, 0x00, 0x01, 0x00, 0x04, 0x03, 0x20, 0x01, 0x0E, 0x03, 0x21, 0x01, 0x05,
        0x03, 0x22, 0x01, 0x0C, 0x03, 0x23, 0x01, 0x00}},
      {"K", ModelId::kf, 1, 0, {9},
       {0xA5, 0x00, 0x0F, 0x40, 0xE0, 0x81, 0x00, 0x01, 0x00, 0x02, 0x03, 0x02, 0x01, 0x09, 0x03, 0x04, 0x01, 0x09}},
      {"CMY", ModelId::kf, 0, 3, {12},
       {0xA5, 0x00, 0x0F, 0x40, 0xE0, 0x81, 0x00, 0x01, 0x00, 0x02, 0x03, 0x03, 0x01, 0x0C, 0x03, 0x05, 0x01, 0x0C}},
      {"CMYK, five values", ModelId::rh, 1, 3, {6, 6, 10, 10, 3},
       {0xA5, 0x00, 0x1B, 0x40, 0xE0, 0x81, 0x00, 0x01, 0x00, 0x05, 0x03, 0x00, 0x01, 0x06, 0x03, 0x01, 0x01, 0x06,
        0x03, 0x02, 0x01, 0x0A, 0x03, 0x03, 0x01, 0x0A, 0x03, 0x04, 0x01, 0x03}},
      {"AltCMYK", ModelId::kf, 1, 8, {1}, {}},
      {"invalid", ModelId::kf, 3, 3, {1}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    useModel(c.model);
    setCartridges(c.left, c.right);
    setAlignValues(c.values);
    const size_t before = queuedJobs().size();
    EXPECT_EQ(SendAlignmentValues(*ui_, kPrinter), !c.packet.empty());
    const DWORD error = GetLastError();
    const auto jobs = queuedJobs();
    if (c.packet.empty()) {
      EXPECT_EQ(error, ERROR_NOT_SUPPORTED);
      EXPECT_EQ(jobs.size(), before);
      continue;
    }
    ASSERT_EQ(jobs.size(), before + 1);
    EXPECT_EQ(jobs.back().bytes, c.packet);
  }
  useModel(ModelId::kf);
  setCartridges(3, 1);
  ASSERT_TRUE(SendCartridgeTypes(*ui_, kPrinter));
  EXPECT_EQ(queuedJobs().back().bytes,
            (Bytes{0xA5, 0x00, 0x17, 0x40, 0xE0, 0x81, 0x00, 0x01, 0x00, 0x04, 0x01, 0x00, 0x01, 0x50, 0x01, 0x02,
                   0x01, 0x00, 0x02, 0x00, 0x01, 0x30, 0x02, 0x02, 0x01, 0x00}));
}

class MaintenanceBidi : public Maintenance {
 protected:
  void SetUp() override {
    testing::useBuiltDrivers();
    drv::testing::addTestPrinter({});
    useModel(ModelId::kf);
  }
  // The packet the stand-in got for one request, past the printer's name.
  static Bytes requestPacket(const Bytes& request) {
    const auto at = std::find(request.begin(), request.end(), BYTE{0xA5});
    return Bytes(at, request.end());
  }
  static Bytes reply(const Bytes& packet) { return pipeReply(drv::PIPE_OK_DATA, packet); }
};

// The answer a printer gives a set request: the request's head.
const Bytes kSetAnswer = {0xA5, 0x00, 0x07, 0x50, 0xE0, 0x81, 0x00, 0x01, 0x00, 0x00};

TEST_F(MaintenanceBidi, SetRequestsPerCombinationAndInkType) {
  struct Case {
    const char* name;
    ModelId model;
    DWORD left, right;
    std::vector<LONG> values;
    std::optional<DWORD> inkType;  // else the alignment values
    Bytes packet;                  // empty: nothing goes out
  };
  const Case cases[] = {
      {"CMYK, four values: the fifth is 0", ModelId::kf, 3, 1, {14, 5, 8, 11}, {},
       {0xA5, 0x00, 0x23, 0x50, 0xE0, 0x81, 0x00, 0x01, 0x00, 0x07, 0x03, 0x00, 0x01, 0x0E, 0x03, 0x01, 0x01, 0x05,
        0x03, 0x02, 0x01, 0x08, 0x03, 0x03, 0x01, 0x0B, 0x03, 0x04, 0x01, 0x08, 0x03, 0x05, 0x01, 0x0B, 0x03, 0x82,
        0x01, 0x00}},
      {"CMYK, five values", ModelId::rh, 1, 3, {6, 7, 10, 11, 3}, {},
       {0xA5, 0x00, 0x23, 0x50, 0xE0, 0x81, 0x00, 0x01, 0x00, 0x07, 0x03, 0x00, 0x01, 0x06, 0x03, 0x01, 0x01, 0x07,
        0x03, 0x02, 0x01, 0x0A, 0x03, 0x03, 0x01, 0x0B, 0x03, 0x04, 0x01, 0x0A, 0x03, 0x05, 0x01, 0x0B, 0x03, 0x82,
        0x01, 0x03}},
      {"K", ModelId::kd, 1, 0, {10}, {},
       {0xA5, 0x00, 0x0F, 0x50, 0xE0, 0x81, 0x00, 0x01, 0x00, 0x02, 0x03, 0x02, 0x01, 0x0A, 0x03, 0x04, 0x01, 0x0A}},
      {"AltCMYK", ModelId::kf, 1, 8, {1}, {}, {}},
      {"ink, black", ModelId::kf, 3, 1, {}, 6,
       {0xA5, 0x00, 0x0E, 0x50, 0xE0, 0x81, 0x00, 0x01, 0x00, 0x01, 0x04, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00}},
      {"ink, colour", ModelId::kf, 3, 1, {}, 5,
       {0xA5, 0x00, 0x1C, 0x50, 0xE0, 0x81, 0x00, 0x01, 0x00, 0x03, 0x04, 0x01, 0x04, 0, 0, 0, 0, 0x04, 0x02, 0x04, 0,
        0, 0, 0, 0x04, 0x03, 0x04, 0, 0, 0, 0}},
      {"ink, alternative colour", ModelId::kf, 3, 1, {}, 8,
       {0xA5, 0x00, 0x1C, 0x50, 0xE0, 0x81, 0x00, 0x01, 0x00, 0x03, 0x04, 0x07, 0x04, 0, 0, 0, 0, 0x04, 0x08, 0x04, 0,
        0, 0, 0, 0x04, 0x09, 0x04, 0, 0, 0, 0}},
      {"ink, photo (family B)", ModelId::rj, 3, 1, {}, 2,
       {0xA5, 0x00, 0x1C, 0x50, 0xE0, 0x81, 0x00, 0x01, 0x00, 0x03, 0x04, 0x04, 0x04, 0, 0, 0, 0, 0x04, 0x05, 0x04, 0,
        0, 0, 0, 0x04, 0x06, 0x04, 0, 0, 0, 0}},
      {"ink, type family B lacks", ModelId::rj, 3, 1, {}, 7, {}},
      {"ink, no cartridge", ModelId::kf, 3, 1, {}, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    useModel(c.model);
    setCartridges(c.left, c.right);
    if (!c.values.empty()) setAlignValues(c.values);
    ScriptedPipeServer server(kPort, {reply(kSetAnswer)});
    ASSERT_TRUE(server.listening());
    const BOOL sent = c.inkType ? ResetInkLevelBidi(*ui_, kPrinter, *c.inkType) : SendAlignmentValuesBidi(*ui_, kPrinter);
    EXPECT_EQ(sent, !c.packet.empty());
    if (!c.packet.empty()) {
      const auto got = server.requests(1);
      ASSERT_EQ(got.size(), 1u);
      EXPECT_EQ(requestPacket(got[0]), c.packet);
    }
  }
  setCartridges(3, 1);
  ScriptedPipeServer server(kPort, {reply(kSetAnswer)});
  ASSERT_TRUE(SendCartridgeTypesBidi(*ui_, kPrinter));
  EXPECT_EQ(requestPacket(server.requests(1).at(0)),
            (Bytes{0xA5, 0x00, 0x17, 0x50, 0xE0, 0x81, 0x00, 0x01, 0x00, 0x04, 0x01, 0x00, 0x01, 0x50, 0x02, 0x00,
                   0x01, 0x30, 0x01, 0x02, 0x01, 0x00, 0x02, 0x02, 0x01, 0x00}));
}

// A status reply of four-byte fields.
Bytes statusReply(std::vector<std::pair<WORD, DWORD>> fields) {
  Bytes p = {0xA5, 0x00, 0x00, 0x00, 0xE0, 0x81, 0x00, 0xFF, 0x00, static_cast<BYTE>(fields.size())};
  for (auto [id, v] : fields) {
    const Bytes f = {static_cast<BYTE>(id >> 8), static_cast<BYTE>(id), 0x04, static_cast<BYTE>(v >> 24),
                     static_cast<BYTE>(v >> 16), static_cast<BYTE>(v >> 8), static_cast<BYTE>(v)};
    p.insert(p.end(), f.begin(), f.end());
  }
  p[2] = static_cast<BYTE>(p.size() - 3);
  return p;
}

std::optional<DWORD> stored(const char16_t* name) {
  DWORD v = 0;
  if (!drv::ReadPrinterValue(kPrinter, nullptr, name, &v)) return std::nullopt;
  return v;
}

TEST_F(MaintenanceBidi, StatusReplyLandsInTheStoreKeepingWhatItLeavesOut) {
  struct Case {
    const char* name;
    uint32_t features;  // added to kf's
    DWORD left, right;
    std::vector<std::pair<WORD, DWORD>> fields;
    std::vector<std::pair<const char16_t*, std::optional<DWORD>>> want;
  };
  const Case cases[] = {
      {"CMY takes only the colour totals", 0, 0, 3,
       {{0x0400, 11}, {0x0401, 21}, {0x0402, 22}, {0x0403, 23}, {0x0404, 31}, {0x0101, 0x50}},
       {{u"LevelK", 1}, {u"LevelC", 21}, {u"LevelM", 22}, {u"LevelY", 23}, {u"LevelPhotoK", 1},
        {u"CartPhyFirst", 0x50}, {u"CartPhySecond", 7}, {u"MediaSensed", 0xFFFF}, {u"InputTray", 9}}},
      {"high-capacity black, fields left out", 0, 4, 3, {{0x0400, 12}, {0x0502, 2}, {0x0504, 1}},
       {{u"LevelK", 1}, {u"LevelK2", 12}, {u"LevelC", 1}, {u"CartPhyFirst", 7}, {u"MediaSensed", 2},
        {u"InputTray", 1}}},
      {"media per tray, capacities, cartridges from the printer", features({8, 15}), 3, 1,
       {{0x0101, 0x50}, {0x0201, 0x30}, {0x0502, 3}, {0x0414, 500}, {0x0416, 700}},
       {{u"MediaSensedTray1", 3}, {u"MediaSensedTray2", 0xFFFF}, {u"MaxBlackCapacity", 500},
        {u"MaxColorCapacity", 7}, {u"MaxAltColorCapacity", 700}, {u"MediaSensed", 7}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UiRules rules = uiRules(ModelId::kf);
    rules.featureMask |= c.features;
    useRules(ModelId::kf, rules);
    setCartridges(c.left, c.right);
    std::array<LONG, drv::kMaxInkLevels> ones;
    ones.fill(1);
    ASSERT_TRUE(drv::WriteInkLevels(ui_->profile.cartridges(), kPrinter, nullptr, ones.data()));
    for (const char16_t* name : {u"CartPhyFirst", u"CartPhySecond", u"MediaSensed", u"InputTray", u"MaxColorCapacity"})
      ASSERT_TRUE(drv::WritePrinterValue(kPrinter, nullptr, name, name == std::u16string_view(u"InputTray") ? 9 : 7));
    ScriptedPipeServer server(kPort, {reply(statusReply(c.fields))});
    const DWORD result = RefreshPrinterStatus(*ui_, kPrinter, nullptr);
    EXPECT_EQ(result, c.features & features({15}) ? 1u : c.fields.size());
    EXPECT_EQ(requestPacket(server.requests(1).at(0)), (Bytes{0xA5, 0x00, 0x05, 0x50, 0xE0, 0x81, 0x00, 0xFF}));
    for (auto [name, value] : c.want) EXPECT_EQ(stored(name), value) << narrow(name);
    if (c.features & features({15})) {
      DWORD left = 0, right = 0;
      ASSERT_TRUE(drv::ReadCartridgeTypes(kPrinter, nullptr, &left, &right));
      EXPECT_EQ(left, 3u);   // 0x50, reported first: the left slot
      EXPECT_EQ(right, 1u);  // 0x30
    }
  }
  // No answer: nothing is written.
  ASSERT_TRUE(drv::WritePrinterValue(kPrinter, nullptr, u"MediaSensed", 5));
  EXPECT_EQ(RefreshPrinterStatus(*ui_, kPrinter, nullptr), 0u);
  EXPECT_EQ(stored(u"MediaSensed"), 5u);
}

TEST_F(Maintenance, CartridgeWarningsByCase) {
  struct Case {
    const char* name;
    DWORD left, right;
    INT answer;  // −1: no box
    UINT caption, text;
  };
  // kf: left slot takes types with bits 1|8 (colour), right 1|2|4 (black, photo).
  const Case cases[] = {
      {"both fit", 3, 1, -1, 0, 0},
      {"left empty, right misfits", 0, 3, IDRETRY, 104, 105},
      {"neither fits", 1, 3, IDCANCEL, 106, 107},
      {"one misfits", 3, 5, IDRETRY, 102, 103},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setCartridges(c.left, c.right);
    dlg::DialogScript script(failOnFault());
    std::u16string caption, text;
    if (c.answer > 0) {
      script.on(dlg::kMessageBoxId, {dlg::Action::inspect([&](const dlg::DialogView& v) {
                                       caption = v.caption;
                                       for (const auto& ctl : v.controls)
                                         if (ctl.className == u"Static" && !ctl.text.empty()) text = ctl.text;
                                     }),
                                     dlg::Action::press(c.answer)});
    }
    EXPECT_EQ(CheckCartridgeCompatibility(*ui_, kPrinter, nullptr, nullptr), c.answer);
    if (c.answer < 0) continue;
    std::array<WCHAR, 256> want{};
    LoadStringW(ui_->handle, c.caption, want.data(), static_cast<INT>(want.size()));
    EXPECT_EQ(caption, want.data());
    LoadStringW(ui_->handle, c.text, want.data(), static_cast<INT>(want.size()));
    EXPECT_EQ(text, want.data());
  }
}

TEST(CartridgeCaps, BitPerType) {
  const std::pair<DWORD, DWORD> cases[] = {{0, 1}, {1, 2}, {2, 4}, {3, 8}, {4, 16}, {5, 32}, {6, 1}, {7, 1}, {8, 256}, {99, 1}};
  for (auto [type, bit] : cases) EXPECT_EQ(CartridgeTypeCapsBit(type), bit) << type;
}

// One-field answers to the printer-status query.
Bytes statusField(DWORD status) {
  return {0xA5, 0x00, 0x0A, 0x40, 0xE0, 0x81, 0x00, 0x02, 0x00, 0x11, 0x02, 0x00, static_cast<BYTE>(status)};
}

TEST_F(MaintenanceBidi, StatusCheckWakesTheSleeperAndAsksWhileTheCoverIsOpen) {
  ASSERT_TRUE(qv::platform::clock::setSpeed(1000));
  struct Case {
    const char* name;
    std::vector<Bytes> replies;
    std::vector<INT> coverAnswers;
    BOOL result;
    std::vector<Bytes> packets;  // what the printer was sent, in order
  };
  const Bytes query = {0xA5, 0x00, 0x07, 0x50, 0xE0, 0x81, 0x00, 0x02, 0x00, 0x11};
  const Bytes start = {0xA5, 0x00, 0x05, 0x50, 0xE0, 0x83, 0x00, 0x01};
  const Bytes started = {0xA5, 0x00, 0x05, 0x50, 0xE0, 0x83, 0x00, 0x01};
  const Case cases[] = {
      {"ready", {reply(statusField(0))}, {}, TRUE, {query}},
      {"silent", {}, {}, TRUE, {query}},
      {"asleep, then ready", {reply(statusField(3)), reply(started), reply(statusField(0))}, {}, TRUE,
       {query, start, query}},
      {"cover open, closed", {reply(statusField(4)), reply(statusField(4)), reply(statusField(0))}, {IDOK, IDOK}, TRUE,
       {query, query, query}},
      {"cover open, cancelled", {reply(statusField(4))}, {IDCANCEL}, FALSE, {query}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedPipeServer server(kPort, c.replies);
    dlg::DialogScript script(failOnFault());
    for (INT answer : c.coverAnswers) script.on(264, {dlg::Action::press(answer)});
    EXPECT_EQ(PrinterStatusCheck(*ui_, kPrinter, nullptr), c.result);
    const auto got = server.requests(c.packets.size());
    ASSERT_EQ(got.size(), c.packets.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(requestPacket(got[i]), c.packets[i]) << i;
    EXPECT_EQ(script.remaining(), 0u);
  }
  qv::platform::clock::setSpeed(1);
}

}  // namespace
}  // namespace qv::ui::maintenance_jobs_test

namespace qv::ui::maintenance_jobs_test {
namespace {

// Which way a cleaning goes: the spooler, the monitor after the state check,
// or nowhere (with the error box) for a pair without a cleaning file.
TEST_F(MaintenanceBidi, CleaningTakesTheRouteOfThePrinterAndCombination) {
  struct Case {
    const char* name;
    DWORD left, right;
    std::vector<Bytes> replies;
    size_t requests;    // to the monitor
    bool box;           // the error box, answered Cancel
  };
  const Case cases[] = {
      {"monitor after the check", 3, 1, {reply(statusField(0)), pipeReply(drv::PIPE_OK)}, 2, false},
      {"monitor refuses", 3, 1, {reply(statusField(0)), pipeReply(drv::PIPE_BUSY)}, 2, true},
      {"no cleaning for the pair", 3, 3, {}, 0, true},
  };
  writeCommandFile(kCleanCmykFile, Bytes{1, 2, 3});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setCartridges(c.left, c.right);
    ScriptedPipeServer server(kPort, c.replies);
    dlg::DialogScript script(failOnFault());
    if (c.replies.size() > 1 && c.box) script.on(dlg::kMessageBoxId, {dlg::Action::press(IDOK)});  // busy
    std::u16string text;
    if (c.box)
      script.on(dlg::kMessageBoxId, {dlg::Action::inspect([&](const dlg::DialogView& v) { text = v.caption; }),
                                     dlg::Action::press(IDCANCEL)});
    const size_t waits = qv::platform::cursor::waitCursorsShown();
    CleanNozzles(*ui_, nullptr, kPrinter);
    EXPECT_EQ(qv::platform::cursor::waitCursorsShown(), waits + 1) << "one attempt under the wait cursor";
    EXPECT_FALSE(qv::platform::cursor::waitCursorShowing());
    const auto got = server.requests(c.requests);
    EXPECT_EQ(got.size(), c.requests);
    if (c.requests == 2) {
      const std::u16string path = commandPath(kCleanCmykFile);
      EXPECT_TRUE(namesPath(got[1], path)) << narrow(path);
    }
    if (c.box) {
      EXPECT_EQ(text, u"Error cleaning print nozzles");
    }
    EXPECT_EQ(script.remaining(), 0u);
    EXPECT_TRUE(queuedJobs().empty());
  }
}

}  // namespace
}  // namespace qv::ui::maintenance_jobs_test

namespace qv::ui::maintenance_jobs_test {
namespace {

// Family A cleans under the wait cursor, each attempt restoring it before
// the Retry box; family B shows none.
TEST_F(Maintenance, CleaningWaitCursorByFamily) {
  struct Case {
    ModelId model;
    size_t waits;
    std::vector<INT> answers;  // of the error box; none: the job is written
  };
  const Case cases[] = {{ModelId::kf, 1, {}}, {ModelId::kf, 2, {IDRETRY, IDCANCEL}}, {ModelId::rj, 0, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << model(c.model).prefix << " " << c.answers.size() << " boxes");
    useModel(c.model);
    setCartridges(drv::kCartColour, drv::kCartBlack);
    const std::string file = writeCommandFile(kCleanCmykFile, Bytes{1});
    if (!c.answers.empty()) std::filesystem::remove(file);
    dlg::DialogScript script(failOnFault());
    for (INT a : c.answers)
      script.on(dlg::kMessageBoxId, {dlg::Action::inspect([](const dlg::DialogView&) {
                                       EXPECT_FALSE(qv::platform::cursor::waitCursorShowing()) << "under the box";
                                     }),
                                     dlg::Action::press(a)});
    const size_t waits = qv::platform::cursor::waitCursorsShown();
    CleanNozzles(*ui_, nullptr, kPrinter);
    EXPECT_EQ(qv::platform::cursor::waitCursorsShown(), waits + c.waits);
    EXPECT_FALSE(qv::platform::cursor::waitCursorShowing());
    EXPECT_EQ(script.remaining(), 0u);
  }
}

// The sensor of a printer shared from another computer is not ours to
// calibrate: Continue leaves the dialog up and sends nothing.
TEST(MaintenanceRemote, CalibrationContinueDoesNothingForASharedPrinter) {
  qv::platform::ScopedMachine machine;
  testing::useBuiltDrivers();
  drv::testing::TestPrinter p;
  p.name = u"\\\\server\\QV Printer";
  p.serverName = u"\\\\server";
  drv::testing::addTestPrinter(p);
  testing::UiLibrary library("qvkf");
  UiModule ui(model(ModelId::kf), uiRules(ModelId::kf));
  ui.handle = library.module();
  bool stillShown = false;
  dlg::DialogScript script(failOnFault());
  script.on(ui.profile.rules().resources.calibrateDialog,
            {dlg::Action::press(IDOK), dlg::Action::inspect([&](const dlg::DialogView& v) { stillShown = v.visible; }),
             dlg::Action::press(IDCANCEL)});
  EXPECT_EQ(runCalibrationDialog(ui, nullptr, calibrationStringsFor(ui, p.name.c_str())), IDCANCEL);
  EXPECT_TRUE(stillShown);
  EXPECT_EQ(script.shown().size(), 1u);  // no message box
}

}  // namespace
}  // namespace qv::ui::maintenance_jobs_test

namespace qv::ui::maintenance_jobs_test {
namespace {

// Nobody sends the job: after ten minutes on the clock the dialog gives up
// without claiming the calibration done, and the job stays queued.
TEST_F(Maintenance, CalibrationGivesUpOnAJobThatNeverLeaves) {
  writeCommandFile(kCalibrationFile, Bytes{1});
  ASSERT_TRUE(qv::platform::clock::setSpeed(qv::platform::clock::kMaxSpeed));
  dlg::DialogScript script(failOnFault());
  script.on(ui_->profile.rules().resources.calibrateDialog, {dlg::Action::press(IDOK)});
  EXPECT_EQ(runCalibrationDialog(*ui_, nullptr, calibrationStringsFor(*ui_, kPrinter)), IDOK);
  qv::platform::clock::setSpeed(1);
  EXPECT_EQ(script.shown().size(), 1u);  // no message box
  ASSERT_EQ(queuedJobs().size(), 1u);
  EXPECT_EQ(queuedJobs().front().bytes, cat({kHead, Bytes{1}, kTail}));
}

}  // namespace
}  // namespace qv::ui::maintenance_jobs_test

#include "uiplugin/head_alignment.h"
#include "uiplugin/maintenance_actions.h"
#include "uiplugin/status_dlg_info.h"

namespace qv::ui::maintenance_jobs_test {
namespace {

using Dispatcher = INT (*)(DWORD, LPVOID, StatusDlgInfo*);

// The head alignment's flows, opened as outside tools open them.
INT popup(const testing::UiLibrary& lib, DWORD type) {
  auto dispatch = lib.proc<Dispatcher>("WispPopupDialog");
  std::u16string name = kPrinter;
  return dispatch ? dispatch(type, name.data(), nullptr) : -2;
}

DWORD storedValue(std::u16string_view name) { return testing::storedValue(kPrinter, name); }

void setPending() {
  ASSERT_TRUE(drv::WriteAlignNeed(kPrinter, nullptr, 1));
  ASSERT_TRUE(drv::WritePrinterValue(kPrinter, nullptr, u"UseDefaultValues", 1));
}

std::vector<LONG> storedAlignValues(const UiModule& ui) {
  std::vector<LONG> v(drv::kMaxAlignValues, -1);
  drv::ReadAlignValues(ui.profile, kPrinter, nullptr, v.data());
  return v;
}

// Types the four values of the darkest arrows and presses OK.
std::vector<dlg::Action> typeValues(std::vector<std::u16string> values, INT press = IDOK) {
  const INT fields[] = {1009, 1017, 1019, 1021, 1023, 1025};
  std::vector<dlg::Action> actions;
  for (size_t k = 0; k < values.size(); ++k) actions.push_back(dlg::Action::type(fields[k], values[k]));
  actions.push_back(dlg::Action::press(press));
  return actions;
}

const Bytes kRawValuesJob = {0xA5, 0x00, 0x17, 0x40, 0xE0, 0x81, 0x00, 0x01, 0x00, 0x04, 0x03, 0x00, 0x01,
                             0x0E, 0x03, 0x01, 0x01, 0x05, 0x03, 0x02, 0x01, 0x08, 0x03, 0x03, 0x01, 0x0B};

TEST_F(Maintenance, ManualAlignmentAsRawJobsStoresAndSendsTheTypedValues) {
  setCartridges(drv::kCartColour, drv::kCartBlack);
  setAlignValues({10, 10, 10, 10});
  setPending();
  const Bytes page = {0x1B, 0x7A, 0x01, 0x02};
  writeCommandFile(kAlignCmykFile, page);
  dlg::DialogScript script(failOnFault());
  dlg::DialogView start, values;
  script.on(246, {dlg::Action::inspect([&](const dlg::DialogView& v) { start = v; }), dlg::Action::press(IDOK)});
  auto actions = typeValues({u"14", u"5", u"8", u"11"});
  bool waitingUnderValues = true;
  actions.insert(actions.begin(), dlg::Action::inspect([&](const dlg::DialogView& v) {
                   values = v;
                   waitingUnderValues = qv::platform::cursor::waitCursorShowing();
                 }));
  script.on(200, actions);
  const size_t waits = qv::platform::cursor::waitCursorsShown();
  EXPECT_EQ(popup(*library_, 1), IDOK);
  EXPECT_EQ(script.remaining(), 0u);
  EXPECT_EQ(qv::platform::cursor::waitCursorsShown(), waits + 1) << "the page's send under the wait cursor";
  EXPECT_FALSE(waitingUnderValues) << "restored before the user types";
  ASSERT_NE(start.control(1096), nullptr);
  EXPECT_FALSE(start.control(1096)->visible) << "no bidirectional link: no choice";
  EXPECT_EQ(values.caption, kPrinter);
  for (INT box : {1035, 1036, 1037, 1038}) EXPECT_TRUE(values.control(box) && values.control(box)->visible) << box;
  for (INT box : {1039, 1040}) EXPECT_TRUE(values.control(box) && !values.control(box)->visible) << box;
  EXPECT_EQ(values.control(1009)->text, u"10");
  // Both headers carry their title and line.
  const auto drew = [](const dlg::DialogView& v, std::u16string_view text) {
    return std::any_of(v.texts.begin(), v.texts.end(), [&](const dlg::DrawnText& t) { return t.text == text; });
  };
  EXPECT_TRUE(drew(start, u"Prepare for Alignment"));
  EXPECT_TRUE(drew(values, u"Cartridge Alignment"));

  const auto jobs = queuedJobs();
  ASSERT_EQ(jobs.size(), 2u);
  const Bytes pageJob = cat({kHead, page, kTail});
  const auto pageAt = std::find_if(jobs.begin(), jobs.end(), [&](const QueuedJob& j) { return j.bytes == pageJob; });
  ASSERT_NE(pageAt, jobs.end());
  EXPECT_EQ(pageAt->priority, 99u);
  EXPECT_EQ(pageAt->copies, 1);
  const auto valuesAt =
      std::find_if(jobs.begin(), jobs.end(), [&](const QueuedJob& j) { return j.bytes == kRawValuesJob; });
  ASSERT_NE(valuesAt, jobs.end());
  for (const QueuedJob& j : jobs) EXPECT_EQ(j.document, u"Inkjet Download");
  EXPECT_EQ(storedAlignValues(*ui_), (std::vector<LONG>{14, 5, 8, 11, -1, -1})) << "four values stored";
  EXPECT_EQ(storedValue(u"AlignNeed"), 0u);
  EXPECT_EQ(storedValue(u"UseDefaultValues"), 0u);
}

// The value dialog alone (type 2) per model and slots: the groups shown,
// the range typed values are pulled into, and what each ending stores.
TEST_F(Maintenance, ValueDialogPerModelAndSlots) {
  struct Case {
    const char* name;
    ModelId model;
    WORD dialog;
    DWORD left, right;
    std::vector<std::u16string> typed;
    INT press;
    size_t groups;
    std::u16string firstShown;  // field 1009 after typing
    bool defaultsCleared;
  };
  const Case cases[] = {
      {"kf CMYK, 25 typed", ModelId::kf, 200, drv::kCartColour, drv::kCartBlack, {u"25"}, IDOK, 4, u"14", true},
      {"kf colour alone", ModelId::kf, 200, drv::kCartColour, drv::kCartNone, {u"7"}, IDOK, 1, u"7", true},
      {"kf photo right, cancelled", ModelId::kf, 200, drv::kCartColour, drv::kCartPhoto, {u"3"}, IDCANCEL, 4, u"3",
       true},
      {"rj", ModelId::rj, 101, drv::kCartColour, drv::kCartBlack, {u"9"}, IDOK, 4, u"9", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    useModel(c.model);
    setCartridges(c.left, c.right);
    setPending();
    dlg::DialogScript script(failOnFault());
    dlg::DialogView seen;
    auto actions = typeValues(c.typed, c.press);
    actions.insert(actions.end() - 1, dlg::Action::inspect([&](const dlg::DialogView& v) { seen = v; }));
    script.on(c.dialog, actions);
    const size_t jobsBefore = queuedJobs().size();
    EXPECT_EQ(popup(*library_, 2), c.press);
    size_t shown = 0;
    for (INT box : {1035, 1036, 1037, 1038, 1039, 1040}) shown += seen.control(box) && seen.control(box)->visible;
    EXPECT_EQ(shown, c.groups);
    ASSERT_NE(seen.control(1009), nullptr);
    EXPECT_EQ(seen.control(1009)->text, c.firstShown);
    EXPECT_EQ(storedValue(u"AlignNeed"), 0u);
    EXPECT_EQ(storedValue(u"UseDefaultValues"), c.defaultsCleared ? 0u : 1u);
    EXPECT_EQ(queuedJobs().size(), jobsBefore + (c.press == IDOK ? 1 : 0));
  }
}

// The scroll bars beside the value fields (kf CMYK: highest 14, 14, 20, 20):
// an arrow steps the field, and the field's own clamp holds the range.
TEST_F(Maintenance, ValueDialogScrollBarsStepWithinTheRange) {
  using dlg::Action;
  struct Case {
    const char* name;
    std::vector<Action> actions;
    INT field;
    std::u16string shown;
  };
  const Case cases[] = {
      {"up at the maximum", {Action::scroll(1012, SB_LINEUP)}, 1009, u"14"},
      {"down steps", {Action::scroll(1018, SB_LINEDOWN)}, 1017, u"4"},
      {"up steps", {Action::scroll(1022, SB_LINEUP), Action::scroll(1022, SB_LINEUP)}, 1021, u"13"},
      {"typed above the maximum", {Action::type(1019, u"25")}, 1019, u"20"},
      {"typed above, then down", {Action::type(1019, u"25"), Action::scroll(1020, SB_LINEDOWN)}, 1019, u"19"},
      {"down at 0", {Action::type(1021, u"0"), Action::scroll(1022, SB_LINEDOWN)}, 1021, u"0"},
  };
  setCartridges(drv::kCartColour, drv::kCartBlack);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setAlignValues({14, 5, 8, 11});
    dlg::DialogScript script(failOnFault());
    dlg::DialogView seen;
    std::vector<Action> actions = c.actions;
    actions.push_back(Action::inspect([&](const dlg::DialogView& v) { seen = v; }));
    actions.push_back(Action::press(IDCANCEL));
    script.on(200, actions);
    EXPECT_EQ(popup(*library_, 2), IDCANCEL);
    EXPECT_EQ(script.remaining(), 0u);
    ASSERT_NE(seen.control(c.field), nullptr);
    EXPECT_EQ(seen.control(c.field)->text, c.shown);
    // Each shown group has its bar just right of its field; the rest stay hidden.
    const std::pair<INT, INT> bars[] = {{1009, 1012}, {1017, 1018}, {1019, 1020},
                                        {1021, 1022}, {1023, 1024}, {1025, 1026}};
    for (size_t k = 0; k < std::size(bars); ++k) {
      const dlg::ControlView* field = seen.control(bars[k].first);
      const dlg::ControlView* bar = seen.control(bars[k].second);
      ASSERT_TRUE(field && bar) << bars[k].second;
      EXPECT_EQ(bar->className, u"ScrollBar");
      EXPECT_EQ(bar->visible, k < 4) << bars[k].second;
      EXPECT_EQ(bar->rect.left, field->rect.right) << bars[k].second;
      EXPECT_EQ(bar->rect.top, field->rect.top) << bars[k].second;
    }
  }
}

TEST_F(Maintenance, StartDialogPerModelAndSlotsCancelEndsThePendingAlignment) {
  struct Case {
    const char* name;
    ModelId model;
    WORD dialog;
    DWORD left, right;
    bool continueEnabled;
  };
  const Case cases[] = {
      {"kf", ModelId::kf, 246, drv::kCartColour, drv::kCartBlack, true},
      {"kf both slots empty", ModelId::kf, 246, drv::kCartNone, drv::kCartNone, false},
      {"kd black alone", ModelId::kd, 246, drv::kCartNone, drv::kCartBlack, true},
      {"rn", ModelId::rn, 152, drv::kCartColour, drv::kCartBlack, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    useModel(c.model);
    setCartridges(c.left, c.right);
    setPending();
    dlg::DialogScript script(failOnFault());
    dlg::DialogView seen;
    script.on(c.dialog,
              {dlg::Action::inspect([&](const dlg::DialogView& v) { seen = v; }), dlg::Action::press(IDCANCEL)});
    EXPECT_EQ(runAlignmentStart(*ui_, nullptr, kPrinter), IDCANCEL);
    EXPECT_EQ(seen.caption, kPrinter);
    EXPECT_TRUE(seen.topmost);
    ASSERT_NE(seen.control(IDOK), nullptr);
    EXPECT_EQ(seen.control(IDOK)->enabled, c.continueEnabled);
    EXPECT_FALSE(seen.control(1096)->visible);
    EXPECT_EQ(storedValue(u"AlignNeed"), 0u);
    EXPECT_EQ(storedValue(u"UseDefaultValues"), 0u);
  }
}

Bytes productIdField(DWORD id) {
  return {0xA5, 0x00, 0x0C, 0x40, 0xE0, 0x81, 0x00, 0x02, 0x00, 0x13, 0x04, static_cast<BYTE>(id >> 24),
          static_cast<BYTE>(id >> 16), static_cast<BYTE>(id >> 8), static_cast<BYTE>(id)};
}

// Through the monitor: the printer's identity and state first, then the
// file by request 1002, then (manual) the values as one set request.
TEST_F(MaintenanceBidi, AlignmentThroughTheMonitor) {
  const Bytes idQuery = {0xA5, 0x00, 0x07, 0x50, 0xE0, 0x81, 0x00, 0x02, 0x00, 0x13};
  const Bytes stateQuery = {0xA5, 0x00, 0x07, 0x50, 0xE0, 0x81, 0x00, 0x02, 0x00, 0x11};
  const Bytes valuesRequest = {0xA5, 0x00, 0x23, 0x50, 0xE0, 0x81, 0x00, 0x01, 0x00, 0x07, 0x03, 0x00, 0x01,
                               0x0E, 0x03, 0x01, 0x01, 0x05, 0x03, 0x02, 0x01, 0x08, 0x03, 0x03, 0x01, 0x0B,
                               0x03, 0x04, 0x01, 0x08, 0x03, 0x05, 0x01, 0x0B, 0x03, 0x82, 0x01, 0x00};
  const DWORD kfId = uiRules(ModelId::kf).deviceId;
  struct Case {
    const char* name;
    bool automatic;
    DWORD printerId;
    std::u16string_view file;  // sent by 1002; empty: nothing sent
    DWORD alignNeedAfter;
  };
  const Case cases[] = {
      {"manual", false, kfId, kAlignCmykFile, 0},
      {"automatic", true, kfId, kAutoAlignFile, 0},
      {"foreign printer", true, kfId + 1, {}, 1},
  };
  writeCommandFile(kAlignCmykFile, Bytes{1});
  writeCommandFile(kAutoAlignFile, Bytes{2});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setCartridges(drv::kCartColour, drv::kCartBlack);
    setAlignValues({10, 10, 10, 10});
    setPending();
    ASSERT_TRUE(drv::WriteAlignUpdated(kPrinter, nullptr, 1));
    ASSERT_TRUE(sp::addJob(kPrinter, {}));
    ASSERT_TRUE(drv::PauseResumeJobs(kPrinter, 1));  // as the pre-print check leaves them
    std::vector<Bytes> replies = {reply(productIdField(c.printerId))};
    if (!c.file.empty()) replies.insert(replies.end(), {reply(statusField(0)), pipeReply(drv::PIPE_OK)});
    if (!c.automatic) replies.push_back(reply(kSetAnswer));
    ScriptedPipeServer server(kPort, replies);
    dlg::DialogScript script(failOnFault());
    dlg::DialogView start;
    script.on(246, {dlg::Action::inspect([&](const dlg::DialogView& v) { start = v; }),
                    dlg::Action::check(1096, c.automatic ? BST_CHECKED : BST_UNCHECKED), dlg::Action::press(IDOK)});
    if (c.file.empty()) {
      script.on(267, {dlg::Action::close()});
    } else if (c.automatic) {
      script.on(257, {dlg::Action::press(IDOK)});
    } else {
      script.on(200, typeValues({u"14", u"5", u"8", u"11"}));
    }
    EXPECT_EQ(popup(*library_, 1), IDOK);
    EXPECT_EQ(script.remaining(), 0u);
    ASSERT_NE(start.control(1096), nullptr);
    EXPECT_TRUE(start.control(1096)->visible);
    EXPECT_EQ(start.control(1096)->check, BST_CHECKED) << "the printer's own alignment is offered first";
    const auto got = server.requests(replies.size());
    ASSERT_EQ(got.size(), replies.size());
    EXPECT_EQ(requestPacket(got[0]), idQuery);
    if (!c.file.empty()) {
      EXPECT_EQ(requestPacket(got[1]), stateQuery);
      const std::u16string path = commandPath(c.file);
      EXPECT_TRUE(namesPath(got[2], path)) << narrow(path);
    }
    if (!c.automatic && !c.file.empty()) {
      EXPECT_EQ(requestPacket(got[3]), valuesRequest);
    }
    EXPECT_EQ(storedValue(u"AlignNeed"), c.alignNeedAfter);
    EXPECT_EQ(storedValue(u"AlignUpdated"), c.automatic && !c.file.empty() ? 0u : 1u);
    std::array<DWORD, 8> paused{};
    DWORD bytes = sizeof paused;
    EXPECT_EQ(drv::ReadPausedJobIds(kPrinter, nullptr, paused.data(), &bytes), c.file.empty())
        << "paused jobs go on once the alignment is done; a foreign printer leaves them paused";
  }
}

}  // namespace
}  // namespace qv::ui::maintenance_jobs_test
