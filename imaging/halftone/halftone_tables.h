// Constant tables shared by every halftone kernel of the imaging core (and the
// seven-ink stage): the two 16 x 16 threshold matrices, the noise table, the
// threshold bank with its noise-class tables, and the error weight tables.
// The data in halftone_tables.cpp is frozen output of tools/gen_halftone_tables;
// change the generator and regenerate rather than editing the data by hand.
#pragma once

#include <cstdint>

namespace qv::imaging {

constexpr int kMatrixSize = 16;        // matrices are indexed by line & 15, x & 15
constexpr int kNoiseRows = 3;          // row 0, row 0 doubled, row 0 times four
constexpr int kNoiseColumns = 1024;    // indexed by noise_position, 0..1023
constexpr int kInkLevels = 256;        // every bank table is indexed by the ink amount
constexpr int kNoiseValueCount = 256;  // row 0 holds 1..256
constexpr int kNoiseRepeats = 4;       // ... each exactly four times

// Bayer first, cluster second, one after the other: the module's `matrix`
// points at the pair and the kernels pick one by algorithm.
extern const uint8_t Halftone_Matrices[2][kMatrixSize][kMatrixSize];
inline const auto& Bayer_Matrix = Halftone_Matrices[0];
inline const auto& Cluster_Matrix = Halftone_Matrices[1];

extern const int32_t Noise_Table[kNoiseRows][kNoiseColumns];

// Threshold tables (entry 0 is 0, values rise with v with local dips).
extern const int32_t Threshold_Table_0[kInkLevels];
extern const int32_t Threshold_Table_1[kInkLevels];
extern const int32_t Threshold_Table_2[kInkLevels];
extern const int32_t Threshold_Table_4[kInkLevels];
extern const int32_t Threshold_Table_8[kInkLevels];
extern const int32_t Threshold_Table_9[kInkLevels];
extern const int32_t Threshold_Table_10[kInkLevels];
extern const int32_t Threshold_Table_11[kInkLevels];
extern const int32_t Threshold_Table_13[kInkLevels];
// The seven-ink 3:2 kernels' own tables, named by their largest entry.
extern const int32_t Seven_Ink_Threshold_680[kInkLevels];
extern const int32_t Seven_Ink_Threshold_2125[kInkLevels];
extern const int32_t Seven_Ink_Threshold_4165[kInkLevels];

// Noise-class tables: the Noise_Table row (0, 1 or 2) for each ink amount.
extern const int32_t Noise_Class_Table_3[kInkLevels];
extern const int32_t Noise_Class_Table_7[kInkLevels];
extern const int32_t Noise_Class_Table_12[kInkLevels];
extern const int32_t Noise_Class_Table_14[kInkLevels];

// One row of an error weight table. With q2 = A >> 2, q3 = A >> 3 and
// q4 = A >> 4 of the carry A being split (arithmetic shifts of the 16-bit
// value), down = down_q2*q2 + down_q3*q3 + down_q4*q4 and behind likewise;
// the rest, A - down - behind, stays in the carry. Coefficients are 0, 1 or 2,
// so a split is three shifts and a few multiply-adds with no branch on v.
struct Error_Weights {
  uint8_t down_q2, down_q3, down_q4;
  uint8_t behind_q2, behind_q3, behind_q4;
};

extern const Error_Weights Weight_Table_W23[kInkLevels];   // table sets 2 and 3 (symmetric in v, 255 - v)
extern const Error_Weights Weight_Table_W56[kInkLevels];   // single plane / black group, table set 5
extern const Error_Weights Weight_Table_W89[kInkLevels];   // single plane / black group, table set 8
extern const Error_Weights Weight_Table_W5[kInkLevels];    // colour planes, table set 5
extern const Error_Weights Weight_Table_W8[kInkLevels];    // colour planes, table sets 7 and 8
extern const Error_Weights Weight_Table_W11[kInkLevels];   // colour planes, table set 11
extern const Error_Weights Weight_Table_W11K[kInkLevels];  // black plane, table set 11; black group, table set 10
extern const Error_Weights Weight_Table_W10C[kInkLevels];  // colour group, table set 10
extern const Error_Weights Weight_Table_F[kInkLevels];     // seven inks, 3:2 kernels (with 680)
extern const Error_Weights Weight_Table_G[kInkLevels];     // seven inks, 3:2 kernels (with 2125)
extern const Error_Weights Weight_Table_H[kInkLevels];     // seven inks, 3:2 kernels (with 4165)

// The same rows as masks (0 or -1) for kernels that split without
// multiplying: down = (q2 & down_q2) + (q3 & down_q3) + (q4 & down_q4) +
// (q4 & down_q4_again), behind likewise. Only q4 is ever taken twice.
struct Error_Masks {
  int16_t down_q2, down_q3, down_q4, down_q4_again;
  int16_t behind_q2, behind_q3, behind_q4, behind_q4_again;
};

extern const Error_Masks Weight_Table_W23_Masks[kInkLevels];
extern const Error_Masks Weight_Table_W56_Masks[kInkLevels];
extern const Error_Masks Weight_Table_W89_Masks[kInkLevels];
extern const Error_Masks Weight_Table_W5_Masks[kInkLevels];
extern const Error_Masks Weight_Table_W8_Masks[kInkLevels];
extern const Error_Masks Weight_Table_W11_Masks[kInkLevels];
extern const Error_Masks Weight_Table_W11K_Masks[kInkLevels];
extern const Error_Masks Weight_Table_W10C_Masks[kInkLevels];
extern const Error_Masks Weight_Table_F_Masks[kInkLevels];
extern const Error_Masks Weight_Table_G_Masks[kInkLevels];
extern const Error_Masks Weight_Table_H_Masks[kInkLevels];

struct Error_Split {
  int16_t down;
  int16_t behind;
};

// Shares of carry `a` by one weight row. Together they take at most five
// eighths of |a| (a few units more for tiny negatives, the shifts rounding
// down), so the 16-bit results and the rest a - down - behind cannot wrap.
inline Error_Split Split_Error(int16_t a, const Error_Weights& w) {
  const int q2 = a >> 2;
  const int q3 = a >> 3;
  const int q4 = a >> 4;
  return {static_cast<int16_t>(w.down_q2 * q2 + w.down_q3 * q3 + w.down_q4 * q4),
          static_cast<int16_t>(w.behind_q2 * q2 + w.behind_q3 * q3 + w.behind_q4 * q4)};
}

inline Error_Split Split_Error(int16_t a, const Error_Masks& w) {
  const int q2 = a >> 2;
  const int q3 = a >> 3;
  const int q4 = a >> 4;
  return {static_cast<int16_t>((q2 & w.down_q2) + (q3 & w.down_q3) + (q4 & w.down_q4) + (q4 & w.down_q4_again)),
          static_cast<int16_t>((q2 & w.behind_q2) + (q3 & w.behind_q3) + (q4 & w.behind_q4) +
                               (q4 & w.behind_q4_again))};
}

}  // namespace qv::imaging
