// A stand-in formatter for the core's tests: a FormatterApi whose functions
// record every call with a copy of the formatter record, check the call and
// line order, write a few bytes through pfnOutput and report per-plane
// set-bit counts from FCGetInkUsage.
//
// The functions reach the recorder through a thread_local "current" one (the
// record's hFormatterJob is still 0 at FCStartDoc); construct one recorder per
// test on the test's thread.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "formatter/fc_exports.h"

namespace qv::testing {

enum class FcKind { StartDoc, StartPage, OutputStrip, EndPage, GetInkUsage, EndDoc, ProductReturns };
const char* fcKindName(FcKind kind);

struct FcCall {
  FcKind kind;
  DVDATAREC record;  // as the formatter saw it on entry
  DWORD line = 0, first = 0, end = 0;  // FCOutputStrip only
  std::vector<BYTE> lineBytes;         // FCOutputStrip with a known layout: every row
};

// How a Raster_Line is laid out: rows one after the other, rowBytes each;
// planeOfRow maps a row to the ink counter it adds to (-1: none).
struct LineLayout {
  DWORD rows = 1;
  DWORD rowBytes = 0;
  std::vector<int> planeOfRow;  // empty: row i counts as plane i
};

class RecordingFormatter {
 public:
  RecordingFormatter();
  ~RecordingFormatter();
  RecordingFormatter(const RecordingFormatter&) = delete;
  RecordingFormatter& operator=(const RecordingFormatter&) = delete;

  static const FormatterApi& api();
  static RecordingFormatter* current();

  // What FCStartDoc / FCStartPage return (0 refuses).
  WORD startDocResult = 1;
  WORD startPageResult = 1;
  // FCStartPage throws, as a faulty formatter might.
  bool throwOnStartPage = false;
  // With a layout the strips are copied and their set bits counted per
  // plane; without one FCGetInkUsage returns fixedUsage.
  std::optional<LineLayout> layout;
  std::array<DWORD, kInkUsageCounters> fixedUsage{};

  std::vector<FcCall> calls;
  std::vector<std::string> orderErrors;  // call or line order broken
  std::vector<BYTE> written;             // every byte passed to pfnOutput, in order
  std::vector<DWORD> writeResults;       // what pfnOutput returned for each block

  std::vector<const FcCall*> callsOf(FcKind kind) const;
  std::vector<FcKind> kinds() const;
  std::string kindsText() const;  // "StartDoc StartPage ..." for messages

  // Bytes the stand-in writes: at start of document, page, each strip
  // (the line number, little-endian), end of page, end of document.
  static std::vector<BYTE> startDocBytes();
  static std::vector<BYTE> startPageBytes();
  static std::vector<BYTE> stripBytes(DWORD line);
  static std::vector<BYTE> endPageBytes();
  static std::vector<BYTE> endDocBytes();

  // Internal entry points of the FormatterApi functions.
  WORD onStartDoc(DVDATAREC* r);
  WORD onStartPage(DVDATAREC* r);
  WORD onOutputStrip(DVDATAREC* r, const BYTE* line, DWORD y, DWORD first, DWORD end);
  void onEndPage(DVDATAREC* r);
  void onGetInkUsage(DVDATAREC* r, DWORD* usage);
  void onEndDoc(DVDATAREC* r);
  void onProductReturns(DVDATAREC* r);  // recorded; writes nothing, as the family-B formatters

 private:
  void write(DVDATAREC* r, const std::vector<BYTE>& bytes);
  void error(std::string text) { orderErrors.push_back(std::move(text)); }

  RecordingFormatter* previous_;
  bool inDoc_ = false;
  bool inPage_ = false;
  bool anyLine_ = false;
  DWORD lastLine_ = 0;
  std::array<DWORD, kInkUsageCounters> pageCounts_{};
};

}  // namespace qv::testing
