// gen_setup_avi: draws the setup medium's animation clip.
//
//   gen_setup_avi FILE
//
// Eight frames of 64 x 48 pixels, 125 ms each, 24 bits, uncompressed: a
// sheet leaving a printer a little further each frame. The upper-left
// pixel is the skin's key colour (198, 195, 198), which a transparent
// animation control lets the page show through.
#include <cstdio>
#include <fstream>

#include "avi_writer.h"

namespace {

using qv::tools::avi::Frame;

constexpr uint32_t kWidth = 64, kHeight = 48, kFrames = 8;
constexpr uint32_t kKey = 0xC6C3C6;
constexpr uint32_t kBody = 0x505A64;
constexpr uint32_t kSlot = 0x202020;
constexpr uint32_t kSheet = 0xFFFFFF;
constexpr uint32_t kInk = 0x1E5AB4;

Frame frame(uint32_t k) {
  Frame f(kWidth * kHeight, kKey);
  auto box = [&](uint32_t l, uint32_t t, uint32_t r, uint32_t b, uint32_t c) {
    for (uint32_t y = t; y < b && y < kHeight; ++y)
      for (uint32_t x = l; x < r && x < kWidth; ++x) f[y * kWidth + x] = c;
  };
  box(8, 14, 56, 34, kBody);
  box(14, 30, 50, 32, kSlot);
  const uint32_t out = 2 + 2 * k;  // the sheet's length below the slot
  box(18, 31, 46, 31 + out, kSheet);
  for (uint32_t line = 0; line + 3 < out; line += 3) box(21, 33 + line, 21 + (line * 7) % 22 + 2, 34 + line, kInk);
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: gen_setup_avi FILE\n");
    return 2;
  }
  std::vector<Frame> frames;
  for (uint32_t k = 0; k < kFrames; ++k) frames.push_back(frame(k));
  const std::vector<uint8_t> bytes = qv::tools::avi::writeClip({kWidth, kHeight, 125000, 24}, frames);
  std::ofstream out(argv[1], std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "gen_setup_avi: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
