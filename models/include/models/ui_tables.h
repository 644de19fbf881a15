// The UI plug-in's per-model profile: data of the model table
// (models/models.def, its QV_UI rows). The UI library of a model reads it
// and hands it to the other modules through its exports.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>

namespace qv {

// One cartridge combination's alignment series: how many values, and the
// default and highest value of each position (the lowest is always 0).
struct AlignSeries {
  uint8_t count = 0;
  std::array<int8_t, 6> defaults{};
  std::array<int8_t, 6> highest{};
};

// Resource ids of the UI library's dialogs and pictures; the two families
// carry the same resources under different numbers (strings excepted).
struct UiResourceIds {
  uint16_t manualAlignDialog;
  uint16_t maintenancePage;
  uint16_t cartridgeWizard;
  uint16_t setupPrompt;
  uint16_t alignStartDialog;
  uint16_t manualFeedDialog;
  uint16_t bannerDialog;
  uint16_t cartridgeIdWizard;
  uint16_t cancelDialog;
  uint16_t paperJamDialog;
  uint16_t paperOutDialog;
  uint16_t autoAlignDialog;
  uint16_t inkLowDialog;
  uint16_t rearTrayPaperOutDialog;
  uint16_t calibrateDialog;
  uint16_t firstGaugeBitmap;  // the ink gauge pictures: 30 from here on
  uint16_t headerBitmap;
  // Dialogs that only models with feature switches carry (0: none).
  uint16_t coverOpenDialog;
  uint16_t failureDialog;
  uint16_t notAttachedDialog;
  uint16_t commDialog;
  // The status dialogs' pictures, by what they show. A model's library may
  // lack one (its QV_UI_PICTURES row says which it carries): that dialog's
  // picture then stays empty.
  uint16_t printerPicture;   // cancelling, jam, failure
  uint16_t paperOutPicture;  // front tray
  uint16_t rearTrayPicture;
  uint16_t coverPicture;
  uint16_t cablePicture;  // not attached, no communication
};

inline constexpr UiResourceIds kUiResourcesA{200, 201, 209, 244, 246, 247, 248, 249, 252, 253, 255, 257, 260, 261, 263,
                                             213, 245, 264, 266, 267, 268, 254, 256, 262, 265, 269};
// Pictures from 213 on are renumbered as A − 94.
inline constexpr UiResourceIds kUiResourcesB{101, 102, 113, 150, 152, 153, 154, 155, 158, 159, 161, 163, 166, 167, 169,
                                             119, 151, 0,   0,   0,   0,   160, 162, 168, 0,   0};

// A printer command as bytes (at most eight).
struct PrinterCommand {
  std::array<uint8_t, 8> bytes{};
  uint8_t length = 0;
  std::span<const uint8_t> view() const { return {bytes.data(), length}; }
};

// The 8-byte commands end in the sum of bytes 1..6; the short ones have none.
inline constexpr PrinterCommand kFormFeedShort{{0x1B, 0x2A, 0x07, 0x63}, 4};
inline constexpr PrinterCommand kFormFeedLong{{0x1B, 0x21, 0x00, 0x00, 0x00, 0x00, 0x00, 0x21}, 8};
inline constexpr PrinterCommand kEjectLong{{0x1B, 0x22, 0x80, 0x41, 0xA0, 0x00, 0x00, 0x83}, 8};
inline constexpr PrinterCommand kEjectShort{{0x1B, 0x2A, 0x07, 0x65}, 4};
inline constexpr PrinterCommand kEndJob{{0x1B, 0x62, 0x00, 0x00, 0x00, 0x00, 0x00, 0x62}, 8};

// Feature numbers a UI library may answer through IsFeatureSupported.
enum Feature : uint32_t {
  FEATURE_AUTO_ALIGN = 1,
  FEATURE_EMPTY_SECOND = 2,
  FEATURE_PAPER_SENSOR = 3,
  FEATURE_FIFTH_CMYK_ALIGN = 4,
  FEATURE_RES_600 = 5,
  FEATURE_SECOND_TRAY = 6,
  FEATURE_MEDIA_SENSE = 7,
  FEATURE_MEDIA_SENSE_TRAYS = 8,
  FEATURE_BIDI = 9,
  FEATURE_EMPTY_THIRD = 10,
  FEATURE_ALIGN_CHOICE = 11,
  FEATURE_AUTO_QUALITY = 12,
  FEATURE_BOTH_TRAYS = 13,
  FEATURE_CART_DETECT = 14,
  FEATURE_PRINTER_CAPACITY = 15,
  FEATURE_JAM_CANCEL = 16,
};
inline constexpr uint32_t kHighestFeature = 16;

constexpr uint32_t features(std::initializer_list<uint32_t> numbers) {
  uint32_t mask = 0;
  for (uint32_t n : numbers) mask |= 1u << n;
  return mask;
}

// The cartridges, by CartridgeType, that print one of the core's ink sets
// (0 black, 1 CMY, 2 CMYK, 3 CMYK and photo) in a model's left and right
// slot. Two empty slots hold no ink: the model's slots take no pair for
// that set.
struct CartridgePair {
  uint32_t left = 0;
  uint32_t right = 0;
};
inline constexpr size_t kCoreInksetCount = 4;

// The model profile of a UI library, as rules named for what they decide.
struct UiRules {
  std::u16string_view prefix;  // "qvkf": the model's UI, monitor and colour-data files start with it
  uint32_t slotCount = 2;
  bool sendsCartridgeData = true;
  uint32_t initialAlignNeed = 0;
  uint32_t leftSlotCaps = 0;
  uint32_t rightSlotCaps = 0;
  // The pair of kinds each ink set prints with, among those the slots take:
  // the standard kinds before the others, an empty slot last.
  std::array<CartridgePair, kCoreInksetCount> inksetCartridges{};
  // 0 / 0: derived from the slot caps at the first initialisation.
  uint32_t defaultLeftType = 0;
  uint32_t defaultRightType = 0;
  // Ink capacity of CartridgeType 1..8 (index 0 = type 1); 0 = not given.
  std::array<uint32_t, 8> capacity{};
  // Alignment series of combinations 0..4; alignCombinations of them exist.
  uint8_t alignCombinations = 5;
  std::array<AlignSeries, 5> align{};
  // The model decides by feature numbers (IsFeatureSupported, GetDeviceID and
  // GetCartridgeCaps are exported); featureMask bit n = feature n.
  bool hasFeatureSwitches = false;
  uint32_t featureMask = 0;
  uint32_t deviceId = 0;  // the product identifier the printer reports
  PrinterCommand formFeed = kFormFeedShort;
  bool formFeedSkipsNullBuffer = false;  // a null buffer gets nothing but still the length
  PrinterCommand eject = kEjectLong;
  PrinterCommand endJob = kEndJob;
  UiResourceIds resources = kUiResourcesA;
  // The store of a new printer records its product identifier.
  bool storesProductIdentifier = false;
  // The store keeps JobBidi (the user's bidirectional switch) and the
  // driver's INF copy (OemInf), which goes with the driver.
  bool storesJobBidi = false;
  bool tracksOemInf = false;
  bool skipsThreadNotifications = false;
  // The document sheet's items: a sensed paper type with its calibration
  // button and the paper source, beside the bidirectional switch of a model
  // without feature switches.
  bool sensesPaperType = false;
  // A black cartridge alone makes the colour item monochrome (else colour).
  bool blackOnlyPrintsMonochrome = true;
  // Rendering at 301 to 1199 dpi without feature switches: the top setting
  // of the quality item prints Best (else Presentation).
  bool topQualityIsBest = false;
  // The library exports the rear-tray paper-out dialog's launcher to the
  // monitor. CMake reads this from the model table too.
  bool exportsRearTrayPaperOut = false;
  // The vendor setup started after the first-print prompt waits before its
  // dialog, so the printer settles after the deleted job.
  bool waitsBeforeVendorSetup = false;
  // The alignment start dialog offers the printer's own alignment.
  bool offersAutoAlignment = true;
};

}  // namespace qv
