// The language monitor driven through its table over a port monitor double
// that records every call and answers like a printer.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "drvcommon/pipe_client.h"
#include "drvcommon/printer_store.h"
#include "langmon/classify_status.h"
#include "langmon/monitor.h"
#include "models/monitor_profile.h"
#include "packet_queue.h"
#include "platform/machine/clock.h"
#include "platform/files.h"
#include "platform/handles.h"
#include "platform/lasterror.h"
#include "platform/system_info.h"
#include "platform/machine/test_machine.h"
#include "platform/testing/switches.h"
#include "port.h"

namespace {

namespace lm = qv::lmon;
using Bytes = std::vector<BYTE>;

// The port monitor beneath: one port, a printer that answers every request
// packet (class bit 0x10) with the same head and class 0x00, padded to
// `replyBytes` when set.
struct FakePort {
  std::mutex m;
  std::vector<DWORD> writeSizes;
  Bytes written;
  std::deque<BYTE> toRead;
  COMMTIMEOUTS timeouts{};
  bool timeoutsSet = false;
  bool closed = false;
  int callsAfterClose = 0;
  int startDocs = 0, endDocs = 0;
  size_t replyBytes = 0;
  bool answersPing = true;
  bool silent = false;       // answers nothing at all
  int failStarts = 0;        // document starts still to refuse with error 2
  bool outOfPaper = false;   // every write fails with ERROR_OUT_OF_PAPER, nothing taken
  Bytes late, lateBefore;    // replies to requests given up on, sent just before the answer to `lateBefore`
  bool jobDone = false;      // the job-end query gets the complete reply (else its echo)
  std::function<void()> onStartDoc;  // run as a document starts, before it is counted

  void touch() {
    if (closed) ++callsAfterClose;
  }
  void answer(const BYTE* b, DWORD n) {
    if (n < 5 || b[0] != 0xA5 || (size_t{b[1]} << 8 | b[2]) + 3 != n || !(b[3] & 0x10)) return;
    if ((b[4] == 0x03 && !answersPing) || silent) return;
    if (std::equal(b, b + n, lateBefore.begin(), lateBefore.end())) {
      toRead.insert(toRead.end(), late.begin(), late.end());
      late.clear();
    }
    if (jobDone && b[4] == 0x05 && n > 5 && b[5] == 0x02) {
      const Bytes complete = {0xA5, 0x00, 0x17, 0x00, 0x05, 0x02, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00, 0xFF,
                              0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
      toRead.insert(toRead.end(), complete.begin(), complete.end());
      return;
    }
    Bytes reply(b, b + n);
    reply[3] = 0x00;
    if (replyBytes && reply.size() < replyBytes) reply.resize(replyBytes, 0);
    reply[1] = static_cast<BYTE>((reply.size() - 3) >> 8);
    reply[2] = static_cast<BYTE>(reply.size() - 3);
    toRead.insert(toRead.end(), reply.begin(), reply.end());
  }
};

// How long a wait for something the test caused may take before it counts
// as never: far beyond any machine's slowness, reached only by a fault.
constexpr std::chrono::seconds kEventGuard{60};
// The clock of the tests: the monitor's waits of seconds take milliseconds.
constexpr double kFastClock = 200;

FakePort* gPort = nullptr;
HANDLE const kHandle = reinterpret_cast<HANDLE>(0x5150);

BOOL fakeOpen(HANDLE, LPWSTR, HANDLE* h) {
  *h = kHandle;
  return TRUE;
}
BOOL fakeStartDoc(HANDLE, LPWSTR, DWORD, DWORD, LPBYTE) {
  if (gPort->onStartDoc) gPort->onStartDoc();
  std::lock_guard l(gPort->m);
  gPort->touch();
  ++gPort->startDocs;
  if (gPort->failStarts > 0) {
    --gPort->failStarts;
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  return TRUE;
}
BOOL fakeWrite(HANDLE, LPBYTE b, DWORD n, LPDWORD w) {
  std::lock_guard l(gPort->m);
  gPort->touch();
  if (gPort->outOfPaper) {
    *w = 0;
    SetLastError(lm::kErrorOutOfPaper);
    return FALSE;
  }
  gPort->writeSizes.push_back(n);
  gPort->written.insert(gPort->written.end(), b, b + n);
  gPort->answer(b, n);
  *w = n;
  return TRUE;
}
BOOL fakeRead(HANDLE, LPBYTE b, DWORD n, LPDWORD r) {
  {
    std::lock_guard l(gPort->m);
    gPort->touch();
    *r = 0;
    while (*r < n && !gPort->toRead.empty()) {
      b[(*r)++] = gPort->toRead.front();
      gPort->toRead.pop_front();
    }
    if (*r) return TRUE;
  }
  Sleep(5);  // a read waits a bounded time for data
  return TRUE;
}
BOOL fakeEndDoc(HANDLE) {
  std::lock_guard l(gPort->m);
  gPort->touch();
  ++gPort->endDocs;
  return TRUE;
}
BOOL fakeClose(HANDLE) {
  std::lock_guard l(gPort->m);
  gPort->touch();
  gPort->closed = true;
  return TRUE;
}
BOOL fakeTimeouts(HANDLE, LPCOMMTIMEOUTS t, DWORD) {
  std::lock_guard l(gPort->m);
  gPort->timeouts = *t;
  gPort->timeoutsSet = true;
  return TRUE;
}

MONITOR2 fakeTable() {
  MONITOR2 t{};
  t.cbSize = 80;
  t.pfnOpenPort = fakeOpen;
  t.pfnStartDocPort = fakeStartDoc;
  t.pfnWritePort = fakeWrite;
  t.pfnReadPort = fakeRead;
  t.pfnEndDocPort = fakeEndDoc;
  t.pfnClosePort = fakeClose;
  t.pfnSetPortTimeOuts = fakeTimeouts;
  return t;
}

// The UI library's status dialogs as recording doubles: a shown dialog gets
// a window and its id; closing it is recorded.
struct Dialogs {
  std::mutex m;
  std::vector<std::string> events;
  void add(std::string e) {
    std::lock_guard l(m);
    events.push_back(std::move(e));
  }
  std::vector<std::string> take() {
    std::lock_guard l(m);
    return std::exchange(events, {});
  }
};
Dialogs gDialogs;
HWND const kDialogWindow = reinterpret_cast<HWND>(0xD1A1);

template <DWORD Id>
BOOL showDialog(StatusDlgInfo* info) {
  info->dialogId = Id;
  info->dialogWindow = kDialogWindow;
  if (Id == 252) info->cancelling = 1;
  gDialogs.add("show " + std::to_string(Id));
  return TRUE;
}
LRESULT closeDialog(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  if (w == kDialogWindow && message == WM_COMMAND && wParam == IDOK && lParam == 0) gDialogs.add("close");
  return 0;
}

lm::UiCalls recordingUi() {
  lm::UiCalls ui;
  ui.showPaperOut = showDialog<255>;
  ui.showPaperOut2 = showDialog<261>;
  ui.showPaperJam = showDialog<253>;
  ui.showCancelPrint = showDialog<252>;
  ui.showPrintingFailure = showDialog<266>;
  ui.sendMessage = closeDialog;
  return ui;
}

// A family-B UI library numbers the same dialogs otherwise.
lm::UiCalls recordingUiB() {
  lm::UiCalls ui = recordingUi();
  ui.showPaperOut = showDialog<161>;
  ui.showPaperOut2 = showDialog<167>;
  ui.showCancelPrint = showDialog<158>;
  return ui;
}

// The clock stopped, so the pauses the monitor keeps take no time, and
// slowed a thousandfold, so a timed wait cannot run out while its thread
// waits for a processor: what then takes place was waited for, not raced.
// The fixture's fast clock comes back after.
struct HeldClock {
  HeldClock() {
    qv::platform::clock::setSpeed(0.001);
    qv::platform::clock::stopClockAt(SYSTEMTIME{2026, 12, 3, 16, 6, 0, 0, 0});
  }
  ~HeldClock() {
    qv::platform::clock::runClock();
    qv::platform::clock::setSpeed(kFastClock);
  }
};

std::optional<Bytes> pipeCall(std::u16string_view port, const Bytes& request);

class Monitor : public ::testing::Test {
 protected:
  void SetUp() override {
    qv::platform::clock::setSpeed(kFastClock);
    gPort = &port_;
    lm::MonitorModule module;
    module.rules = &qv::monitorRules(modelId());
    module.ui = qv::monitorRules(modelId()).featureSwitches ? recordingUi() : recordingUiB();
    gDialogs.take();
    lm::bindMonitor(module);
    table_ = lm::initializePrintMonitor2(nullptr, nullptr);
  }
  virtual qv::ModelId modelId() const { return qv::ModelId::kd; }
  void TearDown() override {
    qv::platform::security::actAsUser(std::nullopt);
    lm::unbindMonitor();
    gPort = nullptr;
    qv::platform::clock::setSpeed(1);
  }
  // Waits until the dialog events reach `count`; the events seen.
  std::vector<std::string> dialogEvents(size_t count) {
    std::vector<std::string> got;
    EXPECT_TRUE(eventually([&] {
      auto more = gDialogs.take();
      got.insert(got.end(), more.begin(), more.end());
      return got.size() >= count;
    }));
    return got;
  }
  HANDLE open(const char16_t* name) {
    HANDLE h = nullptr;
    std::u16string n(name), printer(u"kd printer");
    EXPECT_TRUE(table_->pfnOpenPortEx(nullptr, nullptr, n.data(), printer.data(), &h, &below_));
    return h;
  }
  lm::MonitorPort* portObject() { return lm::boundMonitor().ports.front(); }
  // A printer of the machine on USB001 with a queued job; its id.
  DWORD machineJob(DWORD attributes) {
    namespace sp = qv::platform::spooler;
    EXPECT_TRUE(sp::addPort(u"USB001"));
    sp::PrinterSpec p;
    p.name = u"kd printer";
    p.port = u"USB001";
    p.driver = u"kd driver";
    p.attributes = attributes;
    EXPECT_TRUE(sp::addPrinter(p));
    auto id = sp::addJob(u"kd printer", {});
    EXPECT_TRUE(id);
    return id.value_or(0);
  }
  void startJob(HANDLE h, DWORD jobId) {
    std::u16string printer(u"kd printer");
    lm::RawDocInfo doc(u"job");
    ASSERT_TRUE(table_->pfnStartDocPort(h, printer.data(), jobId, 1, doc.bytes()));
  }
  void printerSends(const Bytes& b) {
    std::lock_guard l(port_.m);
    port_.toRead.insert(port_.toRead.end(), b.begin(), b.end());
  }
  // Waits until `pred` holds; the real-time limit only guards against a hang.
  template <class Pred>
  bool eventually(Pred pred) {
    const auto limit = std::chrono::steady_clock::now() + kEventGuard;
    while (std::chrono::steady_clock::now() < limit) {
      if (pred()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return pred();
  }
  // pipeCall on a held clock. A wait that missed its wake-up fails the test
  // after the guard instead of holding it: closing the port ends the wait.
  std::optional<Bytes> heldPipeCall(HANDLE port, const Bytes& request) {
    std::optional<Bytes> got;
    std::atomic<bool> done{false};
    HeldClock held;
    std::thread call([&] {
      got = pipeCall(u"USB001", request);
      done = true;
    });
    if (!eventually([&] { return done.load(); })) {
      ADD_FAILURE() << "a wait missed its wake-up";
      table_->pfnClosePort(port);
    }
    call.join();
    return got;
  }
  bool jobExists(DWORD id) {
    HANDLE h = nullptr;
    std::u16string name(u"kd printer");
    if (!OpenPrinterW(name.data(), &h, nullptr)) return false;
    DWORD needed = 0;
    GetJobW(h, id, 2, nullptr, 0, &needed);
    ClosePrinter(h);
    return needed != 0;
  }

  qv::platform::ScopedMachine machine_;
  FakePort port_;
  MONITOR2 below_ = fakeTable();
  LPMONITOR2 table_ = nullptr;
};

TEST_F(Monitor, TableOffersTheDocumentEntries) {
  EXPECT_EQ(table_->cbSize, 80u);
  EXPECT_EQ(table_->pfnEnumPorts, nullptr);
  EXPECT_EQ(table_->pfnOpenPort, nullptr);
  EXPECT_NE(table_->pfnOpenPortEx, nullptr);
  EXPECT_NE(table_->pfnSendRecvBidiDataFromPort, nullptr);
  EXPECT_EQ(table_->pfnSendRecvBidiDataFromPort(nullptr, 0, nullptr, nullptr, nullptr), 0u);
  EXPECT_FALSE(table_->pfnWritePort(reinterpret_cast<HANDLE>(0x99), nullptr, 0, nullptr));
}

TEST_F(Monitor, TableAnnouncesItsSizeByVersion) {
  qv::platform::system::OsProfile os;
  os.major = 5;
  os.minor = 0;
  qv::platform::system::setOsProfile(os);
  EXPECT_EQ(lm::initializePrintMonitor2(nullptr, nullptr)->cbSize, 76u);
  qv::platform::system::resetOsProfile();
  EXPECT_EQ(lm::initializePrintMonitor2(nullptr, nullptr)->cbSize, 80u);
}

TEST_F(Monitor, TimeOutsFollowTheNameAsGiven) {
  struct Case {
    const char16_t* name;
    COMMTIMEOUTS want;
  };
  const Case cases[] = {{u"USB001", {0, 0, 0, 1, 10000}}, {u"LPT1:", {0, 0, 250, 1, 5}}, {u"lpt1:", {0, 0, 0, 1, 10000}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)));
    HANDLE h = open(c.name);
    const COMMTIMEOUTS got = port_.timeouts;
    EXPECT_EQ(got.ReadTotalTimeoutConstant, c.want.ReadTotalTimeoutConstant);
    EXPECT_EQ(got.WriteTotalTimeoutMultiplier, c.want.WriteTotalTimeoutMultiplier);
    EXPECT_EQ(got.WriteTotalTimeoutConstant, c.want.WriteTotalTimeoutConstant);
    EXPECT_EQ(portObject()->status->lpt, c.want.WriteTotalTimeoutConstant == 5);
    EXPECT_TRUE(table_->pfnClosePort(h));
    port_.closed = false;
  }
}

TEST_F(Monitor, WriteWithoutStatusThreadPassesThrough) {
  HANDLE h = open(u"USB001");
  Bytes data(20000, 0x11);
  DWORD w = 0;
  ASSERT_TRUE(table_->pfnWritePort(h, data.data(), 20000, &w));
  EXPECT_EQ(w, 20000u);
  EXPECT_EQ(port_.writeSizes, std::vector<DWORD>{20000});
  EXPECT_TRUE(table_->pfnClosePort(h));
  EXPECT_EQ(port_.callsAfterClose, 0);
}

// A job: the start and report commands, four 4096-byte pieces per call,
// and a job without the end-of-document command flushed by 64 zero blocks.
TEST_F(Monitor, JobWritesFourPiecesAndFlushesAnIncompleteJob) {
  HANDLE h = open(u"USB001");
  std::u16string printer(u"kd printer");
  lm::RawDocInfo doc(u"job");
  ASSERT_TRUE(table_->pfnStartDocPort(h, printer.data(), 7, 1, doc.bytes()));
  const Bytes start = {0xA5, 0x00, 0x05, 0x50, 0xE0, 0x83, 0x00, 0x01};
  const Bytes report = {0xA5, 0x00, 0x06, 0x50, 0xE0, 0x73, 0x01, 0x01, 0x10};
  {
    std::lock_guard l(port_.m);
    ASSERT_GE(port_.written.size(), start.size() + report.size());
    EXPECT_TRUE(std::equal(start.begin(), start.end(), port_.written.begin()));
    EXPECT_TRUE(std::equal(report.begin(), report.end(), port_.written.begin() + start.size()));
    port_.written.clear();
    port_.writeSizes.clear();
  }
  Bytes data(20000, 0x11);
  DWORD w = 0;
  ASSERT_TRUE(table_->pfnWritePort(h, data.data(), 20000, &w));
  EXPECT_EQ(w, 16384u);
  EXPECT_EQ(port_.writeSizes, (std::vector<DWORD>{4096, 4096, 4096, 4096}));
  ASSERT_TRUE(table_->pfnWritePort(h, data.data() + w, 20000 - w, &w));
  EXPECT_EQ(w, 3616u);
  EXPECT_TRUE(table_->pfnEndDocPort(h));
  {
    std::lock_guard l(port_.m);
    const size_t zeros = std::count(port_.written.begin() + 20000, port_.written.end(), BYTE{0});
    EXPECT_GE(zeros, 64u * 2048u);
    EXPECT_EQ(lm::boundMonitor().ports.front()->docFlags & lm::kDocOpen, 0u);
  }
  EXPECT_TRUE(table_->pfnClosePort(h));
  EXPECT_EQ(port_.callsAfterClose, 0);
}

TEST(PacketQueue, KeepsTheFiveNewestAndDropsWhatExceedsASlot) {
  lm::PacketQueue<64> q;
  for (BYTE i = 0; i < 6; ++i) EXPECT_TRUE(q.push(Bytes{0xA5, 0x00, 0x02, 0x00, i}));
  EXPECT_EQ(q.count(), 5u);
  EXPECT_EQ(q.front()[4], 1);  // the first was overwritten
  EXPECT_TRUE(q.push(Bytes(64, 0xA5)));
  EXPECT_FALSE(q.push(Bytes(65, 0xA5)));
  std::array<BYTE, 64> out{};
  q.popInto(out, false);
  EXPECT_EQ(out[4], 2);
  EXPECT_EQ(q.count(), 4u);
}

// Taking a reply to one request leaves the replies to others in their order.
TEST(PacketQueue, TakesTheFirstPacketAskedForWhereverItStands) {
  lm::PacketQueue<64> q;
  for (BYTE i = 0; i < 4; ++i) EXPECT_TRUE(q.push(Bytes{0xA5, 0x00, 0x02, 0x00, i}));
  auto is = [](BYTE v) { return [v](std::span<const BYTE> p) { return p[4] == v; }; };
  std::array<BYTE, 64> out{};
  size_t n = 0;
  ASSERT_TRUE(q.takeFirst(is(2), out, &n));
  EXPECT_EQ(n, 5u);
  EXPECT_EQ(out[4], 2);
  EXPECT_FALSE(q.takeFirst(is(2), out, &n));
  q.dropIf(is(0));
  EXPECT_EQ(q.count(), 2u);
  for (BYTE want : {1, 3}) {
    EXPECT_EQ(q.front()[4], want);
    q.popInto(out, false);
  }
  EXPECT_EQ(q.count(), 0u);
  // Freed slots serve new packets once more.
  for (BYTE i = 0; i < 5; ++i) EXPECT_TRUE(q.push(Bytes{0xA5, 0x00, 0x02, 0x00, i}));
  EXPECT_EQ(q.front()[4], 0);
}

// Status packet bytes: F0 73 01 at 4, flush state at 18, condition at 22..23.
Bytes status(BYTE a, BYTE b, BYTE flush = 0) {
  Bytes p(24, 0);
  p[0] = 0xA5, p[2] = 21, p[4] = 0xF0, p[5] = 0x73, p[6] = 0x01, p[18] = flush, p[22] = a, p[23] = b;
  return p;
}

TEST(ClassifyStatus, ReadsEveryCandidateWithinItsBytes) {
  Bytes complete = {0xA5, 0x00, 0x17, 0x00, 0x05, 0x02, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00};
  complete.resize(26, 0xFF);
  Bytes cutStatus = status(0x80, 0x01);
  cutStatus.resize(20);
  Bytes two = status(0x80, 0x02);
  const Bytes abort = {0xA5, 0x00, 0x05, 0x00, 0xFF, 0x01, 0x00, 0x00};
  two.insert(two.end(), abort.begin(), abort.end());
  struct Case {
    const char* name;
    Bytes bytes;
    lm::ClassifyOptions options;
    DWORD want;
  };
  const Case cases[] = {
      {"ready", status(0, 0), {}, lm::STATUS_READY},
      {"ready held", status(0, 0), {false, true}, 0},
      {"paper out", status(0x80, 0x01), {}, lm::STATUS_PAPER_OUT},
      {"jam", status(0x80, 0x02), {}, lm::STATUS_PAPER_JAM},
      {"second tray without the rule", status(0x80, 0x04), {}, 0},
      {"second tray", status(0x80, 0x04), {true, false}, lm::STATUS_PAPER_OUT_2},
      {"cancel", status(0x80, 0x05), {}, lm::STATUS_CANCEL},
      {"failure", status(0x20, 0x00), {}, lm::STATUS_FAILURE},
      {"cancel done", {0xA5, 0x00, 0x09, 0x00, 0xF0, 0x73, 0x01, 0x00, 0x08, 0x01, 0x00, 0x00}, {}, lm::STATUS_CANCEL_DONE},
      {"job complete", complete, {}, lm::STATUS_JOB_COMPLETE},
      {"no job", {0xA5, 0x00, 0x06, 0x00, 0x05, 0x02, 0x00, 0x00, 0x01}, {}, lm::STATUS_NO_JOB},
      {"abort", abort, {}, lm::STATUS_ABORT},
      {"two packets", two, {}, lm::STATUS_PAPER_JAM | lm::STATUS_ABORT},
      {"status cut short", cutStatus, {}, 0},
      {"start byte at the end", {0x00, 0xA5, 0x00}, {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(lm::ClassifyStatus(c.bytes, c.options), c.want);
  }
}

// The reader: bytes before a start byte dropped, two packets in one read
// filed apart, a piece longer than 64 bytes dropped whole, a continued
// reply joined, statuses to the short queue.
TEST_F(Monitor, ReaderCutsJoinsAndFilesPackets) {
  open(u"USB001");
  lm::PortStatus& st = *portObject()->status;
  Bytes in = {0x00, 0x13, 0xA5, 0x00, 0x03, 0x00, 0x01, 0x7E, 0xA5, 0x00, 0x03, 0x00, 0x03, 0x7F};
  Bytes longPiece = {0xA5, 0x00, 0x61, 0x00, 0x02};  // 100 bytes
  longPiece.resize(100, 0x11);
  in.insert(in.end(), longPiece.begin(), longPiece.end());
  const Bytes first = {0xA5, 0x00, 0x04, 0x70, 0xE0, 0x01, 0x02};  // continued
  const Bytes second = {0xA5, 0x00, 0x04, 0x50, 0xE0, 0x03, 0x04};
  in.insert(in.end(), first.begin(), first.end());
  in.insert(in.end(), second.begin(), second.end());
  const Bytes s = status(0x80, 0x01);
  in.insert(in.end(), s.begin(), s.end());
  {
    std::lock_guard l(port_.m);
    port_.toRead.assign(in.begin(), in.end());
  }
  st.readingEnabled = true;
  EXPECT_TRUE(eventually([&] {
    lm::Hold h(st.queueLock);
    return st.longQueue.count() == 3 && st.shortQueue.count() == 1;
  }));
  std::array<BYTE, 2048> out{};
  size_t n = 0;
  ASSERT_TRUE(st.dequeueLong(out, &n));
  EXPECT_EQ(Bytes(out.begin(), out.begin() + n), (Bytes{0xA5, 0x00, 0x03, 0x00, 0x01, 0x7E}));
  ASSERT_TRUE(st.dequeueLong(out, &n));
  EXPECT_EQ(Bytes(out.begin(), out.begin() + n), (Bytes{0xA5, 0x00, 0x03, 0x00, 0x03, 0x7F}));
  EXPECT_FALSE(st.dequeueLong(std::span<BYTE>(out.data(), 8), &n));
  EXPECT_EQ(n, 9u);  // too little room: reported, left queued
  ASSERT_TRUE(st.dequeueLong(out, &n));
  EXPECT_EQ(Bytes(out.begin(), out.begin() + n), (Bytes{0xA5, 0x00, 0x06, 0x50, 0xE0, 0x01, 0x02, 0x03, 0x04}));
  ASSERT_TRUE(st.dequeueShort(out, &n));
  EXPECT_EQ(n, 24u);
  EXPECT_FALSE(st.dequeueLong(out, &n)) << "the long piece was filed";
}

// Requests over the port's real pipe.
std::optional<Bytes> pipeCall(std::u16string_view port, const Bytes& request) {
  qv::drv::PipeName name;
  if (!name.Build(port)) return std::nullopt;
  // The server may not serve yet; the real-time limit only guards against a hang.
  HANDLE h = INVALID_HANDLE_VALUE;
  for (const auto limit = std::chrono::steady_clock::now() + kEventGuard;
       h == INVALID_HANDLE_VALUE && std::chrono::steady_clock::now() < limit;) {
    h = CreateFileW(name.pipe.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (h == INVALID_HANDLE_VALUE) return std::nullopt;
  DWORD n = 0;
  WriteFile(h, request.data(), static_cast<DWORD>(request.size()), &n, nullptr);
  Bytes reply(4200);
  DWORD got = 0;
  while (ReadFile(h, reply.data() + got, static_cast<DWORD>(reply.size()) - got, &n, nullptr) && n) got += n;
  CloseHandle(h);
  if (!got) return std::nullopt;
  reply.resize(got);
  return reply;
}

Bytes code(DWORD c, std::initializer_list<DWORD> more = {}) {
  Bytes b;
  for (DWORD v : std::initializer_list<DWORD>{c})
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<BYTE>(v >> (8 * i)));
  for (DWORD v : more)
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<BYTE>(v >> (8 * i)));
  return b;
}

Bytes withText(Bytes b, std::u16string_view s, bool nul = true) {
  for (char16_t c : s) b.insert(b.end(), {static_cast<BYTE>(c), static_cast<BYTE>(c >> 8)});
  if (nul) b.insert(b.end(), {0, 0});
  return b;
}

Bytes append(Bytes b, const Bytes& tail) {
  b.insert(b.end(), tail.begin(), tail.end());
  return b;
}

TEST_F(Monitor, MalformedRequestsGetTheirAnswerOrNone) {
  HANDLE h = open(u"USB001");
  port_.replyBytes = 30;
  port_.answersPing = false;  // so no ping's reply waits in the queue for the next fetch
  port_.jobDone = true;
  const Bytes query = {0xA5, 0x00, 0x06, 0x50, 0xE0, 0x73, 0x01, 0x01, 0x10};
  struct Case {
    const char* name;
    Bytes request;
    std::optional<Bytes> want;
    size_t wantSize = 0;  // checked instead when set
  };
  const Case cases[] = {
      {"under 4 bytes", {0xE9, 0x03}, std::nullopt},
      {"1001 code only", code(1001), code(1007, {0})},
      {"1002 code only", code(1002), code(1007, {0})},
      {"1001 name without NUL", withText(code(1001), u"kd printer", false), code(1010, {0})},
      {"1002 path without NUL", withText(withText(code(1002), u"kd printer"), u"C:\\x", false), code(1010, {0})},
      {"1002 outside the driver files", withText(withText(code(1002), u"kd printer"), u"C:\\boot.ini"),
       code(1010, {0})},
      {"1003 room under 8", append(withText(code(1003, {4}), u"kd printer"), query), std::nullopt},
      {"1003 room 8", append(withText(code(1003, {8}), u"kd printer"), query), code(1006, {0})},
      {"1003 without a packet", withText(code(1003, {2048}), u"kd printer"), code(1011, {0})},
      {"1004 room 0", code(1004, {0}), code(1006, {0})},
      {"1004 nothing queued", code(1004, {2048}), code(1011)},
      {"1004 room wrapping", code(1004, {0xFFFFFFFE}), code(1011)},
      {"unknown code", code(1005), std::nullopt},
      {"1003 30-byte reply", append(withText(code(1003, {2048}), u"kd printer"), query), std::nullopt, 34},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // An exchange the printer answers gets its reply however long the
    // reader waits for a processor; on the fast clock its 10 s would be
    // 50 ms. The job's end is answered too, so the exchange's document ends
    // on events alone.
    const auto got = c.wantSize ? heldPipeCall(h, c.request) : pipeCall(u"USB001", c.request);
    if (c.wantSize) {
      ASSERT_TRUE(got);
      EXPECT_EQ(got->size(), c.wantSize);
      EXPECT_EQ(Bytes(got->begin(), got->begin() + 4), code(1006));
    } else {
      EXPECT_EQ(got, c.want);
    }
    lm::Hold l(portObject()->docLock);
    EXPECT_EQ(portObject()->docFlags & lm::kDocOpen, 0u);
  }
  EXPECT_TRUE(table_->pfnClosePort(h));
  EXPECT_EQ(port_.callsAfterClose, 0);
}

// A printer late with its reply sends it when the next request comes: the
// exchange answers each request with its own reply, not the oldest packet.
TEST_F(Monitor, AnExchangeIsAnsweredByTheReplyToItsOwnRequest) {
  HANDLE h = open(u"USB001");
  port_.answersPing = false;
  port_.jobDone = true;  // each exchange's document ends on events alone
  const Bytes fileQuery = {0xA5, 0x00, 0x06, 0x50, 0x05, 0x00, 0x00, 0x00, 0x00};
  const Bytes setWanted = {0xA5, 0x00, 0x0B, 0x50, 0xE0, 0x81, 0x00, 0x01, 0x00, 0x01, 0x00, 0x14, 0x01, 0x00};
  const Bytes attributeQuery = {0xA5, 0x00, 0x07, 0x50, 0xE0, 0x81, 0x00, 0x02, 0x00, 0x11};
  // A status reply whose printer asked for the host's values, a job-end
  // reply and a reply to one attribute.
  const Bytes lateStatus = {0xA5, 0x00, 0x0B, 0x00, 0xE0, 0x81, 0x00, 0xFF, 0x00, 0x01, 0x00, 0x14, 0x01, 0x01};
  const Bytes lateJob = {0xA5, 0x00, 0x06, 0x00, 0x05, 0x02, 0x00, 0x00, 0x01};
  const Bytes lateAttribute = {0xA5, 0x00, 0x09, 0x00, 0xE0, 0x81, 0x00, 0x02, 0x00, 0x11, 0x01, 0x04};
  auto echo = [](Bytes b) {
    b[3] = 0x00;
    return b;
  };
  struct Case {
    const char* name;
    Bytes late;
    Bytes request;
  };
  const Case cases[] = {
      {"a set after a status query", lateStatus, setWanted},
      {"a file query after a job query, a status query and an attribute query",
       append(append(lateJob, lateStatus), lateAttribute), fileQuery},
      {"an attribute query after a set and a job query", append(echo(setWanted), lateJob), attributeQuery},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      std::lock_guard l(port_.m);
      port_.late = c.late;
      port_.lateBefore = c.request;
      port_.lateBefore[3] |= 0x10;
    }
    EXPECT_EQ(heldPipeCall(h, append(withText(code(1003, {2048}), u"kd printer"), c.request)),
              append(code(1006), echo(c.request)));
  }
  EXPECT_TRUE(table_->pfnClosePort(h));
}

// Whether `wire` holds each of `packets`, one after the other.
bool sentInOrder(const Bytes& wire, const std::vector<Bytes>& packets) {
  auto at = wire.begin();
  for (const Bytes& p : packets) {
    at = std::search(at, wire.end(), p.begin(), p.end());
    if (at == wire.end()) return false;
    at += static_cast<std::ptrdiff_t>(p.size());
  }
  return true;
}

// A pipe exchange and a whole job, with every wait of that road ending on
// what it waits for. The clock is stopped, so the pauses the monitor keeps
// (the reset at a document's start, the 3500 ms between the start and
// report commands) take no time, and slowed a thousandfold, so a wait that
// missed its wake-up would hold the road for a quarter of an hour at least.
TEST_F(Monitor, TheRoadOfAJobWaitsOnlyForWhatItWaitsFor) {
  const DWORD job = machineJob(PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_ENABLE_BIDI);
  HANDLE h = open(u"USB001");
  port_.jobDone = true;
  const Bytes attributeQuery = {0xA5, 0x00, 0x07, 0x50, 0xE0, 0x81, 0x00, 0x02, 0x00, 0x11};
  Bytes data(100, 0x11);
  data.insert(data.end(), lm::kEndOfDocument.begin(), lm::kEndOfDocument.end());
  std::optional<Bytes> reply;
  BOOL started = FALSE, ended = FALSE;
  std::atomic<bool> done{false};
  {
    HeldClock held;
    std::thread road([&] {
      reply = pipeCall(u"USB001", append(withText(code(1003, {2048}), u"kd printer"), attributeQuery));
      std::u16string printer(u"kd printer");
      lm::RawDocInfo doc(u"job");
      started = table_->pfnStartDocPort(h, printer.data(), job, 1, doc.bytes());
      DWORD w = 0;
      if (started && table_->pfnWritePort(h, data.data(), static_cast<DWORD>(data.size()), &w))
        ended = table_->pfnEndDocPort(h);
      done = true;
    });
    EXPECT_TRUE(eventually([&] { return done.load(); })) << "a wait missed its wake-up";
    EXPECT_TRUE(table_->pfnClosePort(h));  // ends a wait still held
    road.join();
  }
  Bytes answer = attributeQuery;
  answer[3] = 0x00;
  EXPECT_EQ(reply, append(code(1006), answer));
  EXPECT_TRUE(started);
  EXPECT_TRUE(ended);
  const Bytes start = {0xA5, 0x00, 0x05, 0x50, 0xE0, 0x83, 0x00, 0x01};
  const Bytes report = {0xA5, 0x00, 0x06, 0x50, 0xE0, 0x73, 0x01, 0x01, 0x10};
  const Bytes jobEndQuery = {0xA5, 0x00, 0x08, 0x50, 0x05, 0x02, 0x00, 0x00, 0x00, 0x00, 0x01};
  std::lock_guard l(port_.m);
  EXPECT_TRUE(sentInOrder(port_.written, {attributeQuery, Bytes(lm::kEndQuery.begin(), lm::kEndQuery.end()),
                                          jobEndQuery, start, report, data,
                                          Bytes(lm::kEndQuery.begin(), lm::kEndQuery.end()), jobEndQuery,
                                          Bytes(lm::kEndPacket.begin(), lm::kEndPacket.end())}));
}

TEST_F(Monitor, RawWriteIsBusyWhileAJobHoldsThePort) {
  HANDLE h = open(u"USB001");
  std::u16string printer(u"kd printer");
  lm::RawDocInfo doc(u"job");
  ASSERT_TRUE(table_->pfnStartDocPort(h, printer.data(), 7, 1, doc.bytes()));
  EXPECT_EQ(pipeCall(u"USB001", append(withText(code(1001), u"kd printer"), {1, 2, 3})), code(1009, {0}));
  EXPECT_EQ(pipeCall(u"USB001", append(withText(code(1003, {2048}), u"kd printer"),
                                       {0xA5, 0x00, 0x05, 0x50, 0xE0, 0x83, 0x00, 0x01})),
            code(1009, {0}));
  // Closing with the job open: every thread joined before the port below closes.
  EXPECT_TRUE(table_->pfnClosePort(h));
  EXPECT_EQ(port_.callsAfterClose, 0);
}

// A raw write goes to the printer only when it leaves the printer where a
// command is due: otherwise the next job's bytes would be read as its rest.
TEST_F(Monitor, RawWriteLeavingThePrinterInsideADocumentIsRefused) {
  HANDLE h = open(u"USB001");
  const Bytes packet = {0xA5, 0x00, 0x05, 0x40, 0xE0, 0x83, 0x00, 0x01};
  const Bytes end = {0x1B, 0x2A, 0x82, 0x00, 0x00, 0x00, 0x00, 0xAC};
  const Bytes document = append(Bytes(100, 0x41), end);
  struct Case {
    const char* name;
    Bytes data;
    bool sent;
  };
  const Case cases[] = {
      {"a packet and padding", append(packet, {0, 0, 0}), true},
      {"a document with its end, then a packet", append(append(packet, document), packet), true},
      {"100 bytes without the end", Bytes(100, 0x41), false},
      {"a document, then a second without its end", append(document, {0x1B, 0x40}), false},
      {"the end cut short", append(Bytes(10, 0x41), Bytes(end.begin(), end.end() - 1)), false},
      {"a packet cut short", Bytes(packet.begin(), packet.end() - 1), false},
      {"a packet head cut short", {0x00, 0xA5, 0x00}, false},
      {"a start byte of no packet opens a document", {0xA5, 0x00, 0x01, 0x40}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      std::lock_guard l(port_.m);
      port_.written.clear();
    }
    const auto got = pipeCall(u"USB001", append(withText(code(1001), u"kd printer"), c.data));
    std::lock_guard l(port_.m);
    const bool reached =
        std::search(port_.written.begin(), port_.written.end(), c.data.begin(), c.data.end()) != port_.written.end();
    EXPECT_EQ(got, code(c.sent ? 1007 : 1010, {c.sent ? static_cast<DWORD>(c.data.size()) : 0}));
    EXPECT_EQ(reached, c.sent);
  }
  // A refusal gives the port back: a job may start.
  std::u16string printer(u"kd printer");
  lm::RawDocInfo doc(u"job");
  EXPECT_TRUE(table_->pfnStartDocPort(h, printer.data(), 7, 1, doc.bytes()));
  EXPECT_TRUE(table_->pfnEndDocPort(h));
  EXPECT_TRUE(table_->pfnClosePort(h));
}

TEST_F(Monitor, ClosePortDuringAnExchangeJoinsBeforeClosingBelow) {
  HANDLE h = open(u"USB001");
  // A printer that never answers keeps the request waiting for its reply.
  below_.pfnWritePort = [](HANDLE, LPBYTE b, DWORD n, LPDWORD w) -> BOOL {
    std::lock_guard l(gPort->m);
    gPort->touch();
    gPort->written.insert(gPort->written.end(), b, b + n);
    *w = n;
    return TRUE;
  };
  const Bytes request = {0xA5, 0x00, 0x06, 0x50, 0xE0, 0x73, 0x01, 0x01, 0x10};
  std::thread client([&] { pipeCall(u"USB001", append(withText(code(1003, {2048}), u"kd printer"), request)); });
  // Closed once the request went out and its reply is awaited, not before
  // the client even reached the pipe.
  EXPECT_TRUE(eventually([&] {
    std::lock_guard l(port_.m);
    return sentInOrder(port_.written, {request});
  }));
  EXPECT_TRUE(table_->pfnClosePort(h));
  client.join();
  EXPECT_EQ(port_.callsAfterClose, 0);
}

// Paper out shows its dialog; a ready status of a flushed job (byte 18 = 3)
// turns it into the cancel dialog, which a printer-side cancel neither
// closes nor answers with a second deletion; a plain ready closes a
// paper-out dialog.
TEST_F(Monitor, StatusThreadShowsReplacesAndClosesDialogs) {
  const DWORD job = machineJob(PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_ENABLE_BIDI);
  HANDLE h = open(u"USB001");
  startJob(h, job);
  auto shown = [&](std::vector<std::string> want) {
    std::vector<std::string> got;
    const bool ok = eventually([&] {
      auto more = gDialogs.take();
      got.insert(got.end(), more.begin(), more.end());
      return got.size() >= want.size();
    });
    EXPECT_TRUE(ok);
    return got;
  };
  printerSends(status(0x80, 0x01));
  EXPECT_EQ(shown({"show 255"}), (std::vector<std::string>{"show 255"}));
  printerSends(status(0x00, 0x00));
  EXPECT_EQ(shown({"close"}), (std::vector<std::string>{"close"}));
  printerSends(status(0x80, 0x01));
  EXPECT_EQ(shown({"show 255"}), (std::vector<std::string>{"show 255"}));
  printerSends(status(0x00, 0x00, 3));
  EXPECT_EQ(shown({"close", "show 252"}), (std::vector<std::string>{"close", "show 252"}));
  printerSends(status(0x80, 0x05));
  printerSends(status(0x00, 0x00));  // kd: no ready while the cancel dialog waits
  lm::PortStatus& st = *portObject()->status;
  EXPECT_TRUE(eventually([&] {
    lm::Hold l(st.queueLock);
    return st.shortQueue.count() == 0;
  }));
  Sleep(3000);
  EXPECT_TRUE(gDialogs.take().empty());
  EXPECT_TRUE(jobExists(job)) << "a printer-side cancel with the cancel dialog open deletes nothing";
  EXPECT_TRUE(table_->pfnClosePort(h));
  EXPECT_EQ(port_.callsAfterClose, 0);
}

// A job cancelled from the paper-out dialog cannot be flushed while the
// printer has no paper: every zero block it refuses leaves the flush where
// it was and brings the cancel dialog back once the person has closed it,
// for as long as the paper stays out. Paper loaded, the 64 blocks go out and
// the job ends.
TEST_F(Monitor, CancelledJobWithoutPaperKeepsAskingUntilPaperIsLoaded) {
  const DWORD job = machineJob(PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_ENABLE_BIDI);
  HANDLE h = open(u"USB001");
  startJob(h, job);
  Bytes data(100, 0x11);
  DWORD w = 0;
  ASSERT_TRUE(table_->pfnWritePort(h, data.data(), static_cast<DWORD>(data.size()), &w));
  lm::PortStatus& st = *portObject()->status;
  // The person chose Cancel Printing in the paper-out dialog and closed the
  // cancel dialog that followed.
  st.dialog.dialogId = 252;
  st.dialog.cancelling = 1;
  {
    std::lock_guard l(port_.m);
    port_.outOfPaper = true;
    port_.writeSizes.clear();
  }
  gDialogs.take();
  std::atomic<bool> ended{false};
  std::thread endDoc([&] {
    EXPECT_TRUE(table_->pfnEndDocPort(h));
    ended = true;
  });
  for (int again = 0; again < 3; ++again) {
    SCOPED_TRACE(again);
    if (again > 0) st.dialog.dialogWindow = nullptr;  // closed again
    EXPECT_EQ(dialogEvents(1), std::vector<std::string>{"show 252"});
    EXPECT_FALSE(ended.load());
  }
  {
    std::lock_guard l(port_.m);
    EXPECT_TRUE(port_.writeSizes.empty()) << "no block reached the printer";
    port_.outOfPaper = false;
  }
  st.dialog.dialogWindow = nullptr;
  endDoc.join();
  std::lock_guard l(port_.m);
  EXPECT_EQ(std::count(port_.writeSizes.begin(), port_.writeSizes.end(), DWORD{2048}), 64)
      << "every zero block counted once it was taken";
}

TEST_F(Monitor, JamDeletesTheJobAndShowsItsDialog) {
  const DWORD job = machineJob(PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_ENABLE_BIDI);
  HANDLE h = open(u"USB001");
  startJob(h, job);
  printerSends(status(0x80, 0x02));
  EXPECT_TRUE(eventually([&] { return !jobExists(job); }));
  std::vector<std::string> got;
  EXPECT_TRUE(eventually([&] {
    auto more = gDialogs.take();
    got.insert(got.end(), more.begin(), more.end());
    return !got.empty();
  }));
  EXPECT_EQ(got, std::vector<std::string>{"show 253"});
  EXPECT_EQ(portObject()->status->dialog.cancelling.load(), 1u);
  EXPECT_TRUE(table_->pfnClosePort(h));
}

// On a local bidirectional printer the job's end is its last 8 bytes, even
// when the end-of-document command is split over two writes: no flush.
TEST_F(Monitor, EndOfDocumentSplitOverWritesEndsTheJobWhole) {
  const DWORD job = machineJob(PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_ENABLE_BIDI);
  HANDLE h = open(u"USB001");
  startJob(h, job);
  Bytes first(100, 0x11);
  first.insert(first.end(), {0x1B, 0x2A, 0x82, 0x00});
  Bytes second = {0x00, 0x00, 0x00, 0xAC};
  DWORD w = 0;
  ASSERT_TRUE(table_->pfnWritePort(h, first.data(), static_cast<DWORD>(first.size()), &w));
  ASSERT_TRUE(table_->pfnWritePort(h, second.data(), static_cast<DWORD>(second.size()), &w));
  EXPECT_TRUE(table_->pfnEndDocPort(h));
  {
    std::lock_guard l(port_.m);
    EXPECT_EQ(std::search_n(port_.written.begin(), port_.written.end(), 2048, BYTE{0}), port_.written.end())
        << "no zero block was written";
  }
  EXPECT_TRUE(table_->pfnClosePort(h));
}

// Only a name beginning with "LPT" as given is written in 256-byte slices.
// A slice that holds the port longer than its bytes allow is a stalled
// printer: the write ends there, with the bytes written so far. The slices are timed by the test's own
// ticks, so a busy machine cannot make a stall of a fast write.
DWORD steadyTicks() { return 1000; }
DWORD slowTicks() {
  static std::atomic<DWORD> ticks{0};
  return ticks += 1000;
}

TEST_F(Monitor, LptSlicesFollowTheNameAsGiven) {
  struct Case {
    const char16_t* name;
    DWORD (*ticks)();
    std::vector<DWORD> want;
  };
  const Case cases[] = {
      {u"LPT1:", steadyTicks, {256, 256, 256, 232}}, {u"lpt1:", slowTicks, {1000}}, {u"LPT1:", slowTicks, {256}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)));
    HANDLE h = open(c.name);
    portObject()->status->lptTicks = c.ticks;
    startJob(h, 0);
    {
      std::lock_guard l(port_.m);
      port_.writeSizes.clear();
    }
    Bytes data(1000, 0x11);
    DWORD w = 0;
    EXPECT_TRUE(table_->pfnWritePort(h, data.data(), 1000, &w));
    DWORD sum = 0;
    {
      std::lock_guard l(port_.m);
      EXPECT_EQ(port_.writeSizes, c.want);
      for (DWORD n : port_.writeSizes) sum += n;
    }
    EXPECT_EQ(w, sum);
    EXPECT_TRUE(table_->pfnClosePort(h));
    port_.closed = false;
  }
}

// A printer that never answers: the status thread gives up 10 passes after
// the end of the document and EndDocPort returns.
TEST_F(Monitor, SilentPrinterLetsTheJobEnd) {
  const DWORD job = machineJob(PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_ENABLE_BIDI);
  port_.silent = true;
  HANDLE h = open(u"USB001");
  startJob(h, job);
  Bytes data(1000, 0x11);
  data.insert(data.end(), {0x1B, 0x2A, 0x82, 0x00, 0x00, 0x00, 0x00, 0xAC});
  DWORD w = 0;
  ASSERT_TRUE(table_->pfnWritePort(h, data.data(), static_cast<DWORD>(data.size()), &w));
  EXPECT_TRUE(table_->pfnEndDocPort(h));
  EXPECT_FALSE(portObject()->status->statusRunning.load());
  EXPECT_TRUE(table_->pfnClosePort(h));
}

// A refused start asks the user: retry starts again, cancel records the
// choice for the rendering plug-in and gives up.
TEST_F(Monitor, RefusedStartAsksUntilCancelled) {
  static std::vector<INT> answers;
  answers = {1, 1, 2};
  lm::MonitorModule module;
  module.rules = &qv::monitorRules(qv::ModelId::kd);
  module.ui = recordingUi();
  module.ui.showCommNotAvail = [](HWND, LPCWSTR) -> INT {
    const INT a = answers.front();
    answers.erase(answers.begin());
    return a;
  };
  lm::bindMonitor(module);
  table_ = lm::initializePrintMonitor2(nullptr, nullptr);
  const DWORD job = machineJob(PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_ENABLE_BIDI);
  port_.failStarts = 100;
  HANDLE h = open(u"USB001");
  std::u16string printer(u"kd printer");
  lm::RawDocInfo doc(u"job");
  EXPECT_FALSE(table_->pfnStartDocPort(h, printer.data(), job, 1, doc.bytes()));
  EXPECT_TRUE(answers.empty());
  EXPECT_EQ(port_.startDocs, 4);  // the first and one after each answer
  EXPECT_EQ(portObject()->docFlags & lm::kDocOpen, 0u) << "a failed start leaves the port free";
  // The exchange's own document never asks.
  answers = {2};
  lm::RawDocInfo bidi(lm::kBidiDocument);
  portObject()->release();
  EXPECT_FALSE(portObject()->startDocCore(printer.data(), 0, 1, bidi.bytes(), true));
  EXPECT_EQ(answers.size(), 1u);
  EXPECT_TRUE(table_->pfnClosePort(h));
}

// 1002 sends only files of the driver folder the client may read, of a
// printer on this port, opened before the answer.
TEST_F(Monitor, SendFileIsConfinedToTheDriverFiles) {
  machineJob(PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_ENABLE_BIDI);
  const std::string dir = "C:\\WINDOWS\\system32\\spool\\drivers\\w32x86\\3\\";
  machine_.writeFile(dir + "clean.cmd", std::string("\x1B\x2A\x82\x00\x00\x00\x00\xAC", 8));
  machine_.writeFile("C:\\secret.txt", std::string("secret"));
  // Links in the folder leading out of it.
  namespace fs = std::filesystem;
  fs::create_symlink(machine_.hostPath("C:\\secret.txt"), machine_.hostPath(dir + "linked.cmd"));
  fs::create_directory_symlink(machine_.hostPath("C:\\"), machine_.hostPath(dir + "up"));
  HANDLE h = open(u"USB001");
  struct Case {
    const char* name;
    std::u16string printer, path;
    DWORD want;
  };
  const std::u16string inside = u"C:\\WINDOWS\\system32\\spool\\drivers\\w32x86\\3\\clean.cmd";
  const Case cases[] = {
      {"outside", u"kd printer", u"C:\\secret.txt", 1010},
      {"climbing out", u"kd printer", u"C:\\WINDOWS\\system32\\spool\\drivers\\w32x86\\3\\..\\..\\..\\..\\..\\..\\secret.txt", 1010},
      {"missing", u"kd printer", u"C:\\WINDOWS\\system32\\spool\\drivers\\w32x86\\3\\none.cmd", 1010},
      {"a link out of the folder", u"kd printer", u"C:\\WINDOWS\\system32\\spool\\drivers\\w32x86\\3\\linked.cmd", 1010},
      {"through a linked folder", u"kd printer", u"C:\\WINDOWS\\system32\\spool\\drivers\\w32x86\\3\\up\\secret.txt", 1010},
      {"the folder itself", u"kd printer", u"C:\\WINDOWS\\system32\\spool\\drivers\\w32x86\\3", 1010},
      {"printer not on this port", u"other printer", inside, 1010},
      {"inside", u"kd printer", inside, 1007},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(pipeCall(u"USB001", withText(withText(code(1002), c.printer), c.path)), code(c.want, {0}));
  }
  EXPECT_TRUE(eventually([&] {
    std::lock_guard l(port_.m);
    const Bytes eod = {0x1B, 0x2A, 0x82, 0x00, 0x00, 0x00, 0x00, 0xAC};
    return std::search(port_.written.begin(), port_.written.end(), eod.begin(), eod.end()) != port_.written.end();
  }));
  EXPECT_TRUE(table_->pfnClosePort(h));
  EXPECT_EQ(port_.callsAfterClose, 0);

  // A file someone else owns, readable to all: the monitor, acting as a
  // test's second user, finds the test's file another user's (run as root,
  // the file is given to a third user, since the system's files are
  // trusted).
  const uint32_t second = ::geteuid() == 65533 ? 65532 : 65533;
  const std::string foreign = machine_.writeFile(dir + "foreign.cmd", std::string("\x1B\x2A", 2));
  ASSERT_EQ(::chmod(foreign.c_str(), 0644), 0);
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
  }
  qv::platform::security::actAsUser(second);
  h = open(u"USB001");
  EXPECT_EQ(pipeCall(u"USB001", withText(withText(code(1002), u"kd printer"),
                                         u"C:\\WINDOWS\\system32\\spool\\drivers\\w32x86\\3\\foreign.cmd")),
            code(1010, {0}));
  EXPECT_TRUE(table_->pfnClosePort(h));
  qv::platform::security::actAsUser(std::nullopt);
}

// 1002 opens the file once and sends what it checked: the file the path
// names when the printer's document starts (another file put in its place,
// here a link out of the folder) is not what goes to the printer, and
// nothing opens the checked file a second time.
TEST_F(Monitor, ASentFileIsOpenedOnceAndIsTheFileChecked) {
  machineJob(PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_ENABLE_BIDI);
  const std::string dir = "C:\\WINDOWS\\system32\\spool\\drivers\\w32x86\\3\\";
  const Bytes clean = {0x1B, 0x2A, 0x82, 0x00, 0x00, 0x00, 0x00, 0xAC};
  const std::string checked = machine_.writeFile(dir + "clean.cmd", std::string(clean.begin(), clean.end()));
  const std::string secret = machine_.writeFile("C:\\secret.txt", std::string("secret bytes"));
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0) << "no inotify to count the opens with";
  // Closes watched too: the system folds two like events in a row into one.
  ASSERT_GE(::inotify_add_watch(watch, checked.c_str(), IN_OPEN | IN_CLOSE_NOWRITE), 0);
  namespace fs = std::filesystem;
  port_.onStartDoc = [&] {
    const std::string swap = checked + ".swap";
    fs::create_symlink(secret, swap);
    fs::rename(swap, checked);
  };
  HANDLE h = open(u"USB001");
  const std::string path = dir + "clean.cmd";
  EXPECT_EQ(pipeCall(u"USB001", withText(withText(code(1002), u"kd printer"), std::u16string(path.begin(), path.end()))),
            code(1007, {0}));
  EXPECT_TRUE(eventually([&] {
    std::lock_guard l(port_.m);
    return std::search(port_.written.begin(), port_.written.end(), clean.begin(), clean.end()) != port_.written.end();
  })) << "the checked file was not sent";
  EXPECT_TRUE(table_->pfnClosePort(h));
  port_.onStartDoc = nullptr;
  {
    std::lock_guard l(port_.m);
    const std::string sent(port_.written.begin(), port_.written.end());
    EXPECT_EQ(sent.find("secret"), std::string::npos) << "the file put in the checked one's place was sent";
  }
  int opens = 0;
  alignas(inotify_event) char events[4096];
  for (ssize_t n; (n = ::read(watch, events, sizeof events)) > 0;)
    for (ssize_t at = 0; at < n;) {
      const auto* e = reinterpret_cast<const inotify_event*>(events + at);
      opens += (e->mask & IN_OPEN) != 0;
      at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
    }
  ::close(watch);
  EXPECT_EQ(opens, 1) << "the file was opened again after its check";
}

}  // namespace

namespace {

// The same monitor built for a family-B model: its printer is used both
// ways only with the job's setting on.
class FamilyBMonitor : public Monitor, public ::testing::WithParamInterface<qv::ModelId> {
 protected:
  qv::ModelId modelId() const override { return GetParam(); }
  DWORD bidiJob() {
    const DWORD job = machineJob(PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_ENABLE_BIDI);
    EXPECT_TRUE(qv::drv::WritePrinterBinary(u"kd printer", nullptr, u"JobBidi", 1));
    return job;
  }
  bool isRh() const { return GetParam() == qv::ModelId::rh; }
};

// Paper out shows 161; the second tray's 80 04 is rh's alone (167, with no
// feature asked); a ready from a flushed job turns either into the cancel
// dialog 158; a failure deletes the job with no dialog.
TEST_P(FamilyBMonitor, StatusDialogsByTheirOwnNumbers) {
  const DWORD job = bidiJob();
  HANDLE h = open(u"USB001");
  startJob(h, job);
  printerSends(status(0x80, 0x01));
  EXPECT_EQ(dialogEvents(1), (std::vector<std::string>{"show 161"}));
  printerSends(status(0x00, 0x00));
  EXPECT_EQ(dialogEvents(1), (std::vector<std::string>{"close"}));
  printerSends(status(0x80, 0x04));
  if (isRh()) {
    EXPECT_EQ(dialogEvents(1), (std::vector<std::string>{"show 167"}));
    printerSends(status(0x00, 0x00, 3));
    EXPECT_EQ(dialogEvents(2), (std::vector<std::string>{"close", "show 158"}));
    printerSends(status(0x00, 0x00));
    EXPECT_EQ(dialogEvents(1), (std::vector<std::string>{"close"})) << "rh: a ready always closes";
  }
  printerSends(status(0x20, 0x00));
  EXPECT_TRUE(eventually([&] { return !jobExists(job); }));
  Sleep(1500);
  EXPECT_TRUE(gDialogs.take().empty()) << "family B shows no failure dialog, and rj no second tray";
  EXPECT_TRUE(table_->pfnClosePort(h));
  EXPECT_EQ(port_.callsAfterClose, 0);
}

// A job without the end-of-document command is flushed in 4096-byte zero
// blocks, and its start sends the start and report commands.
TEST_P(FamilyBMonitor, IncompleteJobIsFlushedInLargerZeroBlocks) {
  const DWORD job = bidiJob();
  HANDLE h = open(u"USB001");
  startJob(h, job);
  {
    std::lock_guard l(port_.m);
    const Bytes commands = {0xA5, 0x00, 0x05, 0x50, 0xE0, 0x83, 0x00, 0x01,
                            0xA5, 0x00, 0x06, 0x50, 0xE0, 0x73, 0x01, 0x01, 0x10};
    ASSERT_GE(port_.written.size(), commands.size());
    EXPECT_TRUE(std::equal(commands.begin(), commands.end(), port_.written.begin()));
    port_.writeSizes.clear();
  }
  Bytes data(5000, 0x11);
  DWORD w = 0;
  ASSERT_TRUE(table_->pfnWritePort(h, data.data(), 5000, &w));
  EXPECT_EQ(w, 5000u);
  EXPECT_TRUE(table_->pfnEndDocPort(h));
  {
    std::lock_guard l(port_.m);
    EXPECT_EQ(std::count(port_.writeSizes.begin(), port_.writeSizes.end(), DWORD{4096}), 64 + 1)
        << "one piece of the job and 64 zero blocks";
    EXPECT_EQ(std::count(port_.writeSizes.begin(), port_.writeSizes.end(), DWORD{2048}), 0);
  }
  EXPECT_TRUE(table_->pfnClosePort(h));
}

INSTANTIATE_TEST_SUITE_P(Models, FamilyBMonitor, ::testing::Values(qv::ModelId::rh, qv::ModelId::rj),
                         [](const auto& info) { return std::string(qv::model(info.param).prefix); });

}  // namespace

namespace {

// Under load the port's reader can have a reply in hand and no processor:
// a wait for it keeps real time while a thread of the port has work, so a
// fast clock cannot run its limit out meanwhile. The reader here works far
// longer than the limit lasts at the fast rate, and well within it at real
// time.
TEST(PortSignal, AWaitKeepsRealTimeWhileAnotherThreadOfThePortWorks) {
  qv::platform::ScopedMachine machine;
  ASSERT_TRUE(qv::platform::clock::setSpeed(1000));
  lm::PortSignal signal;
  std::atomic<bool> filed{false};
  std::thread reader([&] {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
    while (std::chrono::steady_clock::now() < until) {
    }
    filed = true;
    signal.notify();
  });
  EXPECT_TRUE(signal.waitUntil(2000, [&] { return filed.load(); }));
  reader.join();
  qv::platform::clock::setSpeed(1);
}

}  // namespace
