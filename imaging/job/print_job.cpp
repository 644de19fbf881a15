#include "job/print_job.h"

#include <ctime>
#include <new>

#include "job/band_image.h"
#include "job/core_enums.h"
#include "job/inkjet_printer.h"
#include "job/page.h"

namespace qv::imaging {
namespace {

LONG stamp() { return static_cast<LONG>(std::clock()); }

// The processor clock costs a system call; a band comes with every scan
// line, so one whose trace is off leaves it unread.
LONG stampIfTraced(const Trace_Monitor_Base* monitor) {
  return monitor != nullptr && monitor->Is_Enabled() ? stamp() : 0;
}

// The job's trace, written after the call's work so that the sections of the
// settings it changes come first; a null or disabled monitor writes nothing.
class Job_Trace {
 public:
  explicit Job_Trace(Trace_Monitor_Base* monitor) : m_(monitor && monitor->Is_Enabled() ? monitor : nullptr) {}
  explicit operator bool() const { return m_ != nullptr; }
  Trace_Monitor_Base* operator->() const { return m_; }
  void Stamps(LONG start, bool withMonitor) {
    m_->Value("StartStamp", start);
    m_->Value("EndStamp", stamp());
    if (withMonitor) m_->Value("Monitor", stamp());
  }

 private:
  Trace_Monitor_Base* m_;
};

}  // namespace

// Without its page the job still runs documents; page calls are refused.
Print_Job::Print_Job(Inkjet_Printer& printer) : page_(new (std::nothrow) Page(printer)), printer_(printer) {}

Print_Job::~Print_Job() = default;

CreateJobResult Print_Job::Create_Job(Output_Callback* callback, DWORD* jobIdOut, DWORD quality,
                                         DWORD documentType) {
  using R = CreateJobResult;
  const LONG start = stamp();
  R result = R::Created;
  if (jobIdOut) *jobIdOut = 0;
  if (state_ != Idle && state_ != Job_Ended) {
    result = R::JobOpen;
  } else {
    const DWORD started = printer_.Start_Doc(callback, quality, documentType);
    if (started == Inkjet_Printer::kRefused) {
      result = R::FormatterRefused;
    } else if (started == Inkjet_Printer::kQualityNotEnabled) {
      result = R::QualityNotEnabled;
    } else {
      state_ = Job_Created;
      counter_ = counter_ < kMaxJobId ? counter_ + 1 : 1;
      if (jobIdOut) *jobIdOut = counter_;
      quality_ = quality;
    }
  }
  if (Job_Trace t{printer_.Api_Trace()}) {
    t->Begin_Section("Print_Job::Create_Job");
    t->Value_With_Name("Print_Quality", static_cast<LONG>(quality), qualityName(quality));
    t->Value_With_Name("Print_Shingle", static_cast<LONG>(documentType), documentTypeName(documentType));
    t.Stamps(start, false);
    t->End_Section();
  }
  return result;
}

StartPageResult Print_Job::Start_Page(DWORD jobId, DWORD documentType, DWORD algorithm) {
  using R = StartPageResult;
  const LONG start = stamp();
  R result = R::Started;
  if (jobId != counter_) {
    result = R::WrongJobId;
  } else if (state_ != Job_Created && state_ != Page_Ended) {
    result = R::WrongState;
  } else if (!page_) {
    result = R::NoPage;
  } else if (page_->Start_Page(quality_, documentType, algorithm) == 0) {
    state_ = Page_Started;
  } else {
    result = R::PageRefused;
  }
  if (Job_Trace t{printer_.Api_Trace()}) {
    t->Begin_Section("Print_Job::Start_Page");
    t->Value_With_Name("htalgorithm_selection", static_cast<LONG>(algorithm), algorithmName(algorithm));
    t.Stamps(start, true);
    t->End_Section();
  }
  return result;
}

SendBandResult Print_Job::Send_Band(DWORD jobId, Band_Image& image, DWORD x, DWORD y) {
  using R = SendBandResult;
  const LONG start = stampIfTraced(printer_.Api_Trace());
  R result = R::Sent;
  if (jobId != counter_) {
    result = R::WrongJobId;
  } else if (state_ != Page_Started && state_ != Band_Sent) {
    result = R::WrongState;
  } else if (!page_) {
    result = R::NoPage;
  } else {
    switch (page_->Send_Band(x, y, image)) {
      case Page::kBandSent: state_ = Band_Sent; break;
      case Page::kBandAboveLastRow: result = R::BandAboveLastRow; break;
      case Page::kNoConverter: result = R::NoConverter; break;
      default: result = R::BandWithoutRows; break;
    }
  }
  if (Job_Trace t{printer_.Api_Trace()}) {
    t->Begin_Section("Print_Job::Send_Band");
    t->Value("X_Start_Pos", static_cast<LONG>(x));
    t->Value("Y_Start_Pos", static_cast<LONG>(y));
    image.Dump(printer_.Api_Trace());
    t.Stamps(start, true);
    t->End_Section();
  }
  return result;
}

EndPageResult Print_Job::End_Page(DWORD jobId) {
  using R = EndPageResult;
  const LONG start = stamp();
  R result = R::Ended;
  if (jobId != counter_) {
    result = R::WrongJobId;
  } else if (state_ != Page_Started && state_ != Band_Sent) {
    result = R::WrongState;
  } else if (!page_) {
    result = R::NoPage;
  } else {
    state_ = Page_Ended;
    page_->End_Page();
  }
  if (Job_Trace t{printer_.Api_Trace()}) {
    t->Begin_Section("Print_Job::End_Page");
    t.Stamps(start, false);
    t->End_Section();
  }
  return result;
}

EndJobResult Print_Job::End_Job(DWORD jobId) {
  using R = EndJobResult;
  const LONG start = stamp();
  R result = R::Ended;
  if (jobId != counter_) {
    result = R::WrongJobId;
  } else if (state_ != Job_Created && state_ != Page_Ended) {
    result = R::WrongState;
  } else {
    state_ = Job_Ended;
    printer_.End_Doc();
  }
  if (Job_Trace t{printer_.Api_Trace()}) {
    t->Begin_Section("Print_Job::End_Job");
    t.Stamps(start, false);
    t->End_Section();
  }
  return result;
}

}  // namespace qv::imaging
