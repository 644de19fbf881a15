// Protocol B: the commands of model rh. Every command starts 1B 2A and a
// class byte; numbers are big-endian unless marked LE.
//
//   1B 2A 07 c [data]        control command c (4..14 bytes)
//     c = 80 paper geometry: five u16 2400 2350 2100 2050 1118 (982 on media-type class 2)
//         77 'w' resolution: 0 (300 bytes a line), 2 (1200), 3 (2400, 4800), 1 otherwise
//         74 't' sheet mode: 01            73 's' media source: '0' '2' '3'
//         79 'y' special media: 01 on, 00 off
//         64 'd' first paper advance of a page: u16 rows
//         63 'c' empty page                 65 'e' end of page
//   1B 2A 03 n n             paper advance continuation: u16 rows
//   1B 2A 05 05 pp pp d k r  swath-start positioning: position, direction, pen, resolution
//   1B 2A 14 00 ...          swath header, 90 bytes (layout in swath_header_b.cpp)
//   1B 2A 14 01 00 00 LL LL 00 00 RR RR f 00 00 00
//                            raster block header: LL = data length + 16, RR = raw
//                            length, f = 1 compressed; the block's data follows
//   1B 2A 14 02 00 00 00 01  swath end
//   1B 2A 81 00 26 ...       page header, 38 bytes (LE numbers):
//      0 lead | 5 "WO" | 7 00 | 8 print mode | 10 bytes per raster line | 12 mode value A
//     14 line dots | 16 page length | 18 mode value B | 20 left margin × 16 | 22 top margin × 4
//     24 horizontal adj. | 26 vertical adj. + 3 | 28 mono bidi | 30 colour bidi | 32 black skew adj.
//     34 mono bidi draft | 36 colour bidi draft
//   1B 2A 82 00 00 00 00 AC  end of document
#pragma once

#include <cstddef>
#include <cstdint>

namespace qv::formatter::protocol_b {

inline constexpr uint8_t kLead[2] = {0x1B, 0x2A};

enum CommandClass : uint8_t {
  kControl = 0x07,
  kAdvanceContinuation = 0x03,
  kPositioning = 0x05,
  kSwath = 0x14,
  kPageHeaderClass = 0x81,
  kDocumentEnd = 0x82,
};

enum Control : uint8_t {
  kPaperGeometry = 0x80,
  kResolution = 'w',
  kSheetMode = 't',
  kMediaSource = 's',
  kSpecialMedia = 'y',
  kFirstAdvance = 'd',
  kEmptyPage = 'c',
  kEndOfPage = 'e',
};

// Second byte after the class of the swath commands.
enum SwathPart : uint8_t { kSwathHeader = 0x00, kRasterBlock = 0x01, kSwathEnd = 0x02 };

inline constexpr uint8_t kPositioningSub = 0x05;
inline constexpr size_t kControlBytes = 4;  // without data
inline constexpr size_t kContinuationBytes = 5;
inline constexpr size_t kPositioningBytes = 9;
inline constexpr size_t kSwathHeaderBytes = 90;
inline constexpr size_t kBlockHeaderBytes = 16;
inline constexpr size_t kPageHeaderBytes = 38;
inline constexpr uint8_t kPageHeaderLead[5] = {0x1B, 0x2A, 0x81, 0x00, 0x26};
inline constexpr char kModelLetters[2] = {'W', 'O'};
inline constexpr uint8_t kSwathHeaderLead[8] = {0x1B, 0x2A, 0x14, 0x00, 0x00, 0x00, 0x00, 0x5A};
inline constexpr uint8_t kSwathEndBytes[8] = {0x1B, 0x2A, 0x14, 0x02, 0x00, 0x00, 0x00, 0x01};
inline constexpr uint8_t kEndOfDocumentBytes[8] = {0x1B, 0x2A, 0x82, 0x00, 0x00, 0x00, 0x00, 0xAC};

inline constexpr uint16_t kPaperGeometryValues[5] = {2400, 2350, 2100, 2050, 1118};
inline constexpr uint16_t kPaperGeometryLastMedia2 = 982;
inline constexpr uint16_t kMaxAdvanceField = 0xFFFF;
// A raster block carries at most this many rows: colour rows of 20 bytes,
// black rows of 80; the swath header lists at most kMaxBlocks blocks.
inline constexpr uint16_t kColourBlockRows = 1638;
inline constexpr uint16_t kBlackBlockRows = 408;
inline constexpr size_t kMaxBlocks = 15;
inline constexpr uint8_t kNoBlock = 0xFF;

// Density levels of the swath header, by dot index 0..97.
inline constexpr size_t kDensityLevels = 98;

// Protocol B2: the same framing with column-group raster data.
//   1B 2A 81 00 1C ...       page header, 28 bytes (LE numbers):
//      0 lead | 5 "ZA" | 7 00 | 8 01 00 | 10 bytes per raster line | 12 mode value A
//     14 line dots | 16 page length | 18 mode value B | 20 left margin × 8 | 22 top value
//     24 vertical adj. | 26 08 00
//   1B 2A 07 76 v            'v': 1 on a first page at 300 dpi, 0 ending such a document
//   1B 2A 07 73 c            's' media source '0' or '1'      1B 2A 07 74 01  't' sheet mode
//   1B 2A 6D 00 14 aa aa 02 00 bb bb   'm' media set-up
//   1B 2A 07 63 'c' set-up done       1B 2A 07 65 'e' end of page
//   1B 2A 24 ...             swath command: 34-byte header (BE numbers), then its data:
//      0 1B 2A 24 | 3 u32 length incl. header | 7 pen code | 8 direction | 9 black or photo
//     10 group bytes | 11 coverage in 64ths | 12 compressed | 13 groups | 15 start | 17 end
//     19 advance after | 21 three dot counts / 64 | 27 next pen code | 28 next direction
//     29 next black or photo | 30 next start | 32 next end
namespace b2 {
inline constexpr size_t kPageHeaderBytes = 28;
inline constexpr uint8_t kPageHeaderLead[5] = {0x1B, 0x2A, 0x81, 0x00, 0x1C};
inline constexpr char kModelLetters[2] = {'Z', 'A'};
inline constexpr uint8_t kMediaSetupLead[5] = {0x1B, 0x2A, 0x6D, 0x00, 0x14};
inline constexpr size_t kMediaSetupBytes = 11;
inline constexpr uint8_t kSwathLead[3] = {0x1B, 0x2A, 0x24};
inline constexpr size_t kSwathHeaderBytes = 34;
enum Control : uint8_t { kVariant = 'v', kMediaSource = 's', kSheetMode = 't', kSetupDone = 'c', kEndOfPage = 'e' };
// Pen codes of the swath header.
inline constexpr uint8_t kPenCode300 = 1, kPenCodeColour = 5, kPenCodeOther = 3;
}  // namespace b2

}  // namespace qv::formatter::protocol_b
