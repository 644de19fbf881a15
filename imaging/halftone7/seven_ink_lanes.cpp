// The fast form of the full-resolution diffusion: the lanes of a kernel (the
// seven planes or the four merged rows) walk as the 16-bit lanes of one
// vector, the single plane as one scalar chain (seven_ink_walk.h). Planes
// share nothing but the noise position, which the walk advances once per
// dot position as the reference does. Each recipe becomes a 256-entry table
// of packed entries, so no step branches on the ink value.
#include <cstring>

#include "halftone7/seven_ink_kernels.h"
#include "halftone7/seven_ink_walk.h"
#include "halftone7/seven_ink_wide_walk.h"

namespace qv::imaging::seven {
namespace {

constexpr int32_t kMaxNoise = 256;
constexpr int kMaxCoefficient = (1 << kCoefficientBits) - 1;
// Threshold plus four times the noise must stay below the never-firing value.
constexpr int32_t kMaxBase = kNeverFires - 4 * kMaxNoise - 1;

bool isFastRecipe(Recipe_Id id) { return id <= Recipe_Id::R5; }

// Whether row r of the noise table is row 0 times 2^r, with row 0 in 0..256,
// as the packed forms assume.
bool noiseRowsScale() {
  for (int r = 1; r < kNoiseRows; ++r)
    for (int i = 0; i < kNoiseColumns; ++i)
      if (Noise_Table[r][i] != Noise_Table[0][i] * (1 << r)) return false;
  for (int i = 0; i < kNoiseColumns; ++i)
    if (Noise_Table[0][i] < 0 || Noise_Table[0][i] > kMaxNoise) return false;
  return true;
}

Packed_Table buildPacked(Recipe_Id id) {
  Packed_Table t;
  if (!isFastRecipe(id) || !noiseRowsScale()) return t;
  const Recipe_Tables& r = Recipe(id);
  for (unsigned v = 0; v < kInkLevels; ++v) {
    const int32_t base = r.threshold[v];
    const int32_t row = r.noise_class ? r.noise_class[v] : 0;
    const Error_Weights& w = r.rules[v];
    const int t2 = w.down_q2 + w.behind_q2, t3 = w.down_q3 + w.behind_q3, t4 = w.down_q4 + w.behind_q4;
    if (base < 0 || base > kMaxBase || row < 0 || row >= kNoiseRows) return t;
    for (int c : {t2, t3, t4})
      if (c > kMaxCoefficient) return t;
    const int coefficients = t2 | t3 << kCoefficientBits | t4 << 2 * kCoefficientBits |
                             (w.down_q2 | w.down_q3 << kCoefficientBits | w.down_q4 << 2 * kCoefficientBits)
                                 << kDownCoefficientsShift |
                             (1 << row) << kNoiseFactorShift;
    const int xTotal = 4 * t2 + 2 * t3 + t4;
    const int xDown = 4 * w.down_q2 + 2 * w.down_q3 + w.down_q4;
    t.records[v] = {static_cast<int16_t>(v == 0 ? kNeverFires : base),
                    static_cast<int16_t>(v | static_cast<unsigned>(xDown) << kAmountBits),
                    static_cast<int16_t>(coefficients), static_cast<int16_t>(kDotUnit - kDotQuantum * xTotal)};
    t.noise_rows = t.noise_rows || row != 0;
  }
  t.usable = true;
  return t;
}

// A coefficient of 0, 1 or 2 as the masks of Error_Masks (only q4 may be taken twice).
bool masksOf(int c, int16_t& once, int16_t* twice) {
  once = c >= 1 ? int16_t{-1} : int16_t{0};
  if (twice) *twice = c >= 2 ? int16_t{-1} : int16_t{0};
  return c <= (twice ? 2 : 1);
}

Chain_Table buildChain(Recipe_Id id) {
  Chain_Table t;
  if (!isFastRecipe(id) || !noiseRowsScale()) return t;
  const Recipe_Tables& r = Recipe(id);
  for (unsigned v = 0; v < kInkLevels; ++v) {
    const int32_t base = r.threshold[v];
    const int32_t row = r.noise_class ? r.noise_class[v] : 0;
    if (base < 0 || base > kMaxBase || row < 0 || row >= kNoiseRows) return t;
    const Error_Weights& w = r.rules[v];
    Chain_Record& c = t.records[v];
    c.base = static_cast<int16_t>(v == 0 ? kNeverFires : base);
    c.noise_shift = static_cast<int16_t>(row);
    Error_Masks& m = c.masks;
    if (!masksOf(w.down_q2, m.down_q2, nullptr) || !masksOf(w.down_q3, m.down_q3, nullptr) ||
        !masksOf(w.down_q4, m.down_q4, &m.down_q4_again) || !masksOf(w.behind_q2, m.behind_q2, nullptr) ||
        !masksOf(w.behind_q3, m.behind_q3, nullptr) || !masksOf(w.behind_q4, m.behind_q4, &m.behind_q4_again))
      return t;
  }
  t.usable = true;
  return t;
}

const Packed_Table& packedTable(Recipe_Id id) {
  static const std::array<Packed_Table, kRecipeCount> tables = [] {
    std::array<Packed_Table, kRecipeCount> all;
    for (int i = 0; i < kRecipeCount; ++i) all[static_cast<size_t>(i)] = buildPacked(static_cast<Recipe_Id>(i));
    return all;
  }();
  return tables[static_cast<size_t>(id)];
}

const Chain_Table& chainTable(Recipe_Id id) {
  static const std::array<Chain_Table, kRecipeCount> tables = [] {
    std::array<Chain_Table, kRecipeCount> all;
    for (int i = 0; i < kRecipeCount; ++i) all[static_cast<size_t>(i)] = buildChain(static_cast<Recipe_Id>(i));
    return all;
  }();
  return tables[static_cast<size_t>(id)];
}

const Wide_Table& wideTable(Recipe_Id id) {
  static const std::array<Wide_Table, kRecipeCount> tables = [] {
    std::array<Wide_Table, kRecipeCount> all;
    for (int i = 0; i < kRecipeCount; ++i) all[static_cast<size_t>(i)] = Widen(packedTable(static_cast<Recipe_Id>(i)));
    return all;
  }();
  return tables[static_cast<size_t>(id)];
}

bool laneUsable(const Seven_Ink_Lane& lane, bool single) {
  return single ? chainTable(lane.recipe).usable : packedTable(lane.recipe).usable;
}

// The value a lane reads: its plane, or for mode 0 the 3:1 merge of its
// pair, made once per line into the scratch rows.
const uint8_t* laneInput(Seven_Ink_Halftone_Module& m, const Seven_Ink_Lane& lane, size_t k, const uint8_t* input,
                         int32_t s, int32_t n, uint8_t* merge_scratch) {
  const size_t width = static_cast<size_t>(m.Width());
  const uint8_t* in = input + lane.plane * width;
  if (lane.merged_with == kUnused) return in;
  if (!merge_scratch) return nullptr;
  uint8_t* merged = merge_scratch + k * width;
  const uint8_t* b = input + static_cast<size_t>(lane.merged_with) * width;
  int32_t x = s;
  // Sixteen pixels at a time: at one dot per pixel the merge costs as much
  // as a good part of the diffusion.
  const __m128i zero = _mm_setzero_si128();
  auto merge8 = [&](__m128i first, __m128i second) {
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(first, _mm_slli_epi16(first, 1)), second), 2);
  };
  for (; x + 16 <= s + n; x += 16) {
    const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x));
    const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + x));
    const __m128i low = merge8(_mm_unpacklo_epi8(va, zero), _mm_unpacklo_epi8(vb, zero));
    const __m128i high = merge8(_mm_unpackhi_epi8(va, zero), _mm_unpackhi_epi8(vb, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(merged + x), _mm_packus_epi16(low, high));
  }
  for (; x < s + n; ++x) merged[x] = static_cast<uint8_t>((3u * in[x] + b[x]) / 4);
  return merged;
}

template <class Walk>
[[gnu::always_inline]] inline void run(Seven_Ink_Halftone_Module& m, Walk& w, uint32_t line, int32_t s, int32_t n) {
  const bool both = m.Two_Pass() != 0 && m.Layout().honours_two_pass;
  const bool odd = (line & 1) != 0;
  const size_t q = m.Dots_Per_Pixel();
  const size_t first = static_cast<size_t>(s) * q, end = static_cast<size_t>(s + n) * q;
  if (odd || both) {
    w.template Pass<Direction::Left_To_Right>(s, n);
    Fold_Guard(m, first, first + 1);
  }
  if (!odd || both) {
    w.template Pass<Direction::Right_To_Left>(s, n);
    Fold_Guard(m, end + 1, end);
  }
  m.Set_Noise_Position(w.Finish());
}

// One walk, compiled once for every processor and once with AVX2: the same
// vector code in three-operand form needs about a fifth fewer instructions,
// most of them register copies, and a loaded core runs out of those first.
using Walk_Function = void (*)(Seven_Ink_Halftone_Module&, const Walk_Lane (&)[kErrorCellLanes], uint32_t, int32_t,
                               int32_t);

template <int S, unsigned Used, bool Noise_Rows>
void walkBaseline(Seven_Ink_Halftone_Module& m, const Walk_Lane (&lanes)[kErrorCellLanes], uint32_t line, int32_t s,
                  int32_t n) {
  Seven_Ink_Walk<S, Used, Noise_Rows> w(m, lanes);
  run(m, w, line, s, n);
}

template <int S, unsigned Used, bool Noise_Rows>
[[gnu::target("avx2")]] void walkAvx2(Seven_Ink_Halftone_Module& m, const Walk_Lane (&lanes)[kErrorCellLanes],
                                      uint32_t line, int32_t s, int32_t n) {
  Seven_Ink_Walk<S, Used, Noise_Rows> w(m, lanes);
  run(m, w, line, s, n);
}

// The seven planes with AVX2 take the wide walk.
using Wide_Function = void (*)(Seven_Ink_Halftone_Module&, const Wide_Lane (&)[kSevenInkSlots], uint32_t, int32_t,
                               int32_t);

template <int S, bool Noise_Rows>
[[gnu::target("avx2")]] void wideWalk(Seven_Ink_Halftone_Module& m, const Wide_Lane (&lanes)[kSevenInkSlots],
                                      uint32_t line, int32_t s, int32_t n) {
  // run()'s scan, spelled out: the wide walk's steps inline only into AVX2 code.
  Seven_Ink_Wide_Walk<S, Noise_Rows> w(m, lanes);
  const bool both = m.Two_Pass() != 0 && m.Layout().honours_two_pass;
  const bool odd = (line & 1) != 0;
  const auto first = static_cast<size_t>(s) * S, end = static_cast<size_t>(s + n) * S;
  if (odd || both) {
    w.template Pass<Direction::Left_To_Right>(s, n);
    Fold_Guard(m, first, first + 1);
  }
  if (!odd || both) {
    w.template Pass<Direction::Right_To_Left>(s, n);
    Fold_Guard(m, end + 1, end);
  }
  m.Set_Noise_Position(w.Finish());
}

Wide_Function wideWalkFor(int dotsPerPixel, bool noiseRows) {
  if (dotsPerPixel == 2) return noiseRows ? wideWalk<2, true> : wideWalk<2, false>;
  return noiseRows ? wideWalk<1, true> : wideWalk<1, false>;
}

template <unsigned Used>
Walk_Function walkFor(Walk_Isa isa, int dotsPerPixel, bool noiseRows) {
  const bool avx2 = isa == Walk_Isa::Avx2;
  if (dotsPerPixel == 2) {
    if (noiseRows) return avx2 ? walkAvx2<2, Used, true> : walkBaseline<2, Used, true>;
    return avx2 ? walkAvx2<2, Used, false> : walkBaseline<2, Used, false>;
  }
  if (noiseRows) return avx2 ? walkAvx2<1, Used, true> : walkBaseline<1, Used, true>;
  return avx2 ? walkAvx2<1, Used, false> : walkBaseline<1, Used, false>;
}

// The seven planes fill slots 0..6; the four merged rows slots 0, 2, 4, 6.
constexpr unsigned kSevenSlots = (1u << kSevenInkSlots) - 1;
constexpr unsigned kMergedSlots = 1u << 0 | 1u << 2 | 1u << 4 | 1u << kSingleInkSlot;

bool diffuseLanes(Walk_Isa isa, Seven_Ink_Halftone_Module& m, const uint8_t* input, uint8_t* output, uint32_t line,
                  int32_t s, int32_t n, uint8_t* merge_scratch) {
  const Seven_Ink_Layout& layout = m.Layout();
  const size_t stride = m.Row_Stride();
  Walk_Lane lanes[kErrorCellLanes] = {};
  unsigned used = 0;
  bool noiseRows = false;
  for (size_t k = 0; k < layout.lanes; ++k) {
    const Seven_Ink_Lane& lane = layout.lane[k];
    const Packed_Table& table = packedTable(lane.recipe);
    const uint8_t* in = laneInput(m, lane, k, input, s, n, merge_scratch);
    if (!table.usable || !in || lane.slot >= kSevenInkSlots || (used >> lane.slot & 1u) != 0) return false;
    lanes[lane.slot] = {in, output + lane.row * stride, static_cast<int16_t>(1 << Lane_Shift(m, lane)),
                        table.records.data()};
    used |= 1u << lane.slot;
    noiseRows = noiseRows || table.noise_rows;
  }
  if (isa == Walk_Isa::Avx2 && used == kSevenSlots) {
    Wide_Lane wide[kSevenInkSlots];
    for (size_t k = 0; k < layout.lanes; ++k) {
      const Seven_Ink_Lane& lane = layout.lane[k];
      const Walk_Lane& narrow = lanes[lane.slot];
      wide[lane.slot] = {narrow.in, narrow.row, narrow.multiplier, wideTable(lane.recipe).records.data()};
    }
    wideWalkFor(m.Dots_Per_Pixel(), noiseRows)(m, wide, line, s, n);
    return true;
  }
  Walk_Function walk = nullptr;
  switch (used) {
    case kSevenSlots: walk = walkFor<kSevenSlots>(isa, m.Dots_Per_Pixel(), noiseRows); break;
    case kMergedSlots: walk = walkFor<kMergedSlots>(isa, m.Dots_Per_Pixel(), noiseRows); break;
    default: return false;
  }
  walk(m, lanes, line, s, n);
  return true;
}

bool diffuseChain(Seven_Ink_Halftone_Module& m, const uint8_t* input, uint8_t* output, uint32_t line, int32_t s,
                  int32_t n) {
  const Seven_Ink_Lane& lane = m.Layout().lane[0];
  const Chain_Table& table = chainTable(lane.recipe);
  if (!table.usable || lane.merged_with != kUnused) return false;
  const Chain_Plane plane{input + lane.plane * static_cast<size_t>(m.Width()),
                          output + lane.row * m.Row_Stride(),
                          &m.Error_Cell(lane.slot, 0),
                          &m.Running_Error(lane.slot),
                          Lane_Shift(m, lane),
                          table.records.data()};
  if (m.Dots_Per_Pixel() == 2) {
    Seven_Ink_Chain<2> w(plane, m.Noise_Position());
    run(m, w, line, s, n);
  } else {
    Seven_Ink_Chain<1> w(plane, m.Noise_Position());
    run(m, w, line, s, n);
  }
  return true;
}

}  // namespace

const __m128i* Noise_Broadcast() {
  struct Table {
    alignas(16) __m128i rows[kNoiseColumns];
  };
  static const Table table = [] {
    Table t;
    for (int i = 0; i < kNoiseColumns; ++i) t.rows[i] = _mm_set1_epi16(static_cast<int16_t>(Noise_Table[0][i]));
    return t;
  }();
  return table.rows;
}

bool Lanes_Serve(const Seven_Ink_Layout& layout) {
  if (layout.lanes != 1 && layout.lanes != 4 && layout.lanes != kSevenInkPlanes) return false;
  for (size_t k = 0; k < layout.lanes; ++k)
    if (!laneUsable(layout.lane[k], layout.lanes == 1)) return false;
  return true;
}

Walk_Isa Best_Walk_Isa() {
  static const Walk_Isa isa = __builtin_cpu_supports("avx2") ? Walk_Isa::Avx2 : Walk_Isa::Baseline;
  return isa;
}

void Diffuse_Fast(Seven_Ink_Halftone_Module& m, const uint8_t* input, uint8_t* output, uint32_t line, int32_t s,
                  int32_t n, uint8_t* merge_scratch) {
  Diffuse_Fast(Best_Walk_Isa(), m, input, output, line, s, n, merge_scratch);
}

void Diffuse_Fast(Walk_Isa isa, Seven_Ink_Halftone_Module& m, const uint8_t* input, uint8_t* output, uint32_t line,
                  int32_t s, int32_t n, uint8_t* merge_scratch) {
  if (n <= 0) return;
  bool done = false;
  switch (m.Layout().lanes) {
    case 1: done = diffuseChain(m, input, output, line, s, n); break;
    case 4:
    case kSevenInkPlanes: done = diffuseLanes(isa, m, input, output, line, s, n, merge_scratch); break;
    default: break;
  }
  if (!done) Diffuse_Reference(m, input, output, line, s, n);
}

}  // namespace qv::imaging::seven
