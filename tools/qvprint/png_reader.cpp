// PNG images through libpng's row interface: any colour type and depth
// becomes 8-bit RGB (expand, 16-bit scaled down, grey to RGB), and any
// transparency is laid over white paper here.
//
// A plain PNG is decoded one row per readRow. An Adam7-interlaced PNG only
// has complete rows after its last pass, so it is decoded whole on open,
// within kMaxInterlacedImageBytes.
//
// A plain 8-bit RGB or RGBA PNG, a photo's layout, needs none of libpng's
// transforms: libpng reads its header, and its image data is taken from
// there chunk by chunk, checked, inflated by ISA-L (more than twice zlib's
// speed, and inflating is most of a photo's decoding) and unfiltered here.
#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>
#include <png.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "image_reader.h"

namespace qv::qvprint {
namespace {

constexpr std::array<uint8_t, 8> kPngSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr size_t kRgb = 3, kRgba = 4;
// Deflate packs at most 1032 bytes into one; a file holding fewer
// compressed bytes than that allows cannot hold the image it claims.
constexpr uint64_t kMaxDeflateRatio = 1032;
// Chunk layout: 4-byte big-endian length, 4-byte type, data, 4-byte CRC.
constexpr uint64_t kChunkHeaderBytes = 8, kChunkCrcBytes = 4;
constexpr uint32_t kMaxChunkLength = 0x7FFFFFFF;

// The IEND chunk: no data, its type, and the CRC of that type.
constexpr std::array<uint8_t, 12> kIendChunk{0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
constexpr std::array<uint8_t, 4> kIdat{'I', 'D', 'A', 'T'}, kIend{'I', 'E', 'N', 'D'};
// Ancillary chunks libpng would read into memory, each name ending in a zero.
constexpr png_byte kUnusedChunks[] = "tEXt\0zTXt\0iTXt\0iCCP\0sPLT\0eXIf\0pCAL\0sCAL";
constexpr int kUnusedChunkCount = sizeof kUnusedChunks / 5;
// Compressed bytes read at a time: a few image data chunks as encoders write them.
constexpr size_t kImageDataReadBytes = size_t{64} << 10;

uint32_t bigEndian32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

#if defined(__SSE2__)
// The average and Paeth filters predict each byte from the one a pixel to
// its left, already unfiltered, so a row is a chain of pixels: each pixel's
// channels are done at once in 16-bit lanes, choosing without branches
// (photo noise makes Paeth's choices unpredictable). A pixel is loaded as 4
// bytes, so both rows carry a byte of padding past their end; only `Bpp`
// bytes are stored.
inline __m128i loadPixel(const uint8_t* p) {
  uint32_t bytes;
  std::memcpy(&bytes, p, sizeof bytes);
  return _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(bytes)), _mm_setzero_si128());
}

template <size_t Bpp>
inline void storePixel(uint8_t* p, __m128i lanes) {
  const auto bytes = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(lanes, lanes)));
  std::memcpy(p, &bytes, Bpp);
}

template <size_t Bpp>
void unfilterAverage(uint8_t* row, const uint8_t* prior, size_t n) {
  const __m128i byteMask = _mm_set1_epi16(0xFF);
  __m128i left = _mm_setzero_si128();
  for (size_t i = 0; i < n; i += Bpp) {
    const __m128i up = loadPixel(prior + i), raw = loadPixel(row + i);
    left = _mm_and_si128(_mm_add_epi16(raw, _mm_srli_epi16(_mm_add_epi16(left, up), 1)), byteMask);
    storePixel<Bpp>(row + i, left);
  }
}

template <size_t Bpp>
void unfilterPaeth(uint8_t* row, const uint8_t* prior, size_t n) {
  const __m128i zero = _mm_setzero_si128(), byteMask = _mm_set1_epi16(0xFF);
  const auto abs16 = [&](__m128i v) { return _mm_max_epi16(v, _mm_sub_epi16(zero, v)); };
  const auto select = [](__m128i mask, __m128i yes, __m128i no) {
    return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
  };
  __m128i left = zero, upLeft = zero;
  for (size_t i = 0; i < n; i += Bpp) {
    const __m128i up = loadPixel(prior + i), raw = loadPixel(row + i);
    // With p = left + up - upLeft: |p - left| = |up - upLeft|, |p - up| =
    // |left - upLeft|, |p - upLeft| the sum of those two differences.
    const __m128i upDiff = _mm_sub_epi16(up, upLeft), leftDiff = _mm_sub_epi16(left, upLeft);
    const __m128i pa = abs16(upDiff), pb = abs16(leftDiff), pc = abs16(_mm_add_epi16(leftDiff, upDiff));
    const __m128i upOrUpLeft = select(_mm_cmpgt_epi16(pb, pc), upLeft, up);
    const __m128i predictor = select(_mm_cmpgt_epi16(pa, _mm_min_epi16(pb, pc)), upOrUpLeft, left);
    left = _mm_and_si128(_mm_add_epi16(raw, predictor), byteMask);
    storePixel<Bpp>(row + i, left);
    upLeft = up;
  }
}
#endif

// A byte past each row's end for the loads above.
constexpr size_t kRowPadding = 1;

// Undoes a row's filter in place, against the row above (zeros above the
// first); `bpp` bytes per pixel. False for a filter type the format lacks.
bool unfilterRow(uint8_t filter, uint8_t* row, const uint8_t* prior, size_t n, size_t bpp) {
#if defined(__SSE2__)
  if (filter == 3 && bpp == 3) return unfilterAverage<3>(row, prior, n), true;
  if (filter == 3 && bpp == 4) return unfilterAverage<4>(row, prior, n), true;
  if (filter == 4 && bpp == 3) return unfilterPaeth<3>(row, prior, n), true;
  if (filter == 4 && bpp == 4) return unfilterPaeth<4>(row, prior, n), true;
#endif
  switch (filter) {
    case 0:
      return true;
    case 1:
      for (size_t i = bpp; i < n; ++i) row[i] = static_cast<uint8_t>(row[i] + row[i - bpp]);
      return true;
    case 2:
      for (size_t i = 0; i < n; ++i) row[i] = static_cast<uint8_t>(row[i] + prior[i]);
      return true;
    case 3:
      for (size_t i = 0; i < bpp; ++i) row[i] = static_cast<uint8_t>(row[i] + (prior[i] >> 1));
      for (size_t i = bpp; i < n; ++i) row[i] = static_cast<uint8_t>(row[i] + ((row[i - bpp] + prior[i]) >> 1));
      return true;
    case 4:
      for (size_t i = 0; i < bpp; ++i) row[i] = static_cast<uint8_t>(row[i] + prior[i]);
      for (size_t i = bpp; i < n; ++i) {
        const int a = row[i - bpp], b = prior[i], c = prior[i - bpp];
        const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
        const int predictor = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
        row[i] = static_cast<uint8_t>(row[i] + predictor);
      }
      return true;
    default:
      return false;
  }
}

std::string inflateFailure(int code) {
  switch (code) {
    case ISAL_INVALID_BLOCK: return "invalid deflate block";
    case ISAL_INVALID_SYMBOL: return "invalid deflate symbol";
    case ISAL_INVALID_LOOKBACK: return "invalid distance too far back";
    case ISAL_INVALID_WRAPPER: return "incorrect zlib header";
    case ISAL_INCORRECT_CHECKSUM: return "incorrect data check";
    case ISAL_NEED_DICT: return "zlib stream wants a preset dictionary";
    case ISAL_UNSUPPORTED_METHOD: return "unknown compression method";
    default: return "inflate failed (" + std::to_string(code) + ")";
  }
}

bool endsWithIend(ByteInput& in) {
  const uint64_t size = in.remaining();
  if (size < kPngSignature.size() + kIendChunk.size() || !in.skip(size - kIendChunk.size())) return false;
  std::array<uint8_t, kIendChunk.size()> tail{};
  return in.read(tail.data(), tail.size()) == tail.size() && tail == kIendChunk;
}

// Alpha over white, rounded.
inline uint8_t overWhite(uint32_t v, uint32_t alpha) {
  return static_cast<uint8_t>((v * alpha + 255u * (255u - alpha) + 127u) / 255u);
}

void rgbaOverWhite(const uint8_t* in, uint8_t* out, uint32_t pixels) {
  for (uint32_t i = 0; i < pixels; ++i, in += kRgba, out += kRgb) {
    const uint32_t a = in[3];
    out[0] = overWhite(in[0], a);
    out[1] = overWhite(in[1], a);
    out[2] = overWhite(in[2], a);
  }
}

// Everything the reader changes after a setjmp lives in the object, reached
// through `this`, so nothing is indeterminate after a longjmp; functions
// that call setjmp own no objects with destructors.
class PngReader final : public ImageSource {
 public:
  PngReader(std::unique_ptr<ByteInput> input, const std::string& name) : in_(std::move(input)), name_(name) {}
  ~PngReader() override { png_destroy_read_struct(&png_, info_ ? &info_ : nullptr, nullptr); }

  Status open() {
    std::array<uint8_t, kPngSignature.size()> signature{};
    const size_t got = in_->read(signature.data(), signature.size());
    if (got == signature.size() && signature != kPngSignature) return Error{name_ + ": not a PNG or PPM (P6/P3) image"};
    if (got != signature.size()) return Error{name_ + ": truncated PNG: file ends inside the signature"};
    png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, this, &onError, &onWarning);
    if (png_) info_ = png_create_info_struct(png_);
    if (!png_ || !info_) return Error{name_ + ": out of memory reading PNG"};
    if (!readHeader()) return failure();
    if (interlaced_ && !readInterlaced()) return failure();
    return {};
  }

  Status readRow(uint8_t* rgb) override {
    if (failed_) return failure();
    if (row_ >= height_) {
      error_ = "no rows left in the image";
      failed_ = true;
      return failure();
    }
    if (interlaced_) {
      const uint8_t* src = whole_.data() + size_t{row_} * width_ * channels_;
      if (channels_ == kRgba) rgbaOverWhite(src, rgb, width_);
      else std::memcpy(rgb, src, size_t{width_} * kRgb);
    } else if (data_) {
      if (!readDataRow(rgb)) return failure();
    } else if (channels_ == kRgba) {
      if (!readOneRow(rowBuffer_.data())) return failure();
      rgbaOverWhite(rowBuffer_.data(), rgb, width_);
    } else if (!readOneRow(rgb)) {
      return failure();
    }
    ++row_;
    return {};
  }

 private:
  static void onError(png_structp png, png_const_charp message) {
    auto* r = static_cast<PngReader*>(png_get_error_ptr(png));
    if (r->error_.empty()) r->error_ = std::string("bad PNG: ") + message;
    png_longjmp(png, 1);
  }
  static void onWarning(png_structp, png_const_charp) {}
  static void readBytes(png_structp png, png_bytep out, size_t count) {
    auto* r = static_cast<PngReader*>(png_get_io_ptr(png));
    if (r->in_->read(out, count) != count) {
      r->error_ = r->in_->failure().empty() ? "truncated PNG: file ends inside a chunk" : r->in_->failure();
      png_longjmp(png, 1);
    }
    // libpng reads each chunk's length and type in one piece; the last such
    // read before the pixels is the first image data chunk's.
    if (count == kChunkHeaderBytes) std::memcpy(r->lastChunkHeader_.data(), out, kChunkHeaderBytes);
  }

  Error failure() {
    failed_ = true;
    if (named_) return Error{error_};
    return Error{name_ + ": " + (error_.empty() ? std::string("bad PNG") : error_)};
  }
  bool refuse(const std::string& message) {
    error_ = message;
    named_ = true;
    return false;
  }

  bool readHeader() {
    if (setjmp(png_jmpbuf(png_))) return false;
    png_set_read_fn(png_, this, &readBytes);
    png_set_sig_bytes(png_, static_cast<int>(kPngSignature.size()));
    // Every image data chunk's CRC already covers each of its bytes; the
    // stream's own checksum over the same bytes again is a twentieth of
    // the decoding thread's time on a photo.
    png_set_option(png_, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
    // Text, profiles, suggested palettes and the like go unused by a print,
    // and libpng would hold each whole, up to 2 GiB a chunk: passed over.
    png_set_keep_unknown_chunks(png_, PNG_HANDLE_CHUNK_NEVER, kUnusedChunks, kUnusedChunkCount);
    png_read_info(png_, info_);  // up to the first image data; no pixel memory yet
    const png_uint_32 width = png_get_image_width(png_, info_);
    const png_uint_32 height = png_get_image_height(png_, info_);
    if (Status st = checkImageSize(width, height, name_); !st) return refuse(st.error());
    width_ = width;
    height_ = height;
    // Alpha only when the file has transparency; laid over white per row.
    const bool alpha = (png_get_color_type(png_, info_) & PNG_COLOR_MASK_ALPHA) != 0 ||
                       png_get_valid(png_, info_, PNG_INFO_tRNS) != 0;
    channels_ = alpha ? kRgba : kRgb;
    const bool ownData = png_get_bit_depth(png_, info_) == 8 &&
                         png_get_interlace_type(png_, info_) == PNG_INTERLACE_NONE &&
                         (png_get_color_type(png_, info_) == PNG_COLOR_TYPE_RGB_ALPHA ||
                          (png_get_color_type(png_, info_) == PNG_COLOR_TYPE_RGB && !alpha));
    png_set_expand(png_);
    png_set_scale_16(png_);
    png_set_gray_to_rgb(png_);
    interlaced_ = png_set_interlace_handling(png_) > 1;
    // Row bytes as stored, before the transforms: what the data must inflate to.
    const uint64_t storedBytes = uint64_t{height} * (png_get_rowbytes(png_, info_) + 1);
    png_read_update_info(png_, info_);
    if (png_get_rowbytes(png_, info_) != size_t{width} * channels_)
      return refuse(name_ + ": bad PNG: unsupported pixel layout");
    if (interlaced_) {
      const uint64_t bytes = uint64_t{width} * height * channels_;
      if (bytes > kMaxInterlacedImageBytes)
        return refuse(name_ + ": interlaced " + std::to_string(width) + "x" + std::to_string(height) +
                      " PNG needs " + std::to_string(bytes) + " bytes decoded whole, over the " +
                      std::to_string(kMaxInterlacedImageBytes) +
                      "-byte limit for interlaced images; save it without interlacing");
    }
    if (in_->remaining() < storedBytes / kMaxDeflateRatio)
      return refuse(name_ + ": truncated PNG: " + std::to_string(in_->remaining()) + " bytes left cannot hold the " +
                    std::to_string(width) + "x" + std::to_string(height) + " image's " + std::to_string(storedBytes) +
                    " bytes of data");
    if (ownData && startData()) return true;
    if (channels_ == kRgba && !interlaced_) rowBuffer_.resize(size_t{width} * kRgba);
    return true;
  }

  // The image data from here on is ours: the input stands just past the
  // first image data chunk's length and type. Should libpng not have read
  // that header in one piece, the data stays libpng's.
  bool startData() {
    if (!std::equal(kIdat.begin(), kIdat.end(), lastChunkHeader_.begin() + 4)) return false;
    data_ = std::make_unique<ImageData>();
    isal_inflate_init(&data_->inflate);
    data_->inflate.crc_flag = ISAL_ZLIB;
    data_->compressed.resize(kImageDataReadBytes);
    data_->header = lastChunkHeader_;
    beginChunk();
    const size_t rowBytes = size_t{width_} * channels_ + 1;
    data_->rows[0].assign(rowBytes + kRowPadding, 0);
    data_->rows[1].assign(rowBytes + kRowPadding, 0);  // the row above the first is zeros
    return true;
  }

  bool fail(const std::string& message) {
    error_ = message;
    return false;
  }

  // A chunk's length and type read, its checksum begun.
  bool readChunkHeader() {
    std::array<uint8_t, kChunkHeaderBytes>& header = data_->header;
    if (in_->read(header.data(), header.size()) != header.size()) return fail(cutShort());
    if (bigEndian32(header.data()) > kMaxChunkLength)
      return fail("bad PNG: chunk length " + std::to_string(bigEndian32(header.data())));
    beginChunk();
    return true;
  }
  void beginChunk() {
    data_->chunkLeft = bigEndian32(data_->header.data());
    data_->chunkCrc = crc32_gzip_refl(0, data_->header.data() + 4, 4);
  }
  std::string chunkType() const { return std::string(data_->header.begin() + 4, data_->header.end()); }
  bool chunkIs(const std::array<uint8_t, 4>& type) const {
    return std::equal(type.begin(), type.end(), data_->header.begin() + 4);
  }
  std::string cutShort() const {
    return in_->failure().empty() ? "truncated PNG: file ends inside a chunk" : in_->failure();
  }

  // `count` bytes of the current chunk, into its checksum.
  bool readChunkData(uint8_t* out, size_t count) {
    if (in_->read(out, count) != count) return fail(cutShort());
    data_->chunkCrc = crc32_gzip_refl(data_->chunkCrc, out, count);
    data_->chunkLeft -= static_cast<uint32_t>(count);
    return true;
  }

  // The rest of the current chunk read and its checksum checked; an
  // ancillary chunk's bad checksum only loses the chunk, as libpng has it.
  bool endChunk() {
    while (data_->chunkLeft > 0)
      if (!readChunkData(data_->compressed.data(), std::min<size_t>(data_->chunkLeft, data_->compressed.size())))
        return false;
    std::array<uint8_t, kChunkCrcBytes> crc{};
    if (in_->read(crc.data(), crc.size()) != crc.size()) return fail(cutShort());
    const bool critical = (data_->header[4] & 0x20) == 0;
    if (critical && bigEndian32(crc.data()) != data_->chunkCrc) return fail("bad PNG: " + chunkType() + ": CRC error");
    return true;
  }

  // More compressed bytes from the image data chunks.
  bool readCompressed() {
    while (data_->chunkLeft == 0) {
      if (!endChunk() || !readChunkHeader()) return false;
      if (!chunkIs(kIdat)) return fail("bad PNG: not enough image data");
    }
    const size_t n = std::min<size_t>(data_->chunkLeft, data_->compressed.size());
    if (!readChunkData(data_->compressed.data(), n)) return false;
    data_->inflate.next_in = data_->compressed.data();
    data_->inflate.avail_in = static_cast<uint32_t>(n);
    return true;
  }

  bool inflateStep() {
    const int r = isal_inflate(&data_->inflate);
    if (r == ISAL_DECOMP_OK || r == ISAL_END_INPUT || r == ISAL_OUT_OVERFLOW) return true;
    return fail("bad PNG: IDAT: " + inflateFailure(r));
  }

  // Exactly `count` inflated bytes into `out`.
  bool inflateInto(uint8_t* out, size_t count) {
    inflate_state& z = data_->inflate;
    z.next_out = out;
    z.avail_out = static_cast<uint32_t>(count);
    while (z.avail_out > 0) {
      if (z.block_state == ISAL_BLOCK_FINISH) return fail("bad PNG: not enough image data");
      if (!inflateStep()) return false;
      // The inflater may hold output back from input it has taken: more
      // input only once it has given what it can.
      if (z.avail_out > 0 && z.avail_in == 0 && z.block_state != ISAL_BLOCK_FINISH && !readCompressed()) return false;
    }
    return true;
  }

  bool readDataRow(uint8_t* rgb) {
    std::vector<uint8_t>& row = data_->rows[row_ % 2];
    const std::vector<uint8_t>& above = data_->rows[(row_ + 1) % 2];
    const size_t pixelBytes = size_t{width_} * channels_;
    if (!inflateInto(row.data(), 1 + pixelBytes)) return false;
    if (!unfilterRow(row[0], row.data() + 1, above.data() + 1, pixelBytes, channels_))
      return fail("bad PNG: bad adaptive filter value");
    if (channels_ == kRgba) rgbaOverWhite(row.data() + 1, rgb, width_);
    else std::memcpy(rgb, row.data() + 1, pixelBytes);
    return row_ + 1 < height_ || finishData();
  }

  // After the last row the stream must end, its checksum hold, and the
  // chunks run whole to IEND: a cut or damaged trailer is as bad as a
  // damaged row. Compressed bytes past the image, or image data chunks
  // after the stream's end, are passed over as libpng passes them.
  bool finishData() {
    inflate_state& z = data_->inflate;
    std::array<uint8_t, 4096> spill{};
    while (z.block_state != ISAL_BLOCK_FINISH) {
      z.next_out = spill.data();
      z.avail_out = static_cast<uint32_t>(spill.size());
      if (!inflateStep()) return false;
      if (z.avail_out > 0 && z.avail_in == 0 && z.block_state != ISAL_BLOCK_FINISH && !readCompressed()) return false;
    }
    // Whatever follows in the chunk is passed over, as libpng does.
    data_->inflate.avail_in = 0;
    for (;;) {
      if (!endChunk() || !readChunkHeader()) return false;
      if (chunkIs(kIend)) return endChunk();
      if ((data_->header[4] & 0x20) == 0 && !chunkIs(kIdat)) return fail("bad PNG: " + chunkType() + ": out of place");
    }
  }

  bool readInterlaced() {
    whole_.resize(size_t{width_} * height_ * channels_);
    rows_.resize(height_);
    for (uint32_t y = 0; y < height_; ++y) rows_[y] = whole_.data() + size_t{y} * width_ * channels_;
    if (setjmp(png_jmpbuf(png_))) return false;
    png_read_image(png_, rows_.data());
    png_read_end(png_, nullptr);
    return true;
  }

  bool readOneRow(uint8_t* out) {
    if (setjmp(png_jmpbuf(png_))) return false;
    png_read_row(png_, out, nullptr);
    // The file must hold together to its end: a cut or damaged trailer is
    // as bad as a damaged row.
    if (row_ + 1 == height_) png_read_end(png_, nullptr);
    return true;
  }

  std::unique_ptr<ByteInput> in_;
  std::string name_;
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
  size_t channels_ = kRgb;
  bool interlaced_ = false;
  uint32_t row_ = 0;
  std::vector<uint8_t> rowBuffer_;  // one RGBA row of a plain PNG with transparency
  std::vector<uint8_t> whole_;      // an interlaced PNG, decoded
  std::vector<png_bytep> rows_;
  // A plain 8-bit RGB or RGBA image's data, read past libpng.
  struct ImageData {
    inflate_state inflate;
    std::vector<uint8_t> compressed;
    std::array<uint8_t, kChunkHeaderBytes> header{};  // the current chunk's length and type
    uint32_t chunkLeft = 0;                            // its data bytes not read yet
    uint32_t chunkCrc = 0;                             // over its type and the data read
    std::array<std::vector<uint8_t>, 2> rows;          // filter byte and pixels, this row and the one above
  };
  std::unique_ptr<ImageData> data_;
  std::array<uint8_t, kChunkHeaderBytes> lastChunkHeader_{};
  std::string error_;  // a complete message when `named_`, else one to prefix with the name
  bool named_ = false;
  bool failed_ = false;
};

}  // namespace

Status checkPngFileComplete(const std::string& path) {
  // A file that ends in the IEND chunk was not cut short, as its last bytes
  // show at once; damage further in is found as it is decoded. Any other
  // ending is walked chunk by chunk, to say where the file was cut (or to
  // accept bytes after IEND).
  {
    Expected<std::unique_ptr<ByteInput>> opened = ByteInput::openFile(path);
    if (!opened) return Error{opened.error()};
    if (endsWithIend(**opened)) return {};
  }
  // Front to back, chunk data passed over: a seek and a read for each of
  // thousands of small data chunks cost more than one large buffer.
  Expected<std::unique_ptr<ByteInput>> opened = ByteInput::openFile(path);
  if (!opened) return Error{opened.error()};
  ByteInput& in = **opened;
  const uint64_t size = in.remaining();
  auto cut = [&]() -> Status {
    if (!in.failure().empty()) return Error{path + ": cannot read image: " + in.failure()};
    return Error{path + ": truncated PNG: the file ends at byte " + std::to_string(size) + " without an IEND chunk"};
  };
  uint64_t at = kPngSignature.size();
  if (!in.skip(at)) return cut();
  for (;;) {
    std::array<uint8_t, kChunkHeaderBytes> header{};
    if (in.read(header.data(), header.size()) != header.size()) return cut();
    const uint32_t length = bigEndian32(header.data());
    const std::string type(header.begin() + 4, header.end());
    if (length > kMaxChunkLength)
      return Error{path + ": bad PNG: chunk length " + std::to_string(length) + " at byte " + std::to_string(at)};
    const uint64_t end = at + kChunkHeaderBytes + length + kChunkCrcBytes;
    if (end > size)
      return Error{path + ": truncated PNG: chunk " + type + " at byte " + std::to_string(at) + " runs to byte " +
                   std::to_string(end) + ", past the end of the " + std::to_string(size) + "-byte file"};
    if (type == "IEND") return {};
    if (!in.skip(length + kChunkCrcBytes)) return cut();
    at = end;
  }
}

Expected<std::unique_ptr<ImageSource>> openPng(std::unique_ptr<ByteInput> input, const std::string& name) {
  auto reader = std::make_unique<PngReader>(std::move(input), name);
  if (Status s = reader->open(); !s) return Error{s.error()};
  return std::unique_ptr<ImageSource>(std::move(reader));
}

}  // namespace qv::qvprint
