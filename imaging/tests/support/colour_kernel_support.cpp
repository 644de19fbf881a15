#include "colour_kernel_support.h"

#include <algorithm>
#include <sstream>

#include "halftone/halftone_tables.h"

namespace qv::imaging::colour_test {

Module_Ptr Make_Module(uint32_t ink, Halftone_Algorithm algorithm, int32_t width, uint32_t type, uint32_t kind,
                       const Halftone_Rules& rules) {
  return Module_Ptr(Create_Halftone_Module(rules, ink, algorithm, width, type, kind));
}

Kernel_State Capture(const Halftone_Module& m, const std::vector<uint8_t>& output) {
  Kernel_State s;
  s.output = output;
  for (int slot = 0; slot < kPlaneSlots; ++slot) {
    const int16_t* e = m.Error_Line(static_cast<Plane_Slot>(slot));
    if (e) s.error_lines[slot].assign(e, e + m.Error_Line_Length());
    s.carries[slot] = m.Carry(static_cast<Plane_Slot>(slot));
  }
  s.noise_position = m.Noise_Position();
  return s;
}

::testing::AssertionResult Same_State(const Kernel_State& fast, const Kernel_State& reference) {
  const char* kSlotNames[kPlaneSlots] = {"C", "M", "Y", "K", "c", "m"};
  for (size_t b = 0; b < std::max(fast.output.size(), reference.output.size()); ++b) {
    if (b >= fast.output.size() || b >= reference.output.size() || fast.output[b] != reference.output[b])
      return ::testing::AssertionFailure() << "output byte " << b << ": fast "
                                         << (b < fast.output.size() ? int(fast.output[b]) : -1) << ", reference "
                                         << (b < reference.output.size() ? int(reference.output[b]) : -1);
  }
  for (int slot = 0; slot < kPlaneSlots; ++slot) {
    const auto& f = fast.error_lines[slot];
    const auto& r = reference.error_lines[slot];
    if (f.size() != r.size()) return ::testing::AssertionFailure() << kSlotNames[slot] << " error line sizes differ";
    for (size_t i = 0; i < f.size(); ++i)
      if (f[i] != r[i])
        return ::testing::AssertionFailure() << kSlotNames[slot] << " error entry " << i << ": fast " << f[i]
                                           << ", reference " << r[i];
    if (fast.carries[slot] != reference.carries[slot])
      return ::testing::AssertionFailure() << kSlotNames[slot] << " carry: fast " << fast.carries[slot]
                                         << ", reference " << reference.carries[slot];
  }
  if (fast.noise_position != reference.noise_position)
    return ::testing::AssertionFailure() << "noise position: fast " << fast.noise_position << ", reference "
                                       << reference.noise_position;
  return ::testing::AssertionSuccess();
}

void Scramble_State(Halftone_Module& m, std::mt19937& rng, int magnitude) {
  std::uniform_int_distribution<int> d(-magnitude, magnitude);
  for (int slot = 0; slot < kPlaneSlots; ++slot) {
    int16_t* e = m.Error_Line(static_cast<Plane_Slot>(slot));
    if (!e) continue;
    for (size_t i = 0; i < m.Error_Line_Length(); ++i) e[i] = static_cast<int16_t>(d(rng));
    m.Carry(static_cast<Plane_Slot>(slot)) = static_cast<int16_t>(d(rng));
  }
}

void Copy_State(const Halftone_Module& from, Halftone_Module& to) {
  for (int slot = 0; slot < kPlaneSlots; ++slot) {
    const auto s = static_cast<Plane_Slot>(slot);
    const int16_t* e = from.Error_Line(s);
    if (e && to.Error_Line(s)) std::copy(e, e + from.Error_Line_Length(), to.Error_Line(s));
    to.Carry(s) = from.Carry(s);
  }
}

const char* Profile_Name(Ink_Profile p) {
  switch (p) {
    case Ink_Profile::Uniform: return "uniform";
    case Ink_Profile::Highlights: return "highlights";
    case Ink_Profile::Levels: return "levels";
    case Ink_Profile::Smooth: return "smooth";
    case Ink_Profile::Sparse: return "sparse";
  }
  return "?";
}

std::vector<uint8_t> Random_Line(std::mt19937& rng, int planes, int32_t width, Ink_Profile profile) {
  std::vector<uint8_t> line(static_cast<size_t>(planes) * static_cast<size_t>(width));
  std::uniform_int_distribution<int> any(0, 255);
  std::uniform_int_distribution<int> low(0, 60);
  std::uniform_int_distribution<int> pick(0, 99);
  const uint8_t levels[] = {0, 1, 126, 127, 128, 129, 254, 255};
  for (int p = 0; p < planes; ++p) {
    uint8_t* row = line.data() + static_cast<size_t>(p) * width;
    int level = any(rng);
    for (int32_t x = 0; x < width; ++x) {
      switch (profile) {
        case Ink_Profile::Uniform: row[x] = static_cast<uint8_t>(any(rng)); break;
        case Ink_Profile::Highlights: row[x] = static_cast<uint8_t>(pick(rng) < 20 ? 0 : low(rng)); break;
        case Ink_Profile::Levels: row[x] = levels[pick(rng) % 8]; break;
        case Ink_Profile::Smooth:
          level = std::clamp(level + (pick(rng) % 9) - 4, 0, 255);
          row[x] = static_cast<uint8_t>((x / 16) % 5 == 0 ? 0 : level);
          break;
        case Ink_Profile::Sparse: row[x] = static_cast<uint8_t>(pick(rng) < 90 ? 0 : 255); break;
      }
    }
  }
  return line;
}

void Start_Line(Halftone_Module& m, uint32_t line) {
  m.Noise_Position() = static_cast<uint32_t>(Noise_Table[0][line & (kNoiseColumns - 1)]) % kNoiseColumns;
}

bool Dot(const uint8_t* row, size_t j) { return (row[j / 8] >> (7 - j % 8)) & 1; }

size_t Dot_Count(const uint8_t* row, size_t bytes) {
  size_t n = 0;
  for (size_t b = 0; b < bytes; ++b) n += static_cast<size_t>(__builtin_popcount(row[b]));
  return n;
}

void Expect_Same_As_Reference(const std::string& what, Halftone_Module& fast_module,
                              Halftone_Module& reference_module, Halftone_Kernel fast, Halftone_Kernel reference,
                              int planes, int rows, uint32_t seed, int lines) {
  SCOPED_TRACE(what);
  constexpr size_t kCanary = 16;
  constexpr uint8_t kCanaryByte = 0xA5;
  std::mt19937 rng(seed);
  const int32_t width = fast_module.Width();
  const int32_t whole = width / 8 * 8;
  Scramble_State(fast_module, rng, seed % 3 == 0 ? 32767 : 6000);
  Copy_State(fast_module, reference_module);
  const size_t bytes = static_cast<size_t>(rows) * fast_module.Row_Bytes();
  std::uniform_int_distribution<uint32_t> first_line(0, 70000);
  uint32_t line = first_line(rng);
  for (int i = 0; i < lines; ++i, ++line) {
    const Ink_Profile profile = kAllProfiles[(seed + static_cast<uint32_t>(i)) % std::size(kAllProfiles)];
    const std::vector<uint8_t> in = Random_Line(rng, planes, width, profile);
    int32_t x0 = 0, n = whole;
    if (i % 3 == 2) {
      x0 = std::uniform_int_distribution<int32_t>(0, whole)(rng);
      n = std::uniform_int_distribution<int32_t>(0, whole - x0)(rng);
    }
    std::vector<uint8_t> out_fast(bytes + kCanary, 0xFF), out_ref(bytes + kCanary, 0xFF);
    std::fill(out_fast.begin() + static_cast<ptrdiff_t>(bytes), out_fast.end(), kCanaryByte);
    std::fill(out_ref.begin() + static_cast<ptrdiff_t>(bytes), out_ref.end(), kCanaryByte);
    Start_Line(fast_module, line);
    Start_Line(reference_module, line);
    fast(fast_module, in.data(), out_fast.data(), line, x0, n);
    reference(reference_module, in.data(), out_ref.data(), line, x0, n);
    ASSERT_TRUE(Same_State(Capture(fast_module, out_fast), Capture(reference_module, out_ref)))
        << "line " << line << " (" << Profile_Name(profile) << "), pixels " << x0 << "+" << n;
    for (size_t b = bytes; b < out_fast.size(); ++b) ASSERT_EQ(out_fast[b], kCanaryByte) << "wrote past its rows";
  }
}

}  // namespace qv::imaging::colour_test
