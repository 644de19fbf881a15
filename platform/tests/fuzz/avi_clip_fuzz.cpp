// The animation control reads clips from the medium. A clip that reads
// gives whole frames of its size; anything else is refused with a reason,
// never read past its end.
#include <cstddef>
#include <cstdint>

#include "fuzz_check.h"
#include "comctl32/avi_reader.h"

namespace avi = qv::platform::avi;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const avi::ReadResult r = avi::readClip(data, size);
  if (!r.ok()) return 0;
  QV_FUZZ_CHECK(!r.clip.frames.empty() && r.clip.frames.size() <= avi::kMaxFrames);
  QV_FUZZ_CHECK(r.clip.width >= 1 && r.clip.width <= avi::kMaxSide && r.clip.height >= 1 && r.clip.height <= avi::kMaxSide);
  for (const auto& frame : r.clip.frames) QV_FUZZ_CHECK(frame.size() == size_t{r.clip.width} * r.clip.height * 4);
  return 0;
}
