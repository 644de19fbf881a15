// A protocol-B command writer over a recording sink (one entry per output
// call, which is one command each), with hand-made swaths in a buffer laid
// out as the planner lays it out.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "protocol_b/command_writer_b.h"
#include "global_memory.h"
#include "support/protocol_a_stream.h"

namespace qv::formatter::testing {

// The resolution record's swath bytes and margin bytes (the two layout
// values the planner hands OutputSwath), and the buffer they describe.
constexpr DWORD kSwathBytesB = 600, kMarginBytesB = 4;
constexpr size_t kPlaneRowsB = (kSwathBytesB + 2 * kMarginBytesB) * 8;
constexpr size_t kSwathBufferBytesB = kPlaneRowsB * 80;

struct TestSwathB {
  Bytes buffer = Bytes(kSwathBufferBytesB);
  SwathDescriptor d{};
  // A swath whose first column is column `first` of the line (× 8 columns).
  TestSwathB(DWORD pen, DWORD dir, WORD start, WORD firstColumn = 0) {
    const uint8_t rowBytes = pen == kPenColour ? 20 : 80;
    d.pBuffer = buffer.data();
    d.pData = buffer.data() + (kMarginBytesB * 8 + firstColumn) * rowBytes;
    d.bRowBytes = rowBytes;
    d.dwPen = d.dwNextPen = pen;
    d.dwDirection = d.dwNextDirection = dir;
    d.wStart = d.wNextStart = start;
    d.wEnd = d.wNextEnd = static_cast<WORD>(start + 800);
  }
  // Row k of colour plane c, counted from the plane's first column.
  uint8_t* colourRow(int c, size_t k) { return d.pData + (c * kPlaneRowsB + d.wPlaneStart[c] + k) * 20; }
  uint8_t* blackRow(size_t k) { return d.pData + k * 80; }
};

struct WriterB {
  Sink sink;
  CommandWriter* w = createCommandWriterB(model(ModelId::rh));
  // colour bidi draft, mono bidi draft, colour bidi, mono bidi, horizontal, vertical + 3
  std::array<BYTE, kAlignmentRecordBytes> align{10, 10, 10, 10, 7, 7};
  PageSetup page{};

  WriterB() {
    page.dwPageLength = 3300;
    page.dwLineDots = 4800;
    page.wLeftMargin = 75;
    page.wTopMargin = 75;
    page.dwPrintMode = 17;
    page.dwResolutionCode = 1;
    page.dwSwathBufferSize = kSwathBufferBytesB;
  }
  ~WriterB() { globalDelete(w); }
  WriterB(const WriterB&) = delete;
  WriterB& operator=(const WriterB&) = delete;

  void startDoc() { ASSERT_EQ(w->StartDoc(align.data(), &sink, Sink::write, 1), 0); }
  void startPage(WORD lineBytes = 600) {
    PageSetup p = page;  // the writer scales the left margin in place
    ASSERT_EQ(w->StartPage(p, &sink, Sink::write, lineBytes), 0);
  }
  void open() {
    startDoc();
    startPage();
    sink.clear();
  }
  void output(TestSwathB& s) { w->OutputSwath(s.d, &sink, kSwathBytesB, kMarginBytesB); }
  // The calls that begin with these bytes.
  std::vector<Bytes> calls(std::initializer_list<uint8_t> lead) const {
    std::vector<Bytes> r;
    for (const Bytes& c : sink.calls)
      if (c.size() >= lead.size() && std::equal(lead.begin(), lead.end(), c.begin())) r.push_back(c);
    return r;
  }
};

inline uint16_t be16At(const Bytes& b, size_t at) { return uint16_t(b[at] << 8 | b[at + 1]); }
inline uint16_t le16At(const Bytes& b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }

}  // namespace qv::formatter::testing
