// The clip reader of the animation control: a RIFF "AVI " file with one
// video stream of uncompressed device-independent bitmaps.
//
//   "RIFF" <size> "AVI "
//     "LIST" <size> "hdrl"
//       "avih" <56>   micro-seconds per frame (u32), ..., total frames (u32 at 16),
//                     ..., width (u32 at 32), height (u32 at 36), 4 × reserved
//       "LIST" <size> "strl"
//         "strh" <56> fccType "vids" (at 0), ...
//         "strf" <40+> BITMAPINFOHEADER, then the palette (8-bit frames)
//     "LIST" <size> "movi"
//       "00db" <size> the frame's bits, rows bottom-up, each padded to 4 bytes
//       ...             ("00dc" likewise; "LIST" "rec " groups are entered)
//     "idx1" ...      (not needed: the frames are read in file order)
//
// Sizes are little-endian; a chunk's data is padded to an even length.
// Every chunk is bounded by the one that holds it, and every size is
// checked against what is left before anything is read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qv::platform::avi {

inline constexpr uint32_t kMaxSide = 4096;
inline constexpr size_t kMaxFrames = 10000;
// All frames are kept decoded: a clip past this is refused.
inline constexpr uint64_t kMaxDecodedBytes = 64ull << 20;

struct Clip {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t microsPerFrame = 0;
  // Each frame top-down, 4 bytes a pixel: blue, green, red, 0.
  std::vector<std::vector<uint8_t>> frames;
};

struct [[nodiscard]] ReadResult {
  Clip clip;
  std::string error;  // empty: the clip is good
  bool ok() const { return error.empty(); }
};

ReadResult readClip(const uint8_t* data, size_t size);

}  // namespace qv::platform::avi
