// Writes RIFF AVI clips of uncompressed frames, as the animation control
// reads them: the build's generated clips, the reader's tests and its fuzz
// seeds.
#pragma once

#include <cstdint>
#include <vector>

namespace qv::tools::avi {

// One frame: width × height pixels top-down, each 0x00RRGGBB.
using Frame = std::vector<uint32_t>;

struct ClipSpec {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t microsPerFrame = 100000;
  uint16_t bits = 24;  // 24, or 8 with a palette of the frames' colours (at most 256)
};

// The file's bytes; frames must hold width × height pixels each.
std::vector<uint8_t> writeClip(const ClipSpec& spec, const std::vector<Frame>& frames);

}  // namespace qv::tools::avi
