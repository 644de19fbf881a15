// The simulated printer's answers, status and faults.
#include "printersim/printer_state.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <string_view>
#include <utility>

namespace qv::printersim {
namespace {

constexpr uint8_t kReplyStart = 0xA5;
constexpr uint8_t kReplyExpected = 0x10;
constexpr size_t kClassAt = 3;
constexpr size_t kCommandAt = 4;

constexpr uint8_t kCommandJob = 0x05;
constexpr uint8_t kCommandSettings = 0xE0;
constexpr uint8_t kJobEndSub = 0x02;
// 05 01: the host ends its document and asks after it.
constexpr uint8_t kDocumentEndSub = 0x01;

// E0 73 01 01 flag: the report command; flag bit 0x10 turns reporting on.
constexpr std::array<uint8_t, 3> kReportSub{0x73, 0x01, 0x01};
constexpr uint8_t kReportOn = 0x10;
// E0 81 00 02 id: one attribute; E0 81 00 FF: the status fields.
constexpr std::array<uint8_t, 3> kAttributeSub{0x81, 0x00, 0x02};
constexpr std::array<uint8_t, 3> kStatusQuerySub{0x81, 0x00, 0xFF};
// E0 81 00 01 count fields: the host sets attributes; E0 83 00 01: start.
constexpr std::array<uint8_t, 3> kSetSub{0x81, 0x00, 0x01};
constexpr std::array<uint8_t, 3> kStartSub{0x83, 0x00, 0x01};
constexpr size_t kFieldHeadBytes = 3;
// The host reads a packet in pieces of at most 64 bytes, so a longer reply
// goes in pieces: A5 LL LL class|20 command <next 59 bytes> ..., the last
// without bit 0x20; the host appends each piece's bytes after its first five.
constexpr size_t kMaxPieceBytes = 64;
constexpr size_t kPieceHeadBytes = 5;
constexpr uint8_t kClassContinued = 0x20;
// 03 01 01: the host's cancel command.
constexpr std::array<uint8_t, 2> kCancelCommand{0x03, 0x01};

constexpr uint16_t kAttrPrinterStatus = 17;
constexpr uint8_t kPrinterStatusCoverOpen = 4;
constexpr uint8_t kPrinterStatusSleeping = 3;

// The 24-byte status packet: A5 00 15 00 F0 73 01, then 17 bytes.
constexpr size_t kStatusBytes = 24;
constexpr size_t kStatusFlushAt = 18;
constexpr uint8_t kStatusFlushing = 3;
constexpr size_t kStatusConditionAt = 22;
constexpr std::array<uint8_t, 2> kConditionReady{0x00, 0x00};
constexpr std::array<uint8_t, 2> kConditionPaperOut{0x80, 0x01};
constexpr std::array<uint8_t, 2> kConditionJam{0x80, 0x02};
constexpr std::array<uint8_t, 2> kConditionCancel{0x80, 0x05};
constexpr std::array<uint8_t, 2> kConditionFailure{0x20, 0x00};

constexpr std::array<uint8_t, 12> kCancelDone{0xA5, 0x00, 0x09, 0x00, 0xF0, 0x73, 0x01, 0x00, 0x08, 0x01, 0x00, 0x00};
constexpr std::array<uint8_t, 8> kAbort{0xA5, 0x00, 0x05, 0x00, 0xFF, 0x01, 0x00, 0x00};
// An unbroken run of zero bytes that flushes a cancelled job out of the printer.
constexpr uint64_t kCancelDoneZeros = 2048;

// Job-end replies: idle (no job), busy (printing), complete (after the end).
constexpr std::array<uint8_t, 9> kJobIdle{0xA5, 0x00, 0x06, 0x00, 0x05, 0x02, 0x00, 0x00, 0x01};
constexpr size_t kJobReplyBytes = 26;
constexpr std::array<uint8_t, 12> kJobReplyHead{0xA5, 0x00, 0x17, 0x00, 0x05, 0x02, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00};
constexpr uint8_t kJobCompleteFill = 0xFF;
constexpr uint8_t kJobBusyFill = 0x00;

bool hasAt(std::span<const uint8_t> p, size_t at, std::span<const uint8_t> want) {
  return p.size() >= at + want.size() && std::equal(want.begin(), want.end(), p.begin() + static_cast<std::ptrdiff_t>(at));
}

void putField(std::vector<uint8_t>& out, uint16_t id, std::span<const uint8_t> value) {
  out.push_back(static_cast<uint8_t>(id >> 8));
  out.push_back(static_cast<uint8_t>(id));
  out.push_back(static_cast<uint8_t>(value.size()));
  out.insert(out.end(), value.begin(), value.end());
}

void setLength(std::vector<uint8_t>& packet) {
  const size_t n = packet.size() - kPacketHeadBytes;
  packet[1] = static_cast<uint8_t>(n >> 8);
  packet[2] = static_cast<uint8_t>(n);
}

// A number of the control line: decimal or 0x hex, at most `max`.
bool controlNumber(std::string_view word, uint32_t max, uint32_t* out) {
  int base = 10;
  if (word.starts_with("0x")) {
    word.remove_prefix(2);
    base = 16;
  }
  uint32_t v = 0;
  const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), v, base);
  if (word.empty() || ec != std::errc() || end != word.data() + word.size() || v > max) return false;
  *out = v;
  return true;
}

std::vector<std::string_view> words(std::string_view line) {
  std::vector<std::string_view> out;
  while (!line.empty()) {
    const size_t space = line.find(' ');
    if (space != 0) out.push_back(line.substr(0, space));
    if (space == std::string_view::npos) break;
    line.remove_prefix(space + 1);
  }
  return out;
}

}  // namespace

PrinterState::PrinterState(PrinterIdentity identity, JobOutput& output)
    : identity_(identity), output_(output), stream_(*this), attributes_(identity.productId) {
  stream_.setEjectCommand(identity.ejectCommand);
}

uint8_t PrinterState::printerStatus() const {
  return coverOpen_ ? kPrinterStatusCoverOpen : sleeping_ ? kPrinterStatusSleeping : 0;
}

std::string PrinterState::attributeControl(std::string_view line) {
  const auto w = words(line);
  if (w.empty()) return "no command";
  uint32_t id = 0, value = 0;
  const bool hasId = w.size() > 1 && controlNumber(w[1], UINT16_MAX, &id);
  if (w[0] == "set" && w.size() == 3 && hasId) {
    if (!controlNumber(w[2], UINT32_MAX, &value)) return "set wants an attribute id and a number";
    return attributes_.setNumber(static_cast<uint16_t>(id), value) ? "" : "no attribute " + std::string(w[1]);
  }
  if ((w[0] == "omit" || w[0] == "include") && w.size() == 2 && hasId)
    return attributes_.omit(static_cast<uint16_t>(id), w[0] == "omit") ? "" : "no attribute " + std::string(w[1]);
  if (w[0] == "cartridges" && w.size() == 3) {
    uint32_t left = 0, right = 0;
    if (!controlNumber(w[1], UINT8_MAX, &left) || !controlNumber(w[2], UINT8_MAX, &right))
      return "cartridges wants two codes";
    attributes_.insertCartridges(static_cast<uint8_t>(left), static_cast<uint8_t>(right));
    return {};
  }
  return "unknown command '" + std::string(line) + "'";
}

void PrinterState::applySettings(std::span<const uint8_t> p) {
  const size_t listAt = kCommandAt + 1 + kSetSub.size();
  if (p.size() < listAt + 2) return;
  const size_t count = size_t{p[listAt]} << 8 | p[listAt + 1];
  size_t at = listAt + 2;
  for (size_t i = 0; i < count && at + kFieldHeadBytes <= p.size(); ++i) {
    const uint16_t id = static_cast<uint16_t>(p[at] << 8 | p[at + 1]);
    const size_t size = p[at + 2];
    if (at + kFieldHeadBytes + size > p.size()) break;
    attributes_.set(id, p.subspan(at + kFieldHeadBytes, size));
    at += kFieldHeadBytes + size;
  }
}

size_t PrinterState::take(std::span<const uint8_t> bytes) {
  size_t used = 0;
  while (used < bytes.size() && hostDue_.empty()) {
    runDuePlans();
    if (!hostDue_.empty()) break;
    size_t limit = (paperOut_ || coverOpen_) ? 0 : SIZE_MAX;
    for (const Plan& p : plans_) limit = std::min<uint64_t>(limit, p.at > printBytes_ ? p.at - printBytes_ : 0);
    const size_t n = stream_.feed(bytes.subspan(used), limit);
    used += n;
    if (!runDuePlans() && n == 0) break;
  }
  return used;
}

void PrinterState::planAt(uint64_t at, std::string command) { plans_.push_back({at, std::move(command)}); }

bool PrinterState::runDuePlans() {
  bool ran = false;
  for (auto it = plans_.begin(); it != plans_.end();) {
    if (it->at <= printBytes_) {
      const std::string command = it->command;
      it = plans_.erase(it);
      control(command);
      ran = true;
    } else {
      ++it;
    }
  }
  return ran;
}

std::string PrinterState::countedControl(std::string_view line) {
  const auto w = words(line);
  uint32_t n = 0;
  if (w.size() != 2 || !controlNumber(w[1], UINT32_MAX, &n) || n == 0)
    return "unknown command '" + std::string(line) + "'";
  if (w[0] == "silent") {
    silent_ = true;
    silentQueriesLeft_ = n;
  } else {
    coverOpen_ = true;
    coverReportsLeft_ = n;
  }
  return {};
}

std::string PrinterState::control(std::string_view c) {
  if (c == "disconnect" || c == "reconnect") {
    hostDue_.emplace_back(c);
    return {};
  }
  if (c.starts_with("silent ") || c.starts_with("cover-open ")) return countedControl(c);
  if (c == "paper-out") {
    paperOut_ = true;
  } else if (c == "load-paper") {
    paperOut_ = false;
  } else if (c == "jam") {
    jammed_ = true;
    cancelJob();
  } else if (c == "clear") {
    jammed_ = failed_ = paperOut_ = false;
  } else if (c == "cover-open") {
    coverOpen_ = true;
    coverReportsLeft_ = 0;
    return {};  // the cover has no status bit: it only stops the data
  } else if (c == "cover-close") {
    coverOpen_ = false;
    coverReportsLeft_ = 0;
    return {};
  } else if (c == "cancel") {
    if (!stream_.inDocument()) return "no document to cancel";
    cancelPressed_ = true;
    cancelJob();
  } else if (c == "failure") {
    failed_ = true;
    cancelJob();
  } else if (c == "silent") {
    silent_ = true;
    silentQueriesLeft_ = 0;
    return {};
  } else if (c == "talk") {
    silent_ = false;
    silentQueriesLeft_ = 0;
    return {};
  } else if (c == "abort") {
    send(kAbort);
    return {};
  } else if (c == "sleep") {
    sleeping_ = true;
    return {};
  } else {
    return attributeControl(c);
  }
  reportStatus();
  cancelPressed_ = false;
  return {};
}

std::string PrinterState::refusal(std::string_view command) {
  struct NoOutput : JobOutput {
    void begin() override {}
    void data(std::span<const uint8_t>) override {}
    void end(bool) override {}
  } none;
  // A cancel is refused only while no document is open, which a plan
  // waits for anyway.
  if (command == "cancel") return {};
  PrinterState probe({0, {}}, none);
  return probe.control(command);
}

void PrinterState::hostGone() {
  if (stream_.inDocument()) output_.end(false);
  stream_.reset();
  outgoing_.clear();
  phase_ = JobPhase::None;
  reporting_ = false;
}

std::vector<uint8_t> PrinterState::takeOutgoing() { return std::exchange(outgoing_, {}); }

std::string PrinterState::describe() const {
  std::string s = "bytes " + std::to_string(printBytes_);
  s += stream_.inDocument() ? " printing" : stream_.flushing() ? " flushing" : " idle";
  if (paperOut_) s += " paper-out";
  if (jammed_) s += " jam";
  if (failed_) s += " failure";
  if (coverOpen_) s += " cover-open";
  if (silent_) s += " silent";
  if (reporting_) s += " reporting";
  return s;
}

void PrinterState::send(std::span<const uint8_t> bytes) {
  if (silent_) return;
  outgoing_.insert(outgoing_.end(), bytes.begin(), bytes.end());
}

void PrinterState::reportStatus() {
  if (!reporting_) return;
  std::array<uint8_t, kStatusBytes> s{kReplyStart, 0x00, kStatusBytes - kPacketHeadBytes, 0x00, 0xF0, 0x73, 0x01};
  s[kStatusFlushAt] = stream_.flushing() ? kStatusFlushing : 0;
  const auto& condition = failed_          ? kConditionFailure
                          : jammed_        ? kConditionJam
                          : cancelPressed_ ? kConditionCancel
                          : paperOut_      ? kConditionPaperOut
                                           : kConditionReady;
  std::copy(condition.begin(), condition.end(), s.begin() + kStatusConditionAt);
  send(s);
}

void PrinterState::cancelJob() {
  if (!stream_.inDocument()) return;
  output_.end(false);
  stream_.cancelDocument();
  flushedZeros_ = 0;
}

void PrinterState::onPacket(std::span<const uint8_t> p) {
  const uint8_t cls = p[kClassAt];
  if (hasAt(p, kCommandAt, std::array<uint8_t, 1>{kCommandSettings}) && hasAt(p, kCommandAt + 1, kReportSub) &&
      p.size() > kCommandAt + 1 + kReportSub.size()) {
    const bool on = (p[kCommandAt + 1 + kReportSub.size()] & kReportOn) != 0;
    const bool changed = on != reporting_;
    reporting_ = on;
    if (changed && on) reportStatus();
  } else if (hasAt(p, kCommandAt, kCancelCommand) && stream_.inDocument()) {
    cancelJob();
    reportStatus();
  } else if (hasAt(p, kCommandAt, std::array<uint8_t, 1>{kCommandSettings}) && hasAt(p, kCommandAt + 1, kSetSub)) {
    // Sets come through the monitor and in RAW jobs alike.
    applySettings(p);
  } else if (hasAt(p, kCommandAt, std::array<uint8_t, 1>{kCommandSettings}) && hasAt(p, kCommandAt + 1, kStartSub)) {
    sleeping_ = false;
  } else if (hasAt(p, kCommandAt, std::array<uint8_t, 2>{kCommandJob, kDocumentEndSub}) &&
             phase_ == JobPhase::None && !stream_.flushing()) {
    // A document that carried no pages (the host only asked or told the
    // printer something) is finished as soon as it ends.
    phase_ = JobPhase::Complete;
  }
  if (!(cls & kReplyExpected)) return;
  answer(p);
  const bool statusQuery = hasAt(p, kCommandAt, std::array<uint8_t, 1>{kCommandSettings}) &&
                           hasAt(p, kCommandAt + 1, kStatusQuerySub);
  if (silent_ && statusQuery && silentQueriesLeft_ != 0 && --silentQueriesLeft_ == 0) silent_ = false;
}

void PrinterState::sendReply(std::span<const uint8_t> reply) {
  if (reply.size() <= kMaxPieceBytes) {
    send(reply);
    return;
  }
  const size_t room = kMaxPieceBytes - kPieceHeadBytes;
  for (size_t at = kPieceHeadBytes; at < reply.size(); at += room) {
    const size_t n = std::min(room, reply.size() - at);
    std::vector<uint8_t> piece{kReplyStart, 0, 0, reply[kClassAt], reply[kCommandAt]};
    if (at + n < reply.size()) piece[kClassAt] |= kClassContinued;
    piece.insert(piece.end(), reply.begin() + static_cast<std::ptrdiff_t>(at),
                 reply.begin() + static_cast<std::ptrdiff_t>(at + n));
    setLength(piece);
    send(piece);
  }
}

void PrinterState::answer(std::span<const uint8_t> request) {
  const uint8_t command = request[kCommandAt];
  std::vector<uint8_t> reply;
  if (command == kCommandJob && request.size() > kCommandAt + 1 && request[kCommandAt + 1] == kJobEndSub) {
    if (phase_ == JobPhase::None) {
      reply.assign(kJobIdle.begin(), kJobIdle.end());
    } else {
      reply.assign(kJobReplyHead.begin(), kJobReplyHead.end());
      reply.resize(kJobReplyBytes, phase_ == JobPhase::Complete ? kJobCompleteFill : kJobBusyFill);
    }
    sendReply(reply);
    return;
  }
  const size_t subAt = kCommandAt + 1;
  if (command == kCommandSettings && hasAt(request, subAt, kAttributeSub) && request.size() >= subAt + 5) {
    const uint16_t id = static_cast<uint16_t>((request[subAt + 3] << 8) | request[subAt + 4]);
    reply = {kReplyStart, 0, 0, 0x00, command, kAttributeSub[0], kAttributeSub[1], kAttributeSub[2]};
    // An attribute the printer leaves out gets an answer without a field;
    // one it does not know reads 0.
    if (id == kAttrPrinterStatus) {
      putField(reply, id, std::array<uint8_t, 1>{printerStatus()});
      if (coverOpen_ && coverReportsLeft_ != 0 && --coverReportsLeft_ == 0) coverOpen_ = false;
    } else if (const auto value = attributes_.get(id)) {
      putField(reply, id, *value);
    } else if (!attributes_.known(id)) {
      putField(reply, id, std::array<uint8_t, 1>{0});
    }
    setLength(reply);
    sendReply(reply);
    return;
  }
  if (command == kCommandSettings && hasAt(request, subAt, kStatusQuerySub)) {
    const std::vector<uint16_t> ids = attributes_.reported();
    const size_t count = ids.size() + 1;
    reply = {kReplyStart, 0, 0, 0x00, command, kStatusQuerySub[0], kStatusQuerySub[1], kStatusQuerySub[2],
             static_cast<uint8_t>(count >> 8), static_cast<uint8_t>(count)};
    putField(reply, kAttrPrinterStatus, std::array<uint8_t, 1>{printerStatus()});
    for (uint16_t id : ids) putField(reply, id, *attributes_.get(id));
    setLength(reply);
    sendReply(reply);
    return;
  }
  reply.assign(request.begin(), request.end());
  reply[kClassAt] = 0x00;
  sendReply(reply);
}

void PrinterState::onPrintData(std::span<const uint8_t> data, bool opens) {
  if (opens) {
    output_.begin();
    phase_ = JobPhase::Printing;
  }
  output_.data(data);
  printBytes_ += data.size();
}

void PrinterState::onDocumentEnd() {
  output_.end(true);
  phase_ = JobPhase::Complete;
}

// Only an unbroken run of zeros ends the flush: the rest of the cut job,
// still arriving, holds zeros too, and must not end it early.
void PrinterState::onDiscarded(size_t) { flushedZeros_ = 0; }

void PrinterState::onPadding(size_t bytes) {
  if (!stream_.flushing()) return;
  flushedZeros_ += bytes;
  if (flushedZeros_ < kCancelDoneZeros) return;
  stream_.endFlush();
  endFlush();
}

void PrinterState::onCutDocumentEnd() { endFlush(); }

void PrinterState::onHostFlush() {
  output_.end(false);
  flushedZeros_ = 0;
  reportStatus();
}

void PrinterState::endFlush() {
  phase_ = JobPhase::None;
  if (reporting_) send(kCancelDone);
  reportStatus();
}

}  // namespace qv::printersim
