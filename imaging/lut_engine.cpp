#include "lut_engine.h"

#include <array>
#include <cstring>
#include <new>

namespace qv::imaging {
namespace {

constexpr DWORD kOne = 65536;  // 1.0 in 16.16
constexpr DWORD kLastNode = kLutGridPoints - 1;
constexpr DWORD kStep0 = kLutGridPoints * kLutGridPoints;  // 289
constexpr DWORD kStep1 = kLutGridPoints;                   // 17

// Grid coordinate of a pixel byte: Z = (255 - b) * 2^20 / 255; node index
// Z >> 16, fraction Z & 0xFFFF. Indexes run over the inverted byte, so byte
// 255 (no colour) is node 0.
constexpr DWORD gridZ(DWORD b) { return ((255 - b) << 20) / 255; }

// P(x, y) = (x * y) >> 16 over values up to 1.0; 64-bit so that 1.0 * 1.0
// is exactly 1.0.
constexpr DWORD mul16(DWORD x, DWORD y) { return DWORD((uint64_t(x) * y) >> 16); }

struct Axis_Entry {
  DWORD offset[3];  // node index times the axis step
  DWORD step[3];    // the axis step, 0 on the last node
  DWORD fraction;
};

// Per-byte grid entries, worked out once at compile time.
constexpr std::array<Axis_Entry, 256> makeAxisTable() {
  std::array<Axis_Entry, 256> t{};
  constexpr DWORD steps[3] = {kStep0, kStep1, 1};
  for (DWORD b = 0; b < 256; ++b) {
    const DWORD z = gridZ(b);
    const DWORD i = z >> 16;
    for (int a = 0; a < 3; ++a) {
      t[b].offset[a] = i * steps[a];
      t[b].step[a] = i < kLastNode ? steps[a] : 0;
    }
    t[b].fraction = z & 0xFFFF;
  }
  return t;
}
constexpr auto kAxis = makeAxisTable();

constexpr DWORD cacheCell(DWORD b0, DWORD b1, DWORD b2) { return (b0 & 15) << 8 | (b1 & 15) << 4 | (b2 & 15); }

// The weighted sums take four planes of a node at once. Every weight is an integer of at most 2^16
// and every table byte at most 255, and the weights of a pixel sum to at
// most 2^16, so each product and each partial sum is an integer below 2^24:
// single-precision floats hold them exactly, in any order of summation, and
// the truncated result equals the integer one bit for bit.
typedef float Lane4 __attribute__((vector_size(16)));
typedef int32_t Int4 __attribute__((vector_size(16)));
constexpr DWORD kLanes = 4;

template <int Planes>
constexpr DWORD kNodeVectors = (Planes + kLanes - 1) / kLanes;

typedef uint8_t Byte4 __attribute__((vector_size(4)));

// The planes of a result as the bytes of one word, plane 0 lowest.
template <int Planes>
[[gnu::always_inline]] inline uint64_t packSums(const Lane4 (&sum)[kNodeVectors<Planes>]) {
  uint64_t packed = 0;
  for (DWORD v = 0; v < kNodeVectors<Planes>; ++v) {
    const Byte4 bytes = __builtin_convertvector(__builtin_convertvector(sum[v], Int4) >> 16, Byte4);
    uint32_t word;
    std::memcpy(&word, &bytes, sizeof word);
    packed |= uint64_t{word} << (32 * v);
  }
  return packed;
}

BYTE greyValue(const BYTE* table, const BYTE* px) {
  const DWORD d = (3u * px[0] + 4u * px[1] + px[2]) / 8;
  return table[255 - d];
}

}  // namespace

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
  static_assert(kNodeVectors<Planes> * kLanes <= kLutNodeFloats);
  if (nodes_for_ != table) {
    constexpr DWORD stride = kNodeVectors<Planes> * kLanes;
    for (DWORD n = 0; n < kLutPlaneBytes; ++n)
      for (DWORD p = 0; p < stride; ++p)
        nodes_[n * stride + p] = p < DWORD(Planes) ? float(table[p * kLutPlaneBytes + n]) : 0.0f;
    nodes_for_ = table;
  }
  return nodes_;
}

// The colour kernel, one instance per plane count. The weights are formed in
// the documented order, since the truncation of each product is part of the
// result; the weighted sums run on the node-major float copy of the table.
template <int Planes>
void lutConvertColor(Color_LUT_Engine& e, const BYTE* pixels, BYTE* output, int start, int end) {
  constexpr DWORD V = kNodeVectors<Planes>;
  const Lane4* nodes = reinterpret_cast<const Lane4*>(e.Nodes_For<Planes>(*e.table_slot_));
  const DWORD stride = e.plane_stride_;
  for (int k = start; k < end; ++k) {
    const BYTE* px = pixels + 3 * k;
    const DWORD b0 = px[0], b1 = px[1], b2 = px[2];
    const DWORD tag = b0 << 16 | b1 << 8 | b2;
    const DWORD cell = cacheCell(b0, b1, b2);
    BYTE* cached = e.cache_out_[cell];
    uint64_t result;
    if (e.cache_tags_[cell] == tag) {
      std::memcpy(&result, cached, sizeof result);
    } else {
      e.cache_tags_[cell] = tag;
      const Axis_Entry& a0 = kAxis[b0];
      const Axis_Entry& a1 = kAxis[b1];
      const Axis_Entry& a2 = kAxis[b2];
      const DWORD base = a0.offset[0] + a1.offset[1] + a2.offset[2];
      const DWORD s0 = a0.step[0], s1 = a1.step[1], s2 = a2.step[2];
      const DWORD f2 = a2.fraction, g2 = kOne - f2;
      Lane4 sum[V];
      if (b0 == b1 && b1 == b2) {
        // Neutral: only the two diagonal nodes take part.
        const Lane4* n0 = nodes + base * V;
        const Lane4* n1 = nodes + (base + s0 + s1 + s2) * V;
        const float wg = float(g2), wf = float(f2);
        for (DWORD v = 0; v < V; ++v) sum[v] = n0[v] * wg + n1[v] * wf;
      } else {
        const DWORD f0 = a0.fraction, g0 = kOne - f0;
        const DWORD f1 = a1.fraction, g1 = kOne - f1;
        const DWORD w00 = mul16(g0, g1), a01 = mul16(g0, f1), a10 = mul16(g1, f0), a11 = mul16(f0, f1);
        const DWORD n100 = base + s0, n110 = n100 + s1;
        const DWORD index[8] = {base, base + s2, base + s1, base + s1 + s2, n100, n100 + s2, n110, n110 + s2};
        const float weight[8] = {float(mul16(w00, g2)), float(mul16(w00, f2)), float(mul16(a01, g2)),
                                 float(mul16(a01, f2)), float(mul16(a10, g2)), float(mul16(a10, f2)),
                                 float(mul16(a11, g2)), float(mul16(a11, f2))};
        // Summed as a tree, so the eight products do not wait on each other.
        for (DWORD v = 0; v < V; ++v) {
          const auto term = [&](int c) { return nodes[index[c] * V + v] * weight[c]; };
          sum[v] = ((term(0) + term(1)) + (term(2) + term(3))) + ((term(4) + term(5)) + (term(6) + term(7)));
        }
      }
      result = packSums<Planes>(sum);
      std::memcpy(cached, &result, sizeof result);
    }
    BYTE* out = output + k;
    for (int p = 0; p < Planes; ++p) out[p * stride] = BYTE(result >> (8 * p));
  }
}

namespace {

void greyRow(Color_LUT_Engine& e, const BYTE* pixels, BYTE* output, int start, int end) {
  e.Convert_Grey(pixels, output, start, end);
}
void nothingRow(Color_LUT_Engine&, const BYTE*, BYTE*, int, int) {}

Lut_Row_Fn chooseConverter(Lut_Converter_Set set, DWORD key) {
  if (key == 0) return &greyRow;
  switch (Lut_Planes_For_Key(set, key)) {
    case 3: return &lutConvertColor<3>;
    case 4: return &lutConvertColor<4>;
    case 6: return &lutConvertColor<6>;
    case 7: return &lutConvertColor<7>;
    default: return &nothingRow;
  }
}

}  // namespace

Color_LUT_Engine::Color_LUT_Engine(DWORD inksetKey, const BYTE* const* tableSlot, WORD planeStride,
                                   Lut_Converter_Set set)
    : inkset_key_(inksetKey), table_slot_(tableSlot), plane_stride_(planeStride),
      convert_(chooseConverter(set, inksetKey)) {
  for (DWORD& t : cache_tags_) t = kLutCacheEmpty;
  std::memset(cache_out_, 0, sizeof cache_out_);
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
void Color_LUT_Engine::Convert_CMY(const BYTE* pixels, BYTE* output, int start, int end) {
  lutConvertColor<3>(*this, pixels, output, start, end);
}
void Color_LUT_Engine::Convert_CMYK(const BYTE* pixels, BYTE* output, int start, int end) {
  lutConvertColor<4>(*this, pixels, output, start, end);
}
void Color_LUT_Engine::Convert_Six(const BYTE* pixels, BYTE* output, int start, int end) {
  lutConvertColor<6>(*this, pixels, output, start, end);
}
void Color_LUT_Engine::Convert_Seven(const BYTE* pixels, BYTE* output, int start, int end) {
  lutConvertColor<7>(*this, pixels, output, start, end);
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
