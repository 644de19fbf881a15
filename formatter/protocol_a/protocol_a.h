// Protocol A: the command units of the family-A printers, shared by the
// writer and the decoder.
//
// Every command but the page header is an 8-byte unit:
//
//   byte  0     1          2..6                      7
//         1B    command    p1..p5 (numbers wider     checksum: 8-bit sum of
//                          than a byte big-endian)   bytes 1..6
//
//   cmd   purpose                 p1                    p2..p3          p4..p5
//   2A    start/end of document   80 / 82               0               0
//   21    print-mode select       0                     p2 = mode 0..2  0
//   22    paper position          80 (00 size class 3)  position        0
//   22    position with advance   C0 (00 size class 3)  position        advance
//   23    paper advance           80                    rows            0
//   65    page start              0                     p2 = 4 or 6     0     + 4 or 6 data bytes
//   33    carriage home           0                     0               0
//   31    carriage move           speed flags | 04 right target / 32   0
//   40    print swath             swath flags           group count     end of travel / 32
//   42    advance and move        move flags            target / 32     advance
//   46    raster block follows    length bits 16..23    length 0..15    raster start position
//                                 | 40 when compressed                  + raster data
//   30    service                 B/32, A/32, D/32, C/32, counts
//   32    service action          p1, p2 = 00 01 colour wipe, 01 00 black/photo wipe, 0C 0C park
//   80    dots fired              channel 1..7          count (u32 over p2..p5)
//
// The page header is a 32-byte block of its own (little-endian numbers):
//   0  1B 2F 81 00 20 | 5 "NV" | 7 00 | 8 print-mode code | 10 bytes per raster line
//   12 mode byte A | 14 4800 | 16 6600 | 18 mode byte B | 20 left offset / 4
//   22 top offset / 2 | 24 vertical adj. | 26 horizontal adj. | 28 colour bidi | 30 mono bidi
#pragma once

#include <cstddef>
#include <cstdint>

namespace qv::formatter::protocol_a {

inline constexpr uint8_t kEscape = 0x1B;
inline constexpr size_t kUnitBytes = 8;
inline constexpr size_t kChecksumByte = 7;

enum Command : uint8_t {
  kDocument = 0x2A,
  kPrintModeSelect = 0x21,
  kPaperPosition = 0x22,
  kPaperAdvance = 0x23,
  kPageStart = 0x65,
  kCarriageHome = 0x33,
  kCarriageMove = 0x31,
  kPrintSwath = 0x40,
  kAdvanceAndMove = 0x42,
  kRasterBlock = 0x46,
  kService = 0x30,
  kServiceAction = 0x32,
  kDotsFired = 0x80,
};

inline constexpr uint8_t kStartOfDocument = 0x80;
inline constexpr uint8_t kEndOfDocument = 0x82;
inline constexpr uint8_t kPaperPositionForm = 0x80;
inline constexpr uint8_t kPaperPositionWithAdvance = 0xC0;
inline constexpr uint8_t kPaperAdvanceForm = 0x80;
inline constexpr uint8_t kRasterCompressedFlag = 0x40;
inline constexpr uint8_t kMoveRightFlag = 0x04;
// Print-swath flags (p1 of 0x40).
inline constexpr uint8_t kSwathLeftToRight = 0x01;
inline constexpr uint8_t kSwathColour = 0x80;
inline constexpr uint8_t kSwathNarrowGroups = 0x10;  // groups other than 24 bytes
// Advance-and-move flags (p1 of 0x42), besides the speed-class flag and 0x04.
inline constexpr uint8_t kAdvanceMoveBase = 0x02;
inline constexpr uint8_t kAdvanceMoveSpecial1200 = 0x20;
inline constexpr uint8_t kAdvanceMove4800Colour = 0x80;
// Service actions (p1, p2 of 0x32).
inline constexpr uint8_t kColourWipe[2] = {0x00, 0x01};
inline constexpr uint8_t kBlackWipe[2] = {0x01, 0x00};
inline constexpr uint8_t kParkAction[2] = {0x0C, 0x0C};
inline constexpr size_t kPageStartDataBytes = 4;
inline constexpr size_t kPageStartBorderlessDataBytes = 6;

// The unit that ends every document that is not aborted.
inline constexpr uint8_t kEndOfDocumentUnit[kUnitBytes] = {0x1B, 0x2A, 0x82, 0, 0, 0, 0, 0xAC};

inline constexpr size_t kPageHeaderBytes = 32;
inline constexpr uint8_t kPageHeaderLead[5] = {0x1B, 0x2F, 0x81, 0x00, 0x20};

// The 8-bit sum of bytes 1..6 of a unit.
inline uint8_t unitChecksum(const uint8_t* unit) {
  uint8_t sum = 0;
  for (size_t i = 1; i < kChecksumByte; ++i) sum = static_cast<uint8_t>(sum + unit[i]);
  return sum;
}

}  // namespace qv::formatter::protocol_a
