// Print_Job's own result codes, which the exports fold into 1 or 0: every
// call in every state with the right and a wrong job id, the order of the
// checks (job id before state), and the codes of the page's failures.
#include <gtest/gtest.h>

#include "job/inkjet_printer.h"
#include "job/print_job.h"
#include "colour/rgb_image_32.h"
#include "support/core_harness.h"

namespace qv::testing::print_job_results_test {
namespace {

using imaging::codeOf;
using imaging::Print_Job;

template <class F>
class JobResults : public ::testing::Test {};
using Families = ::testing::Types<FamilyA, FamilyB>;
TYPED_TEST_SUITE(JobResults, Families);

constexpr DWORD kNormal = 1, kEvenBetter = 4;  // core quality indexes
constexpr DWORD kPhoto = 0, kAutomatic = 4;

// A printer and job made through the exports; the job's methods are then
// called directly so that their codes can be seen.
template <class F>
struct Direct_Job {
  Direct_Job() {
    h.setPage();
    EXPECT_EQ(h.createPrinter(), 1);
    job = static_cast<Print_Job*>(h.b.pJob);
    // What IPCcreate_job would have set before the job's own call.
    static_cast<imaging::Inkjet_Printer*>(h.b.pPrinter)->Ink().Set_Inkset(0);
  }
  // The documented codes, as the tables below give them.
  DWORD createJob(DWORD quality = kNormal) { return codeOf(job->Create_Job(&h.callback, &id, quality, kPhoto)); }
  DWORD startPage(DWORD jobId) { return codeOf(job->Start_Page(jobId, kPhoto, kAutomatic)); }
  DWORD sendBand(DWORD jobId, DWORD y = 0) { return codeOf(job->Send_Band(jobId, image, 0, y)); }
  DWORD endPage(DWORD jobId) { return codeOf(job->End_Page(jobId)); }
  DWORD endJob(DWORD jobId) { return codeOf(job->End_Job(jobId)); }

  CoreHarness<F> h;
  Print_Job* job = nullptr;
  DWORD id = 0;
  std::vector<BYTE> pixels = std::vector<BYTE>(3 * 16, 0);
  imaging::RGB_Image_32 image{model(F::kModel), 16, 1, 3 * 16, pixels.data()};
};

enum Step { CreateJob, StartPage, SendBand, EndPage, EndJob };

struct State_Codes {
  const char* name;
  std::vector<Step> prefix;
  DWORD createJob;
  // {right id, wrong id} for each call that takes one.
  std::array<DWORD, 2> startPage, sendBand, endPage, endJob;
};

// Start_Page and Send_Band answer a wrong id with 3 and a wrong state with 2;
// End_Page and End_Job with 2 and 1.
const State_Codes kStateCodes[] = {
    {"idle", {}, 0, {2, 3}, {2, 3}, {1, 2}, {1, 2}},
    {"job created", {CreateJob}, 2, {0, 3}, {2, 3}, {1, 2}, {0, 2}},
    {"page started", {CreateJob, StartPage}, 2, {2, 3}, {0, 3}, {0, 2}, {1, 2}},
    {"band sent", {CreateJob, StartPage, SendBand}, 2, {2, 3}, {0, 3}, {0, 2}, {1, 2}},
    {"page ended", {CreateJob, StartPage, EndPage}, 2, {0, 3}, {2, 3}, {1, 2}, {0, 2}},
    {"job ended", {CreateJob, EndJob}, 0, {2, 3}, {2, 3}, {1, 2}, {1, 2}},
};

template <class F>
void reach(Direct_Job<F>& d, const std::vector<Step>& prefix) {
  for (Step s : prefix) {
    switch (s) {
      case CreateJob: ASSERT_EQ(d.createJob(), 0u); break;
      case StartPage: ASSERT_EQ(d.startPage(d.id), 0u); break;
      case SendBand: ASSERT_EQ(d.sendBand(d.id), 0u); break;
      case EndPage: ASSERT_EQ(d.endPage(d.id), 0u); break;
      case EndJob: ASSERT_EQ(d.endJob(d.id), 0u); break;
    }
  }
}

TYPED_TEST(JobResults, EveryCallInEveryStateWithRightAndWrongJobId) {
  for (const auto& s : kStateCodes) {
    for (int wrong = 0; wrong < 2; ++wrong) {
      const auto check = [&](const char* call, auto&& run, const std::array<DWORD, 2>& want) {
        SCOPED_TRACE(std::string(s.name) + " / " + call + (wrong ? " / wrong id" : ""));
        Direct_Job<TypeParam> d;
        reach(d, s.prefix);
        const Print_Job::State before = d.job->Current_State();
        const DWORD code = run(d, wrong ? d.id + 1 : d.id);
        EXPECT_EQ(code, want[wrong]);
        if (code != 0) {
          EXPECT_EQ(d.job->Current_State(), before) << "a refusal changes nothing";
        }
      };
      check("start page", [](auto& d, DWORD id) { return d.startPage(id); }, s.startPage);
      check("send band", [](auto& d, DWORD id) { return d.sendBand(id); }, s.sendBand);
      check("end page", [](auto& d, DWORD id) { return d.endPage(id); }, s.endPage);
      check("end job", [](auto& d, DWORD id) { return d.endJob(id); }, s.endJob);
    }
    SCOPED_TRACE(std::string(s.name) + " / create job");
    Direct_Job<TypeParam> d;
    reach(d, s.prefix);
    const DWORD before = d.id;
    EXPECT_EQ(d.createJob(), s.createJob);
    EXPECT_EQ(d.id, s.createJob == 0 ? before + 1 : 0u);
  }
}

TYPED_TEST(JobResults, QualityNotEnabledIsRefusedWithThreeBeforeTheRecordIsTouched) {
  Direct_Job<TypeParam> d;
  const auto* printer = static_cast<imaging::Inkjet_Printer*>(d.h.b.pPrinter);
  const DVDATAREC before = printer->Record();
  d.id = 77;
  EXPECT_EQ(d.createJob(kEvenBetter), 3u);
  EXPECT_EQ(d.id, 0u);
  EXPECT_EQ(d.job->Current_State(), Print_Job::Idle);
  EXPECT_EQ(d.job->Job_Counter(), 0u);
  EXPECT_EQ(std::memcmp(&before, &printer->Record(), sizeof before), 0) << "nothing written to the record";
  EXPECT_TRUE(d.h.fmt.calls.empty());
}

TYPED_TEST(JobResults, FormatterRefusalsAndTheBandAboveTheLastRow) {
  Direct_Job<TypeParam> d;
  d.h.fmt.startDocResult = 0;
  EXPECT_EQ(d.createJob(), 1u);
  EXPECT_EQ(d.job->Current_State(), Print_Job::Idle);
  d.h.fmt.startDocResult = 1;
  ASSERT_EQ(d.createJob(), 0u);
  d.h.fmt.startPageResult = 0;
  EXPECT_EQ(d.startPage(d.id), 1u);
  EXPECT_EQ(d.job->Current_State(), Print_Job::Job_Created);
  d.h.fmt.startPageResult = 1;
  ASSERT_EQ(d.startPage(d.id), 0u);
  ASSERT_EQ(d.sendBand(d.id, 5), 0u);
  EXPECT_EQ(d.sendBand(d.id, 4), 5u) << "a band above the last row handled";
  EXPECT_EQ(d.sendBand(d.id, 5), 0u) << "a band starting on the last row handled";
  d.image.Rebind(16, 0, 3 * 16, d.pixels.data());
  const DWORD empty = d.sendBand(d.id, 6);
  EXPECT_NE(empty, 0u) << "a band without rows";
  EXPECT_NE(empty, 5u);
  EXPECT_EQ(d.job->Current_State(), Print_Job::Band_Sent);
  EXPECT_EQ(d.endPage(d.id), 0u);
  EXPECT_EQ(d.endJob(d.id), 0u);
}

}  // namespace
}  // namespace qv::testing::print_job_results_test
