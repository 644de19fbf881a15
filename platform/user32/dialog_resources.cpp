// The decoders of template bytes and device-independent bitmaps; their
// encoders are the resource compiler's (tools/rescomp).
//
// Template bytes (little-endian):
//   offset  size  field
//   0       4     magic "QVDL"
//   4       2     version, 2
//   6       2     control count n (at most kMaxControls)
//   8       8     x, y, width, height: signed 16-bit dialog units
//   16      4     style
//   20      4     extended style
//   24      2     caption length L in UTF-16 units (at most kMaxTextUnits)
//   26      2L    caption
//   then n controls, each:
//   +0      4     id, signed 32-bit
//   +4      1     kind (ControlKind)
//   +5      1     flags (kControl*)
//   +6      8     x, y, width, height
//   +14     2     text length T
//   +16     2T    text
//   custom controls go on:
//           2     class length C (1..kMaxClassUnits), 2C class
//           4     style, 4 extended style
//   nothing after the last control.
//
// DIB (as BITMAPINFOHEADER):
//   0 size (40 or more)  4 width  8 height (negative: top-down)  12 planes (1)
//   14 bits per pixel (24, 32)  16 compression (0)  20 image size ...  then
//   header size bytes on, the rows, each padded to 4 bytes; pixels B, G, R (, X).
#include "platform/machine/dialog_resources.h"

#include <cstring>
#include <string>

namespace qv::platform::rc {
namespace {

constexpr size_t kDialogHeaderBytes = 26;
constexpr size_t kControlHeaderBytes = 16;

struct Reader {
  std::span<const uint8_t> bytes;
  size_t at = 0;
  bool has(size_t n) const { return n <= bytes.size() - at; }
  uint16_t u16() {
    const uint16_t v = static_cast<uint16_t>(bytes[at] | (bytes[at + 1] << 8));
    at += 2;
    return v;
  }
  uint32_t u32() {
    const uint32_t lo = u16();
    return lo | (static_cast<uint32_t>(u16()) << 16);
  }
};

bool fail(std::string* why, std::string message) {
  if (why) *why = std::move(message);
  return false;
}

}  // namespace

std::optional<DialogTemplate> decodeDialog(std::span<const uint8_t> bytes, std::string* why) {
  Reader r{bytes};
  auto text = [&](std::u16string* out, const char* what) {
    if (!r.has(2)) return fail(why, std::string(what) + ": length cut short");
    const size_t n = r.u16();
    if (n > kMaxTextUnits)
      return fail(why, std::string(what) + ": length " + std::to_string(n) + " exceeds " + std::to_string(kMaxTextUnits));
    if (!r.has(2 * n)) return fail(why, std::string(what) + ": " + std::to_string(n) + " units cut short");
    out->resize(n);
    for (size_t k = 0; k < n; ++k) (*out)[k] = static_cast<char16_t>(r.u16());
    return true;
  };
  auto positions = [&](int16_t* out, const char* what) {
    for (int k = 0; k < 4; ++k) {
      out[k] = static_cast<int16_t>(r.u16());
      if (out[k] < 0 || out[k] > kMaxDialogUnits)
        return fail(why, std::string(what) + ": position " + std::to_string(out[k]) + " outside 0.." +
                             std::to_string(kMaxDialogUnits));
    }
    return true;
  };
  if (!r.has(kDialogHeaderBytes - 2) || std::memcmp(bytes.data(), kTemplateMagic, sizeof kTemplateMagic) != 0) {
    fail(why, "not a dialog template");
    return std::nullopt;
  }
  r.at = sizeof kTemplateMagic;
  if (const uint16_t v = r.u16(); v != kTemplateVersion) {
    fail(why, "template version " + std::to_string(v) + " is not " + std::to_string(kTemplateVersion));
    return std::nullopt;
  }
  const size_t count = r.u16();
  if (count > kMaxControls) {
    fail(why, std::to_string(count) + " controls exceed " + std::to_string(kMaxControls));
    return std::nullopt;
  }
  DialogTemplate d;
  int16_t p[4];
  if (!positions(p, "dialog")) return std::nullopt;
  d.style = r.u32();
  d.exStyle = r.u32();
  if (!text(&d.caption, "caption")) return std::nullopt;
  d.x = p[0], d.y = p[1], d.cx = p[2], d.cy = p[3];
  for (size_t k = 0; k < count; ++k) {
    if (!r.has(kControlHeaderBytes - 2)) {
      fail(why, "control " + std::to_string(k) + " cut short");
      return std::nullopt;
    }
    ControlTemplate c;
    c.id = static_cast<int32_t>(r.u32());
    const uint8_t kind = r.bytes[r.at++];
    c.flags = r.bytes[r.at++];
    if (kind >= kControlKinds || (c.flags & ~kControlFlagMask) || c.id < -1 || c.id > 65535) {
      fail(why, "control " + std::to_string(k) + ": kind " + std::to_string(kind) + ", flags " +
                    std::to_string(c.flags) + " or id " + std::to_string(c.id) + " is not valid");
      return std::nullopt;
    }
    c.kind = static_cast<ControlKind>(kind);
    if (!positions(p, "control") || !text(&c.text, "control text")) return std::nullopt;
    c.x = p[0], c.y = p[1], c.cx = p[2], c.cy = p[3];
    if (c.kind == ControlKind::custom) {
      if (!text(&c.className, "control class")) return std::nullopt;
      if (c.className.empty() || c.className.size() > kMaxClassUnits) {
        fail(why, "control " + std::to_string(k) + ": class of " + std::to_string(c.className.size()) + " units");
        return std::nullopt;
      }
      if (!r.has(8)) {
        fail(why, "control " + std::to_string(k) + ": styles cut short");
        return std::nullopt;
      }
      c.style = r.u32();
      c.exStyle = r.u32();
    }
    d.controls.push_back(std::move(c));
  }
  if (r.at != bytes.size()) {
    fail(why, std::to_string(bytes.size() - r.at) + " bytes after the last control");
    return std::nullopt;
  }
  return d;
}

std::optional<Image> decodeDib(std::span<const uint8_t> bytes, std::string* why) {
  Reader r{bytes};
  if (!r.has(40)) {
    fail(why, "a bitmap of " + std::to_string(bytes.size()) + " bytes has no 40-byte header");
    return std::nullopt;
  }
  const uint32_t headerSize = r.u32();
  const int32_t width = static_cast<int32_t>(r.u32());
  const int32_t height = static_cast<int32_t>(r.u32());
  const uint16_t planes = r.u16();
  const uint16_t bits = r.u16();
  const uint32_t compression = r.u32();
  if (headerSize < 40 || headerSize > bytes.size()) {
    fail(why, "bitmap header size " + std::to_string(headerSize) + " is not valid");
    return std::nullopt;
  }
  if (planes != 1 || (bits != 24 && bits != 32) || compression != 0) {
    fail(why, "bitmap of " + std::to_string(planes) + " planes, " + std::to_string(bits) + " bits, compression " +
                  std::to_string(compression) + ": only uncompressed 24 and 32 bits are read");
    return std::nullopt;
  }
  const int64_t h = height < 0 ? -static_cast<int64_t>(height) : height;
  if (width <= 0 || h == 0 || width > static_cast<int64_t>(kMaxBitmapSide) || h > kMaxBitmapSide) {
    fail(why, "bitmap of " + std::to_string(width) + " x " + std::to_string(height) + " pixels outside 1.." +
                  std::to_string(kMaxBitmapSide));
    return std::nullopt;
  }
  const uint64_t stride = ((static_cast<uint64_t>(width) * bits + 31) / 32) * 4;
  const uint64_t need = headerSize + stride * static_cast<uint64_t>(h);
  if (need > bytes.size()) {
    fail(why, "bitmap pixels need " + std::to_string(need) + " bytes, have " + std::to_string(bytes.size()));
    return std::nullopt;
  }
  Image img;
  img.width = static_cast<uint32_t>(width);
  img.height = static_cast<uint32_t>(h);
  img.pixels.resize(static_cast<size_t>(img.width) * img.height);
  const size_t step = bits / 8;
  for (uint32_t y = 0; y < img.height; ++y) {
    const uint32_t row = height < 0 ? y : img.height - 1 - y;
    const uint8_t* p = bytes.data() + headerSize + stride * row;
    for (uint32_t x = 0; x < img.width; ++x, p += step)
      img.pixels[static_cast<size_t>(y) * img.width + x] =
          p[2] | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[0]) << 16) | 0xFF000000u;
  }
  return img;
}

}  // namespace qv::platform::rc
