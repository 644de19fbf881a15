#include "avi_writer.h"

#include <algorithm>
#include <map>
#include <string>

namespace qv::tools::avi {
namespace {

class Out {
 public:
  void id(const char* fourCc) { bytes_.insert(bytes_.end(), fourCc, fourCc + 4); }
  void u32(uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  void u16(uint16_t v) {
    bytes_.push_back(static_cast<uint8_t>(v));
    bytes_.push_back(static_cast<uint8_t>(v >> 8));
  }
  void zeros(size_t n) { bytes_.insert(bytes_.end(), n, 0); }
  void raw(const std::vector<uint8_t>& b) { bytes_.insert(bytes_.end(), b.begin(), b.end()); }
  // Opens a chunk (or a list with its type); close() writes its size.
  size_t open(const char* fourCc, const char* listType = nullptr) {
    id(fourCc);
    const size_t at = bytes_.size();
    u32(0);
    if (listType) id(listType);
    return at;
  }
  void close(size_t at) {
    const uint32_t size = static_cast<uint32_t>(bytes_.size() - at - 4);
    for (int i = 0; i < 4; ++i) bytes_[at + i] = static_cast<uint8_t>(size >> (8 * i));
    if (size % 2) bytes_.push_back(0);
  }
  std::vector<uint8_t> take() { return std::move(bytes_); }

 private:
  std::vector<uint8_t> bytes_;
};

}  // namespace

std::vector<uint8_t> writeClip(const ClipSpec& spec, const std::vector<Frame>& frames) {
  std::map<uint32_t, uint8_t> palette;
  if (spec.bits == 8)
    for (const Frame& f : frames)
      for (uint32_t p : f)
        if (!palette.count(p) && palette.size() < 256) palette.emplace(p, static_cast<uint8_t>(palette.size()));
  const uint32_t stride = (spec.width * spec.bits + 31) / 32 * 4;
  const uint32_t frameBytes = stride * spec.height;

  Out o;
  const size_t riff = o.open("RIFF", "AVI ");
  const size_t hdrl = o.open("LIST", "hdrl");
  const size_t avih = o.open("avih");
  o.u32(spec.microsPerFrame);
  o.u32(0);
  o.u32(0);
  o.u32(0x10);  // has an index
  o.u32(static_cast<uint32_t>(frames.size()));
  o.u32(0);
  o.u32(1);
  o.u32(frameBytes);
  o.u32(spec.width);
  o.u32(spec.height);
  o.zeros(16);
  o.close(avih);
  const size_t strl = o.open("LIST", "strl");
  const size_t strh = o.open("strh");
  o.id("vids");
  o.id("DIB ");
  o.u32(0);
  o.u16(0);
  o.u16(0);
  o.u32(0);
  o.u32(spec.microsPerFrame);  // scale / rate = seconds per frame
  o.u32(1000000);
  o.u32(0);
  o.u32(static_cast<uint32_t>(frames.size()));
  o.u32(frameBytes);
  o.u32(0xFFFFFFFFu);
  o.u32(0);
  o.u16(0);
  o.u16(0);
  o.u16(static_cast<uint16_t>(spec.width));
  o.u16(static_cast<uint16_t>(spec.height));
  o.close(strh);
  const size_t strf = o.open("strf");
  o.u32(40);
  o.u32(spec.width);
  o.u32(spec.height);  // bottom-up
  o.u16(1);
  o.u16(spec.bits);
  o.u32(0);  // uncompressed
  o.u32(frameBytes);
  o.u32(0);
  o.u32(0);
  o.u32(spec.bits == 8 ? static_cast<uint32_t>(palette.size()) : 0);
  o.u32(0);
  if (spec.bits == 8) {
    std::vector<uint32_t> entries(palette.size());
    for (const auto& [colour, index] : palette) entries[index] = colour;
    for (uint32_t c : entries) o.u32(c & 0xFFFFFF);  // blue, green, red, 0 in memory
  }
  o.close(strf);
  o.close(strl);
  o.close(hdrl);
  const size_t movi = o.open("LIST", "movi");
  for (const Frame& f : frames) {
    std::vector<uint8_t> bits(frameBytes, 0);
    for (uint32_t y = 0; y < spec.height; ++y) {
      uint8_t* row = bits.data() + static_cast<size_t>(spec.height - 1 - y) * stride;
      for (uint32_t x = 0; x < spec.width; ++x) {
        const uint32_t p = f[static_cast<size_t>(y) * spec.width + x];
        if (spec.bits == 8) {
          row[x] = palette.count(p) ? palette[p] : 0;
        } else {
          row[3 * x] = static_cast<uint8_t>(p);
          row[3 * x + 1] = static_cast<uint8_t>(p >> 8);
          row[3 * x + 2] = static_cast<uint8_t>(p >> 16);
        }
      }
    }
    const size_t chunk = o.open("00db");
    o.raw(bits);
    o.close(chunk);
  }
  o.close(movi);
  o.close(riff);
  return o.take();
}

}  // namespace qv::tools::avi
