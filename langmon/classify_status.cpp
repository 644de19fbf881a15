#include "langmon/classify_status.h"

#include <algorithm>

namespace qv::lmon {
namespace {

// Status packet (F0 73 01), offsets from the start byte:
//   4..6  F0 73 01    8..9  08 01 cancel done (12 bytes and more)
//   18    03 while a cancelled job is flushed
//   22..23 condition: 00 00 ready, 20 .. failure, 80 01 paper out,
//          80 02 jam, 80 04 second tray out, 80 05 cancel
// Job-end reply (05 02): 7 = 01 with a job (12..13 FF FF: complete), 00 none.
// Abort: FF 01 00 00 at 4..7.
constexpr BYTE kStatus[] = {0xF0, 0x73, 0x01};
constexpr BYTE kAbort[] = {0xFF, 0x01, 0x00, 0x00};
constexpr size_t kStatusBytes = 24;
constexpr size_t kCancelDoneBytes = 12;
constexpr size_t kJobCompleteBytes = 26;
constexpr size_t kNoJobBytes = 9;
constexpr size_t kAbortBytes = 8;
constexpr size_t kConditionAt = 22;
constexpr BYTE kConditionFault = 0x80;
constexpr BYTE kConditionFailure = 0x20;

struct Candidate {
  std::span<const BYTE> p;  // at most its announced size
  size_t announced;
  bool has(size_t bytes) const { return announced >= bytes && p.size() >= bytes; }
  bool at(size_t offset, std::span<const BYTE> want) const {
    return p.size() >= offset + want.size() && std::equal(want.begin(), want.end(), p.begin() + offset);
  }
};

DWORD classifyOne(const Candidate& c, const ClassifyOptions& o) {
  DWORD bits = 0;
  const bool status = c.at(4, kStatus);
  if (status && c.has(kStatusBytes)) {
    const BYTE a = c.p[kConditionAt], b = c.p[kConditionAt + 1];
    if (a == kConditionFailure) bits |= STATUS_FAILURE;
    if (a == 0 && b == 0 && !o.readyHeld) bits |= STATUS_READY;
    if (a == kConditionFault && b == 0x02) bits |= STATUS_PAPER_JAM;
    if (a == kConditionFault && b == 0x01) bits |= STATUS_PAPER_OUT;
    if (a == kConditionFault && b == 0x04 && o.reportsSecondTray) bits |= STATUS_PAPER_OUT_2;
    if (a == kConditionFault && b == 0x05) bits |= STATUS_CANCEL;
  }
  if (status && c.has(kCancelDoneBytes) && c.p[8] == 0x08 && c.p[9] == 0x01) bits |= STATUS_CANCEL_DONE;
  const bool jobEnd = c.p.size() > 5 && c.p[4] == 0x05 && c.p[5] == 0x02;
  if (jobEnd && c.has(kJobCompleteBytes) && c.p[7] == 0x01 && c.p[12] == 0xFF && c.p[13] == 0xFF)
    bits |= STATUS_JOB_COMPLETE;
  if (jobEnd && c.has(kNoJobBytes) && c.p[7] == 0x00) bits |= STATUS_NO_JOB;
  if (c.has(kAbortBytes) && c.at(4, kAbort)) bits |= STATUS_ABORT;
  return bits;
}

}  // namespace

DWORD ClassifyStatus(std::span<const BYTE> bytes, const ClassifyOptions& options) {
  DWORD bits = 0;
  for (size_t i = 0; i + 3 <= bytes.size(); ++i) {
    if (bytes[i] != 0xA5) continue;
    const size_t announced = (size_t{bytes[i + 1]} << 8 | bytes[i + 2]) + 3;
    const auto rest = bytes.subspan(i);
    bits |= classifyOne({rest.first(std::min(announced, rest.size())), announced}, options);
  }
  return bits;
}

}  // namespace qv::lmon
