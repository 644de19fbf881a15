// The job state machine behind the interface's job calls: checks each call's
// state and job id, numbers the jobs and hands the work to its page and the
// printer model. Every method returns 0 on success or a small code (below).
#pragma once

#include <memory>

#include "imaging/ipc_block.h"
#include "platform/types.h"

namespace qv::imaging {

class Band_Image;
class Inkjet_Printer;
class Page;

class Print_Job {
 public:
  enum State : DWORD { Idle, Job_Created, Page_Started, Band_Sent, Page_Ended, Job_Ended };
  static constexpr DWORD kMaxJobId = 10000;

  explicit Print_Job(Inkjet_Printer& printer);
  ~Print_Job();
  Print_Job(const Print_Job&) = delete;
  Print_Job& operator=(const Print_Job&) = delete;

  // 0 ok (id written); 1 formatter refused; 2 a job is open; 3 quality not enabled.
  // The id out is 0 on every refusal.
  DWORD Create_Job(Output_Callback* callback, DWORD* jobIdOut, DWORD quality, DWORD documentType);
  // 0 ok; 1 page start failed; 2 wrong state; 3 wrong job id; 4 no page object.
  DWORD Start_Page(DWORD jobId, DWORD documentType, DWORD algorithm);
  // 0 ok; 5 band above the last row handled; 2 wrong state; 3 wrong job id (or no
  // colour converter); 4 no page object (or a band without rows).
  DWORD Send_Band(DWORD jobId, Band_Image& image, DWORD x, DWORD y);
  // 0 ok; 1 wrong state; 2 wrong job id; 3 no page object.
  DWORD End_Page(DWORD jobId);
  // 0 ok; 1 wrong state; 2 wrong job id.
  DWORD End_Job(DWORD jobId);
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
