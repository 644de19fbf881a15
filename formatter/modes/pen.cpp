#include "modes/pen.h"

namespace qv::formatter {

namespace {
// Rows the first page's rings are given beyond the head's reach.
constexpr uint16_t kFirstPageExtraRows = 4;
}  // namespace

PenDescriptor::PenDescriptor(const PenSettings& settings) { Build(settings, kFirstPageExtraRows); }

void PenDescriptor::Reinit(const PenSettings& settings) { Build(settings, 0); }

void PenDescriptor::Build(const PenSettings& settings, uint16_t extraRows) {
  activeNozzles_ = settings.activeNozzles;
  colourCount_ = settings.colourCount > PenSettings::kMaxColours ? PenSettings::kMaxColours : settings.colourCount;
  columnBytes_ = settings.columnBytes;
  nozzleOrder_ = settings.nozzleOrder;
  planeCount_ = settings.planeCount > kMaxPlanes ? kMaxPlanes : settings.planeCount;
  kind_ = settings.kind;
  repeatCount_ = settings.repeatCount;
  dotUnit_ = settings.dotUnit;
  nozzleCount_ = settings.nozzleCount;
  windowCount_ = settings.windowCount;
  shiftResolution_ = settings.shiftResolution;
  resolutionX_ = settings.resolutionX;
  resolutionY_ = settings.resolutionY;
  coloursPerColumn_ = settings.coloursPerColumn;
  mergeRowPairs_ = settings.mergeRowPairs;

  verticalOffset_ = 0;
  state_ = 1;
  planesPerColour_ = colourCount_ ? static_cast<uint8_t>(planeCount_ / colourCount_) : 0;
  firstNozzle_ = static_cast<uint16_t>(nozzleCount_ - activeNozzles_);
  lastNozzle_ = static_cast<uint16_t>(nozzleCount_ - 1);

  for (int c = 0; c < PenSettings::kMaxColours; ++c) {
    const bool used = c < colourCount_;
    shiftTables_[c] = used ? settings.shiftTables[c] : nullptr;
    colourOffset_[c] = used ? settings.colourOffsets[c] : 0;
  }
  for (uint16_t& offset : planeRowOffset_) offset = 0;
  maxRowOffset_ = activeNozzles_;
  for (int c = 0; c < colourCount_; ++c) {
    const auto reach = static_cast<uint16_t>(colourOffset_[c] + activeNozzles_);
    for (int j = 0; j < planesPerColour_; ++j)
      planeRowOffset_[c * planesPerColour_ + j] = static_cast<uint16_t>(reach + extraRows);
    if (reach > maxRowOffset_) maxRowOffset_ = reach;
  }
}

bool PenDescriptor::IsNozzleOff(uint16_t nozzle) const {
  for (uint32_t i = 0; i < windowCount_; ++i) {
    const uint32_t base = i * nozzleCount_;
    if (firstNozzle_ + base <= nozzle && nozzle <= lastNozzle_ + base) return false;
  }
  return true;
}

uint16_t PenDescriptor::NozzleShift(uint8_t colour, uint16_t nozzle, uint16_t dpi) const {
  const uint32_t r = shiftResolution_;
  // A resolution of 0 has no shift rather than a division by zero.
  if (r == 0 || dpi == 0) return 0;
  if (colour >= colourCount_ || !shiftTables_[colour]) return 0;
  if (nozzle >= static_cast<uint32_t>(nozzleCount_) * (windowCount_ ? windowCount_ : 1u)) return 0;
  const uint32_t v = shiftTables_[colour][nozzle];
  if (dpi >= r) return static_cast<uint16_t>(v * (dpi / r));
  if (r == 600 && dpi == 300) return static_cast<uint16_t>(v == 1 ? 1 : v / 2);
  return static_cast<uint16_t>(v / (r / dpi));
}

uint16_t PenDescriptor::PlaneRowOffset(uint8_t plane) const {
  return plane < kMaxPlanes ? planeRowOffset_[plane] : 0;
}

void PenDescriptor::GetColourOffsets(int32_t* out) const {
  for (int c = 0; c < colourCount_; ++c) out[c] = colourOffset_[c];
}

}  // namespace qv::formatter
