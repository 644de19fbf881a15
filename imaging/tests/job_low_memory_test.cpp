// Objects the core can lose to exhausted memory without losing the printer:
// a trace monitor (its tracing is off) and the job's page (pages are refused,
// documents still run).
#include <gtest/gtest.h>

#include <filesystem>
#include <new>

#include "trace/api_trace_monitor.h"
#include "trace/formatter_trace_monitor.h"
#include "job/page.h"
#include "job/print_job.h"
#include "support/core_harness.h"

namespace {

// Sizes of the nothrow allocations this test binary refuses while set.
std::size_t gRefusedSizes[2] = {0, 0};

struct Refuse_Allocations {
  Refuse_Allocations(std::size_t a, std::size_t b = 0) {
    gRefusedSizes[0] = a;
    gRefusedSizes[1] = b;
  }
  ~Refuse_Allocations() { gRefusedSizes[0] = gRefusedSizes[1] = 0; }
};

}  // namespace

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  for (std::size_t refused : gRefusedSizes)
    if (refused != 0 && refused == size) return nullptr;
  try {
    return ::operator new(size);
  } catch (...) {
    return nullptr;
  }
}

namespace qv::testing {
namespace {

constexpr std::string_view kProfile = "C:\\WINDOWS\\jwcpcf.ini";

TEST(LowMemory, AMonitorThatCannotBeMadeOnlyTurnsItsTracingOff) {
  CoreHarness<FamilyA> h;
  h.machine.writeFile(kProfile, std::string_view("[MONCORE]\nenable=1\n[MONHBP]\nenable=1\n"));
  h.setPage();
  {
    Refuse_Allocations refuse(sizeof(imaging::Api_Trace_Monitor), sizeof(imaging::Formatter_Trace_Monitor));
    ASSERT_EQ(h.createPrinter(), 1);
  }
  EXPECT_EQ(h.createJob(), 1);
  EXPECT_EQ(h.startPage(), 1);
  EXPECT_EQ(h.sendRows(0, 64, 2, 0, 0, 0), 1);
  EXPECT_EQ(h.endPage(), 1);
  EXPECT_EQ(h.endJob(), 1);
  EXPECT_FALSE(h.fmt.callsOf(FcKind::OutputStrip).empty());
  h.destroyPrinter();
  EXPECT_FALSE(std::filesystem::exists(h.machine.hostPath("c:/moncore.out")));
  EXPECT_FALSE(std::filesystem::exists(h.machine.hostPath("c:/monhbp.out")));
}

template <class F>
class LowMemoryJob : public ::testing::Test {};
using Families = ::testing::Types<FamilyA, FamilyB>;
TYPED_TEST_SUITE(LowMemoryJob, Families);

TYPED_TEST(LowMemoryJob, AJobWithoutItsPageRunsDocumentsAndRefusesPages) {
  CoreHarness<TypeParam> h;
  h.setPage();
  {
    Refuse_Allocations refuse(sizeof(imaging::Page));
    ASSERT_EQ(h.createPrinter(), 1);
  }
  auto* job = static_cast<imaging::Print_Job*>(h.b.pJob);
  ASSERT_NE(job, nullptr);
  EXPECT_EQ(job->Current_Page(), nullptr);
  ASSERT_EQ(h.createJob(), 1);
  EXPECT_EQ(job->Start_Page(h.b.dwJobId, 0, 4), imaging::StartPageResult::NoPage);
  EXPECT_EQ(h.startPage(), 0);
  EXPECT_EQ(h.endPage(), 0);
  EXPECT_EQ(h.endJob(), 1);
  EXPECT_EQ(h.fmt.kinds(), (std::vector<FcKind>{FcKind::StartDoc, FcKind::EndDoc}));
}

}  // namespace
}  // namespace qv::testing
