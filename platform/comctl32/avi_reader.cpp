#include "comctl32/avi_reader.h"

#include <cstring>
#include <optional>

namespace qv::platform::avi {
namespace {

constexpr size_t kChunkHeader = 8;  // four-character id, 32-bit size
constexpr size_t kListType = 4;
constexpr size_t kMainHeaderBytes = 40;  // what is read of "avih"
constexpr size_t kMainHeaderWidthAt = 32;
constexpr size_t kMainHeaderHeightAt = 36;
constexpr size_t kInfoHeaderBytes = 40;
constexpr size_t kPaletteEntryBytes = 4;
constexpr uint32_t kBiRgb = 0;
constexpr int kMaxListDepth = 4;

uint32_t u32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
uint16_t u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
bool is(const uint8_t* p, const char* id) { return std::memcmp(p, id, 4) == 0; }
std::string idText(const uint8_t* p) {
  std::string s;
  for (int i = 0; i < 4; ++i) s += (p[i] >= 0x20 && p[i] < 0x7F) ? static_cast<char>(p[i]) : '?';
  return s;
}

struct Span {
  const uint8_t* data;
  size_t size;
};

// The chunks of a span, each bounded by it.
class Chunks {
 public:
  explicit Chunks(Span s) : span_(s) {}
  // The next chunk, or nothing at the end; `error` is set when a chunk
  // claims more than is left.
  std::optional<std::pair<const uint8_t*, Span>> next(std::string& error) {
    const size_t left = span_.size - at_;
    if (left < kChunkHeader) {
      if (left != 0 && left != 1) error = "a chunk header is cut after " + std::to_string(left) + " bytes";
      return std::nullopt;
    }
    const uint8_t* head = span_.data + at_;
    const uint64_t size = u32(head + 4);
    if (size > left - kChunkHeader) {
      error = "chunk \"" + idText(head) + "\" declares " + std::to_string(size) + " bytes, " +
              std::to_string(left - kChunkHeader) + " are left";
      return std::nullopt;
    }
    at_ += kChunkHeader + static_cast<size_t>(size);
    if (size % 2 && at_ < span_.size) ++at_;
    return std::make_pair(head, Span{head + kChunkHeader, static_cast<size_t>(size)});
  }

 private:
  Span span_;
  size_t at_ = 0;
};

struct Format {
  uint32_t width = 0, height = 0;
  bool topDown = false;
  uint16_t bits = 0;
  std::vector<uint8_t> palette;  // 4 bytes an entry: blue, green, red, 0
  bool seen = false;
};

bool readFormat(Span s, Format& f, std::string& error) {
  if (s.size < kInfoHeaderBytes) {
    error = "the stream format has " + std::to_string(s.size) + " bytes, fewer than 40";
    return false;
  }
  const int32_t width = static_cast<int32_t>(u32(s.data + 4));
  const int32_t height = static_cast<int32_t>(u32(s.data + 8));
  f.bits = u16(s.data + 14);
  const uint32_t compression = u32(s.data + 16);
  const uint32_t used = u32(s.data + 32);
  const int64_t absHeight = height < 0 ? -static_cast<int64_t>(height) : height;
  if (width <= 0 || absHeight == 0 || static_cast<uint64_t>(width) > kMaxSide ||
      static_cast<uint64_t>(absHeight) > kMaxSide) {
    error = "frame size " + std::to_string(width) + " x " + std::to_string(height) + " is outside 1 to 4096";
    return false;
  }
  if (compression != kBiRgb) {
    error = "compression " + std::to_string(compression) + " is not uncompressed bitmaps";
    return false;
  }
  if (f.bits != 8 && f.bits != 24 && f.bits != 32) {
    error = std::to_string(f.bits) + " bits a pixel are not read (8, 24 or 32)";
    return false;
  }
  f.width = static_cast<uint32_t>(width);
  f.height = static_cast<uint32_t>(absHeight);
  f.topDown = height < 0;
  if (f.bits == 8) {
    const uint64_t entries = used ? used : 256;
    const uint32_t headerSize = u32(s.data);
    if (entries > 256 || headerSize < kInfoHeaderBytes || headerSize > s.size ||
        entries * kPaletteEntryBytes > s.size - headerSize) {
      error = "the palette of " + std::to_string(entries) + " entries does not fit the stream format";
      return false;
    }
    f.palette.assign(s.data + headerSize, s.data + headerSize + entries * kPaletteEntryBytes);
    f.palette.resize(256 * kPaletteEntryBytes, 0);
  }
  f.seen = true;
  return true;
}

bool readFrame(Span s, const Format& f, Clip& clip, std::string& error) {
  const uint64_t stride = (static_cast<uint64_t>(f.width) * f.bits + 31) / 32 * 4;
  const uint64_t need = stride * f.height;
  if (s.size < need) {
    error = "frame " + std::to_string(clip.frames.size()) + " has " + std::to_string(s.size) + " bytes, " +
            std::to_string(need) + " are needed";
    return false;
  }
  if (clip.frames.size() >= kMaxFrames) {
    error = "more than " + std::to_string(kMaxFrames) + " frames";
    return false;
  }
  const uint64_t decoded = static_cast<uint64_t>(f.width) * f.height * 4;
  if (decoded * (clip.frames.size() + 1) > kMaxDecodedBytes) {
    error = "the frames decode to more than " + std::to_string(kMaxDecodedBytes) + " bytes";
    return false;
  }
  std::vector<uint8_t> out(static_cast<size_t>(decoded));
  for (uint32_t y = 0; y < f.height; ++y) {
    const uint8_t* row = s.data + stride * (f.topDown ? y : f.height - 1 - y);
    uint8_t* to = out.data() + static_cast<size_t>(y) * f.width * 4;
    for (uint32_t x = 0; x < f.width; ++x, to += 4) {
      const uint8_t* from = f.bits == 8 ? f.palette.data() + row[x] * kPaletteEntryBytes : row + x * (f.bits / 8);
      to[0] = from[0];
      to[1] = from[1];
      to[2] = from[2];
      to[3] = 0;
    }
  }
  clip.frames.push_back(std::move(out));
  return true;
}

bool isFrameChunk(const uint8_t* id) { return id[0] == '0' && id[1] == '0' && id[2] == 'd' && (id[3] == 'b' || id[3] == 'c'); }

bool readMovie(Span s, const Format& f, Clip& clip, std::string& error, int depth) {
  if (depth > kMaxListDepth) {
    error = "lists nest deeper than " + std::to_string(kMaxListDepth);
    return false;
  }
  Chunks chunks(s);
  while (auto c = chunks.next(error)) {
    const auto& [id, body] = *c;
    if (isFrameChunk(id)) {
      if (!readFrame(body, f, clip, error)) return false;
    } else if (is(id, "LIST") && body.size >= kListType && is(body.data, "rec ")) {
      if (!readMovie({body.data + kListType, body.size - kListType}, f, clip, error, depth + 1)) return false;
    }
  }
  return error.empty();
}

bool readStreamList(Span s, Format& f, std::string& error) {
  Chunks chunks(s);
  bool video = false;
  while (auto c = chunks.next(error)) {
    const auto& [id, body] = *c;
    if (is(id, "strh")) {
      if (body.size < 4) {
        error = "the stream header has " + std::to_string(body.size) + " bytes";
        return false;
      }
      video = is(body.data, "vids");
    } else if (is(id, "strf") && video && !f.seen) {
      if (!readFormat(body, f, error)) return false;
    }
  }
  return error.empty();
}

bool readHeaderList(Span s, Clip& clip, Format& f, std::string& error) {
  Chunks chunks(s);
  bool main = false;
  while (auto c = chunks.next(error)) {
    const auto& [id, body] = *c;
    if (is(id, "avih")) {
      if (body.size < kMainHeaderBytes) {
        error = "the main header has " + std::to_string(body.size) + " bytes, fewer than 40";
        return false;
      }
      clip.microsPerFrame = u32(body.data);
      clip.width = u32(body.data + kMainHeaderWidthAt);
      clip.height = u32(body.data + kMainHeaderHeightAt);
      main = true;
    } else if (is(id, "LIST") && body.size >= kListType && is(body.data, "strl")) {
      if (!readStreamList({body.data + kListType, body.size - kListType}, f, error)) return false;
    }
  }
  if (!error.empty()) return false;
  if (!main) error = "the clip has no main header";
  else if (!f.seen) error = "the clip has no video stream of uncompressed bitmaps";
  return error.empty();
}

}  // namespace

ReadResult readClip(const uint8_t* data, size_t size) {
  ReadResult r;
  if (!data || size < kChunkHeader + kListType || !is(data, "RIFF") || !is(data + kChunkHeader, "AVI ")) {
    r.error = "not a RIFF AVI file";
    return r;
  }
  const uint64_t riffSize = u32(data + 4);
  if (riffSize < kListType || riffSize > size - kChunkHeader) {
    r.error = "the RIFF chunk declares " + std::to_string(riffSize) + " bytes, " + std::to_string(size - kChunkHeader) +
              " are there";
    return r;
  }
  Format f;
  bool movie = false;
  Chunks chunks({data + kChunkHeader + kListType, static_cast<size_t>(riffSize) - kListType});
  while (auto c = chunks.next(r.error)) {
    const auto& [id, body] = *c;
    if (!is(id, "LIST") || body.size < kListType) continue;
    const Span inner{body.data + kListType, body.size - kListType};
    if (is(body.data, "hdrl")) {
      if (!readHeaderList(inner, r.clip, f, r.error)) return r;
    } else if (is(body.data, "movi")) {
      if (!f.seen) {
        r.error = "the frames come before the stream format";
        return r;
      }
      if (!readMovie(inner, f, r.clip, r.error, 0)) return r;
      movie = true;
    }
  }
  if (!r.error.empty()) return r;
  if (!movie || r.clip.frames.empty()) {
    r.error = "the clip has no frames";
    return r;
  }
  // The stream's own format is what the frames hold.
  r.clip.width = f.width;
  r.clip.height = f.height;
  return r;
}

}  // namespace qv::platform::avi
