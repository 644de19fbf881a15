// The encoders of template bytes and device-independent bitmaps, and the
// .bmp files the generators write and the compiler reads. The byte layouts
// are drawn beside their decoders (platform/user32/dialog_resources.cpp).
#include "rescomp/resource_encoders.h"

#include <iterator>
#include <string>

namespace qv::platform::rc {
namespace {

// A DIB's BITMAPINFOHEADER.
constexpr uint32_t kInfoHeaderBytes = 40;

void put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
  put16(out, static_cast<uint16_t>(v));
  put16(out, static_cast<uint16_t>(v >> 16));
}
void putText(std::vector<uint8_t>& out, const std::u16string& s) {
  put16(out, static_cast<uint16_t>(s.size()));
  for (char16_t c : s) put16(out, c);
}

bool failEncode(std::string* why, std::string message) {
  if (why) *why = std::move(message);
  return false;
}

}  // namespace

std::vector<uint8_t> encodeDialog(const DialogTemplate& d) {
  std::vector<uint8_t> out(std::begin(kTemplateMagic), std::end(kTemplateMagic));
  put16(out, kTemplateVersion);
  put16(out, static_cast<uint16_t>(d.controls.size()));
  for (int16_t v : {d.x, d.y, d.cx, d.cy}) put16(out, static_cast<uint16_t>(v));
  put32(out, d.style);
  put32(out, d.exStyle);
  putText(out, d.caption);
  for (const ControlTemplate& c : d.controls) {
    put32(out, static_cast<uint32_t>(c.id));
    out.push_back(static_cast<uint8_t>(c.kind));
    out.push_back(c.flags);
    for (int16_t v : {c.x, c.y, c.cx, c.cy}) put16(out, static_cast<uint16_t>(v));
    putText(out, c.text);
    if (c.kind != ControlKind::custom) continue;
    putText(out, c.className);
    put32(out, c.style);
    put32(out, c.exStyle);
  }
  return out;
}

std::optional<std::span<const uint8_t>> dibOfBmpFile(std::span<const uint8_t> bytes, std::string* why) {
  constexpr size_t kFileHeaderBytes = 14;
  if (bytes.size() < kFileHeaderBytes || bytes[0] != 'B' || bytes[1] != 'M') {
    failEncode(why, "not a BMP file");
    return std::nullopt;
  }
  const uint32_t offset = bytes[10] | (bytes[11] << 8) | (bytes[12] << 16) | (static_cast<uint32_t>(bytes[13]) << 24);
  std::span<const uint8_t> dib = bytes.subspan(kFileHeaderBytes);
  std::string inner;
  auto img = decodeDib(dib, &inner);
  if (!img) {
    failEncode(why, inner);
    return std::nullopt;
  }
  const uint32_t headerSize = dib[0] | (dib[1] << 8) | (dib[2] << 16) | (static_cast<uint32_t>(dib[3]) << 24);
  if (offset != kFileHeaderBytes + headerSize) {
    failEncode(why, "pixel offset " + std::to_string(offset) + " does not follow the " + std::to_string(headerSize) +
                  "-byte header (colour masks and palettes are not read)");
    return std::nullopt;
  }
  return dib;
}

std::vector<uint8_t> encodeDib(const Image& img) {
  const uint32_t stride = ((img.width * 24 + 31) / 32) * 4;
  std::vector<uint8_t> out;
  put32(out, kInfoHeaderBytes);
  put32(out, img.width);
  put32(out, img.height);
  put16(out, 1);
  put16(out, 24);
  put32(out, 0);
  put32(out, stride * img.height);
  for (int k = 0; k < 4; ++k) put32(out, 0);
  out.resize(kInfoHeaderBytes + static_cast<size_t>(stride) * img.height, 0);
  for (uint32_t y = 0; y < img.height; ++y) {
    uint8_t* p = out.data() + kInfoHeaderBytes + static_cast<size_t>(stride) * (img.height - 1 - y);
    for (uint32_t x = 0; x < img.width; ++x, p += 3) {
      const uint32_t v = img.pixels[static_cast<size_t>(y) * img.width + x];
      p[0] = static_cast<uint8_t>(v >> 16);
      p[1] = static_cast<uint8_t>(v >> 8);
      p[2] = static_cast<uint8_t>(v);
    }
  }
  return out;
}

std::vector<uint8_t> encodeBmpFile(const Image& image) {
  constexpr uint32_t kFileHeaderBytes = 14;
  const std::vector<uint8_t> dib = encodeDib(image);
  std::vector<uint8_t> out{'B', 'M'};
  put32(out, kFileHeaderBytes + static_cast<uint32_t>(dib.size()));
  put32(out, 0);
  put32(out, kFileHeaderBytes + kInfoHeaderBytes);
  out.insert(out.end(), dib.begin(), dib.end());
  return out;
}

}  // namespace qv::platform::rc
