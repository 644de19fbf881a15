#include "inkjet_printer.h"

#include <algorithm>
#include <new>

namespace qv::imaging {

Inkjet_Printer::Inkjet_Printer(const ModelDescriptor& model, const FormatterApi& formatter, const BYTE* colorTable,
                               DWORD colorTableBytes)
    : model_(model),
      fc_(formatter),
      colorTable_(colorTable),
      colorTableBytes_(colorTableBytes),
      record_(std::make_unique<DVDATAREC>()) {
  // Only family A traces; the monitors read their profile once, here. A
  // monitor that cannot be allocated only turns its tracing off.
  if (model_.isFamilyA()) {
    apiTrace_.reset(new (std::nothrow) Api_Trace_Monitor());
    if (apiTrace_) apiTrace_->Open();
    media_.Set_Monitor(apiTrace_.get());
    cartridge_.Set_Monitor(apiTrace_.get());
    formatterTrace_.reset(new (std::nothrow) Formatter_Trace_Monitor());
    if (formatterTrace_) formatterTrace_->Open();
  }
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

}  // namespace qv::imaging
