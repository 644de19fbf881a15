#include "support/recording_formatter.h"

#include <bit>
#include <cstdlib>
#include <stdexcept>

namespace qv::testing {
namespace {

thread_local RecordingFormatter* gCurrent = nullptr;

RecordingFormatter& rec() {
  // A test that drives the core without a recorder is a broken test.
  if (!gCurrent) std::abort();
  return *gCurrent;
}

WORD fcStartDoc(DVDATAREC* r) { return rec().onStartDoc(r); }
WORD fcStartPage(DVDATAREC* r) { return rec().onStartPage(r); }
WORD fcOutputStrip(DVDATAREC* r, const BYTE* l, DWORD y, DWORD f, DWORD e) { return rec().onOutputStrip(r, l, y, f, e); }
void fcEndPage(DVDATAREC* r) { rec().onEndPage(r); }
void fcGetInkUsage(DVDATAREC* r, DWORD* u) { rec().onGetInkUsage(r, u); }
void fcEndDoc(DVDATAREC* r) { rec().onEndDoc(r); }
void fcProductReturns(DVDATAREC* r) { rec().onProductReturns(r); }

const FormatterApi kApi{&fcStartDoc, &fcStartPage, &fcOutputStrip, &fcEndPage, &fcGetInkUsage, &fcEndDoc,
                        &fcProductReturns};

}  // namespace

const char* fcKindName(FcKind kind) {
  switch (kind) {
    case FcKind::StartDoc: return "StartDoc";
    case FcKind::StartPage: return "StartPage";
    case FcKind::OutputStrip: return "OutputStrip";
    case FcKind::EndPage: return "EndPage";
    case FcKind::GetInkUsage: return "GetInkUsage";
    case FcKind::EndDoc: return "EndDoc";
    case FcKind::ProductReturns: return "ProductReturns";
  }
  return "?";
}

RecordingFormatter::RecordingFormatter() : previous_(gCurrent) { gCurrent = this; }
RecordingFormatter::~RecordingFormatter() { gCurrent = previous_; }

const FormatterApi& RecordingFormatter::api() { return kApi; }
RecordingFormatter* RecordingFormatter::current() { return gCurrent; }

std::vector<const FcCall*> RecordingFormatter::callsOf(FcKind kind) const {
  std::vector<const FcCall*> out;
  for (const auto& c : calls)
    if (c.kind == kind) out.push_back(&c);
  return out;
}

std::vector<FcKind> RecordingFormatter::kinds() const {
  std::vector<FcKind> out;
  for (const auto& c : calls) out.push_back(c.kind);
  return out;
}

std::string RecordingFormatter::kindsText() const {
  std::string s;
  for (const auto& c : calls) {
    if (!s.empty()) s += ' ';
    s += fcKindName(c.kind);
  }
  return s;
}

std::vector<BYTE> RecordingFormatter::startDocBytes() { return {0x1B, 'D', 'O', 'C'}; }
std::vector<BYTE> RecordingFormatter::startPageBytes() { return {0x1B, 'P'}; }
std::vector<BYTE> RecordingFormatter::stripBytes(DWORD y) {
  return {'L', static_cast<BYTE>(y), static_cast<BYTE>(y >> 8), static_cast<BYTE>(y >> 16), static_cast<BYTE>(y >> 24)};
}
std::vector<BYTE> RecordingFormatter::endPageBytes() { return {0x0C}; }
std::vector<BYTE> RecordingFormatter::endDocBytes() { return {0x1B, 0x2A, 0x82, 0x00, 0x00, 0x00, 0x00, 0xAC}; }

void RecordingFormatter::write(DVDATAREC* r, const std::vector<BYTE>& bytes) {
  written.insert(written.end(), bytes.begin(), bytes.end());
  if (!r->pfnOutput) {
    error("pfnOutput is null");
    return;
  }
  writeResults.push_back(r->pfnOutput(r->pOutputContext, bytes.data(), static_cast<DWORD>(bytes.size())));
}

WORD RecordingFormatter::onStartDoc(DVDATAREC* r) {
  calls.push_back({FcKind::StartDoc, *r, 0, 0, 0, {}});
  if (inDoc_) error("FCStartDoc inside a document");
  if (!startDocResult) return 0;
  inDoc_ = true;
  r->hFormatterJob = this;
  write(r, startDocBytes());
  return startDocResult;
}

WORD RecordingFormatter::onStartPage(DVDATAREC* r) {
  calls.push_back({FcKind::StartPage, *r, 0, 0, 0, {}});
  if (!inDoc_) error("FCStartPage outside a document");
  if (inPage_) error("FCStartPage inside a page");
  if (throwOnStartPage) throw std::runtime_error("formatter failure");
  if (!startPageResult) return 0;
  inPage_ = true;
  anyLine_ = false;
  pageCounts_ = {};
  write(r, startPageBytes());
  return startPageResult;
}

WORD RecordingFormatter::onOutputStrip(DVDATAREC* r, const BYTE* line, DWORD y, DWORD first, DWORD end) {
  FcCall call{FcKind::OutputStrip, *r, y, first, end, {}};
  if (!inPage_) error("FCOutputStrip outside a page");
  if (anyLine_ && y <= lastLine_)
    error("line " + std::to_string(y) + " after line " + std::to_string(lastLine_));
  if (first >= end) error("empty span at line " + std::to_string(y));
  anyLine_ = true;
  lastLine_ = y;
  if (layout && line) {
    const size_t bytes = size_t{layout->rows} * layout->rowBytes;
    call.lineBytes.assign(line, line + bytes);
    for (DWORD row = 0; row < layout->rows; ++row) {
      const int plane = row < layout->planeOfRow.size() ? layout->planeOfRow[row] : static_cast<int>(row);
      if (plane < 0 || plane >= kInkUsageCounters) continue;
      for (DWORD b = 0; b < layout->rowBytes; ++b)
        pageCounts_[plane] += std::popcount(static_cast<unsigned>(line[size_t{row} * layout->rowBytes + b]));
    }
  }
  calls.push_back(std::move(call));
  write(r, stripBytes(y));
  return 1;
}

void RecordingFormatter::onEndPage(DVDATAREC* r) {
  calls.push_back({FcKind::EndPage, *r, 0, 0, 0, {}});
  if (!inPage_) error("FCEndPage outside a page");
  inPage_ = false;
  write(r, endPageBytes());
}

void RecordingFormatter::onGetInkUsage(DVDATAREC* r, DWORD* usage) {
  calls.push_back({FcKind::GetInkUsage, *r, 0, 0, 0, {}});
  const auto& counts = layout ? pageCounts_ : fixedUsage;
  for (int i = 0; i < kInkUsageCounters; ++i) usage[i] = counts[i];
}

void RecordingFormatter::onEndDoc(DVDATAREC* r) {
  calls.push_back({FcKind::EndDoc, *r, 0, 0, 0, {}});
  if (!inDoc_) error("FCEndDoc outside a document");
  if (inPage_) error("FCEndDoc inside a page");
  inDoc_ = false;
  write(r, endDocBytes());
  r->hFormatterJob = nullptr;
}

void RecordingFormatter::onProductReturns(DVDATAREC* r) { calls.push_back({FcKind::ProductReturns, *r, 0, 0, 0, {}}); }

}  // namespace qv::testing
