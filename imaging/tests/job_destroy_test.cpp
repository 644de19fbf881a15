// Destroying a printer at any point, reusing the record, and failures inside
// the core that must not escape the exports.
#include <gtest/gtest.h>

#include <functional>

#include "formatter/formatter_api.h"
#include "platform/heap.h"
#include "platform/testing/switches.h"
#include "job/print_job.h"
#include "support/core_harness.h"

namespace qv::testing::job_destroy_test {
namespace {

template <class F>
class Destroy : public ::testing::Test {};
using Families = ::testing::Types<FamilyA, FamilyB>;
TYPED_TEST_SUITE(Destroy, Families);

TYPED_TEST(Destroy, AnOpenPageBandImageIsFreedAndTheRecordCanBeReused) {
  CoreHarness<TypeParam> h;
  h.setPage();
  ASSERT_EQ(h.createPrinter(), 1);
  ASSERT_EQ(h.createJob(), 1);
  ASSERT_EQ(h.startPage(), 1);
  h.sendRows(0, 32, 1, 0, 0, 0);
  ASSERT_NE(h.b.pBandImage, nullptr);
  h.destroyPrinter();
  EXPECT_EQ(h.b.pBandImage, nullptr);
  EXPECT_EQ(h.b.pPrinter, nullptr);
  EXPECT_EQ(h.b.pJob, nullptr);
  EXPECT_EQ(h.b.pColorTable, nullptr);
  EXPECT_EQ(h.b.hColorData, nullptr);

  // The same record starts over, as the rendering plug-in reuses its block.
  h.b.dwJobId = 0;
  h.fmt.calls.clear();
  RecordingFormatter fresh;
  ASSERT_EQ(h.createPrinter(), 1);
  ASSERT_EQ(h.createJob(), 1);
  EXPECT_EQ(h.b.dwJobId, 1u);
  ASSERT_EQ(h.startPage(), 1);
  EXPECT_EQ(h.sendRows(0, 32, 1, 255, 255, 255), 1);
  EXPECT_EQ(h.endPage(), 1);
  EXPECT_EQ(h.endJob(), 1);
}

TYPED_TEST(Destroy, AtEveryStepOfAJob) {
  for (int steps = 0; steps <= 6; ++steps) {
    SCOPED_TRACE(steps);
    CoreHarness<TypeParam> h;
    h.setPage();
    const std::function<BYTE()> kSteps[] = {[&] { return h.createPrinter(); }, [&] { return h.createJob(); },
                                            [&] { return h.startPage(); },
                                            [&] { return h.sendRows(0, 16, 2, 0, 0, 0); },
                                            [&] { return h.endPage(); }, [&] { return h.endJob(); }};
    for (int i = 0; i < steps && i < 6; ++i) kSteps[i]();
    h.destroyPrinter();
    EXPECT_EQ(h.b.pBandImage, nullptr);
    EXPECT_EQ(h.b.pPrinter, nullptr);
    EXPECT_EQ(h.b.pJob, nullptr);
    h.destroyPrinter();  // twice is harmless
  }
}

TYPED_TEST(Destroy, AFailureThrownInsideTheCoreBecomesResultZero) {
  CoreHarness<TypeParam> h;
  h.setPage();
  ASSERT_EQ(h.createPrinter(), 1);
  ASSERT_EQ(h.createJob(), 1);
  h.fmt.throwOnStartPage = true;
  EXPECT_EQ(h.startPage(), 0);
  h.fmt.throwOnStartPage = false;
  EXPECT_EQ(static_cast<imaging::Print_Job*>(h.b.pJob)->Current_State(), imaging::Print_Job::Job_Created);
}

TYPED_TEST(Destroy, NullRecordIsRefusedByEveryExport) {
  using Block = typename TypeParam::Block;
  RecordingFormatter fmt;
  const imaging::CoreBinding core{&qv::model(TypeParam::kModel), &RecordingFormatter::api()};
  Block* none = nullptr;
  EXPECT_EQ(imaging::IPCcreate_printer(core, none), 0);
  EXPECT_EQ(imaging::IPCcreate_job(core, none), 0);
  EXPECT_EQ(imaging::IPCstart_page(core, none), 0);
  EXPECT_EQ(imaging::IPCsend_rgb_image(core, none), 0);
  EXPECT_EQ(imaging::IPCend_page(core, none), 0);
  EXPECT_EQ(imaging::IPCend_job(core, none), 0);
  EXPECT_EQ(imaging::IPCstart_cart_install(core, none), 0);
  EXPECT_EQ(imaging::IPCend_cart_install(core, none), 0);
  imaging::IPCdestroy_printer(core, none);
}

// Through the real formatter: a printer destroyed with its job still open
// (the device disabled mid-job), or after a document the formatter refused to
// start, leaves no formatter memory behind and writes nothing more to the
// caller, whose callback may already be gone.
struct Abandoned {
  const char* name;
  ModelId model;
  int steps;  // of: create job, start page, send a band, end page
  BYTE createJobResult;
  // The heap refuses the formatter's document, the allocation after its job
  // handle, so the formatter refuses the document with that handle left.
  bool refuseDocument = false;
};
const Abandoned kAbandoned[] = {
    {"kd, job open", ModelId::kd, 1, 1},
    {"kd, page open with a band", ModelId::kd, 3, 1},
    {"kd, page ended", ModelId::kd, 4, 1},
    {"rh, page open with a band", ModelId::rh, 3, 1},
    {"rj, page open with a band", ModelId::rj, 3, 1},
    {"rn, page open with a band", ModelId::rn, 3, 1},
    {"rn, document refused (no memory for it)", ModelId::rn, 1, 0, true},
};

// The real formatter of a model whose document start runs out of memory.
const FormatterApi* refusingFormatter = nullptr;
WORD startDocWithoutMemory(DVDATAREC* r) {
  platform::heap::failAllocation(2);
  const WORD rv = refusingFormatter->startDoc(r);
  platform::heap::failAllocation(0);
  return rv;
}

template <class F>
void abandonJob(const Abandoned& c) {
  SCOPED_TRACE(c.name);
  CoreHarness<F> h(ColorDataKind::Good, c.model);
  FormatterApi refusing = formatter::formatterFor(c.model);
  refusingFormatter = &formatter::formatterFor(c.model);
  refusing.startDoc = startDocWithoutMemory;
  h.core.formatter = c.refuseDocument ? &refusing : &formatter::formatterFor(c.model);
  h.setPage();
  const SIZE_T before = platform::heap::bytesInUse();
  ASSERT_EQ(h.createPrinter(), 1);
  const std::function<BYTE()> kSteps[] = {[&] { return h.createJob(); }, [&] { return h.startPage(); },
                                          [&] { return h.sendRows(0, 16, 2, 0, 0, 0); },
                                          [&] { return h.endPage(); }};
  ASSERT_EQ(kSteps[0](), c.createJobResult);
  for (int i = 1; i < c.steps; ++i) ASSERT_EQ(kSteps[i](), 1) << "step " << i;
  if (c.createJobResult == 0) {
    // A second attempt frees the handle the first one left.
    const SIZE_T afterFirst = platform::heap::bytesInUse();
    ASSERT_EQ(h.createJob(), 0);
    EXPECT_EQ(platform::heap::bytesInUse(), afterFirst);
  }
  const DWORD calls = h.output.calls;
  h.destroyPrinter();
  EXPECT_EQ(platform::heap::bytesInUse(), before);
  EXPECT_EQ(h.output.calls, calls) << "nothing written after the destroy";
}

TEST(DestroyOpenJob, FreesTheFormatterJobWithoutWriting) {
  for (const Abandoned& c : kAbandoned) {
    if (model(c.model).coreRecord == CoreRecord::IPC_Block)
      abandonJob<FamilyA>(c);
    else
      abandonJob<FamilyB>(c);
  }
}

}  // namespace
}  // namespace qv::testing::job_destroy_test
