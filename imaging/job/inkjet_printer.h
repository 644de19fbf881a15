// The core's model of one printer for the life of an interface record: media,
// inkset, alignment, job flags, borderless geometry, resolutions, the page's
// ink counters and the formatter record with the calls that fill it.
#pragma once

#include <array>
#include <memory>

#include "trace/api_trace_monitor.h"
#include "job/cartridge.h"
#include "formatter/fc_exports.h"
#include "job/formatter_bridge.h"
#include "trace/formatter_trace_monitor.h"
#include "imaging/ipc_block.h"
#include "job/media_info.h"
#include "models/model.h"
#include "job/resolution_table.h"

namespace qv::imaging {

// The seven borderless values the page's raster is scaled with (render dots).
struct Borderless_Values {
  DWORD width = 0, height = 0, scaledWidth = 0;
  DWORD left = 0, right = 0, top = 0, bottom = 0;
};

// Page ink counters in the printer's order.
struct Ink_Counters {
  DWORD cyan = 0, magenta = 0, yellow = 0, black = 0, fifth = 0, sixth = 0;
};

class Inkjet_Printer {
 public:
  // Start_Doc results.
  static constexpr DWORD kStarted = 0;
  static constexpr DWORD kRefused = 1;
  static constexpr DWORD kQualityNotEnabled = 2;
  // Printer ids the caller may give; 0 (and anything else) is none.
  static constexpr DWORD kFirstPrinterId = 1;
  static constexpr DWORD kLastPrinterId = 4;

  // Opens both trace monitors where the model traces. Throws std::bad_alloc when memory
  // runs out. colorTableBytes is the resource's size, or unknown for a table
  // the caller placed itself.
  Inkjet_Printer(const ModelDescriptor& model, const FormatterApi& formatter, const BYTE* colorTable,
                 DWORD colorTableBytes);
  // Frees a formatter job still open (destroyed mid-job) without output.
  ~Inkjet_Printer();
  Inkjet_Printer(const Inkjet_Printer&) = delete;
  Inkjet_Printer& operator=(const Inkjet_Printer&) = delete;

  void Set_Alignment_Adjustment_Values(const BYTE* values /* kAlignmentValueCount, or null for zeros */);
  void Set_Job_Aborted_Flag(DWORD value);
  void Set_Printer_Id(DWORD id) { printerId_ = id; }
  void Set_Edge_Detect(bool on) { edgeDetect_ = on ? 1 : 0; }
  void Set_Page_Option(bool on) { pageOption_ = on ? 1 : 0; }
  void Set_Borderless(BYTE flag) { borderless_ = flag; }
  // Threads a page's stages may share (1: all on the caller's thread); a
  // page takes the count when it starts. Starts at qv::threadCount().
  void Set_Page_Threads(unsigned threads) { pageThreads_ = threads < 1 ? 1 : threads; }
  unsigned Page_Threads() const { return pageThreads_; }
  // Whether either trace monitor writes: a traced page keeps its sections
  // in the order of the calls, so it runs on the caller's thread.
  bool Traces() const;

  DWORD Get_Render_X_Dpi(DWORD quality) const { return Row(quality).renderX; }
  DWORD Get_Render_Y_Dpi(DWORD quality) const { return Row(quality).renderY; }
  DWORD Get_Print_X_Dpi(DWORD quality) const { return Row(quality).printX; }
  DWORD Get_Print_Y_Dpi(DWORD quality) const { return Row(quality).printY; }
  Resolution_Row Row(DWORD quality) const;

  // Formatter calls.
  DWORD Start_Doc(Output_Callback* callback, DWORD quality, DWORD documentType);
  DWORD Start_Page(DWORD top, DWORD left, DWORD bottom, DWORD right, DWORD documentType);
  // lineBytes is the size of the line buffer, which bounds the traced line data.
  void Output_Strip(const BYTE* line, DWORD lineBytes, DWORD outputLine, DWORD firstByte, DWORD endByte);
  void End_Page();
  void End_Doc();
  // Hands the formatter record to the formatter's product-return step.
  void Product_Returns();

  const ModelDescriptor& Model() const { return model_; }
  Media_Info& Media() { return media_; }
  const Media_Info& Media() const { return media_; }
  Cartridge& Ink() { return cartridge_; }
  const Cartridge& Ink() const { return cartridge_; }
  Api_Trace_Monitor* Api_Trace() const { return apiTrace_.get(); }
  Formatter_Trace_Monitor* Formatter_Trace() const { return formatterTrace_.get(); }
  const BYTE* Color_Table() const { return colorTable_; }
  DWORD Color_Table_Bytes() const { return colorTableBytes_; }
  DWORD Quality() const { return quality_; }
  DWORD Document_Type() const { return documentType_; }
  bool Is_Borderless() const { return rules_.printsBorderless && borderless_ != 0; }
  const Borderless_Values& Borderless() const { return borderlessValues_; }
  const Ink_Counters& Page_Ink() const { return ink_; }
  const DVDATAREC& Record() const { return *record_; }
  DWORD Job_Aborted() const { return jobAborted_; }
  DWORD Edge_Detect() const { return edgeDetect_; }
  const std::array<BYTE, kAlignmentValueCount>& Alignment() const { return alignment_; }

 private:
  bool Traces_Formatter() const { return formatterTrace_ && formatterTrace_->Is_Enabled(); }
  void fillAlignment();
  void fillPlanes();
  void traceCall(const char* section, const WORD* rv);
  void closeFormatterJobQuietly();

  const ModelDescriptor& model_;
  const CoreRules& rules_ = model_.core;
  const FormatterApi& fc_;
  Media_Info media_;
  Cartridge cartridge_;
  std::unique_ptr<Api_Trace_Monitor> apiTrace_;
  std::unique_ptr<Formatter_Trace_Monitor> formatterTrace_;
  DWORD jobAborted_ = 0;
  DWORD edgeDetect_ = 0;
  BYTE pageOption_ = 0;
  std::array<BYTE, kAlignmentValueCount> alignment_{7, 7, 7, 7, 0, 0, 0};
  Ink_Counters ink_;
  const BYTE* colorTable_;
  DWORD colorTableBytes_;
  std::array<DWORD, kQualityCount> qualityEnabled_{1, 1, 1, 1, 0};
  DWORD quality_ = 0;
  DWORD documentType_ = 0;
  std::unique_ptr<DVDATAREC> record_;
  // The formatter holds a job handle in the record: set by FCStartDoc even
  // when it fails, freed only by FCEndDoc.
  bool formatterJobOpen_ = false;
  DWORD printerId_ = 0;
  BYTE borderless_ = 0;
  unsigned pageThreads_;
  Borderless_Values borderlessValues_;
};

}  // namespace qv::imaging
