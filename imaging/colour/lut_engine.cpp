#include "colour/lut_engine.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

#include "colour/lut_engine_avx2.h"

namespace qv::imaging {
namespace {

constexpr DWORD kOne = 65536;  // 1.0 in 16.16
constexpr DWORD kPad = kLutPaddedPoints;
// Node steps along the axes of the engine's padded grid.
constexpr DWORD kPadStep0 = kPad * kPad;  // 324
constexpr DWORD kPadStep1 = kPad;         // 18

// Grid coordinate of a pixel byte: Z = (255 - b) * 2^20 / 255; node index
// Z >> 16, fraction Z & 0xFFFF. Indexes run over the inverted byte, so byte
// 255 (no colour) is node 0.
constexpr DWORD gridZ(DWORD b) { return ((255 - b) << 20) / 255; }

// The same without a division, for the vector kernel: with y = 4112 x,
// x * 2^20 / 255 = y + (y + 257) / 2^16 for every x up to 255.
constexpr DWORD gridZByMultiply(DWORD b) {
  const DWORD y = (255 - b) * 4112;
  return y + ((y + 257) >> 16);
}
constexpr bool gridZByMultiplyHolds() {
  for (DWORD b = 0; b < 256; ++b)
    if (gridZByMultiply(b) != gridZ(b)) return false;
  return true;
}
static_assert(gridZByMultiplyHolds());

// P(x, y) = (x * y) >> 16 over values up to 1.0; 64-bit so that 1.0 * 1.0
// is exactly 1.0.
constexpr DWORD mul16(DWORD x, DWORD y) { return DWORD((uint64_t(x) * y) >> 16); }

struct Axis_Entry {
  DWORD node[3];  // node index times the padded grid's step on each axis
  DWORD fraction;
};

// Per-byte grid entries, worked out once at compile time.
constexpr std::array<Axis_Entry, 256> makeAxisTable() {
  std::array<Axis_Entry, 256> t{};
  constexpr DWORD steps[3] = {kPadStep0, kPadStep1, 1};
  for (DWORD b = 0; b < 256; ++b) {
    const DWORD z = gridZ(b);
    for (int a = 0; a < 3; ++a) t[b].node[a] = (z >> 16) * steps[a];
    t[b].fraction = z & 0xFFFF;
  }
  return t;
}
constexpr auto kAxis = makeAxisTable();

// Offsets of the eight corners from the base node, in the order of the
// weights W000, W001, W010, W011, W100, W101, W110, W111.
constexpr DWORD kCorner[8] = {0, 1, kPadStep1, kPadStep1 + 1, kPadStep0, kPadStep0 + 1, kPadStep0 + kPadStep1,
                              kPadStep0 + kPadStep1 + 1};

constexpr DWORD cacheCell(DWORD b0, DWORD b1, DWORD b2) { return (b0 & 15) << 8 | (b1 & 15) << 4 | (b2 & 15); }

// A cell whose colour missed in the current chunk holds this mark and the
// miss's number until the chunk's misses are worked out.
constexpr uint64_t kPending = uint64_t{1} << 63;

template <int Planes>
constexpr DWORD kNodeFloats = Planes <= 4 ? 4 : 8;

// The weighted sums run in single-precision floats. Every weight is an
// integer of at most 2^16 and every table byte at most 255, and the weights
// of a pixel sum to at most 2^16, so each product and each partial sum is an
// integer below 2^24: floats hold them exactly, in any order of summation
// and through fused multiply-adds, and the truncated result equals the
// integer one bit for bit.
typedef float Lane4 __attribute__((vector_size(16)));
typedef int32_t Int4 __attribute__((vector_size(16)));
typedef uint8_t Byte4 __attribute__((vector_size(4)));

// The eight weights of a pixel, in the documented order of evaluation:
// the truncation of each product is part of the result.
[[gnu::always_inline]] inline void pixelWeights(DWORD b0, DWORD b1, DWORD b2, float (&weight)[8]) {
  const DWORD f2 = kAxis[b2].fraction, g2 = kOne - f2;
  if (b0 == b1 && b1 == b2) {
    // Neutral: only the two diagonal nodes take part.
    for (float& w : weight) w = 0.0f;
    weight[0] = float(g2);
    weight[7] = float(f2);
    return;
  }
  const DWORD f0 = kAxis[b0].fraction, g0 = kOne - f0;
  const DWORD f1 = kAxis[b1].fraction, g1 = kOne - f1;
  const DWORD w00 = mul16(g0, g1), a01 = mul16(g0, f1), a10 = mul16(g1, f0), a11 = mul16(f0, f1);
  // Each converted on its own: gathering the integers into a vector first
  // costs a failed store forward per pixel.
  const auto real = [](DWORD w) { return float(int32_t(w)); };
  weight[0] = real(mul16(w00, g2));
  weight[1] = real(mul16(w00, f2));
  weight[2] = real(mul16(a01, g2));
  weight[3] = real(mul16(a01, f2));
  weight[4] = real(mul16(a10, g2));
  weight[5] = real(mul16(a10, f2));
  weight[6] = real(mul16(a11, g2));
  weight[7] = real(mul16(a11, f2));
}

// Interpolates the missed colours tags[0 .. count-1] (b0 << 16 | b1 << 8 |
// b2) into one word each, plane p in byte p and unused bytes 0.
template <int Planes>
void interpolatePortable(const float* nodeFloats, const DWORD* tags, DWORD count, uint64_t* results) {
  constexpr DWORD V = kNodeFloats<Planes> / 4;
  const Lane4* nodes = reinterpret_cast<const Lane4*>(nodeFloats);
  for (DWORD m = 0; m < count; ++m) {
    const DWORD b0 = tags[m] >> 16, b1 = tags[m] >> 8 & 0xFF, b2 = tags[m] & 0xFF;
    float weight[8];
    pixelWeights(b0, b1, b2, weight);
    const Lane4* base = nodes + (kAxis[b0].node[0] + kAxis[b1].node[1] + kAxis[b2].node[2]) * V;
    uint64_t packed = 0;
    for (DWORD v = 0; v < V; ++v) {
      const auto term = [&](int c) { return base[kCorner[c] * V + v] * weight[c]; };
      // Summed as a tree, so the eight products do not wait on each other.
      const Lane4 sum = ((term(0) + term(1)) + (term(2) + term(3))) + ((term(4) + term(5)) + (term(6) + term(7)));
      const Byte4 bytes = __builtin_convertvector(__builtin_convertvector(sum, Int4) >> 16, Byte4);
      uint32_t word;
      std::memcpy(&word, &bytes, sizeof word);
      packed |= uint64_t{word} << (32 * v);
    }
    results[m] = packed;
  }
}

BYTE greyValue(const BYTE* table, const BYTE* px) {
  const DWORD d = (3u * px[0] + 4u * px[1] + px[2]) / 8;
  return table[255 - d];
}

bool avx2Supported() {
  static const bool supported = [] {
    __builtin_cpu_init();  // in case a static constructor gets here first
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
  }();
  return supported;
}

}  // namespace

bool Lut_Kernel_Supported(Lut_Kernel kernel) {
  switch (kernel) {
    case Lut_Kernel::Portable: return true;
    case Lut_Kernel::Avx2: return avx2Supported();
  }
  return false;
}

DWORD Lut_Planes_For_Key(Lut_Converter_Set set, DWORD inksetKey) {
  if (set == Lut_Converter_Set::Seven_Ink) {
    static constexpr DWORD kSeven[] = {1, 7};
    return inksetKey < 2 ? kSeven[inksetKey] : 0;
  }
  static constexpr DWORD kStandard[] = {1, 3, 4, 6};
  return inksetKey < 4 ? kStandard[inksetKey] : 0;
}

template <int Planes>
const float* Color_LUT_Engine::Nodes_For(const BYTE* table) {
  constexpr DWORD stride = kNodeFloats<Planes>;
  static_assert(stride <= kLutNodeFloats);
  if (nodes_for_ != table) {
    constexpr DWORD last = kLutGridPoints - 1;
    float* node = nodes_;
    for (DWORD j0 = 0; j0 < kPad; ++j0)
      for (DWORD j1 = 0; j1 < kPad; ++j1)
        for (DWORD j2 = 0; j2 < kPad; ++j2, node += stride) {
          const DWORD n = std::min(j0, last) * kLutGridPoints * kLutGridPoints + std::min(j1, last) * kLutGridPoints +
                          std::min(j2, last);
          for (DWORD p = 0; p < stride; ++p) node[p] = p < DWORD(Planes) ? float(table[p * kLutPlaneBytes + n]) : 0.0f;
        }
    nodes_for_ = table;
  }
  return nodes_;
}

// The colour kernel, one instance per plane count and kernel. A row goes in
// chunks: first every pixel of the chunk probes the cache in order, exactly
// as one pixel after another would (a miss takes the cell at once, so a later
// pixel of the same colour hits it); then the chunk's misses are interpolated
// together and land in their cells in order; then the planes are written.
template <int Planes, Lut_Kernel K>
void lutConvertColor(Color_LUT_Engine& e, const BYTE* pixels, BYTE* output, int start, int end) {
  constexpr int kChunk = 256;
  const float* nodes = e.Nodes_For<Planes>(*e.table_slot_);
  const DWORD stride = e.plane_stride_;
  uint64_t result[kChunk];
  alignas(32) DWORD missTag[kChunk];
  // Read for every pixel, used only for the pending ones: zeroed once so
  // that no read meets an indeterminate value.
  alignas(32) uint64_t missResult[kChunk] = {};
  WORD missCell[kChunk];
  for (int first = start; first < end; first += kChunk) {
    const int n = std::min(kChunk, end - first);
    const BYTE* px = pixels + 3 * first;
    DWORD misses = 0;
    DWORD previousTag = kLutCacheEmpty;
    uint64_t previous = 0;
    // A run of one colour repeats the run's first result, which left the
    // colour in its cell. Otherwise without branches: hits and misses mix
    // unpredictably on photographs. A hit rewrites its cell with what it
    // already holds.
    for (int k = 0; k < n; ++k, px += 3) {
      const DWORD b0 = px[0], b1 = px[1], b2 = px[2];
      const DWORD tag = b0 << 16 | b1 << 8 | b2;
      if (tag == previousTag) {
        result[k] = previous;
        continue;
      }
      const DWORD cell = cacheCell(b0, b1, b2);
      const DWORD missed = DWORD(e.cache_tags_[cell] != tag);
      const uint64_t hitMask = uint64_t{missed} - 1;  // all ones on a hit
      const uint64_t r = (e.cache_out_[cell] & hitMask) | ((kPending | misses) & ~hitMask);
      e.cache_tags_[cell] = tag;
      e.cache_out_[cell] = r;
      result[k] = r;
      missTag[misses] = tag;
      missCell[misses] = WORD(cell);
      misses += missed;
      previousTag = tag;
      previous = r;
    }
    if (misses != 0) {
      if constexpr (K == Lut_Kernel::Avx2)
        interpolateAvx2<Planes>(nodes, missTag, misses, missResult);
      else
        interpolatePortable<Planes>(nodes, missTag, misses, missResult);
      for (DWORD m = 0; m < misses; ++m) e.cache_out_[missCell[m]] = missResult[m];
    }
    for (int k = 0; k < n; ++k) {
      const uint64_t r = result[k];
      const uint64_t pending = uint64_t{0} - (r >> 63);
      result[k] = (r & ~pending) | (missResult[DWORD(r) % kChunk] & pending);
    }
    BYTE* out = output + first;
    int k = 0;
    if constexpr (K == Lut_Kernel::Avx2) k = writePlanesAvx2<Planes>(result, n, out, stride);
    for (; k < n; ++k) {
#pragma GCC unroll 8
      for (int p = 0; p < Planes; ++p) out[p * stride + k] = BYTE(result[k] >> (8 * p));
    }
  }
}

namespace {

void greyRow(Color_LUT_Engine& e, const BYTE* pixels, BYTE* output, int start, int end) {
  e.Convert_Grey(pixels, output, start, end);
}
void nothingRow(Color_LUT_Engine&, const BYTE*, BYTE*, int, int) {}

template <Lut_Kernel K>
Lut_Row_Fn colourConverter(DWORD planes) {
  switch (planes) {
    case 3: return &lutConvertColor<3, K>;
    case 4: return &lutConvertColor<4, K>;
    case 6: return &lutConvertColor<6, K>;
    case 7: return &lutConvertColor<7, K>;
    default: return &nothingRow;
  }
}

Lut_Row_Fn colourConverter(Lut_Kernel kernel, DWORD planes) {
  return kernel == Lut_Kernel::Avx2 ? colourConverter<Lut_Kernel::Avx2>(planes)
                                    : colourConverter<Lut_Kernel::Portable>(planes);
}

Lut_Row_Fn chooseConverter(Lut_Converter_Set set, DWORD key, Lut_Kernel kernel) {
  if (key == 0) return &greyRow;
  return colourConverter(kernel, Lut_Planes_For_Key(set, key));
}

}  // namespace

Lut_Kernel Lut_Kernel_For(KernelPath path) {
  if (path == KernelPath::Reference) return Lut_Kernel::Portable;
  return Lut_Kernel_Supported(Lut_Kernel::Avx2) ? Lut_Kernel::Avx2 : Lut_Kernel::Portable;
}

Color_LUT_Engine::Color_LUT_Engine(DWORD inksetKey, const BYTE* const* tableSlot, WORD planeStride,
                                   Lut_Converter_Set set)
    : inkset_key_(inksetKey), table_slot_(tableSlot), plane_stride_(planeStride),
      set_(set), kernel_(Lut_Kernel_For(kernelPath())), convert_(chooseConverter(set, inksetKey, kernel_)) {
  for (DWORD& t : cache_tags_) t = kLutCacheEmpty;
  std::memset(cache_out_, 0, sizeof cache_out_);
}

bool Color_LUT_Engine::Use_Kernel(Lut_Kernel kernel) {
  if (!Lut_Kernel_Supported(kernel)) return false;
  kernel_ = kernel;
  convert_ = chooseConverter(set_, inkset_key_, kernel);
  return true;
}

int Color_LUT_Engine::Convert(const BYTE* pixels, BYTE* output, WORD start, WORD count) {
  const int16_t first = int16_t(start);
  const int16_t past = int16_t(WORD(start + count));
  if (past <= first) return 1;
  if (table_slot_ == nullptr || *table_slot_ == nullptr || pixels == nullptr || output == nullptr) return 1;
  convert_(*this, pixels, output, start, int(start) + count);
  return 1;
}

void Color_LUT_Engine::Convert_Grey(const BYTE* pixels, BYTE* output, int start, int end) {
  const BYTE* table = *table_slot_;
  for (int k = start; k < end; ++k) output[k] = greyValue(table, pixels + 3 * k);
}
// The named converters run the engine's chosen kernel.
void Color_LUT_Engine::Convert_CMY(const BYTE* pixels, BYTE* output, int start, int end) {
  colourConverter(kernel_, 3)(*this, pixels, output, start, end);
}
void Color_LUT_Engine::Convert_CMYK(const BYTE* pixels, BYTE* output, int start, int end) {
  colourConverter(kernel_, 4)(*this, pixels, output, start, end);
}
void Color_LUT_Engine::Convert_Six(const BYTE* pixels, BYTE* output, int start, int end) {
  colourConverter(kernel_, 6)(*this, pixels, output, start, end);
}
void Color_LUT_Engine::Convert_Seven(const BYTE* pixels, BYTE* output, int start, int end) {
  colourConverter(kernel_, 7)(*this, pixels, output, start, end);
}

Color_LUT_Engine* Create_Color_LUT_Engine(DWORD inksetKey, const BYTE* const* tableSlot, WORD planeStride,
                                          Lut_Converter_Set set) noexcept {
  return new (std::nothrow) Color_LUT_Engine(inksetKey, tableSlot, planeStride, set);
}

void Delete_Color_LUT_Engine(Color_LUT_Engine* engine) noexcept { delete engine; }

int Run_Color_LUT_Engine(Color_LUT_Engine* engine, const BYTE* pixels, BYTE* output, WORD start, WORD count) {
  return engine == nullptr ? 1 : engine->Convert(pixels, output, start, count);
}

// Reference: each step written out as stated, per pixel, no tables, no cache.
void Convert_Reference(Lut_Converter_Set set, DWORD inksetKey, const BYTE* table, const BYTE* pixels,
                       BYTE* output, WORD stride, WORD start, WORD count) {
  if (int16_t(WORD(start + count)) <= int16_t(start) || table == nullptr) return;
  const DWORD planes = Lut_Planes_For_Key(set, inksetKey);
  if (planes == 0) return;
  for (DWORD k = start; k < DWORD(start) + count; ++k) {
    const BYTE* px = pixels + 3 * k;
    if (inksetKey == 0) {
      const DWORD d = (3 * DWORD(px[0]) + 4 * DWORD(px[1]) + DWORD(px[2])) / 8;
      output[k] = table[255 - d];
      continue;
    }
    DWORD i[3], f[3], g[3], step[3];
    const DWORD steps[3] = {289, 17, 1};
    for (int a = 0; a < 3; ++a) {
      const DWORD z = ((255 - DWORD(px[a])) * 1048576u) / 255;
      i[a] = z >> 16;
      f[a] = z & 0xFFFF;
      g[a] = 65536 - f[a];
      step[a] = i[a] == 16 ? 0 : steps[a];
    }
    auto P = [](DWORD x, DWORD y) -> DWORD {
      if (x == 65536 && y == 65536) return 65536;
      return (x * y) >> 16;  // fits in 32 bits unless both are 1.0
    };
    DWORD w[2][2][2];
    if (px[0] == px[1] && px[1] == px[2]) {
      std::memset(w, 0, sizeof w);
      w[0][0][0] = g[2];
      w[1][1][1] = f[2];
    } else {
      const DWORD w00 = P(g[0], g[1]), a01 = P(g[0], f[1]), a10 = P(g[1], f[0]), a11 = P(f[0], f[1]);
      w[0][0][0] = P(w00, g[2]);
      w[0][0][1] = P(w00, f[2]);
      w[0][1][0] = P(a01, g[2]);
      w[0][1][1] = P(a01, f[2]);
      w[1][0][0] = P(a10, g[2]);
      w[1][0][1] = P(a10, f[2]);
      w[1][1][0] = P(a11, g[2]);
      w[1][1][1] = P(a11, f[2]);
    }
    const DWORD base = i[0] * 289 + i[1] * 17 + i[2];
    for (DWORD p = 0; p < planes; ++p) {
      const BYTE* t = table + p * 4913;
      int32_t sum = 0;
      for (DWORD x = 0; x < 2; ++x)
        for (DWORD y = 0; y < 2; ++y)
          for (DWORD z = 0; z < 2; ++z)
            sum += int32_t(w[x][y][z] * t[base + x * step[0] + y * step[1] + z * step[2]]);
      output[p * stride + k] = BYTE(sum >> 16);
    }
  }
}

}  // namespace qv::imaging
