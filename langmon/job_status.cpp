// The job status thread of a port: the printer's status packets turned into
// dialogs, job deletion, cancel mode and the end of the job.
#include <algorithm>
#include <vector>

#include "langmon/classify_status.h"
#include "platform/machine/clock.h"
#include "platform/lasterror.h"
#include "platform/spooler.h"
#include "port.h"

namespace qv::lmon {
namespace {

constexpr std::array<BYTE, 8> kStartCommandOn = {0xA5, 0x00, 0x05, 0x50, 0xE0, 0x83, 0x00, 0x01};
constexpr std::array<BYTE, 8> kStartCommandOff = {0xA5, 0x00, 0x05, 0x40, 0xE0, 0x83, 0x00, 0x02};
constexpr std::array<BYTE, 9> kReportOn = {0xA5, 0x00, 0x06, 0x50, 0xE0, 0x73, 0x01, 0x01, 0x10};
constexpr std::array<BYTE, 9> kReportOff = {0xA5, 0x00, 0x06, 0x50, 0xE0, 0x73, 0x01, 0x01, 0x00};
constexpr std::array<BYTE, 11> kJobEndQuery = {0xA5, 0x00, 0x08, 0x50, 0x05, 0x02, 0x00, 0x00, 0x00, 0x00, 0x01};
constexpr std::array<BYTE, 7> kCancelCommand = {0xA5, 0x00, 0x04, 0x40, 0x03, 0x01, 0x01};
// Job-end replies, compared with bytes 3, 10 and 11 zeroed.
constexpr std::array<BYTE, 26> kJobCompleteReply = {0xA5, 0x00, 0x17, 0x00, 0x05, 0x02, 0x00, 0x01, 0x01,
                                                    0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
constexpr std::array<BYTE, 9> kIdleReply = {0xA5, 0x00, 0x06, 0x00, 0x05, 0x02, 0x00, 0x00, 0x01};
constexpr size_t kIgnoredReplyBytes[] = {3, 10, 11};
constexpr size_t kReplyCompareLimit = 64;

constexpr size_t kFlushStateAt = 18;
constexpr BYTE kFlushing = 3;
constexpr int kSilentPasses = 10;
constexpr int kZeroBlocks = 64;
constexpr DWORD kFeatureJamCancel = 16;
constexpr DWORD kPassMs = 1000;
constexpr DWORD kCancelStepMs = 50;
constexpr DWORD kAfterDialogMs = 250;
constexpr DWORD kDialogSettleMs = 3000;
constexpr DWORD kPollGapMs = 250;
constexpr DWORD kOtherReplyGraceMs = 500;
// The UI library tells no one when its dialog thread lets go of the record.
constexpr DWORD kDialogGoneStepMs = 1;
// Family B re-reads whether bidirectional use is on after this many passes.
constexpr int kBidiRecheckPasses = 600;
constexpr int kStartAttempts = 3;

}  // namespace

void PortStatus::startStatusThread() {
  const std::u16string name = port.currentPrinter();
  const size_t n = std::min(name.size(), dialogPrinterName.size() - 1);
  std::copy_n(name.begin(), n, dialogPrinterName.begin());
  dialogPrinterName[n] = 0;
  dialog.module = port.monitor.module.handle;
  dialog.printerName = dialogPrinterName.data();
  dialog.printerHandle = port.printer.load();
  dialog.jobId = port.jobId.load();
  dialog.cancelling = 0;
  stopRequest = false;
  // A thread that ends before it saw the restart leaves the job without
  // one: start another until one runs and has acknowledged.
  for (int attempt = 0; attempt < kStartAttempts && !port.closing.load(); ++attempt) {
    restartAcknowledged = false;
    restartRequest = true;
    signal.notify();
    if (!statusRunning.load()) {
      if (statusThread.joinable()) statusThread.join();
      statusRunning = true;
      statusThread = std::thread([this] { jobStatusLoop(); });
    }
    awaitEver([&] { return restartAcknowledged.load() || !statusRunning.load(); });
    if (restartAcknowledged.load()) return;
  }
}

void PortStatus::closeStatusDialog() {
  if (HWND w = dialog.dialogWindow.load()) port.monitor.module.ui.sendMessage(w, WM_COMMAND, IDOK, 0);
  dialog.dialogWindow = nullptr;
  // The thread field is left to the dialog thread, which clears it as its
  // last use of the record: the port waits on it before freeing the record.
  dialog.dialogId = 0;
}

void PortStatus::waitDialogThreadGone() {
  while (dialog.dialogThread.load()) {
    // A follow-up (the cancel dialog after a Cancel) may open another one.
    if (HWND w = dialog.dialogWindow.exchange(nullptr)) port.monitor.module.ui.sendMessage(w, WM_COMMAND, IDOK, 0);
    Sleep(kDialogGoneStepMs);
  }
}

void PortStatus::showDialog(ShowStatusDlgFn show, DWORD id) {
  closeStatusDialog();
  // Recorded also when the UI library cannot show it, so cancel mode and
  // the write path still know which condition the job is in.
  if (id) dialog.dialogId = id;
  if (show) show(&dialog);
}

void PortStatus::showAgain(DWORD id) {
  const MonitorRules& r = port.rules();
  const UiCalls& ui = port.monitor.module.ui;
  if (id == r.paperOutDialog)
    showDialog(ui.showPaperOut, r.paperOutDialog);
  else if (id == r.cancelDialog)
    showDialog(ui.showCancelPrint, r.cancelDialog);
  else if (id == r.paperOut2Dialog && port.secondTrayOffered())
    showDialog(ui.showPaperOut2, r.paperOut2Dialog);
}

void PortStatus::showJam() {
  if (!port.rules().jamShowsBeforeDelete) dialog.cancelling = 1;
  showDialog(port.monitor.module.ui.showPaperJam, 0);
  port.pause(kDialogSettleMs);
}

void PortStatus::showFailure() {
  dialog.cancelling = 1;
  cancelMode = false;
  showDialog(port.monitor.module.ui.showPrintingFailure, 0);
  port.pause(kDialogSettleMs);
}

void PortStatus::deleteJob() {
  if (HANDLE h = port.printer.load()) SetJobW(h, port.jobId.load(), 0, nullptr, JOB_CONTROL_DELETE);
}

void PortStatus::sendStartCommand(bool flag) {
  transact(flag ? std::span<const BYTE>(kStartCommandOn) : std::span<const BYTE>(kStartCommandOff), nullptr);
}

void PortStatus::sendReportCommand(bool flag) {
  transact(flag ? std::span<const BYTE>(kReportOn) : std::span<const BYTE>(kReportOff), nullptr);
}

int PortStatus::pollJobEnd() {
  const DWORD start = GetTickCount();
  while (true) {
    // Status and stop are looked at every round: a busy printer must not
    // keep the thread deaf to a paper-out or to the port closing.
    {
      Hold h(queueLock);
      if (shortQueue.count()) return 0;
    }
    if (dialogOpen() || stopRequest.load() || port.closing.load()) return 0;
    drv::BidiPacket reply;
    if (!transact(kJobEndQuery, &reply)) return 0;
    const auto got = reply.bytes();
    std::array<BYTE, kReplyCompareLimit> r{};
    const size_t n = std::min(got.size(), r.size());
    std::copy_n(got.begin(), n, r.begin());
    for (size_t i : kIgnoredReplyBytes)
      if (i < n) r[i] = 0;
    if (n == kJobCompleteReply.size()) {
      if (std::equal(kJobCompleteReply.begin(), kJobCompleteReply.end(), r.begin())) return 1;
    } else if (n == kIdleReply.size()) {
      if (std::equal(kIdleReply.begin(), kIdleReply.end(), r.begin())) return 0;
    } else if (GetTickCount() - start > kOtherReplyGraceMs) {
      return 0;
    }
    if (!port.pause(kPollGapMs)) return 0;
  }
}

void PortStatus::waitPass(bool endSeen) {
  // A pass looks at the printer's status once a second; what the pass
  // would react to (a status packet, the document's end, a stop, a restart,
  // cancel mode) ends its wait early. The end of the document ends only the
  // wait of the first pass that has not yet acted on it, else every pass
  // after it would be short; an end that came between two passes ends the
  // next wait at once instead of going unseen for the whole pass.
  await(kPassMs, [&] {
    if (stopRequest.load() || restartRequest.load() || cancelMode.load() || (!endSeen && endOfDocument.load()))
      return true;
    Hold h(queueLock);
    return shortQueue.count() != 0;
  });
}

void PortStatus::jobStatusLoop() {
  const MonitorRules& r = port.rules();
  const UiCalls& ui = port.monitor.module.ui;
  const std::vector<BYTE> zeros(r.zeroBlockBytes, 0);
  int noStatus = 0;
  int zeroBlocks = 0;
  int passes = 0;
  bool endSeen = false;  // a pass has acted on this job's end of document
  std::array<BYTE, kShortSlotBytes> slot;
  while (!stopRequest.load() && noStatus < kSilentPasses && !port.closing.load()) {
    if (r.bidiFromJobSetting) {
      if (passes++ > kBidiRecheckPasses) {
        passes = 0;
        const std::u16string name = port.currentPrinter();
        bidiUsable = drv::IsBidiUsable(name.c_str(), port.printer.load()) != FALSE;
      }
      if (!bidiUsable.load()) break;
    } else {
      const std::u16string name = port.currentPrinter();
      if (port.remoteOrNetwork(name.c_str(), port.printer.load())) break;
    }
    if (restartRequest.exchange(false)) {
      restartAcknowledged = true;
      signal.notify();
      dialog.dialogId = 0;
      noStatus = 0;
      zeroBlocks = 0;
      endSeen = false;
    }

    if (cancelMode.load()) {
      if (dialogOpen()) {
        port.pause(kPassMs);
      } else {
        const DWORD id = dialog.dialogId.load();
        const bool paperOut = id == r.paperOutDialog || id == r.paperOut2Dialog;
        DWORD w = 0;
        if (zeroBlocks == 0 && r.writesCancelCommand && paperOut && port.feature(kFeatureJamCancel))
          port.writeToPrinter(kCancelCommand.data(), kCancelCommand.size(), &w);
        // One block per pass, so a cancel-done from the printer ends the flush.
        if (zeroBlocks < kZeroBlocks) {
          ++zeroBlocks;
          if (!port.writeToPrinter(zeros.data(), static_cast<DWORD>(zeros.size()), &w) &&
              GetLastError() == kErrorOutOfPaper) {
            port.pause(kAfterDialogMs);
            const DWORD now = dialog.dialogId.load();
            if (now == r.paperOutDialog || now == r.paperOut2Dialog || now == r.cancelDialog) --zeroBlocks;
          }
        }
        if (zeroBlocks >= kZeroBlocks) cancelMode = false;
      }
      port.pause(kCancelStepMs);
    } else {
      waitPass(endSeen);
      if (endOfDocument.load()) {
        endSeen = true;
        const int done = pollJobEnd();
        if (done == 1 && !dialogOpen())
          stopRequest = true;
        else if (done == 0)
          port.pause(kPassMs);
      }
    }

    size_t n = 0;
    if (!dequeueShort(slot, &n)) {
      if (endOfDocument.load() && !dialogOpen()) ++noStatus;
      continue;
    }
    const bool cancelOpen = dialogOpen() && dialog.dialogId.load() == r.cancelDialog;
    const BYTE flush = slot[kFlushStateAt];
    const DWORD bits = ClassifyStatus(
        slot, {r.reportsSecondTray, r.cancelDialogHoldsReady && cancelOpen && flush != kFlushing});
    if (bits & STATUS_PAPER_OUT) {
      noStatus = 0;
      showDialog(ui.showPaperOut, r.paperOutDialog);
      port.pause(kAfterDialogMs);
    } else if ((bits & STATUS_PAPER_OUT_2) && port.secondTrayOffered()) {
      noStatus = 0;
      showDialog(ui.showPaperOut2, r.paperOut2Dialog);
      port.pause(kAfterDialogMs);
    } else if (bits & STATUS_PAPER_JAM) {
      if (r.jamShowsBeforeDelete) {
        showJam();
        port.pause(kAfterDialogMs);
        deleteJob();
        dialog.cancelling = 1;
      } else {
        dialog.cancelling = 1;
        deleteJob();
        showJam();
        port.pause(kAfterDialogMs);
      }
    } else if (bits & STATUS_FAILURE) {
      dialog.cancelling = 1;
      deleteJob();
      if (r.failureDialog) showFailure();
      port.pause(kAfterDialogMs);
      noStatus = 0;
    } else if (bits & STATUS_READY) {
      const DWORD id = dialog.dialogId.load();
      if (flush == kFlushing) {
        if (id == r.paperOutDialog || id == r.paperOut2Dialog)
          showDialog(ui.showCancelPrint, r.cancelDialog);
        else if (id != r.cancelDialog)
          closeStatusDialog();
        noStatus = 0;
      } else if (!r.readyAlwaysCloses && cancelOpen) {
        // the cancel dialog stays until the flushed job is gone
      } else {
        closeStatusDialog();
        noStatus = 0;
      }
    } else if (bits & STATUS_CANCEL) {
      if (!cancelOpen) {
        deleteJob();
        dialog.cancelling = 1;
      }
    } else if (bits & STATUS_JOB_COMPLETE) {
      if (!dialogOpen()) break;
    } else if (bits & STATUS_NO_JOB) {
      noStatus = 0;
    } else if (bits & STATUS_CANCEL_DONE) {
      cancelMode = false;
      if (r.cancelDoneMarksCancelling) dialog.cancelling = 1;
    } else if (bits & STATUS_ABORT) {
      cancelMode = false;
      dialog.cancelling = 1;
      if (!r.abortNeedsOpenDialog || !port.feature(kFeatureJamCancel) || dialogOpen()) {
        discard = true;
        closeStatusDialog();
        deleteJob();
      }
    } else if (bits == 0) {
      if (endOfDocument.load() && !dialogOpen()) ++noStatus;
    }
  }
  jobData = false;
  discard = false;
  stopRequest = false;
  closeStatusDialog();
  statusRunning = false;
  signal.notify();
}

}  // namespace qv::lmon
