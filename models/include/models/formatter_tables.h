// The formatter's per-model tables: what bQuality, bMediaSize and the planes
// of a page become (resolution code, dot multiplier, media-size class,
// print-mode code), and the codes themselves. The rows are data of the model
// table (models/models.def); the formatter only walks them.
#pragma once

#include <cstdint>
#include <span>

namespace qv::formatter {

// Print-mode codes (the formatter derives one per page from planes, quality
// and bits per pixel, and writes it back into wRasterType).
enum PrintModeCode : int32_t {
  kModeBlack = 10,
  kModeCmy = 11,
  kModeCmyk = 12,
  kModeCmy2Bit = 13,
  kModeCmyk2Bit = 14,
  kModeSixColour = 15,
  kModeCmyHigh = 16,    // colour above 300 dpi, plain media (the paired modes)
  kModeCmykHigh = 17,
  kModeCmyMedia = 18,   // colour at 600 dpi on other media
  kModeCmykMedia = 19,
  kModeSixColour2Bit = 20,
};

// Resolution codes.
enum ResolutionCode : int32_t {
  kRes300 = 0,
  kRes600 = 1,
  kRes1200 = 2,
  kRes1200Paired = 3,    // paired codes: two input lines make one output line
  kRes2400 = 4,          // 2400 across
  kResPairedMiddle = 5,  // paired; no quality row produces it
  kRes2400Paired = 7,
  kRes2400Media = 8,
  kRes4800 = 9,          // 4800 across
  kResSpecial1200 = 10,  // printer id 1, six planes, media type 2
};

constexpr bool isPairedResolution(int32_t code) {
  return code == kRes1200Paired || code == kResPairedMiddle || code == kRes2400Paired;
}

// Output lines per line of 1/300 inch, by resolution code: the scale of the
// page-length limit. Codes without an entry are not scaled.
inline constexpr uint8_t kLinesPerGridLine[] = {1, 2, 4, 2, 4, 2, 4, 2, 4, 4, 4};
constexpr uint32_t linesPerGridLine(int32_t code) {
  return code >= 0 && code < static_cast<int32_t>(sizeof kLinesPerGridLine) ? kLinesPerGridLine[code] : 1;
}

// Media-size classes of bMediaSize.
enum MediaSizeClass : int32_t {
  kSizeOrdinary = 0,
  kSizeSmallPhoto = 1,
  kSizeEnvelope = 2,  // envelopes and small sizes
  kSizeBanner = 3,    // no page-length limit
};

// Printer ids of the record (bPrinterId; 3 starts documents as 1).
constexpr uint8_t kPrinterIdPlain = 0;
constexpr uint8_t kPrinterIdAltSteps = 1;   // other paper steps; the special 1200 mode; small photo sizes (kf)
constexpr uint8_t kPrinterIdLongBlack = 2;  // the long black pen
constexpr uint8_t kPrinterIdAlias = 3;      // treated as kPrinterIdAltSteps

// When a quality row takes its second resolution code.
enum class QualityCondition : uint8_t {
  Never,
  PlainMedia,         // bMediaType 0
  SpecialSixInkPhoto, // printer id 1, six planes, bMediaType 2
};

// One bQuality value: the dot multiplier (print dots across per 1/300 inch)
// and the resolution code, or codeWhen when the condition holds.
struct QualityRow {
  uint8_t multiplier;
  int32_t resolutionCode;
  QualityCondition when = QualityCondition::Never;
  int32_t codeWhen = 0;
};

// FCGetResolution's answer for one bQuality value.
struct ResolutionAnswer {
  uint8_t number;
  int16_t dpi;
};

// bMediaSize first..last give the class; a row with a printer id holds for
// that id only.
struct MediaSizeRow {
  uint8_t first, last;
  int32_t sizeClass;
  int16_t printerId = -1;
};

// Bits of PrintModeRow::qualities, one per bQuality value.
constexpr uint8_t qualityBit(int q) { return static_cast<uint8_t>(1u << q); }
constexpr uint8_t kAnyQuality = 0xFF;

// The print-mode code of a page; the first matching row wins, and a page that
// no row matches prints black only.
struct PrintModeRow {
  uint8_t planes;        // bColorPlanes; 0 any
  uint8_t qualities;     // bits of the bQuality values (0..7; 7 also stands for every value above)
  uint8_t bitsPerPixel;  // 0 any
  int8_t plainMedia;     // -1 any; 1 bMediaType 0; 0 any other bMediaType
  int32_t code;
};

}  // namespace qv::formatter

namespace qv {

// The print-mode configuration a formatter runs with, named for its head.
enum class PrintModeSet : uint8_t {
  None,            // none written yet: the document does not start
  ThreeGroupHead,  // three 64-nozzle colour groups, 208-nozzle black or photo pen
  LongHead,        // 160-nozzle colours, 320-nozzle two-column black, end-of-page steps
  ThreeGroupHeadB, // the three-group head without edge steps, directions overridable from the profile
  ThreeGroupHeadTwoPens,  // the same head with a colour and a black pen only, directions from the tables
};

// The formatter of a model, as rules named for what they decide.
struct FormatterRules {
  // By bQuality; the last row serves every higher value.
  std::span<const formatter::QualityRow> qualityRows;
  std::span<const formatter::ResolutionAnswer> resolutionAnswers;
  std::span<const formatter::MediaSizeRow> mediaSizeClasses;
  std::span<const formatter::PrintModeRow> printModeRows;
  // The record's fields past byte 51 (page option, printer id, borderless
  // flag, overspills) exist and are read.
  bool readsRecordTail = false;
  // FCProductReturns parks the carriage.
  bool parksCarriage = false;
  // Paired resolution codes: each even line waits for its odd partner.
  bool holdsEvenLines = false;
  // Thick paper (media-type class 2) ends the page 18 lines early; lines
  // past that end are accepted but not fed.
  bool cutsThickPaper = false;
  // Special 1200 mode: joined rows keep 536 bytes past the span and the
  // horizontal alignment moves the join in two-thirds steps.
  bool wideJoin = false;
  PrintModeSet printModes = PrintModeSet::None;
  // The writer's alignment record is the six bytes of draft and final
  // bidirectional values, horizontal and vertical + 3, unlimited; the black
  // skew values go to the writer and the configuration.
  bool draftAlignmentRecord = false;
  // On envelopes the two-bit black modes drop their black too (17 to 16, 19
  // to 18), its plane ORed into each colour's first plane.
  bool envelopeFoldsTwoBitModes = false;
  // Swaths are handed over as rows of nozzle columns: the colours lie one
  // after another in the swath buffer, short colour spans are widened, and
  // the mask phase follows the swath counts (with a one-unit carriage offset
  // alternating at 2400 dpi).
  bool rowMajorSwaths = false;
  // While the page ends every pass prints, without asking whether it fits
  // the step; no configuration is asked for edge stepping.
  bool endPagePrintsEveryPass = false;
  // Composite black (code 12 at 300 dpi) ORs each black row into the three
  // colour rows whether or not they hold dots; without it only a row where
  // all three colours print takes its black into them.
  bool composesBlackOverAnyColour = false;
  // Every row's pass mask starts at the phase of the row alone: the swath
  // counts of the page do not move it.
  bool maskPhaseIgnoresSwathCount = false;
  // Single-pass modes step over blank head rows wherever the page lines
  // end: the page's length neither stops nor shortens such a step.
  bool blankStepsIgnorePageLines = false;
  // Swaths at resolution codes 2 and 4 tell the writer 1200 dots across, the
  // rate the head fires at there; otherwise 600.
  bool fineSwathsAt1200 = false;
  // The writer's alignment record is six bytes: the final bidirectional
  // values twice, horizontal and vertical; limits 20, 10 and 14 with 10, 5
  // and the vertical centre for a value above them.
  bool shortAlignmentRecord = false;
  // The vertical adjustment that moves neither pen.
  uint8_t verticalCentre = 7;
};

// The tables the model rows name.
namespace formatter_rows {
using namespace formatter;

constexpr uint8_t kQ45 = qualityBit(4) | qualityBit(5);
constexpr uint8_t kQ456 = kQ45 | qualityBit(6);

// Family A: printer id 1 prints six inks on media type 2 in the special 1200 mode.
inline constexpr QualityRow kQualityRowsA[] = {
    {1, kRes300}, {1, kRes300}, {2, kRes600},
    {4, kRes1200, QualityCondition::SpecialSixInkPhoto, kResSpecial1200},
    {4, kRes1200, QualityCondition::SpecialSixInkPhoto, kResSpecial1200},
    {8, kRes2400}, {16, kRes4800}, {2, kRes600}};
// Plain media pairs its lines above 600 dpi.
inline constexpr QualityRow kQualityRowsPaired[] = {
    {1, kRes300}, {1, kRes300}, {2, kRes600},
    {4, kRes1200, QualityCondition::PlainMedia, kRes1200Paired},
    {4, kRes1200, QualityCondition::PlainMedia, kRes1200Paired},
    {8, kRes2400Media, QualityCondition::PlainMedia, kRes2400Paired}, {2, kRes600}, {2, kRes600}};
inline constexpr QualityRow kQualityRowsB[] = {
    {1, kRes300}, {1, kRes300}, {2, kRes600}, {4, kRes1200}, {4, kRes1200}, {8, kRes2400}, {2, kRes600}, {2, kRes600}};

inline constexpr ResolutionAnswer kResolutionAnswersA[] = {
    {1, 300}, {1, 300}, {2, 600}, {4, 1200}, {4, 1200}, {5, 2400}, {6, 4800}, {2, 600}};
inline constexpr ResolutionAnswer kResolutionAnswersPaired[] = {
    {1, 300}, {1, 300}, {2, 600}, {4, 1200}, {4, 1200}, {5, 4800}, {2, 600}, {2, 600}};
inline constexpr ResolutionAnswer kResolutionAnswersB[] = {
    {1, 300}, {1, 300}, {2, 600}, {4, 1200}, {4, 1200}, {5, 2400}, {2, 600}, {2, 600}};

// Codes of bMediaSize (the core's media-size codes): the small photo sizes,
// envelopes, A6 and Statement, and the banners.
#define QV_COMMON_MEDIA_SIZE_ROWS                                                                       \
  {7, 8, kSizeSmallPhoto}, {35, 35, kSizeSmallPhoto}, {9, 17, kSizeEnvelope}, {23, 28, kSizeEnvelope},   \
      {32, 34, kSizeEnvelope}, {39, 46, kSizeEnvelope}, {253, 253, kSizeEnvelope}, {20, 21, kSizeBanner}, \
      {254, 254, kSizeBanner}
inline constexpr MediaSizeRow kMediaSizeClasses[] = {QV_COMMON_MEDIA_SIZE_ROWS};
// The photo sizes 18, 19, 22, 51 and 52 are small only for printer id 1.
inline constexpr MediaSizeRow kMediaSizeClassesPhotoById[] = {
    {18, 19, kSizeSmallPhoto, kPrinterIdAltSteps}, {22, 22, kSizeSmallPhoto, kPrinterIdAltSteps},
    {51, 52, kSizeSmallPhoto, kPrinterIdAltSteps}, QV_COMMON_MEDIA_SIZE_ROWS};
#undef QV_COMMON_MEDIA_SIZE_ROWS

#define QV_THREE_FOUR_PLANE_ROWS(q)                                                                 \
  {3, qualityBit(0), 0, -1, kModeCmy}, {3, qualityBit(2), 1, -1, kModeCmy},                         \
      {3, qualityBit(2), 2, -1, kModeCmy2Bit}, {3, q, 0, -1, kModeCmy}, {4, qualityBit(0), 0, -1, kModeCmyk}, \
      {4, qualityBit(2), 1, -1, kModeCmyk}, {4, qualityBit(2), 2, -1, kModeCmyk2Bit}, {4, q, 0, -1, kModeCmyk}
inline constexpr PrintModeRow kPrintModeRowsA[] = {
    {1, kAnyQuality, 0, -1, kModeBlack}, QV_THREE_FOUR_PLANE_ROWS(kQ456),
    {6, qualityBit(2), 2, -1, kModeSixColour2Bit}, {6, qualityBit(0), 0, -1, kModeSixColour},
    {0, kQ456, 0, -1, kModeSixColour}};
inline constexpr PrintModeRow kPrintModeRowsB[] = {
    {1, kAnyQuality, 0, -1, kModeBlack}, QV_THREE_FOUR_PLANE_ROWS(kQ45),
    {6, qualityBit(2), 2, -1, kModeSixColour2Bit}, {6, qualityBit(0), 0, -1, kModeSixColour},
    {0, kQ45, 0, -1, kModeSixColour}};
// No six-ink modes: anything but one, three or four planes prints black.
inline constexpr PrintModeRow kPrintModeRowsThreeFourPlanes[] = {
    {1, kAnyQuality, 0, -1, kModeBlack}, QV_THREE_FOUR_PLANE_ROWS(kQ45)};
#undef QV_THREE_FOUR_PLANE_ROWS
inline constexpr PrintModeRow kPrintModeRowsPaired[] = {
    {1, kAnyQuality, 0, -1, kModeBlack},
    {3, qualityBit(0), 0, -1, kModeCmy}, {3, qualityBit(2), 0, 1, kModeCmyHigh},
    {3, qualityBit(2), 0, 0, kModeCmyMedia}, {3, kQ45, 0, -1, kModeCmyHigh},
    {4, qualityBit(0), 0, -1, kModeCmyk}, {4, qualityBit(2), 0, 1, kModeCmykHigh},
    {4, qualityBit(2), 0, 0, kModeCmykMedia}, {4, kQ45, 0, -1, kModeCmykHigh}};

}  // namespace formatter_rows

}  // namespace qv
