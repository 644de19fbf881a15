// A protocol-A command writer over a recording sink, with the alignment record
// and page set-up the writer tests start from.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "protocol_a/command_writer_a.h"
#include "global_memory.h"
#include "support/protocol_a_stream.h"

namespace qv::formatter::testing {

// Every test swath lives in a buffer of the page's swath-buffer size, as the
// planner's do: the split walks the whole buffer.
constexpr size_t kSwathBufferBytes = 160000;
// Groups of a test swath's buffer before its data.
constexpr size_t kMarginGroups = 4;

// A swath at 600 dpi and the buffer it lives in; the swath after it has the
// same pen, place and direction.
struct TestSwath {
  Bytes buffer = Bytes(kSwathBufferBytes);
  SwathDescriptor d{};
  TestSwath(DWORD pen, uint8_t groupBytes, size_t groups, DWORD dir, WORD start) {
    d.pBuffer = buffer.data();
    d.pData = buffer.data() + kMarginGroups * groupBytes;
    d.wResolution = 600;
    d.wGroupCount = static_cast<WORD>(groups);
    d.bGroupBytes = groupBytes;
    d.dwPen = d.dwNextPen = pen;
    d.dwDirection = dir;
    d.dwNextDirection = dir;
    d.wStart = d.wNextStart = start;
    d.wEnd = d.wNextEnd = static_cast<WORD>(start + (groups - 1) * 8);
  }
  uint8_t* group(size_t g) { return d.pData + g * d.bGroupBytes; }
  Bytes data() const { return Bytes(d.pData, d.pData + size_t{d.wGroupCount} * d.bGroupBytes); }
};

struct WriterA {
  Sink sink;
  CommandWriter* w;
  std::array<BYTE, kAlignmentRecordBytes> align{10, 10, 10, 10, 7, 7, 7, 7, 10, 10, 10, 10, 0};
  PageSetup page{};

  explicit WriterA(uint8_t printerId = 0, ModelId m = ModelId::kf) : w(createCommandWriterA(model(m))) {
    align[kAlignmentPrinterIdByte] = printerId;
    page.dwPageLength = 3300;
    page.dwPrintMode = 12;
    page.dwResolutionCode = 1;
    page.dwSwathBufferSize = kSwathBufferBytes;
  }
  ~WriterA() { globalDelete(w); }
  WriterA(const WriterA&) = delete;
  WriterA& operator=(const WriterA&) = delete;

  void startDoc() { ASSERT_EQ(w->StartDoc(align.data(), &sink, Sink::write, 0), 0); }
  void startPage(WORD lineBytes = 600) { ASSERT_EQ(w->StartPage(page, &sink, Sink::write, lineBytes), 0); }
  // Document and page started, their bytes dropped.
  void open() {
    startDoc();
    startPage();
    sink.clear();
  }
  void output(TestSwath& s) { w->OutputSwath(s.d, &sink, 600, 4); }
  std::vector<Token> tokens() {
    std::string err;
    auto t = splitStream(sink.all(), &err);
    EXPECT_EQ(err, "");
    return t;
  }
};

// The units of one command, in stream order.
inline std::vector<Token> only(const std::vector<Token>& all, uint8_t cmd) {
  std::vector<Token> r;
  for (const Token& t : all)
    if (t.cmd() == cmd) r.push_back(t);
  return r;
}

// The command byte of every unit, in stream order.
inline std::vector<uint8_t> commands(const std::vector<Token>& all) {
  std::vector<uint8_t> r;
  for (const Token& t : all) r.push_back(t.cmd());
  return r;
}

}  // namespace qv::formatter::testing
