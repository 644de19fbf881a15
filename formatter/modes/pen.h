// Pen descriptors: one print head as the swath planner sees it (nozzles per
// colour and the active window, colour groups on the head, plane mapping,
// nozzle order and shifts, repeat count and transposer). The print-mode
// configuration owns and adjusts the pens; the planner only reads them.
#pragma once

#include <cstdint>

#include "masks/bit_transposer.h"

namespace qv::formatter {

// Pen kinds as the print-mode configurations and the planner number them.
enum PenKind : int32_t {
  kPenColour = 1,
  kPenBlack = 2,
  kPenPhotoB = 3,  // the photo pen of model rj
  kPenPhoto = 5,   // the photo pen of family A
};

// What a pen is built from; construction and Reinit take the same values.
// Tables are borrowed and must outlive the pen.
struct PenSettings {
  static constexpr int kMaxColours = 3;

  uint16_t activeNozzles = 0;  // nozzles per colour that print in the mode
  uint16_t colourCount = 0;    // 1 .. kMaxColours
  uint16_t columnBytes = 0;    // bytes of one column of nozzle data
  const uint16_t* nozzleOrder = nullptr;             // 1-based nozzle driven by each bit of a column
  const uint16_t* shiftTables[kMaxColours] = {};     // per colour: each nozzle's shift, in dots at shiftResolution
  int32_t colourOffsets[kMaxColours] = {};           // per colour: row offset of its group on the head
  uint8_t planeCount = 0;      // raster planes of the pen, at most PenDescriptor::kMaxPlanes
  int32_t kind = 0;            // PenKind
  uint8_t repeatCount = 0;     // prints per repeat group of each row
  uint16_t dotUnit = 0;        // divisor of horizontal byte positions
  uint16_t nozzleCount = 0;    // nozzles per colour on the head
  uint16_t windowCount = 0;    // repeats of the active window, nozzleCount apart
  uint16_t shiftResolution = 0;
  uint16_t resolutionX = 0;
  uint16_t resolutionY = 0;
  uint16_t coloursPerColumn = 0;  // colours sharing one column of nozzle data
  uint8_t mergeRowPairs = 0;      // 1: each odd row is merged with the row before
};

class PenDescriptor {
 public:
  static constexpr int kMaxPlanes = 13;

  // Plane row offsets are colourOffset + activeNozzles + 4: the first page's
  // rings get four rows more than Reinit gives later pages.
  explicit PenDescriptor(const PenSettings& settings);
  ~PenDescriptor() = default;
  // As construction, but plane row offsets without the + 4. Keeps enabled,
  // altOffset and the transposer.
  void Reinit(const PenSettings& settings);

  // True when no active window holds nozzle n (the planner gives it a blank row).
  bool IsNozzleOff(uint16_t nozzle) const;
  // Horizontal shift of a nozzle of a colour in dots at dpi. 0 for a colour
  // without a table, a nozzle past the head, or a resolution of 0.
  uint16_t NozzleShift(uint8_t colour, uint16_t nozzle, uint16_t dpi) const;
  uint16_t PlaneRowOffset(uint8_t plane) const;
  void GetColourOffsets(int32_t* out) const;  // colourCount entries

  void SetEnabled(uint8_t enabled) { enabled_ = enabled; }
  uint8_t Enabled() const { return enabled_; }
  void SetVerticalOffset(uint16_t rows) { verticalOffset_ = rows; }
  uint16_t VerticalOffset() const { return verticalOffset_; }
  void SetFirstNozzle(uint16_t n) { firstNozzle_ = n; }
  uint16_t FirstNozzle() const { return firstNozzle_; }
  void SetLastNozzle(uint16_t n) { lastNozzle_ = n; }
  uint16_t LastNozzle() const { return lastNozzle_; }
  // Leaves PlanesPerColour as construction set it.
  void SetPlaneCount(uint8_t planes) { planeCount_ = planes; }
  uint8_t PlaneCount() const { return planeCount_; }
  void SetState(uint8_t state) { state_ = state; }
  uint8_t State() const { return state_; }
  void SetAltOffset(uint8_t offset) { altOffset_ = offset; }
  uint8_t AltOffset() const { return altOffset_; }
  void SetTransposer(const BitTransposer* t) { transposer_ = t; }
  const BitTransposer* Transposer() const { return transposer_; }

  uint16_t ColumnBytes() const { return columnBytes_; }
  uint16_t DotUnit() const { return dotUnit_; }
  uint16_t ColourCount() const { return colourCount_; }
  uint16_t ColoursPerColumn() const { return coloursPerColumn_; }
  uint16_t NozzleCount() const { return nozzleCount_; }
  uint16_t ActiveNozzles() const { return activeNozzles_; }
  uint16_t MaxRowOffset() const { return maxRowOffset_; }
  uint16_t WindowCount() const { return windowCount_; }
  uint16_t ShiftResolution() const { return shiftResolution_; }
  uint8_t PlanesPerColour() const { return planesPerColour_; }
  uint8_t RepeatCount() const { return repeatCount_; }
  uint8_t MergesRowPairs() const { return mergeRowPairs_; }
  int32_t Kind() const { return kind_; }
  const uint16_t* NozzleOrder() const { return nozzleOrder_; }

 private:
  void Build(const PenSettings& settings, uint16_t extraRows);

  uint8_t enabled_ = 0;
  uint16_t verticalOffset_ = 0;
  uint8_t repeatCount_ = 0;
  uint8_t planeCount_ = 0;
  uint16_t planeRowOffset_[kMaxPlanes] = {};
  int32_t colourOffset_[PenSettings::kMaxColours] = {};
  const uint16_t* nozzleOrder_ = nullptr;
  const uint16_t* shiftTables_[PenSettings::kMaxColours] = {};
  uint16_t firstNozzle_ = 0;
  uint16_t lastNozzle_ = 0;
  uint16_t dotUnit_ = 0;
  uint16_t windowCount_ = 0;
  uint8_t altOffset_ = 0;
  uint8_t mergeRowPairs_ = 0;
  uint8_t state_ = 0;
  uint8_t planesPerColour_ = 0;
  uint16_t coloursPerColumn_ = 0;
  int32_t kind_ = 0;
  uint16_t columnBytes_ = 0;
  uint16_t nozzleCount_ = 0;
  uint16_t activeNozzles_ = 0;
  uint16_t maxRowOffset_ = 0;
  uint16_t colourCount_ = 0;
  uint16_t resolutionX_ = 0;
  uint16_t resolutionY_ = 0;
  uint16_t shiftResolution_ = 0;
  const BitTransposer* transposer_ = nullptr;
};

}  // namespace qv::formatter
