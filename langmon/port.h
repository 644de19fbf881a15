// A port opened through the monitor, with its status record (reader,
// queues, job status thread) and its pipe server. One header, since the
// three live and die together and each reaches into the others.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>

#include "counted_lock.h"
#include "drvcommon/bidi_packet.h"
#include "drvcommon/spooler_info.h"
#include "uiplugin/status_dlg_info.h"
#include "monitor_state.h"
#include "packet_queue.h"
#include "port_signal.h"
#include "platform/machine/clock.h"
#include "platform/port_monitor.h"

namespace qv::lmon {

inline constexpr size_t kNameChars = 255;
inline constexpr size_t kShortSlotBytes = 64;
inline constexpr size_t kLongSlotBytes = 2048;
inline constexpr size_t kLeftoverBytes = 1024;
inline constexpr size_t kTailBytes = 8;
// What a tail needs when the printer is not local and bidirectional: the 8
// bytes that end 9 bytes before the end.
inline constexpr size_t kTailHistoryBytes = 17;
inline constexpr DWORD kDocOpen = 0x1;
// The port monitor's word for a write that did not finish in its time-out.
inline constexpr DWORD kErrorOutOfPaper = 28;

struct MonitorPort;

struct PortStatus {
  explicit PortStatus(MonitorPort& p);

  MonitorPort& port;
  CountedLock queueLock;
  PacketQueue<kShortSlotBytes> shortQueue;
  PacketQueue<kLongSlotBytes> longQueue;

  // Reader.
  std::atomic<bool> readingEnabled{false};
  std::atomic<bool> readerStop{false};
  std::array<BYTE, kLeftoverBytes> leftover{};
  size_t leftoverCount = 0;  // the reader's own
  std::thread reader;

  bool lpt = false;  // the port's name as given begins with "LPT"
  CountedLock lptLock;
  // The clock a slice written to an "LPT" port is timed by, to tell a
  // stalled printer; a test sets its own, so the machine's speed cannot.
  DWORD (*lptTicks)() = GetTickCount;
  // One exchange with the printer at a time: a reply goes to who asked.
  CountedLock exchangeLock;

  std::atomic<bool> jobData{false};
  std::atomic<bool> cancelMode{false};
  std::atomic<bool> discard{false};
  std::atomic<bool> endOfDocument{false};
  StatusDlgInfo dialog;
  std::array<char16_t, kNameChars + 1> dialogPrinterName{};  // what dialog.printerName points to

  // Job status thread.
  std::thread statusThread;
  std::atomic<bool> statusRunning{false};
  std::atomic<bool> restartRequest{false};
  std::atomic<bool> restartAcknowledged{false};
  std::atomic<bool> stopRequest{false};
  // Ends the port's waits on what they wait for (port_signal.h).
  PortSignal signal;
  // true once `done` holds; false after `ms` of the clock, or at once when
  // the port closes.
  bool await(DWORD ms, const std::function<bool()>& done);
  // The same without a limit: false only when the port closes.
  bool awaitEver(const std::function<bool()>& done);
  // Family B: bidirectional communication usable for the current printer.
  std::atomic<bool> bidiUsable{false};

  // Queues.
  void enqueuePacket(std::span<const BYTE> packet);
  bool dequeueShort(std::span<BYTE> out, size_t* length);
  bool dequeueLong(std::span<BYTE> out, size_t* length);
  // The oldest queued packet that answers `asked` (same command and
  // sub-signature), wherever it stands: a late reply to another request
  // is no answer to this one, and stays for whoever fetches it.
  bool dequeueReply(const drv::BidiPacket& asked, std::span<BYTE> out, size_t* length);
  // Before `asked` is sent: a packet already queued that would answer it
  // answers an earlier request whose asker gave up.
  void dropRepliesTo(const drv::BidiPacket& asked);
  bool queuesEmpty();
  void resetQueues();

  void startReader();
  void stopReader();
  void readerLoop();
  bool readPacket(std::span<BYTE> out, size_t* length);
  bool readPacketPiece(std::span<BYTE> out, size_t* length);
  bool readPortChunk(BYTE* buffer, DWORD* read);
  bool takeLeftover(BYTE* to, size_t most, size_t* took);
  void putBack(const BYTE* bytes, size_t count);
  bool gather(BYTE* work, size_t* got, size_t missing);
  void jobStartReset();
  // Sends `request` and, when its class asks for one, waits for the
  // matching reply.
  bool transact(std::span<const BYTE> request, drv::BidiPacket* reply);
  void stopMonitoring();
  // The ping with reading off: written, no reply awaited.
  void sendPing();

  // Job status thread (job_status.cpp).
  void startStatusThread();
  void closeStatusDialog();
  // Closes every dialog still showing on the record until the UI library's
  // dialog thread has let go of it (it clears its own thread field last).
  void waitDialogThreadGone();
  bool dialogOpen() const { return dialog.dialogWindow.load() != nullptr; }
  void showAgain(DWORD dialogId);
  void showDialog(ShowStatusDlgFn show, DWORD id);
  void sendStartCommand(bool flag);
  void sendReportCommand(bool flag);
  int pollJobEnd();
  void deleteJob();
  void showFailure();
  void showJam();
  // The wait of one pass; `endSeen`: a pass already acted on the document's end.
  void waitPass(bool endSeen);
  void jobStatusLoop();
};

class PipeServer;

struct MonitorPort {
  MonitorPort(Monitor& m, MONITOR2* pm, HANDLE handle, std::u16string_view portName,
              std::u16string_view printerName);
  ~MonitorPort();

  Monitor& monitor;
  std::u16string givenName;  // as given: the LPT rules test it
  std::u16string portName;   // upper-cased: the pipe's name
  std::u16string printerName;
  MONITOR2* pm;
  HANDLE pmHandle;
  CountedLock docLock;
  DWORD docFlags = 0;  // under docLock
  std::atomic<HANDLE> printer{nullptr};
  std::atomic<DWORD> jobId{0};
  std::array<BYTE, kTailBytes> lastEight{};
  std::array<BYTE, kTailHistoryBytes> history{};
  size_t historyCount = 0;
  // Anyone leaving ends its waits: the port is being closed.
  std::atomic<bool> closing{false};
  // Entry calls in progress (FindPort holds one each).
  std::atomic<int32_t> users{0};

  bool tailLocalBidi = false;  // the tail is the last 8 bytes (else 8 ending 9 before the end)
  std::mutex nameMutex;        // printerName

  std::unique_ptr<PortStatus> status;
  std::mutex pipeMutex;  // creating and destroying the pipe server
  std::unique_ptr<PipeServer> pipe;

  const MonitorRules& rules() const { return *monitor.module.rules; }
  bool feature(DWORD n) const;
  bool secondTrayOffered() const;

  // Sleeps `ms` of the clock in short steps; false when the port closes meanwhile.
  bool pause(DWORD ms) const;
  std::u16string currentPrinter();
  bool claim();  // sets kDocOpen when clear; true when this call set it
  void release();
  bool claimed();
  // Ends the port monitor's document and lets go of the claim; the port
  // monitor's result.
  BOOL endPortDoc();

  BOOL writeToPrinter(const BYTE* bytes, DWORD count, DWORD* written);
  BOOL startDocCore(LPWSTR printerName, DWORD jobId, DWORD level, LPBYTE docInfo, bool suppressStart);
  BOOL endDoc();
  BOOL write(const BYTE* bytes, DWORD count, DWORD* written);
  bool remoteOrNetwork(LPCWSTR printer, HANDLE handle) const;
  void keepTail(const BYTE* bytes, DWORD count);
  void setJobStatus(DWORD command);
  void ensurePipeServer();
  void dropPipeServer();
  // Joins every thread of the port; after it no port monitor call is made.
  void shutdown();
};

// The end-of-document command of the formatter, which a whole job ends with.
inline constexpr std::array<BYTE, 8> kEndOfDocument = {0x1B, 0x2A, 0x82, 0x00, 0x00, 0x00, 0x00, 0xAC};
inline constexpr std::array<BYTE, 9> kEndPacket = {0xA5, 0x00, 0x06, 0x40, 0xE0, 0x73, 0x01, 0x01, 0x00};
inline constexpr std::array<BYTE, 9> kEndQuery = {0xA5, 0x00, 0x06, 0x50, 0x05, 0x01, 0x00, 0x01, 0x00};
inline constexpr std::array<BYTE, 11> kPing = {0xA5, 0x00, 0x08, 0x50, 0x03, 0x04, 0x01, 0x02, 0x03, 0x04, 0x5A};
inline constexpr char16_t kBidiDocument[] = u"Daltrop Bi-directional Communications";
inline constexpr char16_t kNoDocumentName[] = u"No Document Name";
inline constexpr char16_t kRaw[] = u"RAW";

// A fresh DOC_INFO_1 of `name`, RAW, no output file (the strings are copied).
struct RawDocInfo {
  explicit RawDocInfo(std::u16string_view name) : docName(name), datatype(kRaw) {
    info = {docName.data(), nullptr, datatype.data()};
  }
  std::u16string docName;
  std::u16string datatype;
  DOC_INFO_1W info;
  LPBYTE bytes() { return reinterpret_cast<LPBYTE>(&info); }
};

}  // namespace qv::lmon
