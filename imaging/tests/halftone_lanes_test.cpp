// The vector-lane kernels hold every table set's tables: were one to stop
// fitting the 16-bit form, its kernels would quietly fall back to the slow
// reference. (Their bit-for-bit agreement with the reference is checked by
// the kernel families' own tests.)
#include "halftone/halftone_plane_lanes.h"

#include <gtest/gtest.h>

namespace qv::imaging::halftone_lanes_test {
namespace {

using namespace colour;

TEST(HalftoneLanes, EveryRecipeFitsTheLanes) {
  EXPECT_TRUE(lanes::Lanes_Serve<T8_N12_W23>());
  EXPECT_TRUE(lanes::Lanes_Serve<T4_N7_W5>());
  EXPECT_TRUE(lanes::Lanes_Serve<T2_N3_W56>());
  EXPECT_TRUE(lanes::Lanes_Serve<T1_W8>());
  EXPECT_TRUE(lanes::Lanes_Serve<T0_W89>());
  EXPECT_TRUE(lanes::Lanes_Serve<T9_W11_Triple>());
  EXPECT_TRUE(lanes::Lanes_Serve<T11_W11K>());
  EXPECT_TRUE(lanes::Lanes_Serve<T10_W10C>());
}

TEST(HalftoneLanes, RecordsCarryTheSplitAndTheThreshold) {
  const lanes::Lane_Table& t = lanes::Lane_Tables<T8_N12_W23>();
  for (unsigned v = 0; v < kInkLevels; ++v) {
    SCOPED_TRACE(v);
    const lanes::Lane_Record& r = t.records[v];
    const Error_Weights& w = Weight_Table_W23[v];
    EXPECT_EQ(r.base, Threshold_Table_8[v]);
    EXPECT_EQ(r.noise_factor, 1 << Noise_Class_Table_12[v]);
    EXPECT_EQ(r.down_q2, w.down_q2);
    EXPECT_EQ(r.down_q3, w.down_q3);
    EXPECT_EQ(r.down_q4, w.down_q4);
    EXPECT_EQ(r.total_q2, w.down_q2 + w.behind_q2);
    EXPECT_EQ(r.total_q3, w.down_q3 + w.behind_q3);
    EXPECT_EQ(r.total_q4, w.down_q4 + w.behind_q4);
  }
}

}  // namespace
}  // namespace qv::imaging::halftone_lanes_test
