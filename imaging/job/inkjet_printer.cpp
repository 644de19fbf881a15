// The printer model: its settings, and the formatter calls with what goes
// into DVDATAREC before each and what comes back.
#include "job/inkjet_printer.h"

#include <algorithm>
#include <array>
#include <new>

#include "job/formatter_bridge.h"
#include "models/thread_count.h"

namespace qv::imaging {
namespace {

constexpr WORD kDefaultSwathWidth = 2400;  // eight inches at 300 dpi

// bQuality and bBitsPerPixel by quality: start of document, and glossy pages
// with colour ink where the model has glossy rows.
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

}  // namespace

Inkjet_Printer::Inkjet_Printer(const ModelDescriptor& model, const FormatterApi& formatter, const BYTE* colorTable,
                               DWORD colorTableBytes)
    : model_(model),
      fc_(formatter),
      colorTable_(colorTable),
      colorTableBytes_(colorTableBytes),
      record_(std::make_unique<DVDATAREC>()),
      pageThreads_(threadCount()) {
  // Only some models trace; the monitors read their profile once, here. A
  // monitor that cannot be allocated only turns its tracing off.
  if (rules_.traces) {
    apiTrace_.reset(new (std::nothrow) Api_Trace_Monitor());
    if (apiTrace_) apiTrace_->Open();
    media_.Set_Monitor(apiTrace_.get());
    cartridge_.Set_Monitor(apiTrace_.get());
    formatterTrace_.reset(new (std::nothrow) Formatter_Trace_Monitor());
    if (formatterTrace_) formatterTrace_->Open();
  }
}

Inkjet_Printer::~Inkjet_Printer() { closeFormatterJobQuietly(); }

// The caller's output callback may be gone already and an abandoned job owes
// the printer nothing: the job ends aborted, its bytes relayed nowhere.
void Inkjet_Printer::closeFormatterJobQuietly() {
  if (!formatterJobOpen_) return;
  formatterJobOpen_ = false;
  record_->pOutputContext = nullptr;
  record_->bAbortJob = 1;
  fc_.endDoc(record_.get());
}

Resolution_Row Inkjet_Printer::Row(DWORD quality) const {
  const bool glossy = media_.Type() == index(Media_Type::Glossy_paper) &&
                      cartridge_.Get_Inkset() != index(Inkset::Black);
  return Resolution_For(model_, quality, glossy);
}

void Inkjet_Printer::Set_Alignment_Adjustment_Values(const BYTE* values) {
  std::array<BYTE, kAlignmentValueCount> v{};
  if (values) std::copy_n(values, v.size(), v.begin());
  if (apiTrace_ && apiTrace_->Is_Enabled()) {
    static constexpr const char* kNames[] = {"Horizontal", "Vertical",     "Color_Bidi",
                                             "Mono_Bidi",  "LQColor_Bidi", "LQMono_Bidi"};
    apiTrace_->Begin_Section("Inkjet_Printer::Set_Alignment_Adjustment_Values");
    for (size_t i = 0; i < std::size(kNames); ++i) apiTrace_->Value(kNames[i], v[i]);
    apiTrace_->End_Section();
  }
  alignment_ = v;
}

void Inkjet_Printer::Set_Job_Aborted_Flag(DWORD value) {
  if (apiTrace_ && apiTrace_->Is_Enabled()) {
    apiTrace_->Begin_Section("Inkjet_Printer::Set_Job_Aborted_Flag");
    apiTrace_->Value("new_value", static_cast<LONG>(value));
    apiTrace_->End_Section();
  }
  jobAborted_ = value == 1 ? 1 : 0;
}

void Inkjet_Printer::fillAlignment() {
  DVDATAREC& r = *record_;
  r.bHorizontalAdj = alignment_[0];
  r.bVerticalAdj = alignment_[1];
  r.bColorBidiDraftAlign = alignment_[2];
  r.bMonoBidiDraftAlign = alignment_[3];
  r.bColorBidiAlign = alignment_[4];
  r.bMonoBidiAlign = alignment_[5];
  r.bBlackSkewAdjust = alignment_[6];
}

void Inkjet_Printer::fillPlanes() {
  // The seven-ink set is described to the formatter as four colour planes.
  const DWORD planes = Get_Planes_For_Inkset(model_, cartridge_.Get_Inkset());
  record_->bColorPlanes = static_cast<BYTE>(planes == 7 ? 4 : planes);
}

void Inkjet_Printer::traceCall(const char* section, const WORD* rv) {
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

  // A document whose start failed still holds the formatter's handle.
  closeFormatterJobQuietly();
  DVDATAREC& r = *record_;
  r.hFormatterJob = nullptr;
  r.pOutputContext = callback;
  r.pfnOutput = &Relay_Output;
  r.bCompress = 1;
  fillAlignment();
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
  fillPlanes();
  // The core's printer ids 1..4 are the formatter's 0..3; 0 leaves the record's.
  if (rules_.fillsRecordTail && printerId_ >= kFirstPrinterId && printerId_ <= kLastPrinterId)
    r.bPrinterId = static_cast<BYTE>(printerId_ - kFirstPrinterId);
  r.wSwathWidth = kDefaultSwathWidth;
  r.bQuality = 0;
  r.bMediaType = 1;
  r.bMediaSize = 0;
  r.bMediaSource = 0;
  r.wTopMargin = 0;
  r.wLeftMargin = 0;
  if (rules_.fillsRecordTail) r.wTopOverspill = r.wBottomOverspill = r.wLeftOverspill = r.wRightOverspill = 0;
  r.bBlackOnEnvelopes = cartridge_.Get_Inkset() == index(Inkset::Black) ? 1 : 0;
  r.bQuality = kDocQuality[quality].quality;
  r.bBitsPerPixel = kDocQuality[quality].bitsPerPixel;
  r.bDocumentType = documentTypeCode(documentType);

  const WORD rv = fc_.startDoc(record_.get());
  formatterJobOpen_ = r.hFormatterJob != nullptr;
  traceCall("FCStartDoc", &rv);
  return rv != 0 ? kStarted : kRefused;
}

DWORD Inkjet_Printer::Start_Page(DWORD top, DWORD left, DWORD bottom, DWORD right, DWORD documentType) {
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
  if (rules_.colourOnlyOnEnvelopes && fourOrSixInks && isEnvelopeOrSmallSize(media_.Size()))
    cartridge_.Set_Inkset(index(Inkset::CMY));

  if (rules_.printsBorderless) r.wSwathWidth = kDefaultSwathWidth;
  if (rules_.fillsRecordTail) r.bBorderless = borderless_;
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

  fillAlignment();
  fillPlanes();
  r.bMediaType = static_cast<BYTE>(media_.Type());
  if (rules_.glossyColourQuality) {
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
  if (rules_.fillsRecordTail) r.bPageOption = pageOption_;

  const WORD rv = fc_.startPage(record_.get());
  traceCall("FCStartPage", &rv);
  return rv != 0 ? kStarted : kRefused;
}

bool Inkjet_Printer::Traces() const {
  return Traces_Formatter() || (apiTrace_ && apiTrace_->Is_Enabled());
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
  traceCall("FCEndPage", nullptr);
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

void Inkjet_Printer::Product_Returns() {
  if (record_ && fc_.productReturns) fc_.productReturns(record_.get());
}

void Inkjet_Printer::End_Doc() {
  record_->bAbortJob = jobAborted_ ? 1 : 0;
  fc_.endDoc(record_.get());
  formatterJobOpen_ = false;
  traceCall("FCEndDoc", nullptr);
}

}  // namespace qv::imaging
