// The install bar's arithmetic: first steps and periods, the creep of a
// tick, the hold near the end and the step's adjustment per item.
#include <gtest/gtest.h>

#include "pages/install_progress.h"

namespace install_progress_test {

TEST(InstallProgress, FirstStepAndPeriodsFollowTheNumberOfPeriods) {
  struct Case {
    int32_t periods, step, size;
  };
  for (const Case& c : {Case{4, 666, 25000}, Case{7, 666, 14285}, Case{3, 1332, 33333}, Case{2, 1998, 50000},
                        Case{1, 1998, 100000}, Case{0, 1998, 100000}}) {
    SCOPED_TRACE(c.periods);
    CInstallProgress p;
    p.Start(c.periods);
    EXPECT_EQ(p.step(), c.step);
    EXPECT_EQ(p.periodSize(), c.size);
    EXPECT_EQ(p.periodEnd(), c.size);
    EXPECT_EQ(p.periodStart(), 0);
  }
}

TEST(InstallProgress, TicksCreepSlowerThroughThePeriodAndHoldNearTheEnd) {
  CInstallProgress p;
  p.Start(4);  // step 666, period 25000
  struct Case {
    int32_t position, after;
  };
  for (const Case& c : {Case{0, 666}, Case{12499, 13165}, Case{12500, 12833}, Case{17499, 17832}, Case{17500, 17699},
                        Case{24999, 25198}, Case{25000, 25133}, Case{37499, 37632}, Case{37500, 37500}}) {
    SCOPED_TRACE(c.position);
    EXPECT_EQ(p.Tick(c.position), c.after);
  }
  // Past the hold mark nothing moves; just below it a tick may carry past it.
  CInstallProgress late;
  late.Start(1);
  late.EndPeriod(97000);  // one period from 97000, 3000 long
  EXPECT_EQ(late.Tick(kInstallProgressHold), kInstallProgressHold);
  EXPECT_EQ(late.Tick(99999), 99999);
  EXPECT_GT(late.Tick(kInstallProgressHold - 1), kInstallProgressHold);
}

TEST(InstallProgress, AnItemsEndAdjustsTheStepByTheShareOfItsPeriodItTook) {
  struct Case {
    const char* name;
    int32_t position;  // the item ends here, its period 0..25000
    int32_t step;
  };
  const Case cases[] = {
      {"within a tenth: twelvefold", 2499, 666 * 12},
      {"within a quarter", 6249, 666 * 3},
      {"within half", 12499, 666 * 2},
      {"within 0.7", 17499, 999},
      {"within the period", 24999, 666},
      {"up to 1.25 periods", 31249, 333},
      {"1.25 periods", 31250, 199},
      {"up to 1.5 periods", 37499, 199},
      {"1.5 periods and more", 60000, 133},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CInstallProgress p;
    p.Start(4);
    p.EndPeriod(c.position);
    EXPECT_EQ(p.step(), c.step);
    EXPECT_EQ(p.remaining(), 3);
    EXPECT_EQ(p.periodStart(), c.position);
    EXPECT_EQ(p.periodSize(), (100000 - c.position) / 3);
    EXPECT_EQ(p.periodEnd(), c.position + (100000 - c.position) / 3);
  }
}

TEST(InstallProgress, TheStepStaysBetweenTwentyAndTheWholeRange) {
  // Items that each take more than one and a half periods: 666, 133, 26, then 20.
  CInstallProgress slow;
  slow.Start(6);
  for (int32_t position : {30000, 60000, 80000}) slow.EndPeriod(position);
  EXPECT_EQ(slow.step(), kInstallProgressLeastStep);
  // Items that end at once multiply the step by twelve each time.
  CInstallProgress fast;
  fast.Start(12);
  for (int i = 0; i < 11; ++i) {
    fast.EndPeriod(0);
    EXPECT_GT(fast.step(), 0);
    EXPECT_LE(fast.step(), kInstallProgressRange);
  }
  EXPECT_EQ(fast.step(), kInstallProgressRange);
  EXPECT_EQ(fast.remaining(), 1);
}

}  // namespace install_progress_test
