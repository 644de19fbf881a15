// A port's document calls: starting, writing, ending, and the writes every
// other part of the monitor sends to the printer.
#include <algorithm>

#include "drvcommon/printer_store.h"
#include "drvcommon/spooler_info.h"
#include "pipe_server.h"
#include "platform/machine/clock.h"
#include "platform/lasterror.h"
#include "platform/sized_read.h"
#include "platform/spooler.h"
#include "port.h"

namespace qv::lmon {
namespace {

constexpr DWORD kLptSliceBytes = 256;
// A slice that takes longer than bytes / 5 + 750 ms means the printer stalls.
constexpr DWORD kLptBytesPerMs = 5;
constexpr DWORD kLptSlackMs = 750;
constexpr DWORD kLptStallPauseMs = 3000;
constexpr DWORD kPieceBytes = 4096;
constexpr int kPassesPerWrite = 4;
constexpr DWORD kDialogOpenPauseMs = 2000;
constexpr DWORD kOutOfPaperPauseMs = 250;
constexpr DWORD kCancelModeStepMs = 101;
constexpr DWORD kPauseSliceMs = 50;
constexpr char16_t kCommNotAvailCanceled[] = u"CommNotAvailCanceled";
constexpr INT kAnswerRetry = 1;
constexpr INT kAnswerCancel = 2;
constexpr DWORD kFeatureSecondTray = 6;


std::u16string upper(std::u16string_view s) {
  std::u16string out(s);
  for (auto& c : out)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  return out;
}

std::u16string_view docNameOf(DWORD level, LPBYTE info) {
  if ((level != 1 && level != 2) || !info) return {};
  const auto* d = reinterpret_cast<const DOC_INFO_1W*>(info);
  return d->pDocName ? std::u16string_view(d->pDocName) : std::u16string_view();
}

}  // namespace

MonitorPort::MonitorPort(Monitor& m, MONITOR2* table, HANDLE handle, std::u16string_view port,
                         std::u16string_view printer)
    : monitor(m),
      givenName(port.substr(0, kNameChars)),
      portName(upper(port.substr(0, kNameChars))),
      printerName(printer.substr(0, kNameChars)),
      pm(table),
      pmHandle(handle) {
  status = std::make_unique<PortStatus>(*this);
}

MonitorPort::~MonitorPort() { shutdown(); }

bool MonitorPort::feature(DWORD n) const {
  const auto& ui = monitor.module.ui;
  return rules().featureSwitches && ui.isFeatureSupported && ui.isFeatureSupported(n);
}

bool MonitorPort::secondTrayOffered() const {
  return rules().featureSwitches ? feature(kFeatureSecondTray) : rules().reportsSecondTray;
}

bool MonitorPort::pause(DWORD ms) const {
  while (ms && !closing.load()) {
    const DWORD step = std::min(ms, kPauseSliceMs);
    Sleep(step);
    ms -= step;
  }
  return !closing.load();
}

bool MonitorPort::claim() {
  Hold h(docLock);
  if (docFlags & kDocOpen) return false;
  docFlags |= kDocOpen;
  return true;
}

void MonitorPort::release() {
  {
    Hold h(docLock);
    docFlags &= ~kDocOpen;
  }
  status->signal.notify();  // a start waiting for the port
}

bool MonitorPort::claimed() {
  Hold h(docLock);
  return (docFlags & kDocOpen) != 0;
}

BOOL MonitorPort::endPortDoc() {
  BOOL result;
  {
    Hold h(docLock);
    result = pm->pfnEndDocPort(pmHandle);
    docFlags &= ~kDocOpen;
  }
  status->signal.notify();  // a start waiting for the port
  return result;
}

std::u16string MonitorPort::currentPrinter() {
  std::lock_guard l(nameMutex);
  return printerName;
}

bool MonitorPort::remoteOrNetwork(LPCWSTR printer, HANDLE handle) const {
  return drv::IsRemoteOrNetworkPrinter(printer, handle) != FALSE;
}

BOOL MonitorPort::writeToPrinter(const BYTE* bytes, DWORD count, DWORD* written) {
  *written = 0;
  bool opened = false;
  std::u16string name = currentPrinter();
  {
    Hold h(docLock);
    if (!(docFlags & kDocOpen)) {
      RawDocInfo doc(kNoDocumentName);
      if (pm->pfnStartDocPort(pmHandle, name.data(), 0, 1, doc.bytes())) {
        docFlags |= kDocOpen;
        opened = true;
      }
    }
  }
  BYTE* data = const_cast<BYTE*>(bytes);
  DWORD total = 0;
  bool ok = true;
  bool stalled = false;
  if (status->lpt) {
    while (total < count) {
      const DWORD n = std::min(kLptSliceBytes, count - total);
      DWORD w = 0;
      BOOL r;
      DWORD took;
      {
        Hold h(status->lptLock);
        const DWORD before = status->lptTicks();
        r = pm->pfnWritePort(pmHandle, data + total, n, &w);
        took = status->lptTicks() - before;
      }
      w = std::min(w, n);
      total += w;
      if (took > w / kLptBytesPerMs + kLptSlackMs) {
        pause(kLptStallPauseMs);
        stalled = true;
        break;
      }
      if (!r || w == 0) {
        ok = false;
        break;
      }
    }
  } else {
    DWORD w = 0;
    ok = pm->pfnWritePort(pmHandle, data, count, &w) != FALSE;
    total = std::min(w, count);
  }
  DWORD error = GetLastError();
  if (!ok || stalled) {
    if ((error == kErrorOutOfPaper || stalled) && !status->dialogOpen()) status->showAgain(status->dialog.dialogId);
    pause(kOutOfPaperPauseMs);
  }
  if (opened) endPortDoc();
  *written = total;
  SetLastError(error);
  return ok && !stalled;
}

BOOL MonitorPort::startDocCore(LPWSTR printer, DWORD job, DWORD level, LPBYTE docInfo, bool suppressStart) {
  BOOL ok = pm->pfnStartDocPort(pmHandle, printer, job, level, docInfo);
  const DWORD error = GetLastError();
  HANDLE previous = this->printer.load();
  if (!ok && rules().asksOnRefusedStart) {
    const std::u16string before = currentPrinter();
    if (!remoteOrNetwork(before.c_str(), previous) &&
        (error == ERROR_FILE_NOT_FOUND || error == ERROR_INVALID_HANDLE) &&
        docNameOf(level, docInfo) != kBidiDocument) {
      INT answer;
      do {
        const auto& ui = monitor.module.ui;
        answer = ui.showCommNotAvail ? ui.showCommNotAvail(nullptr, printer) : -1;
        if (answer == kAnswerRetry) {
          drv::WritePrinterValue(printer, nullptr, kCommNotAvailCanceled, 0);
        } else if (answer == kAnswerCancel) {
          drv::WritePrinterValue(printer, nullptr, kCommNotAvailCanceled, 1);
          SetLastError(ERROR_SUCCESS);
        }
        ok = pm->pfnStartDocPort(pmHandle, printer, job, level, docInfo);
      } while (!ok && answer == kAnswerRetry && !closing.load());
    }
  } else if (!ok) {
    for (int i = 0; i < rules().startRetries && !ok && !closing.load(); ++i) {
      pm->pfnEndDocPort(pmHandle);
      ok = pm->pfnStartDocPort(pmHandle, printer, job, level, docInfo);
    }
  }
  if (!ok) {
    const DWORD e = GetLastError();
    if (HANDLE h = this->printer.exchange(nullptr)) ClosePrinter(h);
    SetLastError(e);
    return FALSE;
  }
  jobId = job;
  if (printer) {
    std::lock_guard l(nameMutex);
    printerName.assign(std::u16string_view(printer).substr(0, kNameChars));
  }
  HANDLE handle = nullptr;
  if (!printer || !OpenPrinterW(printer, &handle, nullptr)) handle = nullptr;
  if (HANDLE old = this->printer.exchange(handle)) ClosePrinter(old);
  tailLocalBidi = !drv::IsRemotePrinter(printer, handle) && drv::IsBidiEnabled(printer, handle);
  historyCount = 0;
  lastEight.fill(0);

  if (rules().bidiFromJobSetting) {
    status->bidiUsable = drv::IsBidiUsable(printer, handle) != FALSE;
    if (!status->bidiUsable) {
      DWORD w = 0;
      pm->pfnWritePort(pmHandle, const_cast<BYTE*>(kEndPacket.data()), kEndPacket.size(), &w);
      return TRUE;
    }
  } else if (remoteOrNetwork(printer, handle)) {
    return TRUE;
  }
  status->jobStartReset();
  status->startStatusThread();
  if (!suppressStart) {
    status->sendStartCommand(true);
    pause(rules().startCommandPauseMs);
    status->sendReportCommand(true);
  }
  return TRUE;
}

void MonitorPort::keepTail(const BYTE* bytes, DWORD count) {
  // The tail is kept across the job's calls, so a command split between two
  // writes still counts as the job's end.
  const size_t take = std::min<size_t>(count, kTailHistoryBytes);
  const size_t keep = std::min(historyCount, kTailHistoryBytes - take);
  std::copy(history.begin() + (historyCount - keep), history.begin() + historyCount, history.begin());
  std::copy(bytes + (count - take), bytes + count, history.begin() + keep);
  historyCount = keep + take;
  if (tailLocalBidi) {
    if (historyCount >= kTailBytes)
      std::copy_n(history.begin() + (historyCount - kTailBytes), kTailBytes, lastEight.begin());
  } else if (historyCount >= kTailHistoryBytes) {
    std::copy_n(history.begin(), kTailBytes, lastEight.begin());
  }
}

BOOL MonitorPort::write(const BYTE* bytes, DWORD count, DWORD* written) {
  DWORD dummy = 0;
  if (!written) written = &dummy;
  if (!status->statusRunning.load()) return pm->pfnWritePort(pmHandle, const_cast<BYTE*>(bytes), count, written);
  status->jobData = true;
  DWORD total = 0;
  bool failed = false;
  for (int pass = 0; pass < kPassesPerWrite && total < count; ++pass) {
    if (!status->statusRunning.load() || status->discard.load() || closing.load()) break;
    if (status->dialogOpen()) {
      pause(kDialogOpenPauseMs);
      continue;
    }
    const DWORD n = std::min(kPieceBytes, count - total);
    DWORD w = 0;
    const BOOL ok = writeToPrinter(bytes + total, n, &w);
    total += std::min(w, n);
    if (!ok) {
      if (GetLastError() == kErrorOutOfPaper) pause(kOutOfPaperPauseMs);
      failed = true;
      break;
    }
  }
  keepTail(bytes, total);
  *written = total;
  // A partial write is a success with its count: the spooler offers the rest again.
  if (failed) SetLastError(ERROR_SUCCESS);
  return TRUE;
}

void MonitorPort::setJobStatus(DWORD command) {
  HANDLE h = printer.load();
  if (!h) return;
  std::vector<BYTE> block;
  if (platform::readJobRecord(h, jobId, 1, block)) {
    auto* info = reinterpret_cast<JOB_INFO_1W*>(block.data());
    std::u16string empty;
    info->pStatus = empty.data();
    info->Position = JOB_POSITION_UNSPECIFIED;
    SetJobW(h, jobId, 1, block.data(), command);
  } else {
    SetJobW(h, jobId, 0, nullptr, command);
  }
}

BOOL MonitorPort::endDoc() {
  const bool running = status->statusRunning.load() && status->readingEnabled.load();
  const bool tailDiffers = lastEight != kEndOfDocument;
  if (running && tailDiffers && !status->discard.load()) {
    status->cancelMode = true;
    status->signal.notify();
    while (status->cancelMode.load() && pause(kCancelModeStepMs)) {
    }
  }
  const bool ask = rules().bidiFromJobSetting ? (status->bidiUsable.load() || tailDiffers) : running;
  if (ask) status->transact(kEndQuery, nullptr);
  if (running) {
    status->endOfDocument = true;
    status->signal.notify();
    status->awaitEver([&] { return !status->statusRunning.load(); });
  }
  const std::u16string name = currentPrinter();
  HANDLE h = printer.load();
  const bool network = rules().reportsSentToPrinter ? givenName.find(u"\\\\") != std::u16string::npos
                                                     : drv::IsNetworkPort(name.c_str(), h) != FALSE;
  if (!network) {
    DWORD w = 0;
    pm->pfnWritePort(pmHandle, const_cast<BYTE*>(kEndPacket.data()), kEndPacket.size(), &w);
  }
  status->stopMonitoring();
  const BOOL result = endPortDoc();
  const DWORD error = GetLastError();
  if (rules().reportsSentToPrinter) setJobStatus(JOB_CONTROL_SENT_TO_PRINTER);
  setJobStatus(JOB_CONTROL_LAST_PAGE_EJECTED);
  if (HANDLE old = printer.exchange(nullptr)) ClosePrinter(old);
  SetLastError(error);
  return result;
}

void MonitorPort::ensurePipeServer() {
  std::lock_guard l(pipeMutex);
  if (!pipe && !closing.load()) pipe = PipeServer::create(*this);
}

void MonitorPort::dropPipeServer() {
  std::unique_ptr<PipeServer> old;
  {
    std::lock_guard l(pipeMutex);
    old = std::move(pipe);
  }
  old.reset();  // joins its threads
}

void MonitorPort::shutdown() {
  closing = true;
  if (status) status->signal.notify();
  dropPipeServer();
  if (status) {
    status->stopRequest = true;
    if (status->statusThread.joinable()) status->statusThread.join();
    status->stopReader();
    status->waitDialogThreadGone();
  }
  // A port closed in the middle of a job still lets go of the job's printer.
  if (HANDLE h = printer.exchange(nullptr)) ClosePrinter(h);
}

}  // namespace qv::lmon
