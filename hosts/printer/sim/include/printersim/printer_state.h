// The simulated printer's behaviour: what it answers to host packets, the
// status it reports on its own, and its faults (paper out, jam, cover,
// printer-side cancel, failure, silence). It owns no socket: the host loop
// feeds it bytes and sends what it has to say.
//
// Answers (packets the host sends with class bit 0x10 set):
//   attribute query E0 81 00 02 id  -> one field: 17 printer status (4 with
//                                      the cover open, else 0), 19 product id
//   status query    E0 81 00 FF     -> fields 17, 18 (alert) and 19
//   job-end query   05 02 ...       -> 9-byte idle template without a job,
//                                      26-byte busy reply while printing,
//                                      26-byte complete template after the end
//   anything else                   -> the request with class 0x00
// A reply longer than 64 bytes goes as pieces of at most 64, each but the
// last with the continuation bit 0x20 in its class byte.
// A cancelled job is flushed until a run of 2048 zero bytes, or until its
// own end-of-document unit, has come; then cancel-done. A job the host cut
// and flushes with zeros is cancelled by the printer as they come.
// Status (24 bytes, while reporting is on: report command E0 73 01 01 flag,
// flag bit 0x10): A5 00 15 00 F0 73 01, byte 18 = 3 while a cancelled job is
// flushed, bytes 22-23 the condition (00 00 ready, 80 01 paper out, 80 02
// jam, 80 05 cancel, 20 00 failure). Cancel-done (12 bytes) once a run of
// 2048 zero bytes flushed a cancelled job; abort A5 00 05 00 FF 01 00 00 on request.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "printersim/host_stream.h"
#include "printersim/printer_attributes.h"

namespace qv::printersim {

// Where the documents go.
class JobOutput {
 public:
  virtual ~JobOutput() = default;
  virtual void begin() = 0;
  virtual void data(std::span<const uint8_t> bytes) = 0;
  virtual void end(bool complete) = 0;  // complete: its end-of-document unit came
};

struct PrinterIdentity {
  uint32_t productId = 0;  // attribute 19: the model's GetDeviceID
  // The model's eject command (static data); empty: the printer knows none.
  std::span<const uint8_t> ejectCommand;
};

class PrinterState : private HostStreamSink {
 public:
  PrinterState(PrinterIdentity identity, JobOutput& output);

  // Takes bytes from the host; returns how many it took. It takes no print
  // data while out of paper or with the cover open.
  size_t take(std::span<const uint8_t> bytes);
  // Runs a control command once `printBytes` bytes of print data came.
  void planAt(uint64_t printBytes, std::string command);

  // A control command ("paper-out", "load-paper", "jam", "clear",
  // "cover-open", "cover-close", "cancel", "failure", "silent", "talk",
  // "abort", "sleep" (status 3 until the host's start request), "set ID
  // VALUE", "omit ID", "include ID", "cartridges LEFT RIGHT" (new ones, by
  // code), "silent N" (until N status queries went unanswered), "cover-open
  // N" (closed once N attribute queries reported it open)); an empty
  // result, or the reason it was refused.
  std::string control(std::string_view command);
  // "disconnect" and "reconnect" are the host's, which owns the connection:
  // control() keeps them here, and take() stops at them until taken.
  std::vector<std::string> takeHostCommands() { return std::exchange(hostDue_, {}); }
  // Why `command` could never run as a control command (unknown, or its
  // arguments wrong); empty when it could.
  static std::string refusal(std::string_view command);

  // The host's connection is gone: an open document ends unfinished and
  // nothing said to the old connection is kept.
  void hostGone();

  // What the printer has to send; emptied by the call.
  std::vector<uint8_t> takeOutgoing();

  uint64_t printBytes() const { return printBytes_; }
  // A document (or the flush of a cancelled one) is under way.
  bool busyWithDocument() const { return stream_.inDocument() || stream_.flushing(); }
  std::string describe() const;
  // Every attribute's value, as the host would read it ("id=value ...").
  std::string describeAttributes() const { return attributes_.describe(); }
  // What the printer keeps across power cycles.
  PrinterAttributes& attributes() { return attributes_; }
  const PrinterAttributes& attributes() const { return attributes_; }

 private:
  void onPacket(std::span<const uint8_t> packet) override;
  void onPrintData(std::span<const uint8_t> data, bool opens) override;
  void onDocumentEnd() override;
  void onDiscarded(size_t bytes) override;
  void onPadding(size_t bytes) override;
  void onCutDocumentEnd() override;
  void onHostFlush() override;
  void endFlush();

  void send(std::span<const uint8_t> bytes);
  void reportStatus();
  void answer(std::span<const uint8_t> request);
  void sendReply(std::span<const uint8_t> reply);
  void cancelJob();
  void applySettings(std::span<const uint8_t> packet);
  uint8_t printerStatus() const;
  std::string attributeControl(std::string_view command);
  std::string countedControl(std::string_view command);
  bool runDuePlans();  // true when one ran
  std::vector<std::string> hostDue_;

  enum class JobPhase { None, Printing, Complete };
  struct Plan {
    uint64_t at;
    std::string command;
  };

  PrinterIdentity identity_;
  JobOutput& output_;
  HostStream stream_;
  std::vector<uint8_t> outgoing_;
  std::vector<Plan> plans_;
  uint64_t printBytes_ = 0;
  uint64_t flushedZeros_ = 0;
  JobPhase phase_ = JobPhase::None;
  bool reporting_ = false;
  bool silent_ = false;
  // A person at the printer: a counted "silent N" talks again once N status
  // queries went unanswered, a counted "cover-open N" is closed once N
  // attribute queries reported it open (0: until told otherwise).
  uint32_t silentQueriesLeft_ = 0;
  uint32_t coverReportsLeft_ = 0;
  bool paperOut_ = false;
  bool jammed_ = false;
  bool failed_ = false;
  bool coverOpen_ = false;
  bool sleeping_ = false;
  PrinterAttributes attributes_;
  bool cancelPressed_ = false;  // reported once, then the flush shows
};

}  // namespace qv::printersim
