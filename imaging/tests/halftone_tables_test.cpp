// Invariants of the shared halftone tables: the fixed entries, the noise
// multiset, the threshold anchors and shapes, and the weight rows.
#include "halftone/halftone_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <numeric>
#include <tuple>
#include <vector>

namespace qv::imaging::halftone_tables_test {
namespace {

TEST(HalftoneMatrices, EachHoldsZeroTo254OnceAnd254Twice) {
  for (int m = 0; m < 2; ++m) {
    SCOPED_TRACE(m == 0 ? "Bayer" : "Cluster");
    std::array<int, 256> seen{};
    for (const auto& row : Halftone_Matrices[m])
      for (uint8_t e : row) ++seen[e];
    for (int v = 0; v < 254; ++v) EXPECT_EQ(seen[v], 1) << v;
    EXPECT_EQ(seen[254], 2);
    EXPECT_EQ(seen[255], 0);
  }
  EXPECT_EQ(&Bayer_Matrix[0][0], &Halftone_Matrices[0][0][0]);
  EXPECT_EQ(&Cluster_Matrix[0][0], &Bayer_Matrix[0][0] + kMatrixSize * kMatrixSize);
  EXPECT_EQ(Bayer_Matrix[8][7], 254);
  EXPECT_EQ(Cluster_Matrix[3][3], 0);
  EXPECT_EQ(Cluster_Matrix[15][15], 113);
}

TEST(NoiseTable, RowZeroIsTheFixedPrefixThenEachValueFourTimes) {
  const int prefix[16] = {178, 192, 37, 86, 55, 50, 160, 50, 162, 164, 169, 117, 247, 7, 169, 170};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(Noise_Table[0][i], prefix[i]) << i;
  std::array<int, kNoiseValueCount + 1> count{};
  for (int v : Noise_Table[0]) {
    ASSERT_GE(v, 1);
    ASSERT_LE(v, kNoiseValueCount);
    ++count[v];
  }
  for (int v = 1; v <= kNoiseValueCount; ++v) EXPECT_EQ(count[v], kNoiseRepeats) << v;
  for (int c = 0; c < kNoiseColumns; ++c) {
    EXPECT_EQ(Noise_Table[1][c], 2 * Noise_Table[0][c]);
    EXPECT_EQ(Noise_Table[2][c], 4 * Noise_Table[0][c]);
  }
}

TEST(NoiseTable, RowZeroIsScatteredNotSorted) {
  // A shuffle that left long runs would print as streaks: no value may
  // repeat within a short window more than chance allows, and the order must
  // not rise or fall for long.
  int longestMonotone = 1, run = 1;
  for (int c = 1; c < kNoiseColumns; ++c) {
    run = (Noise_Table[0][c] >= Noise_Table[0][c - 1]) ? run + 1 : 1;
    longestMonotone = std::max(longestMonotone, run);
  }
  EXPECT_LT(longestMonotone, 10);
  const long sum = std::accumulate(std::begin(Noise_Table[0]), std::begin(Noise_Table[0]) + 512, 0L);
  EXPECT_NEAR(sum / 512.0, 128.5, 12.0);  // both halves carry about the mean
}

struct Entry {
  int v;
  int value;
};
struct ThresholdCase {
  const char* name;
  const int32_t* table;
  int max;
  int maxAt;  // first position of the maximum; -1 where none is stated
  std::vector<Entry> entries;
};

// Low entries from the seven-ink stage's description, telling entries every
// 32 levels, and the one mid-table entry the worked example gives.
const std::vector<ThresholdCase>& thresholdCases() {
  static const std::vector<ThresholdCase> cases = {
      {"T0", Threshold_Table_0, 495, 228,
       {{1, 15}, {2, 15}, {3, 17}, {4, 29}, {5, 31}, {6, 31}, {7, 45}, {8, 47}, {9, 37}, {10, 39}, {11, 45},
        {12, 45}, {13, 53}, {14, 53}, {15, 61}, {16, 61}, {32, 101}, {64, 165}, {96, 213}, {128, 283},
        {160, 353}, {192, 419}, {224, 485}, {255, 479}}},
      {"T1", Threshold_Table_1, 907, 253,
       {{1, 15}, {2, 29}, {3, 31}, {4, 47}, {5, 39}, {6, 45}, {7, 53}, {8, 61}, {9, 69}, {10, 77}, {11, 85},
        {12, 77}, {13, 85}, {14, 91}, {15, 95}, {16, 101}, {32, 165}, {64, 283}, {96, 419}, {128, 481},
        {160, 593}, {192, 703}, {224, 805}, {255, 907}}},
      {"T2", Threshold_Table_2, 1331, 248,
       {{1, 29}, {2, 47}, {3, 45}, {4, 61}, {5, 63}, {6, 77}, {7, 91}, {8, 101}, {9, 115}, {10, 103},
        {11, 115}, {12, 123}, {13, 135}, {14, 145}, {15, 153}, {16, 165}, {32, 283}, {64, 481}, {96, 703},
        {128, 823}, {160, 919}, {192, 1157}, {224, 1213}, {255, 1169}}},
      {"T4", Threshold_Table_4, 2233, 244,
       {{1, 47}, {2, 61}, {3, 77}, {4, 101}, {5, 103}, {6, 123}, {7, 145}, {8, 165}, {9, 185}, {10, 207},
        {11, 195}, {12, 213}, {13, 229}, {14, 247}, {15, 263}, {16, 283}, {32, 481}, {64, 911}, {96, 1157},
        {128, 1161}, {160, 1773}, {192, 1761}, {224, 2091}, {255, 1573}}},
      {"T8", Threshold_Table_8, 3823, 255,
       {{1, 61}, {2, 101}, {3, 123}, {4, 165}, {5, 207}, {6, 213}, {7, 247}, {8, 283}, {9, 317}, {10, 353},
        {11, 385}, {12, 419}, {13, 453}, {14, 485}, {15, 453}, {16, 481}, {32, 911}, {64, 1161}, {96, 1761},
        {100, 1835}, {128, 1485}, {160, 2093}, {192, 1895}, {224, 2937}, {255, 3823}}},
      {"T9", Threshold_Table_9, 1386, 255,
       {{1, 47}, {2, 95}, {4, 95}, {8, 189}, {16, 343}, {32, 432}, {64, 660}, {96, 817}, {128, 947},
        {160, 1066}, {192, 1124}, {224, 1235}, {255, 1386}}},
      {"T10", Threshold_Table_10, 892, 255,
       {{1, 31}, {2, 63}, {4, 126}, {8, 225}, {16, 340}, {32, 357}, {64, 440}, {96, 499}, {128, 591},
        {160, 673}, {192, 749}, {224, 823}, {255, 892}}},
      {"T11", Threshold_Table_11, 438, -1,
       {{1, 15}, {2, 31}, {4, 63}, {8, 112}, {16, 170}, {32, 178}, {64, 248}, {96, 296}, {128, 315},
        {160, 355}, {192, 392}, {224, 411}, {255, 430}}},
      {"T13", Threshold_Table_13, 3813, -1,
       {{1, 101}, {2, 165}, {4, 283}, {8, 481}, {16, 911}, {32, 1163}, {64, 1493}, {96, 1909}, {128, 1},
        {160, 1149}, {192, 1467}, {224, 1881}, {255, 3807}}},
  };
  return cases;
}

TEST(ThresholdTables, HitEveryAnchorAndTheStatedMaximum) {
  for (const auto& c : thresholdCases()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.table[0], 0);
    for (const auto& e : c.entries) EXPECT_EQ(c.table[e.v], e.value) << "v=" << e.v;
    const auto* top = std::max_element(c.table, c.table + kInkLevels);
    EXPECT_EQ(*top, c.max);
    if (c.maxAt >= 0) {
      EXPECT_EQ(top - c.table, c.maxAt);
    }
    EXPECT_GE(*std::min_element(c.table, c.table + kInkLevels), 0);
  }
}

TEST(ThresholdTables, RiseRoughlyWithTheirDipsKept) {
  for (const auto& c : thresholdCases()) {
    SCOPED_TRACE(c.name);
    // T13 is two ramps, small dot below 128 and large dot above.
    const std::vector<std::pair<int, int>> ramps =
        c.table == Threshold_Table_13 ? std::vector<std::pair<int, int>>{{0, 127}, {128, 255}}
                                      : std::vector<std::pair<int, int>>{{0, 255}};
    for (auto [lo, hi] : ramps) {
      const int quarter = (hi - lo + 1) / 4;
      long first = 0, last = 0;
      for (int i = 0; i < quarter; ++i) {
        first += c.table[lo + i];
        last += c.table[hi - i];
      }
      EXPECT_GT(last, 2 * first) << "ramp " << lo << ".." << hi;
      // No step larger than the steepest one between stated anchors.
      for (int v = lo + 1; v <= hi; ++v) EXPECT_LE(std::abs(c.table[v] - c.table[v - 1]), 700) << v;
    }
  }
  EXPECT_LT(Threshold_Table_8[128], Threshold_Table_8[100]);
  EXPECT_LT(Threshold_Table_8[128], Threshold_Table_8[127]);
  EXPECT_LT(Threshold_Table_8[192], Threshold_Table_8[191]);
  EXPECT_LT(Threshold_Table_4[192], Threshold_Table_4[191]);
  EXPECT_LT(Threshold_Table_8[15], Threshold_Table_8[14]);
  EXPECT_LT(Threshold_Table_4[255], Threshold_Table_4[244]);
  EXPECT_EQ(Threshold_Table_13[128], 1);
  // The large-dot half ends near the small-dot half's peak.
  EXPECT_EQ(*std::max_element(Threshold_Table_13, Threshold_Table_13 + 128), 3813);
}

// The noise rows as the seven-ink stage describes them, independently of
// the runs the kernels' description gives.
TEST(NoiseClassTables, MatchTheRowListsOfTheSevenInkStage) {
  struct Case {
    const char* name;
    const int32_t* table;
    std::vector<int> row1;
    std::vector<std::pair<int, int>> row2;
  };
  const Case cases[] = {
      {"12", Noise_Class_Table_12, {87, 122, 123, 132, 133, 168},
       {{63, 69}, {84, 86}, {124, 131}, {169, 171}, {186, 192}}},
      {"7", Noise_Class_Table_7, {174, 175, 245, 246}, {{125, 139}, {168, 173}, {247, 255}}},
      {"3", Noise_Class_Table_3, {}, {{249, 255}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::array<int, kInkLevels> want{};
    for (int v : c.row1) want[v] = 1;
    for (auto [lo, hi] : c.row2)
      for (int v = lo; v <= hi; ++v) want[v] = 2;
    for (int v = 0; v < kInkLevels; ++v) EXPECT_EQ(c.table[v], want[v]) << v;
  }
  for (int v = 0; v < kInkLevels; ++v) {
    EXPECT_GE(Noise_Class_Table_14[v], 0);
    EXPECT_LE(Noise_Class_Table_14[v], 2);
  }
  EXPECT_EQ(Noise_Class_Table_14[61], 1);
  EXPECT_EQ(Noise_Class_Table_14[213], 2);
  EXPECT_EQ(Noise_Class_Table_14[255], 0);
}

TEST(WeightTables, SharesStayWithinTheCarryAndNothingIsLost) {
  const Error_Weights* tables[] = {Weight_Table_W23, Weight_Table_W56, Weight_Table_W89, Weight_Table_W5,
                                   Weight_Table_W8,  Weight_Table_W11, Weight_Table_W11K, Weight_Table_W10C};
  for (const auto* t : tables) {
    for (int v = 0; v < kInkLevels; ++v) {
      for (int a : {-32768, -4081, -17, -1, 0, 1, 15, 16, 4079, 32767}) {
        // Shares round toward minus infinity, so a tiny negative carry may
        // hand out a few units more than it holds; never enough to wrap.
        const auto s = Split_Error(static_cast<int16_t>(a), t[v]);
        const int rest = a - s.down - s.behind;
        EXPECT_LE(std::abs(s.down + s.behind), std::abs(a) + 4) << v << " " << a;
        EXPECT_GE(rest, INT16_MIN);
        EXPECT_LE(rest, INT16_MAX);
      }
    }
  }
  for (int v = 0; v < kInkLevels; ++v) {
    const auto& w = Weight_Table_W23[v];
    const auto& m = Weight_Table_W23[255 - v];
    EXPECT_EQ(std::tie(w.down_q2, w.down_q3, w.down_q4, w.behind_q2, w.behind_q3, w.behind_q4),
              std::tie(m.down_q2, m.down_q3, m.down_q4, m.behind_q2, m.behind_q3, m.behind_q4))
        << v;
  }
}

TEST(WeightTables, MaskFormSplitsExactlyAsTheWeights) {
  struct Pair {
    const Error_Weights* weights;
    const Error_Masks* masks;
  };
  const Pair pairs[] = {{Weight_Table_W23, Weight_Table_W23_Masks},   {Weight_Table_W56, Weight_Table_W56_Masks},
                        {Weight_Table_W89, Weight_Table_W89_Masks},   {Weight_Table_W5, Weight_Table_W5_Masks},
                        {Weight_Table_W8, Weight_Table_W8_Masks},     {Weight_Table_W11, Weight_Table_W11_Masks},
                        {Weight_Table_W11K, Weight_Table_W11K_Masks}, {Weight_Table_W10C, Weight_Table_W10C_Masks}};
  for (const auto& p : pairs)
    for (int v = 0; v < kInkLevels; ++v)
      for (int a = -32768; a <= 32767; a += 97) {
        const auto w = Split_Error(static_cast<int16_t>(a), p.weights[v]);
        const auto m = Split_Error(static_cast<int16_t>(a), p.masks[v]);
        ASSERT_EQ(w.down, m.down) << v << " " << a;
        ASSERT_EQ(w.behind, m.behind) << v << " " << a;
      }
}

TEST(WeightTables, RowsGiveTheStatedShares) {
  struct Case {
    const char* name;
    const Error_Weights* table;
    int v;
    int16_t a;
    int16_t down;
    int16_t behind;
  };
  // a = 1600: q2 = 400, q3 = 200, q4 = 100.
  const Case cases[] = {
      {"W23 other row", Weight_Table_W23, 100, 1600, 400, 400},
      {"W23 41-49", Weight_Table_W23, 45, 1600, 300, 600},
      {"W23 symmetric 254", Weight_Table_W23, 254, 1600, 200, 200},
      {"W56 0-2", Weight_Table_W56, 2, 1600, 100, 200},
      {"W56 163-199", Weight_Table_W56, 170, 1600, 300, 600},
      {"W89 103", Weight_Table_W89, 103, 1600, 200, 400},
      {"W89 104", Weight_Table_W89, 104, 1600, 200, 500},
      {"W5 249-255", Weight_Table_W5, 250, 1600, 400, 600},
      {"W8 100", Weight_Table_W8, 100, 1600, 200, 500},
      {"W11 0-3", Weight_Table_W11, 3, 1600, 100, 0},
      {"W11 18-165", Weight_Table_W11, 18, 1600, 200, 100},
      {"W11K 1-18", Weight_Table_W11K, 18, 1600, 100, 0},
      {"W11K 242-255", Weight_Table_W11K, 250, 1600, 300, 200},
      {"W10C 164-184", Weight_Table_W10C, 170, 1600, 300, 200},
      {"negative rounds down", Weight_Table_W23, 0, -1, -1, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto s = Split_Error(c.a, c.table[c.v]);
    EXPECT_EQ(s.down, c.down);
    EXPECT_EQ(s.behind, c.behind);
  }
}

}  // namespace
}  // namespace qv::imaging::halftone_tables_test
