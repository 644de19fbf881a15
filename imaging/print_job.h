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

enum class Create_Job_Result : DWORD { Created = 0, Formatter_Refused = 1, Job_Open = 2, Quality_Not_Enabled = 3 };
enum class Start_Page_Result : DWORD { Started = 0, Page_Refused = 1, Wrong_State = 2, Wrong_Job_Id = 3, No_Page = 4 };
// Two causes share codes 3 and 4.
enum class Send_Band_Result : DWORD {
  Sent = 0,
  Wrong_State = 2,
  Wrong_Job_Id = 3,
  No_Converter = 3,
  No_Page = 4,
  Band_Without_Rows = 4,
  Band_Above_Last_Row = 5,
};
enum class End_Page_Result : DWORD { Ended = 0, Wrong_State = 1, Wrong_Job_Id = 2, No_Page = 3 };
enum class End_Job_Result : DWORD { Ended = 0, Wrong_State = 1, Wrong_Job_Id = 2 };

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
  [[nodiscard]] Create_Job_Result Create_Job(Output_Callback* callback, DWORD* jobIdOut, DWORD quality, DWORD documentType);
  [[nodiscard]] Start_Page_Result Start_Page(DWORD jobId, DWORD documentType, DWORD algorithm);
  [[nodiscard]] Send_Band_Result Send_Band(DWORD jobId, Band_Image& image, DWORD x, DWORD y);
  [[nodiscard]] End_Page_Result End_Page(DWORD jobId);
  [[nodiscard]] End_Job_Result End_Job(DWORD jobId);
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
