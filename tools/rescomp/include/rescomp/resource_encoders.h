// The bytes the resource compiler stores for a dialog template (RT_DIALOG)
// and a bitmap (RT_BITMAP), which the platform's decoders read back
// (platform/machine/dialog_resources.h), and the .bmp files it takes bitmaps from.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/machine/dialog_resources.h"

namespace qv::platform::rc {

std::vector<uint8_t> encodeDialog(const DialogTemplate& dialog);

// A .bmp file: its 14-byte file header and a DIB.
[[nodiscard]] std::optional<std::span<const uint8_t>> dibOfBmpFile(std::span<const uint8_t> bytes, std::string* why);
// The 24-bit bottom-up DIB of an image (alpha dropped).
std::vector<uint8_t> encodeDib(const Image& image);
// The same as a .bmp file, as dibOfBmpFile reads it.
std::vector<uint8_t> encodeBmpFile(const Image& image);

}  // namespace qv::platform::rc
