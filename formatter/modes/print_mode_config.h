// The print-mode configuration: everything the swath planner asks that depends
// on model, resolution and print mode (pens, passes, masks, paper steps,
// directions, edge stepping). The planner holds one per document through this
// interface and no model constants of its own; each family or model supplies
// a concrete class with its own tables.
#pragma once

#include <cstdint>

#include "masks/pass_mask.h"
#include "modes/pen.h"
#include "models/model.h"

namespace qv::formatter {

// Print-mode codes, resolution codes and printer ids: models/formatter_tables.h.

// Document-type class of a photo document.
constexpr int32_t kDocumentPhoto = 2;

// The page's resolutions and byte geometry, as the configuration fills it.
struct ResolutionInfo {
  uint16_t dotResolutionX;       // dots per inch across
  uint16_t lineResolutionY;      // output lines per inch down
  uint16_t rasterResolutionX;    // raster pixels per inch across
  uint16_t rowResolutionY;       // planning (nozzle) rows per inch down
  uint16_t nozzleResolution;     // nozzle data columns per inch
  uint16_t headBaseResolution;   // nozzle pitch of the head
  uint16_t lineBytes;            // bytes of one stored plane row
  uint8_t marginBytes;           // spare bytes on each side of a row buffer
  uint16_t swathBytes;           // swath width in nozzle-data bytes
  uint16_t subRowBytes;          // bytes of one sub-row of a stored row
  uint16_t spare;                // left untouched by GetResolutionInfo
  uint16_t carriageUnitsPerDot;
  uint8_t subRows;               // sub-rows a stored row splits into (dots across over nozzle columns)
};

struct CarriageInfo {
  uint16_t paperUnitsPerInch;     // units of the paper advance
  uint16_t carriageUnitsPerInch;  // units of swath positions
  uint16_t penCount;
  uint16_t maxColumnBytes;        // largest column bytes of the pens in use
  uint8_t dotCountDivisor;        // d of the ink-usage fold
};

// The edge before the first line: PrepareNextSwath(kBeforeFirstLine) at page start.
constexpr uint32_t kBeforeFirstLine = 0xFFFFFFFF;

class PrintModeConfig {
 public:
  virtual ~PrintModeConfig() = default;

  // Shift table (entries are sub-row numbers, one per swath in turn) of a pen kind.
  virtual const uint8_t* GetShiftTable(int32_t penKind) const = 0;
  virtual uint16_t GetShiftTableLength(int32_t penKind) const = 0;
  // Active nozzles per colour group.
  virtual uint16_t GetNozzleCount(int32_t resolutionCode, int32_t penKind) const = 0;
  // The step after the next swath, without advancing the step index; at
  // borderless edges it also moves the pens' nozzle windows.
  virtual uint16_t PrepareNextSwath(uint32_t line) = 0;
  virtual void GetResolutionInfo(ResolutionInfo& out) const = 0;
  virtual void GetCarriageInfo(CarriageInfo& out) const = 0;
  // True while the edges of a borderless page are being stepped (family A).
  virtual bool IsEdgeStepping() const { return false; }
  virtual void SetVerticalAdjustment(uint8_t value) = 0;
  virtual uint8_t GetRepeatCount(int32_t resolutionCode, int32_t penKind) const = 0;
  // Direction (1 or 2) of the next swath of the pen kind; it becomes the last direction.
  virtual int32_t ChooseDirection(int32_t penKind) = 0;
  virtual uint16_t GetSwathStep() const = 0;
  // Pen kind of the current pass.
  virtual int32_t GetPassPen() const = 0;
  virtual uint8_t IsSinglePass() const = 0;
  // Page set-up. pageLines is the page-length limit in output lines (0: no
  // limit), lineBytes the bytes of one plane row. Family B ignores the
  // borderless flag and the two overspills. False when a pen or a mask
  // could not be allocated.
  virtual bool SetupPage(int32_t mediaTypeClass, int32_t resolutionCode, int32_t documentTypeClass,
                         int32_t printModeCode, uint32_t pageLines, uint16_t lineBytes, uint8_t borderless,
                         uint32_t topOverspill, uint32_t bottomOverspill) = 0;
  virtual void UseAltBlackMask() = 0;
  virtual void UseMainBlackMask() = 0;
  // The mask of a pen kind's colour group for this page; null for a slot the
  // page's mode table did not fill.
  virtual PassMask* GetMask(int32_t penKind, uint16_t colourGroup) const = 0;
  virtual PassMask* GetSecondPlaneMask() const = 0;
  // Pass index + 1, wrapping at the pass-cycle length; returns the value before the wrap.
  virtual uint16_t NextPass() = 0;
  // Advances the step index and returns the paper step, in planning rows.
  virtual uint16_t TakeStep(uint32_t line) = 0;
  virtual bool SetStepOverride(int32_t penKind, uint16_t step) = 0;
  // Row offsets of the pen kind's colour groups on the head.
  virtual void GetPenLayout(int32_t out[PenSettings::kMaxColours], int32_t penKind) const = 0;
  // Colour pen, second pen; null before the first page.
  virtual void GetPens(PenDescriptor* out[2]) const = 0;
  virtual uint16_t GetBitPlaneIndex(const PenDescriptor& pen, uint32_t line, uint8_t colour, uint16_t bit) const;
  virtual uint16_t GetPlaneIndex(const PenDescriptor& pen, uint32_t line, uint8_t colour) const = 0;
  virtual uint32_t GetPageLines() const = 0;
  virtual void SetPrinterId(uint8_t) {}          // family A
  virtual void SetBlackSkewAdjust(uint8_t) {}    // model rh
  // Whether a swath of the pen kind has its counters folded before they
  // enter its descriptor (the page fold always applies).
  virtual bool FoldsSwathCounters(int32_t penKind) const;
  // A new mask for a mask code of this model, or null when allocation fails.
  virtual PassMask* CreateMask(uint16_t maskCode) const = 0;
  virtual void Reserved(uint32_t, uint32_t) {}

 protected:
  // A pen is made on the first page and re-initialised on later ones; null
  // when it cannot be had.
  static PenDescriptor* BuildPen(PenDescriptor* pen, const PenSettings& settings);
  // Hands a mode's record to the caller, whose spare field stays its own.
  static void CopyResolutionInfo(const ResolutionInfo& from, ResolutionInfo& out);
};

// The configuration of a model's formatter, on the global heap; null when the
// allocation fails or the model has no configuration yet.
PrintModeConfig* NewPrintModeConfig(const ModelDescriptor& model);
// Deletes a configuration with its pens, masks and transposers; null is ignored.
void DeletePrintModeConfig(PrintModeConfig* config);

}  // namespace qv::formatter
