// The job state machine behind the interface's job calls: checks each call's
// state and job id, numbers the jobs and hands the work to its page and the
// printer model. Every method returns a result whose value is its documented
// code: 0 on success, a small code otherwise; the exports fold them to 1 or 0.
#pragma once

#include <memory>

#include "imaging/ipc_block.h"
#include "platform/types.h"

namespace qv::imaging {

class Band_Image;
class Inkjet_Printer;
class Page;

enum class CreateJobResult : DWORD { Created = 0, FormatterRefused = 1, JobOpen = 2, QualityNotEnabled = 3 };
enum class StartPageResult : DWORD { Started = 0, PageRefused = 1, WrongState = 2, WrongJobId = 3, NoPage = 4 };
// Two causes share codes 3 and 4.
enum class SendBandResult : DWORD {
  Sent = 0,
  WrongState = 2,
  WrongJobId = 3,
  NoConverter = 3,
  NoPage = 4,
  BandWithoutRows = 4,
  BandAboveLastRow = 5,
};
enum class EndPageResult : DWORD { Ended = 0, WrongState = 1, WrongJobId = 2, NoPage = 3 };
enum class EndJobResult : DWORD { Ended = 0, WrongState = 1, WrongJobId = 2 };

// The documented code of a result.
template <class Result>
constexpr DWORD codeOf(Result r) {
  return static_cast<DWORD>(r);
}

class Print_Job {
 public:
  enum State : DWORD { Idle, Job_Created, Page_Started, Band_Sent, Page_Ended, Job_Ended };
  static constexpr DWORD kMaxJobId = 10000;

  explicit Print_Job(Inkjet_Printer& printer);
  ~Print_Job();
  Print_Job(const Print_Job&) = delete;
  Print_Job& operator=(const Print_Job&) = delete;

  // The id out is written when the job is created and is 0 on every refusal.
  [[nodiscard]] CreateJobResult Create_Job(Output_Callback* callback, DWORD* jobIdOut, DWORD quality, DWORD documentType);
  [[nodiscard]] StartPageResult Start_Page(DWORD jobId, DWORD documentType, DWORD algorithm);
  [[nodiscard]] SendBandResult Send_Band(DWORD jobId, Band_Image& image, DWORD x, DWORD y);
  [[nodiscard]] EndPageResult End_Page(DWORD jobId);
  [[nodiscard]] EndJobResult End_Job(DWORD jobId);
  // The cartridge-install steps have nothing to do.
  void Start_Cart_Install() {}
  void End_Cart_Install() {}

  State Current_State() const { return state_; }
  DWORD Job_Counter() const { return counter_; }
  Page* Current_Page() const { return page_.get(); }

 private:
  std::unique_ptr<Page> page_;
  Inkjet_Printer& printer_;
  DWORD counter_ = 0;
  State state_ = Idle;
  DWORD quality_ = 0;
};

}  // namespace qv::imaging
