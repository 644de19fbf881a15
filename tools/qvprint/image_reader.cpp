#include "image_reader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

namespace qv::qvprint {
namespace {

constexpr std::array<uint8_t, 8> kPngSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

bool startsWith(std::span<const uint8_t> bytes, std::span<const uint8_t> prefix) {
  return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

bool isPpm(std::span<const uint8_t> bytes) {
  return bytes.size() >= 2 && bytes[0] == 'P' && (bytes[1] == '6' || bytes[1] == '3');
}

}  // namespace

Status checkImageSize(uint64_t width, uint64_t height, const std::string& name) {
  if (width == 0 || height == 0)
    return Error{name + ": image has no pixels (" + std::to_string(width) + "x" + std::to_string(height) + ")"};
  if (width > kMaxImageSide || height > kMaxImageSide)
    return Error{name + ": " + std::to_string(width) + "x" + std::to_string(height) + " image exceeds the " +
                 std::to_string(kMaxImageSide) + "-pixel side limit"};
  if (width * height > kMaxImagePixels)
    return Error{name + ": " + std::to_string(width) + "x" + std::to_string(height) + " image exceeds the " +
                 std::to_string(kMaxImagePixels) + "-pixel limit"};
  return {};
}

Expected<RgbImage> readImage(std::span<const uint8_t> bytes, const std::string& name) {
  if (startsWith(bytes, kPngSignature)) return readPng(bytes, name);
  if (isPpm(bytes)) return readPpm(bytes, name);
  return Error{name + ": not a PNG or PPM (P6/P3) image"};
}

Expected<RgbImage> readImageFile(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::file_status st = fs::status(path, ec);
  if (ec || !fs::exists(st)) return Error{path + ": cannot read image: no such file"};
  if (!fs::is_regular_file(st)) return Error{path + ": cannot read image: not a regular file"};
  const uintmax_t size = fs::file_size(path, ec);
  if (ec) return Error{path + ": cannot read image: " + ec.message()};
  if (size > kMaxImageFileBytes)
    return Error{path + ": file of " + std::to_string(size) + " bytes exceeds the " +
                 std::to_string(kMaxImageFileBytes) + "-byte image file limit"};
  std::ifstream in(path, std::ios::binary);
  if (!in) return Error{path + ": cannot read image: " + std::strerror(errno)};
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (static_cast<uintmax_t>(in.gcount()) != size) return Error{path + ": cannot read image: short read"};
  return readImage(bytes, path);
}

}  // namespace qv::qvprint
