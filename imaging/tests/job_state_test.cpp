// The job and page state machine, driven through the exports: every call in
// every state, job ids, and calls on a record without a job.
#include <gtest/gtest.h>

#include "job/inkjet_printer.h"
#include "job/page.h"
#include "job/print_job.h"
#include "support/core_harness.h"

namespace qv::testing::job_state_test {
namespace {

using imaging::Print_Job;

template <class F>
class JobState : public ::testing::Test {};
using Families = ::testing::Types<FamilyA, FamilyB>;
TYPED_TEST_SUITE(JobState, Families);

enum Call { CreateJob, StartPage, SendBand, EndPage, EndJob, kCallCount };
const char* const kCallNames[] = {"create_job", "start_page", "send_rgb_image", "end_page", "end_job"};

template <class F>
BYTE run(CoreHarness<F>& h, Call c) {
  switch (c) {
    case CreateJob: return h.createJob();
    case StartPage: return h.startPage();
    case SendBand: return h.sendRows(h.b.dwBandY, 16, 1, 255, 255, 255);
    case EndPage: return h.endPage();
    case EndJob: return h.endJob();
    default: return 0xFF;
  }
}

struct StateCase {
  const char* name;
  std::vector<Call> prefix;
  Print_Job::State state;
  std::array<BYTE, kCallCount> results;  // create_job, start_page, send, end_page, end_job
};

const StateCase kStates[] = {
    {"idle", {}, Print_Job::Idle, {1, 0, 0, 0, 0}},
    {"job created", {CreateJob}, Print_Job::Job_Created, {0, 1, 0, 0, 1}},
    {"page started", {CreateJob, StartPage}, Print_Job::Page_Started, {0, 0, 1, 1, 0}},
    {"band sent", {CreateJob, StartPage, SendBand}, Print_Job::Band_Sent, {0, 0, 1, 1, 0}},
    {"page ended", {CreateJob, StartPage, EndPage}, Print_Job::Page_Ended, {0, 1, 0, 0, 1}},
    {"job ended", {CreateJob, EndJob}, Print_Job::Job_Ended, {1, 0, 0, 0, 0}},
};

TYPED_TEST(JobState, EveryCallInEveryStateGetsItsResultAndRefusalsChangeNothing) {
  for (const auto& s : kStates) {
    for (int c = 0; c < kCallCount; ++c) {
      SCOPED_TRACE(std::string(s.name) + " / " + kCallNames[c]);
      CoreHarness<TypeParam> h;
      h.setPage();
      ASSERT_EQ(h.createPrinter(), 1);
      for (Call p : s.prefix) ASSERT_EQ(run(h, p), 1) << kCallNames[p];
      auto* job = static_cast<Print_Job*>(h.b.pJob);
      ASSERT_EQ(job->Current_State(), s.state);
      const DWORD jobId = h.b.dwJobId;
      const size_t fcCalls = h.fmt.calls.size();

      const BYTE got = run(h, static_cast<Call>(c));
      EXPECT_EQ(got, s.results[c]);
      if (got == 0) {
        EXPECT_EQ(job->Current_State(), s.state);
        EXPECT_EQ(h.fmt.calls.size(), fcCalls) << h.fmt.kindsText();
        // A refused create_job writes job id 0 (kept as the callers know it).
        EXPECT_EQ(h.b.dwJobId, c == CreateJob ? 0u : jobId);
      }
      EXPECT_TRUE(h.fmt.orderErrors.empty()) << h.fmt.orderErrors.front();
    }
  }
}

TYPED_TEST(JobState, WrongJobIdIsRefusedInEveryCall) {
  CoreHarness<TypeParam> h;
  h.setPage();
  ASSERT_EQ(h.createPrinter(), 1);
  ASSERT_EQ(h.createJob(), 1);
  const DWORD id = h.b.dwJobId;
  h.b.dwJobId = id + 1;
  EXPECT_EQ(h.startPage(), 0);
  EXPECT_EQ(h.endJob(), 0);
  h.b.dwJobId = id;
  ASSERT_EQ(h.startPage(), 1);
  h.b.dwJobId = id + 1;
  EXPECT_EQ(h.sendRows(0, 16, 1, 255, 255, 255), 0);
  EXPECT_EQ(h.endPage(), 0);
  EXPECT_EQ(static_cast<Print_Job*>(h.b.pJob)->Current_State(), Print_Job::Page_Started);
  h.b.dwJobId = id;
  EXPECT_EQ(h.endPage(), 1);
  EXPECT_EQ(h.endJob(), 1);
}

TYPED_TEST(JobState, AJobEndsWithoutPagesAndAPageWithoutBands) {
  CoreHarness<TypeParam> h;
  h.setPage();
  ASSERT_EQ(h.createPrinter(), 1);
  ASSERT_EQ(h.createJob(), 1);
  ASSERT_EQ(h.endJob(), 1);
  ASSERT_EQ(h.createJob(), 1);
  ASSERT_EQ(h.startPage(), 1);
  EXPECT_EQ(h.endJob(), 0) << "a job with an open page cannot end";
  ASSERT_EQ(h.endPage(), 1);
  ASSERT_EQ(h.endJob(), 1);
  using K = FcKind;
  EXPECT_EQ(h.fmt.kinds(), (std::vector<K>{K::StartDoc, K::EndDoc, K::StartDoc, K::StartPage, K::EndPage,
                                           K::GetInkUsage, K::EndDoc}))
      << h.fmt.kindsText();
  EXPECT_TRUE(h.fmt.orderErrors.empty());
}

TYPED_TEST(JobState, JobIdsCountToTenThousandAndWrapToOne) {
  CoreHarness<TypeParam> h;
  ASSERT_EQ(h.createPrinter(), 1);
  for (DWORD want = 1; want <= 10000; ++want) {
    ASSERT_EQ(h.createJob(), 1);
    ASSERT_EQ(h.b.dwJobId, want);
    ASSERT_EQ(h.endJob(), 1);
  }
  ASSERT_EQ(h.createJob(), 1);
  EXPECT_EQ(h.b.dwJobId, 1u);
}

TYPED_TEST(JobState, ASecondCreateJobIsRefusedAndWritesJobIdZero) {
  CoreHarness<TypeParam> h;
  ASSERT_EQ(h.createPrinter(), 1);
  ASSERT_EQ(h.createJob(), 1);
  ASSERT_EQ(h.b.dwJobId, 1u);
  EXPECT_EQ(h.createJob(), 0);
  EXPECT_EQ(h.b.dwJobId, 0u);
}

TYPED_TEST(JobState, CallsOnARecordWithoutAJobFailAndChangeNothing) {
  CoreHarness<TypeParam> h;
  h.setPage();
  EXPECT_EQ(h.createJob(), 0);
  EXPECT_EQ(h.startPage(), 0);
  EXPECT_EQ(h.endPage(), 0);
  EXPECT_EQ(h.endJob(), 0);
  EXPECT_EQ(h.startCartInstall(), 0);
  EXPECT_EQ(h.endCartInstall(), 0);
  h.pixels.assign(48, 0);
  h.b.pBandData = h.pixels.data();
  auto expected = h.b;
  EXPECT_EQ(h.sendImage(), 0);
  EXPECT_EQ(std::memcmp(&expected, &h.b, sizeof h.b), 0);
  EXPECT_TRUE(h.fmt.calls.empty());
  h.destroyPrinter();  // a zero record: nothing to do
  EXPECT_EQ(std::memcmp(&expected, &h.b, sizeof h.b), 0);
}

TYPED_TEST(JobState, CartridgeInstallStartsAndEndsADocument) {
  CoreHarness<TypeParam> h;
  ASSERT_EQ(h.createPrinter(), 1);
  ASSERT_EQ(h.startCartInstall(), 1);
  EXPECT_EQ(h.b.dwJobId, 1u);
  EXPECT_EQ(h.startCartInstall(), 0);
  h.b.dwJobId = 1;
  ASSERT_EQ(h.endCartInstall(), 1);
  EXPECT_EQ(h.fmt.kinds(), (std::vector<FcKind>{FcKind::StartDoc, FcKind::EndDoc}));
}

TYPED_TEST(JobState, FormatterRefusalsLeaveTheStateAsItWas) {
  CoreHarness<TypeParam> h;
  h.setPage();
  ASSERT_EQ(h.createPrinter(), 1);
  auto* job = static_cast<Print_Job*>(h.b.pJob);
  h.fmt.startDocResult = 0;
  EXPECT_EQ(h.createJob(), 0);
  EXPECT_EQ(job->Current_State(), Print_Job::Idle);
  h.fmt.startDocResult = 1;
  ASSERT_EQ(h.createJob(), 1);
  EXPECT_EQ(h.b.dwJobId, 1u) << "a refused document takes no id";
  h.fmt.startPageResult = 0;
  EXPECT_EQ(h.startPage(), 0);
  EXPECT_EQ(job->Current_State(), Print_Job::Job_Created);
  EXPECT_FALSE(job->Current_Page()->Has_Raster());
  h.fmt.startPageResult = 1;
  EXPECT_EQ(h.startPage(), 1);
}

TYPED_TEST(JobState, EvenBetterIsNeverEnabledSoNoQualityCodeReachesIt) {
  // Every caller code maps to Draft..Best; all of them start a document.
  for (DWORD code : {0u, 1u, 2u, 3u, 4u, 5u, 99u}) {
    SCOPED_TRACE(code);
    CoreHarness<TypeParam> h;
    h.b.dwQuality = code;
    ASSERT_EQ(h.createPrinter(), 1);
    EXPECT_EQ(h.createJob(), 1);
  }
}

}  // namespace
}  // namespace qv::testing::job_state_test
