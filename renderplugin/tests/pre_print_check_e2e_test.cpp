// The checks before a document through the framework host on a local
// bidirectional printer, with a stand-in for the monitor's pipe: host values
// a printer never takes, the first-use prompt of the UI library by its
// answer, the options file and the printer's name, family B, and the
// communication box. The whole road through the real hosts is
// pre_print_road_e2e_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "drvcommon/cartridge.h"
#include "drvcommon/printer_store.h"
#include "drvcommon/spooler_info.h"
#include "platform/machine/dialog_host.h"
#include "drvcommon/store_lock.h"
#include "platform/machine/clock.h"
#include "platform/dialogs.h"
#include "platform/lasterror.h"
#include "platform/modules.h"
#include "platform/process.h"
#include "platform/spooler.h"
#include "platform/machine/test_machine.h"
#include "support/render_machine.h"
#include "support/scripted_pipe_server.h"
#include "unidrv/render_host.h"

namespace qv::render {
namespace {

namespace sp = platform::spooler;
namespace dlg = platform::dialogs;
using drv::testing::Bytes;
using drv::testing::pipeReply;
using drv::testing::ScriptedPipeServer;

constexpr DWORD kOkData = 1006;
constexpr DWORD kNoReply = 1011;
constexpr DWORD kKdDeviceId = 0x0C4D2A16;
constexpr WORD kSetupPrompt = 244;
constexpr WORD kSetupPromptFamilyB = 150;

struct Field {
  WORD id;
  BYTE size;
  DWORD value;
};

// A reply of the printer: A5, length, class 40, command E0, the
// sub-signature, then the counted fields (numbers big-endian).
Bytes packet(std::initializer_list<BYTE> signature, const std::vector<Field>& fields, bool counted) {
  Bytes body{0x40, 0xE0};
  body.insert(body.end(), signature);
  if (counted) body.insert(body.end(), {static_cast<BYTE>(fields.size() >> 8), static_cast<BYTE>(fields.size())});
  for (const Field& f : fields) {
    body.insert(body.end(), {static_cast<BYTE>(f.id >> 8), static_cast<BYTE>(f.id), f.size});
    for (int i = f.size - 1; i >= 0; --i) body.push_back(static_cast<BYTE>(f.value >> (8 * i)));
  }
  Bytes out{0xA5, static_cast<BYTE>(body.size() >> 8), static_cast<BYTE>(body.size())};
  out.insert(out.end(), body.begin(), body.end());
  return out;
}
Bytes statusReply(const std::vector<Field>& fields) { return pipeReply(kOkData, packet({0x81, 0x00, 0xFF}, fields, true)); }
Bytes statusFieldReply(DWORD status) { return pipeReply(kOkData, packet({0x81, 0x00, 0x02}, {{17, 1, status}}, false)); }

// The packet a pipe request carries: its last `size` bytes.
Bytes tail(const Bytes& request, size_t size) {
  return request.size() < size ? request : Bytes(request.end() - static_cast<ptrdiff_t>(size), request.end());
}

sp::JobSpec job(const std::u16string& document) {
  sp::JobSpec j;
  j.document = document;
  return j;
}


class PrePrintCheck : public ::testing::Test {
 protected:
  platform::ScopedMachine machine;
  std::unique_ptr<unidrv::RenderHost> host;
  std::string error;

  void addPrinter(const std::u16string& name) {
    sp::PrinterSpec p;
    p.name = name;
    p.port = u"USB001";
    p.driver = u"QV kd Series";
    p.attributes = PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_ENABLE_BIDI;
    ASSERT_TRUE(sp::addPrinter(p));
    ASSERT_TRUE(drv::WriteCartridgeTypes(name.c_str(), nullptr, drv::kCartColour, drv::kCartBlack));
    const DWORD align[] = {5, 5, 10, 10};
    for (DWORD i = 0; i < 4; ++i)
      ASSERT_TRUE(
          drv::WritePrinterBinary(name.c_str(), nullptr, drv::alignValueName(drv::kComboCMYK, i).c_str(), align[i]));
  }

  void SetUp() override {
    ::setenv("QV_DRIVER_DIR", QV_DRIVER_DIR, 1);
    ASSERT_TRUE(sp::addPort(u"USB001"));
    addPrinter(u"QV kd");
    testing::installColourData(machine, "kd");
    host = unidrv::RenderHost::load(u"qvkdrend.dll", &error);
    ASSERT_NE(host, nullptr) << error;
  }

  unidrv::DeviceSetup setup(const std::u16string& printer = u"QV kd") const {
    return testing::letterDevice(printer, {24, 8});
  }

  // DrvStartDoc's answer, and the document ended when it started.
  bool startDoc(const std::u16string& printer = u"QV kd") {
    EXPECT_TRUE(host->enable(setup(printer), &error)) << error;
    const bool started = host->startDoc(u"checked", &error);
    if (started) {
      unidrv::PageImage page;
      page.width = 24;
      page.height = 8;
      page.rgb.assign(24 * 8 * 3, 0x80);
      EXPECT_TRUE(host->printPage(page, &error)) << error;
      EXPECT_TRUE(host->endDoc(&error)) << error;
    }
    return started;
  }

  static DWORD value(const char16_t* name, const std::u16string& printer = u"QV kd") {
    DWORD v = 0xDEAD;
    drv::ReadPrinterValue(printer.c_str(), nullptr, name, &v);
    return v;
  }
  static DWORD binary(const char16_t* name) {
    DWORD v = 0xDEAD;
    drv::ReadPrinterBinary(u"QV kd", nullptr, name, &v);
    return v;
  }
  static DWORD jobStatus(DWORD id) {
    auto job = drv::GetJobInfo2(u"QV kd", nullptr, id);
    return job ? job->Status : 0xDEAD;
  }
};

// A printer that never takes the host's values: they stay the ones to send,
// and what the printer leaves out of its report keeps its stored value.
TEST_F(PrePrintCheck, HostValuesStayUntilThePrinterTakesThem) {
  ASSERT_TRUE(drv::WritePrinterValue(u"QV kd", nullptr, u"UseDefaultValues", 1));
  ASSERT_TRUE(drv::WritePrinterValue(u"QV kd", nullptr, u"LevelK", 77));
  const std::vector<Field> report{{17, 1, 0}, {19, 4, kKdDeviceId}, {20, 1, 1}, {257, 1, 0x50}, {513, 1, 0x30}};
  ScriptedPipeServer server(u"USB001", {statusReply(report), pipeReply(kNoReply), pipeReply(kNoReply),
                                        pipeReply(kNoReply), pipeReply(kOkData)});
  // The prompt closed: printing goes on.
  dlg::DialogScript dialogs([](const std::string& why) { ADD_FAILURE() << why; });
  dialogs.on(kSetupPrompt, {dlg::Action::close()});
  EXPECT_TRUE(startDoc()) << error;
  const auto requests = server.requests(5);
  ASSERT_EQ(requests.size(), 5u) << "the query, three attempts of the first set request, the start request";
  for (size_t i = 1; i < 4; ++i) EXPECT_EQ(tail(requests[i], 26)[3], 0x50) << i;
  EXPECT_EQ(value(u"UseDefaultValues"), 1u);
  EXPECT_EQ(binary(u"AlignNeed"), 1u) << "the printer asked for the values";
  const DWORD stored[] = {5, 5, 10, 10};
  for (DWORD i = 0; i < 4; ++i) EXPECT_EQ(binary(drv::alignValueName(drv::kComboCMYK, i).c_str()), stored[i]) << i;
  EXPECT_EQ(value(u"LevelK"), 77u);
  EXPECT_EQ(dialogs.shown().size(), 1u) << "the printer's asking set AlignNeed: the prompt came";
}

// The first-use setup by the prompt's answer, the options file and the
// printer's name: what is started and which jobs stay paused.
TEST_F(PrePrintCheck, FirstUseSetupByPromptOptionsAndName) {
  struct Case {
    const char* name;
    std::u16string printer;
    INT answer;  // IDOK: Continue with Yes; IDCANCEL: the prompt closed
    bool postInstallDialogs;
    bool prompted;
  };
  const Case cases[] = {
      {"prompt declined", u"QV kd", IDCANCEL, false, true},
      {"dialogs after install", u"QV kd", IDOK, true, false},
      {"quote in the name", u"QV \"kd\"", IDOK, false, true},
      {"control character in the name", u"QV\tkd", IDOK, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.printer != u"QV kd") addPrinter(c.printer);
    ASSERT_TRUE(drv::WriteAlignNeed(c.printer.c_str(), nullptr, 1));
    machine.writeFile("C:\\WINDOWS\\system32\\qvkdPLC.INI",
                      std::string("[Options]\nPostInstallDialogs=") + (c.postInstallDialogs ? "1" : "0") + "\n");
    const std::optional<DWORD> other = sp::addJob(c.printer, job(u"waiting"));
    ASSERT_TRUE(other);
    // A printer that answers with nothing: the registry decides. The
    // prompt's Continue asks the printer's cover once more.
    ScriptedPipeServer server(u"USB001", {pipeReply(kOkData), pipeReply(kOkData), statusFieldReply(0)});
    dlg::DialogScript dialogs([](const std::string& why) { ADD_FAILURE() << why; });
    dialogs.on(kSetupPrompt, {c.answer == IDOK ? dlg::Action::press(IDOK) : dlg::Action::close()});
    const size_t before = platform::process::started().size();

    const bool printed = startDoc(c.printer);

    const auto shown = dialogs.shown();
    ASSERT_EQ(shown.size(), c.prompted ? 1u : 0u);
    if (c.prompted) {
      EXPECT_EQ(shown[0].caption, c.printer);
    }
    EXPECT_EQ(printed, !(c.prompted && c.answer == IDOK)) << error;
    EXPECT_EQ(platform::process::started().size(), before) << "no setup starts for these";
    auto job = drv::GetJobInfo2(c.printer.c_str(), nullptr, *other);
    ASSERT_TRUE(job);
    EXPECT_EQ(job->Status & JOB_STATUS_PAUSED, 0u) << "jobs paused for a setup that never started run on";
    host->disable();
  }
}

// A model without feature switches asks once, checks nothing more, and
// gives the document way to the setup without pausing other jobs.
TEST_F(PrePrintCheck, FamilyBStartsTheSetupWithoutPausing) {
  host = unidrv::RenderHost::load(u"qvrjrend.dll", &error);
  ASSERT_NE(host, nullptr) << error;
  sp::PrinterSpec p;
  p.name = u"QV rj";
  p.port = u"USB001";
  p.driver = u"QV rj Series";
  p.attributes = PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_ENABLE_BIDI;
  ASSERT_TRUE(sp::addPrinter(p));
  ASSERT_TRUE(drv::WritePrinterBinary(u"QV rj", nullptr, u"JobBidi", 1));
  ASSERT_TRUE(drv::WriteAlignNeed(u"QV rj", nullptr, 1));
  const std::optional<DWORD> other = sp::addJob(u"QV rj", job(u"waiting"));
  ASSERT_TRUE(other);
  ScriptedPipeServer server(u"USB001", {pipeReply(kNoReply)});
  dlg::DialogScript dialogs([](const std::string& why) { ADD_FAILURE() << why; });
  dialogs.on(kSetupPromptFamilyB, {dlg::Action::press(IDOK)});
  EXPECT_TRUE(host->enable(setup(u"QV rj"), &error)) << error;
  EXPECT_FALSE(host->startDoc(u"checked", &error));
  EXPECT_EQ(server.requests(1).size(), 1u) << "one status query, no box for the silence";
  ASSERT_EQ(dialogs.shown().size(), 1u);
  EXPECT_EQ(dialogs.shown()[0].caption, u"QV rj");
  auto waiting = drv::GetJobInfo2(u"QV rj", nullptr, *other);
  ASSERT_TRUE(waiting);
  EXPECT_EQ(waiting->Status & JOB_STATUS_PAUSED, 0u);
  const auto started = platform::process::started();
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0].commandLine, u"rundll32 qvrjui.dll, OEMStartVendorSetup \"QV rj\"");
  EXPECT_TRUE(platform::process::waitForChild(started[0].processId, 20000).has_value());
}

// A printer that does not answer: one Retry/Cancel box per silent query.
TEST_F(PrePrintCheck, SilentPrinterAsksToRetryOrCancel) {
  struct Case {
    const char* name;
    INT answer;
    bool printed;
  };
  for (const Case& c : {Case{"retry once it answers", IDRETRY, true}, Case{"cancel", IDCANCEL, false}}) {
    SCOPED_TRACE(c.name);
    ScriptedPipeServer server(u"USB001", {pipeReply(kNoReply), statusReply({{17, 1, 0}, {20, 1, 0}}),
                                          pipeReply(kOkData)});
    dlg::ScriptedAnswers boxes({c.answer}, [](const dlg::ShownBox&) { ADD_FAILURE() << "unexpected box"; });
    EXPECT_TRUE(host->enable(setup(), &error)) << error;
    const bool started = host->startDoc(u"checked", &error);
    const DWORD lastError = GetLastError();
    EXPECT_EQ(started, c.printed);
    if (started) {
      EXPECT_TRUE(host->endDoc(&error)) << error;
    } else {
      EXPECT_EQ(lastError, 0u);
    }
    const auto shown = boxes.shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, u"Communication Not Available\nThe printer cannot communicate with the computer.");
    EXPECT_EQ(shown[0].caption, u"QV kd");
    EXPECT_EQ(shown[0].type, MB_RETRYCANCEL);
    EXPECT_FALSE(shown[0].hadOwner);
    host->disable();
  }
}

// The store's lock held elsewhere past its wait (a hung process): the
// printer's report is still stored, not dropped for want of the lock.
TEST_F(PrePrintCheck, PrinterReportIsStoredWhenTheLockIsNotGranted) {
  std::promise<void> held, release;
  std::shared_future<void> releaseSeen = release.get_future().share();
  std::thread holder([&] {
    drv::PrinterStoreLock lock(u"QV kd", nullptr);
    EXPECT_TRUE(lock.held());
    held.set_value();
    releaseSeen.wait();
  });
  held.get_future().wait();
  ASSERT_TRUE(platform::clock::setSpeed(1000));  // the lock's wait of seconds passes in milliseconds
  EXPECT_FALSE(drv::PrinterStoreLock(u"QV kd", nullptr, 0).held()) << "the lock is another's";
  const std::vector<Field> report{{17, 1, 0}, {18, 2, 3}, {19, 4, kKdDeviceId}, {20, 1, 0},
                                  {257, 1, 0x50},  {513, 1, 0x30}, {1024, 4, 55}};
  ScriptedPipeServer server(u"USB001", {statusReply(report), pipeReply(kOkData)});
  EXPECT_TRUE(host->enable(setup(), &error)) << error;
  const bool started = host->startDoc(u"checked", &error);
  platform::clock::setSpeed(1);
  release.set_value();
  holder.join();
  ASSERT_TRUE(started) << error;
  EXPECT_EQ(value(u"PrinterAlertStatus"), 3u);
  EXPECT_EQ(value(u"CartPhyFirst"), 0x50u);
  EXPECT_EQ(value(u"LevelK"), 55u);
  EXPECT_TRUE(host->endDoc(&error)) << error;
}

// The model's UI library is bound once for the communication box: Retries
// neither load it again nor leave a load behind. Once the plug-in is gone,
// so is its binding: the library holds this test's load alone.
TEST_F(PrePrintCheck, CommunicationBoxBindsTheUiLibraryOnce) {
  ScriptedPipeServer server(u"USB001", {pipeReply(kNoReply), pipeReply(kNoReply), pipeReply(kNoReply),
                                        statusReply({{17, 1, 0}, {20, 1, 0}}), pipeReply(kOkData)});
  dlg::ScriptedAnswers boxes({IDRETRY, IDRETRY, IDRETRY}, [](const dlg::ShownBox&) { ADD_FAILURE() << "unexpected box"; });
  EXPECT_TRUE(host->enable(setup(), &error)) << error;
  ASSERT_TRUE(host->startDoc(u"checked", &error)) << error;
  EXPECT_TRUE(host->endDoc(&error)) << error;
  EXPECT_EQ(boxes.shown().size(), 3u);
  host->disable();
  host.reset();
  const HMODULE ui = LoadLibraryW(u"qvkdui.dll");
  ASSERT_NE(ui, nullptr);
  int loads = 0;
  while (loads < 100 && FreeLibrary(ui)) ++loads;
  EXPECT_EQ(loads, 1);
}

}  // namespace
}  // namespace qv::render
