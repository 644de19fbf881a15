// Reading the pages to print: PNG and PPM (P6, P3) images, recognised by
// their first bytes, whatever the file name says.
//
// Every size in a file is checked against the limits below before anything
// is allocated, and every rejection names the bad value.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "expected.h"
#include "rgb_image.h"

namespace qv::qvprint {

// Largest width or height accepted.
inline constexpr uint32_t kMaxImageSide = 20000;
// Largest pixel count accepted (three bytes each once read).
inline constexpr uint64_t kMaxImagePixels = 50'000'000;
// Largest image file read.
inline constexpr uint64_t kMaxImageFileBytes = 256ull * 1024 * 1024;

// `name` only labels the messages.
Expected<RgbImage> readPpm(std::span<const uint8_t> bytes, const std::string& name);
Expected<RgbImage> readPng(std::span<const uint8_t> bytes, const std::string& name);

// PNG or PPM, by content.
Expected<RgbImage> readImage(std::span<const uint8_t> bytes, const std::string& name);
Expected<RgbImage> readImageFile(const std::string& path);

// The check shared by both readers: "<name>: <w>x<h> image exceeds ...".
Status checkImageSize(uint64_t width, uint64_t height, const std::string& name);

}  // namespace qv::qvprint
