// The command units of protocol A as the printer reads them: command bytes,
// parameter flags and block sizes. Each unit's byte layout is drawn beside
// its parser in protocol_a_reader.cpp; the decoder keeps its own copy of
// these values so that it checks the writer instead of echoing it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qv::decode::unit_a {

// Every command but the page header is an 8-byte unit:
//
//   byte   0      1        2   3   4   5   6     7
//          1B     command  p1  p2  p3  p4  p5    sum of bytes 1..6, mod 256
//
// Numbers wider than a byte are big-endian: a u16 over p2 p3 or p4 p5, a u32
// over p2..p5.
inline constexpr uint8_t kEscape = 0x1B;
inline constexpr size_t kUnitBytes = 8;
inline constexpr size_t kCommandByte = 1;
inline constexpr size_t kP1 = 2, kP2 = 3, kP4 = 5;
inline constexpr size_t kSumByte = 7;

inline constexpr uint8_t kDocument = 0x2A;
inline constexpr uint8_t kModeSelect = 0x21;
inline constexpr uint8_t kPaperPosition = 0x22;
inline constexpr uint8_t kPaperAdvance = 0x23;
inline constexpr uint8_t kPageStart = 0x65;
inline constexpr uint8_t kCarriageHome = 0x33;
inline constexpr uint8_t kCarriageMove = 0x31;
inline constexpr uint8_t kPrintSwath = 0x40;
inline constexpr uint8_t kAdvanceMove = 0x42;
inline constexpr uint8_t kRasterBlock = 0x46;
inline constexpr uint8_t kService = 0x30;
inline constexpr uint8_t kServiceAction = 0x32;
inline constexpr uint8_t kDotsFired = 0x80;

// p1 of the document unit.
inline constexpr uint8_t kDocumentStart = 0x80;
inline constexpr uint8_t kDocumentEnd = 0x82;
// p1 of the paper advance.
inline constexpr uint8_t kAdvanceForm = 0x80;
// Mode-select values 0..2.
inline constexpr uint8_t kMaxModeSelect = 2;
// p1 of the print swath: the direction and the colour pen; the other bits set speed and density.
inline constexpr uint8_t kSwathRightward = 0x01;
inline constexpr uint8_t kSwathColourPen = 0x80;
// p1 of the raster block: the compressed flag beside bits 16..21 of the length.
inline constexpr uint8_t kRasterCompressed = 0x40;
inline constexpr uint8_t kRasterUnknownFlag = 0x80;
inline constexpr uint8_t kRasterLengthHigh = 0x3F;
// Page-start data that follows its unit: two u16 values, and a third on a borderless page.
inline constexpr uint8_t kPageStartData = 4;
inline constexpr uint8_t kPageStartBorderlessData = 6;
// Dots-fired channels 1..7: colour 1..3, black 4, photo 5..7.
inline constexpr int kChannels = 7;

// The page header, a 32-byte block of its own with little-endian numbers:
//
//   offset  size  content
//   0       5     1B 2F 81 00 20
//   5       2     model letters
//   7       1     00
//   8       2     print-mode code 10..20
//   10      2     bytes per raster line
//   12      2     mode byte A
//   14      2     widest sheet across, 1/300 inch (the raster line bounds a page)
//   16      2     longest sheet down, 1/300 inch
//   18      2     mode byte B
//   20      2     left offset / 4 (signed)
//   22      2     top offset / 2
//   24..31  2 ea. vertical, horizontal, colour bidirectional, mono bidirectional alignment
inline constexpr size_t kHeaderBytes = 32;
inline constexpr uint8_t kHeaderLead[5] = {0x1B, 0x2F, 0x81, 0x00, 0x20};
inline constexpr uint8_t kHeaderSecondByte = 0x2F;
inline constexpr size_t kHeaderLetters = 5;
inline constexpr uint8_t kHeaderModelLetters[2] = {'N', 'V'};
inline constexpr size_t kHeaderZero = 7;
inline constexpr size_t kHeaderPrintMode = 8;
inline constexpr size_t kHeaderLineBytes = 10;
inline constexpr size_t kHeaderSheetDown = 16;
inline constexpr size_t kHeaderLeftOffset = 20;
inline constexpr size_t kHeaderVertical = 24;
inline constexpr size_t kHeaderHorizontal = 26;
inline constexpr size_t kHeaderColourBidi = 28;
inline constexpr size_t kHeaderMonoBidi = 30;
inline constexpr uint16_t kSheetUnitsPerInch = 300;
inline constexpr int32_t kMinPrintMode = 10, kMaxPrintMode = 20;

// The resident-program block right after the start-of-document unit:
//
//   offset  size  content
//   0       2     1B 5F
//   2       2     model letters
//   4       4     body length n, big-endian
//   8       n     body
//   8 + n   4     32-bit sum of the body bytes, big-endian
inline constexpr uint8_t kProgramEscape[2] = {0x1B, 0x5F};
inline constexpr size_t kProgramHeadBytes = 8;
inline constexpr size_t kProgramTailBytes = 4;

inline uint8_t unitSum(const uint8_t* unit) {
  uint8_t sum = 0;
  for (size_t i = kCommandByte; i < kSumByte; ++i) sum = static_cast<uint8_t>(sum + unit[i]);
  return sum;
}

inline uint16_t be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
inline uint32_t be32(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}
inline uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

}  // namespace qv::decode::unit_a
