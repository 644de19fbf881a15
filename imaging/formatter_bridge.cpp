// The printer model's formatter calls: what goes into DVDATAREC before each
// call, and what comes back.
#include "formatter_bridge.h"

#include <array>

#include "inkjet_printer.h"

namespace qv::imaging {
namespace {

constexpr WORD kDefaultSwathWidth = 2400;  // eight inches at 300 dpi
constexpr DWORD kGridDpi = 300;
// 2 mm of overspill at each edge, as dots per dot-per-inch (0.07874 inch).
constexpr uint64_t kOverspillPerDpiNum = 7874;
constexpr uint64_t kOverspillPerDpiDen = 100000;

constexpr std::array<BYTE, paper::kCount> kMediaSizeA{
    0, 6, 16, 1, 2, 3, 4, 9, 18, 21, 20, 19, 8, 24, 10, 11, 12, 13, 15, 14,
    17, 23, 40, 41, 42, 43, 44, 45, 46, 255, 36, 38, 253, 254, 47, 50, 48, 19, 51, 52};
constexpr std::array<BYTE, paper::kCount - 2> kMediaSizeB{
    0, 6, 16, 1, 2, 3, 4, 9, 18, 21, 20, 19, 8, 0, 10, 11, 12, 13, 15, 14,
    17, 0, 0, 0, 0, 0, 0, 0, 0, 255, 0, 0, 253, 254, 47, 50, 48, 19};

// bQuality and bBitsPerPixel by quality: start of document, and family-A
// glossy pages with colour ink.
struct QualityBits {
  BYTE quality, bitsPerPixel;
};
constexpr std::array<QualityBits, kQualityCount> kDocQuality{{{0, 1}, {2, 2}, {4, 1}, {5, 1}, {0, 1}}};
constexpr std::array<QualityBits, kQualityCount> kGlossyQuality{{{2, 2}, {4, 1}, {5, 1}, {6, 1}, {0, 1}}};

BYTE documentTypeCode(DWORD documentType) {
  switch (documentType) {
    case index(Document_Type::GRAPHIC): return 1;
    case index(Document_Type::BUSINESS): return 0;
    default: return 2;
  }
}

BYTE sourceCode(DWORD source) {
  switch (source) {
    case index(Paper_Source::Manual_Feed): return 0;
    case index(Paper_Source::tray2): return 3;
    default: return 1;
  }
}

// Paper sizes on which a four- or six-ink job prints with colour ink only.
bool isEnvelopeOrSmallSize(DWORD size) {
  return size == 2 || size == 7 || (size >= 13 && size <= 28) || size == 32 || size == 35;
}

DWORD ceilDiv(DWORD a, DWORD b) { return (a + b - 1) / b; }
uint64_t roundUp(uint64_t v, uint64_t m) { return (v + m - 1) / m * m; }

}  // namespace

DWORD Relay_Output(void* outputCallback, const BYTE* data, DWORD length) {
  const auto* cb = static_cast<const Output_Callback*>(outputCallback);
  if (!cb || !cb->pfnWrite) return 0;
  return cb->pfnWrite(cb->pContext, data, length);
}

BYTE Media_Size_Code(const ModelDescriptor& model, DWORD paperSize, BYTE current) {
  if (model.isFamilyA()) return paperSize < kMediaSizeA.size() ? kMediaSizeA[paperSize] : current;
  return paperSize < kMediaSizeB.size() ? kMediaSizeB[paperSize] : current;
}

DWORD Borderless_Output_Width(DWORD renderXDpi, DWORD printXDpi, DWORD scaledWidth) {
  if (renderXDpi == 0) return 0;
  return static_cast<DWORD>(roundUp(uint64_t{printXDpi / renderXDpi} * scaledWidth, 8));
}

std::optional<Borderless_Geometry> Compute_Borderless(DWORD rx, DWORD ry, DWORD printXDpi, DWORD top, DWORD left,
                                                      DWORD bottom, DWORD right) {
  if (rx < kGridDpi || ry < kGridDpi || right < left || bottom < top) return std::nullopt;
  const uint64_t d = rx / kGridDpi;
  const uint64_t width = d * (right - left);
  const uint64_t height = uint64_t{ry / kGridDpi} * (bottom - top);
  const uint64_t sideOverspill = rx * kOverspillPerDpiNum / kOverspillPerDpiDen;
  const uint64_t endOverspill = ry * kOverspillPerDpiNum / kOverspillPerDpiDen;
  const uint64_t swath = roundUp((2 * sideOverspill + width) / d, d == 1 ? 16 : 8);
  const uint64_t scaled = swath * d;
  const uint64_t printWidth = Borderless_Output_Width(rx, printXDpi, static_cast<DWORD>(std::min<uint64_t>(scaled, 0xFFFFFFFF)));
  if (width > kMaxLineDots || scaled > kMaxLineDots || printWidth > kMaxLineDots || height > 0xFFFFFFFFu)
    return std::nullopt;
  Borderless_Geometry g{};
  g.width = static_cast<DWORD>(width);
  g.height = static_cast<DWORD>(height);
  g.scaledWidth = static_cast<DWORD>(scaled);
  g.leftOverspill = g.rightOverspill = static_cast<DWORD>(sideOverspill);
  g.topOverspill = g.bottomOverspill = static_cast<DWORD>(endOverspill);
  g.swathWidth = static_cast<WORD>(swath);
  const DWORD dd = static_cast<DWORD>(d);
  g.wTopOverspill = static_cast<WORD>(ceilDiv(g.topOverspill, dd));
  g.wBottomOverspill = static_cast<WORD>(g.bottomOverspill / dd);
  g.wLeftOverspill = static_cast<WORD>(g.leftOverspill / dd);
  g.wRightOverspill = static_cast<WORD>(g.rightOverspill / dd);
  return g;
}

void Inkjet_Printer::Fill_Alignment() {
  DVDATAREC& r = *record_;
  r.bHorizontalAdj = alignment_[0];
  r.bVerticalAdj = alignment_[1];
  r.bColorBidiDraftAlign = alignment_[2];
  r.bMonoBidiDraftAlign = alignment_[3];
  r.bColorBidiAlign = alignment_[4];
  r.bMonoBidiAlign = alignment_[5];
  r.bBlackSkewAdjust = alignment_[6];
}

void Inkjet_Printer::Fill_Planes() {
  // The seven-ink set is described to the formatter as four colour planes.
  const DWORD planes = Get_Planes_For_Inkset(model_, cartridge_.Get_Inkset());
  record_->bColorPlanes = static_cast<BYTE>(planes == 7 ? 4 : planes);
}

void Inkjet_Printer::Trace_Call(const char* section, const WORD* rv) {
  if (!Traces_Formatter()) return;
  formatterTrace_->Begin_Section(section);
  formatterTrace_->Dump_Record(*record_);
  if (rv) formatterTrace_->Word_Value("rv", *rv);
  formatterTrace_->End_Section();
}

DWORD Inkjet_Printer::Start_Doc(Output_Callback* callback, DWORD quality, DWORD documentType) {
  if (quality >= kQualityCount || qualityEnabled_[quality] != 1) return kQualityNotEnabled;
  quality_ = quality;
  documentType_ = documentType;

  DVDATAREC& r = *record_;
  r.hFormatterJob = nullptr;
  r.pOutputContext = callback;
  r.pfnOutput = &Relay_Output;
  r.bCompress = 1;
  Fill_Alignment();
  r.bEdgeDetect = edgeDetect_ ? 1 : 0;
  const DWORD planes = Get_Planes_For_Inkset(model_, cartridge_.Get_Inkset());
  switch (planes) {
    case 1: r.wRasterType = 10; break;
    case 3: r.wRasterType = 11; break;
    case 4: r.wRasterType = 12; break;
    case 6: r.wRasterType = 15; break;
    case 7: r.wRasterType = 17; break;
    default: break;
  }
  Fill_Planes();
  if (model_.isFamilyA() && printerId_ >= 1 && printerId_ <= 4) r.bPrinterId = static_cast<BYTE>(printerId_ - 1);
  r.wSwathWidth = kDefaultSwathWidth;
  r.bQuality = 0;
  r.bMediaType = 1;
  r.bMediaSize = 0;
  r.bMediaSource = 0;
  r.wTopMargin = 0;
  r.wLeftMargin = 0;
  if (model_.isFamilyA()) r.wTopOverspill = r.wBottomOverspill = r.wLeftOverspill = r.wRightOverspill = 0;
  r.bBlackOnEnvelopes = cartridge_.Get_Inkset() == index(Inkset::Black) ? 1 : 0;
  r.bQuality = kDocQuality[quality].quality;
  r.bBitsPerPixel = kDocQuality[quality].bitsPerPixel;
  r.bDocumentType = documentTypeCode(documentType);

  const WORD rv = fc_.startDoc(record_.get());
  Trace_Call("FCStartDoc", &rv);
  return rv != 0 ? kStarted : kRefused;
}

DWORD Inkjet_Printer::Start_Page(DWORD top, DWORD left, DWORD bottom, DWORD right, DWORD documentType) {
  const bool familyA = model_.isFamilyA();
  const bool borderless = Is_Borderless();
  // An inverted or oversized borderless area is refused before anything changes.
  std::optional<Borderless_Geometry> geometry;
  if (borderless) {
    geometry = Compute_Borderless(Get_Render_X_Dpi(quality_), Get_Render_Y_Dpi(quality_),
                                  Get_Print_X_Dpi(quality_), top, left, bottom, right);
    if (!geometry) return kRefused;
  }

  DVDATAREC& r = *record_;
  documentType_ = documentType;
  r.bDocumentType = documentTypeCode(documentType);

  const DWORD inkset = cartridge_.Get_Inkset();
  const bool fourOrSixInks = inkset == index(Inkset::CMYK) || inkset == index(Inkset::CMYKcm);
  if (familyA && fourOrSixInks && isEnvelopeOrSmallSize(media_.Size())) cartridge_.Set_Inkset(index(Inkset::CMY));

  if (familyA) {
    r.wSwathWidth = kDefaultSwathWidth;
    r.bBorderless = borderless_;
  }
  if (borderless) {
    if (cartridge_.Get_Inkset() == index(Inkset::CMYK)) cartridge_.Set_Inkset(index(Inkset::CMY));
    r.wSwathWidth = geometry->swathWidth;
    r.wTopOverspill = geometry->wTopOverspill;
    r.wBottomOverspill = geometry->wBottomOverspill;
    r.wLeftOverspill = geometry->wLeftOverspill;
    r.wRightOverspill = geometry->wRightOverspill;
    borderlessValues_ = {geometry->width,         geometry->height,        geometry->scaledWidth,
                         geometry->leftOverspill, geometry->rightOverspill, geometry->topOverspill,
                         geometry->bottomOverspill};
  }

  Fill_Alignment();
  Fill_Planes();
  r.bMediaType = static_cast<BYTE>(media_.Type());
  if (familyA) {
    const bool glossyColour = media_.Type() == index(Media_Type::Glossy_paper) &&
                              cartridge_.Get_Inkset() != index(Inkset::Black);
    const QualityBits q = (glossyColour ? kGlossyQuality : kDocQuality)[quality_];
    r.bQuality = q.quality;
    r.bBitsPerPixel = q.bitsPerPixel;
  }
  r.bMediaSize = Media_Size_Code(model_, media_.Size(), r.bMediaSize);
  r.bMediaSource = sourceCode(media_.Source());
  r.wTopMargin = static_cast<WORD>(top);
  r.dwBottomRasterLineNumber = bottom;
  r.dwPaperWidth = right;
  r.wLeftMargin = static_cast<WORD>(left);
  if (familyA) r.bPageOption = pageOption_;

  const WORD rv = fc_.startPage(record_.get());
  Trace_Call("FCStartPage", &rv);
  return rv != 0 ? kStarted : kRefused;
}

void Inkjet_Printer::Output_Strip(const BYTE* line, DWORD lineBytes, DWORD outputLine, DWORD firstByte,
                                  DWORD endByte) {
  fc_.outputStrip(record_.get(), line, outputLine, firstByte, endByte);
  if (!Traces_Formatter()) return;
  Formatter_Trace_Monitor& t = *formatterTrace_;
  t.Begin_Section("FCOutputStrip");
  t.Dump_Record(*record_);
  t.Dword_Value("Y_Start", outputLine);
  t.Dword_Value("X_Start", firstByte);
  t.Dword_Value("X_End", endByte);
  // The trace asks for eight inches of print dots as bytes; a line buffer is
  // often smaller, so only what it holds is read.
  if (t.Has_Image_Data()) {
    const DWORD wanted = Get_Print_X_Dpi(quality_) * 8;
    t.Data("this_Raster_Line", line ? std::min(wanted, lineBytes) : 0, line);
  }
  t.End_Section();
}

void Inkjet_Printer::End_Page() {
  fc_.endPage(record_.get());
  Trace_Call("FCEndPage", nullptr);
  std::array<DWORD, kInkUsageCounters> u{};
  fc_.getInkUsage(record_.get(), u.data());
  switch (cartridge_.Get_Inkset()) {
    case index(Inkset::Black): ink_ = {0, 0, 0, u[0], 0, 0}; break;
    case index(Inkset::CMY): ink_ = {u[0], u[1], u[2], 0, 0, 0}; break;
    case index(Inkset::CMYK): ink_ = {u[0], u[1], u[2], u[3], 0, 0}; break;
    // Six-ink counters come in plane order: C, M, Y, light C, light M, K.
    case index(Inkset::CMYKcm): ink_ = {u[0], u[1], u[2], u[5], u[3], u[4]}; break;
    default: break;
  }
}

void Inkjet_Printer::End_Doc() {
  record_->bAbortJob = jobAborted_ ? 1 : 0;
  fc_.endDoc(record_.get());
  Trace_Call("FCEndDoc", nullptr);
}

}  // namespace qv::imaging
