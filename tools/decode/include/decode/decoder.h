// The decoder: reads a printer command stream back into the dots the printer
// would fire, per ink, on the page grid. It is the oracle of the print path
// and the eye of the simulated printer.
//
//   DecodeSettings s{.model = &qv::model(qv::ModelId::kd), .printerId = 0, ...};
//   DecodeResult r = decodeStream(bytes, s);
//   if (!r) report(r.error.offset, r.error.message);
//   r.job.pages[0].plane(Ink::Cyan).test(row, column);
//
// A stream of any length is read in the memory of one page with the
// streaming form, which hands each page on as soon as it is complete:
//
//   decodeStreamPages(bytes, s, [&](DecodedPage& page) { show(page); return true; });
//
// The protocol is chosen by the model; each protocol has its own reader
// behind the same result.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "decode/dot_plane.h"
#include "models/model.h"

namespace qv::decode {

enum class Ink : uint8_t { Cyan, Magenta, Yellow, Black, LightCyan, LightMagenta };
inline constexpr size_t kInkCount = 6;
const char* inkName(Ink ink);

// What the mechanism does besides printing, in stream order: a service or a
// wipe at the station (with the dots the pens spat there, channels 1..7:
// 1..3 colour, 4 black, 5..7 photo), and every paper move (a position loads
// or ejects the sheet, an advance moves it by `value` rows).
enum class MachineEventKind : uint8_t { Service, Wipe, PaperPosition, PaperAdvance };
const char* machineEventName(MachineEventKind kind);
struct MachineEvent {
  MachineEventKind kind = MachineEventKind::Service;
  size_t offset = 0;  // of its command unit
  uint32_t value = 0;  // paper: the position or the rows
  std::array<uint64_t, 7> spat{};  // service and wipe
};
// One line for a log: "service: colour 1200 black 400", "wipe: black 64",
// "paper position 2100", "paper advance 96".
std::string describeEvent(const MachineEvent& event);
// Receives each event once it is complete: a service or a wipe when the next
// unit that is not a dots-fired one begins, or when the stream ends.
using MachineEventSink = std::function<void(const MachineEvent& event)>;

// What the stream alone does not say: the job's settings as the formatter
// was given them.
struct DecodeSettings {
  const ModelDescriptor* model = nullptr;
  uint8_t printerId = 0;
  int32_t resolutionCode = 1;  // the formatter's resolution code of every page
  int32_t mediaSizeClass = 0;
  int32_t mediaTypeClass = 0;
  // Margins in 1/300 inch, as the formatter's page set-up receives them.
  uint16_t leftMargin = 0;
  uint16_t topMargin = 0;
  // Margins nobody gave: the left one is the one each page header states
  // (which then checks nothing), the top one, which no unit states, taken
  // equal to it, as the printable areas of the driver's pages have them.
  bool marginsFromStream = false;
  bool borderless = false;
  std::array<uint16_t, 4> overspill{};  // top, bottom, left, right, 1/300 inch
  // The print-mode code, the alignment values and the bytes per raster line
  // are read from each page header.
  MachineEventSink events;  // may be empty
  // False: every unit is read and checked and the pages counted, but no dot
  // is placed (the planes and the swaths' decoded counts stay empty), for a
  // reader that wants the stream's verdict at a fraction of the cost.
  bool placeDots = true;
};

// One swath as it was read: where it printed and how its dot reports compare
// with the dots it carried.
struct SwathRecord {
  size_t offset = 0;     // of its raster-block unit
  uint32_t pen = 0;      // 1 colour, 2 black, 5 photo
  uint32_t direction = 0;  // 1 left to right, 2 right to left
  uint16_t groups = 0;
  uint8_t groupBytes = 0;
  bool compressed = false;
  int32_t planningRow = 0;  // the row of the head's reference nozzle
  int32_t column = 0;       // protocol B: page column of its first dot column (its sub-row at the finer grids)
  std::array<uint64_t, 7> reportedDots{};  // dots-fired units before it, channels 1..7
  std::array<uint64_t, 7> decodedDots{};   // set bits it carried, by the same channels
};

struct DecodedPage {
  size_t index = 0;  // 0 for the stream's first page
  int32_t printModeCode = 0;
  uint16_t lineBytes = 0;
  uint16_t dotsAcrossPerInch = 0;  // columns of the planes
  uint16_t rowsDownPerInch = 0;    // rows of the planes
  uint16_t rowsPerLine = 1;        // rows that one raster line of the page spans
  // Cells one drop fills where the head's drops on this grid are not those
  // ink::dropCells gives (0: they are).
  float dropCells = 0;
  // The sheet the page header describes, in plane columns and rows (its
  // raster line across, its sheet length down): every dot lies on it (a dot
  // beyond it is an error), so it bounds the planes.
  uint32_t sheetColumns = 0;
  uint32_t sheetRows = 0;
  // At resolution code 10 each colour-pen row joins two planes: the cyan,
  // magenta and yellow planes then hold the joined rows (the colour at its
  // pixel, its light partner a fixed distance to the right), as the head
  // prints them; their swaths report the partner's dots on channels 5 to 7.
  bool joinedRows = false;
  std::array<DotPlane, kInkCount> planes;
  std::vector<SwathRecord> swaths;
  uint64_t dotsOffPage = 0;  // dots that fell above the page's first row or left of its first column

  DotPlane& plane(Ink i) { return planes[static_cast<size_t>(i)]; }
  const DotPlane& plane(Ink i) const { return planes[static_cast<size_t>(i)]; }
};

struct DecodedJob {
  std::vector<DecodedPage> pages;
  bool sawStartOfDocument = false;
  bool endedNormally = false;  // the stream ends with the end-of-document unit
  size_t pageCount = 0;        // pages read, whether kept in `pages` or handed on
  std::array<uint64_t, 7> maintenanceDots{};  // dots fired by service and wipes
};

struct DecodeError {
  size_t offset = 0;  // byte offset in the stream
  std::string message;
};

struct DecodeResult {
  bool ok = false;
  DecodedJob job;     // what was read up to the error
  DecodeError error;  // when !ok
  explicit operator bool() const { return ok; }
};

// Receives each page once it is complete (the page read so far when the
// stream breaks off or is malformed); the decoder frees the page when the
// sink returns, unless the sink moved it away to keep it. Returning false
// stops the decoding with an error.
using PageSink = std::function<bool(DecodedPage& page)>;

// Reads the whole stream, handing each page to `sink` and keeping none, so
// memory stays that of one page whatever the stream's length; the result's
// job.pages stays empty. Malformed input gives !ok with the offset and a
// message naming the bad value; it never reads beyond the stream.
[[nodiscard]] DecodeResult decodeStreamPages(std::span<const uint8_t> stream, const DecodeSettings& settings,
                                             const PageSink& sink);

// Reads the stream in the file at `path` as decodeStreamPages does, with the
// same result, taking it in pieces through one buffer that is reused, so
// that memory stays that of one page and a unit whatever the file's length.
// A file that cannot be opened or read gives !ok saying so.
[[nodiscard]] DecodeResult decodeFilePages(const std::string& path, const DecodeSettings& settings,
                                           const PageSink& sink);

// Reads the whole stream and keeps every page in job.pages.
[[nodiscard]] DecodeResult decodeStream(std::span<const uint8_t> stream, const DecodeSettings& settings);

// Writes the page's picture (decode/page_render.h) at the planes' line
// resolution; false, with the reason in *error, when the file fails.
[[nodiscard]] bool writePagePng(const DecodedPage& page, const std::string& path, std::string* error);

}  // namespace qv::decode
