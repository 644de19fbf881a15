// decode_fuzz_seeds FOLDER: writes a few valid inputs of the decoder's fuzz
// target: short jobs of the real writers (protocol A's resident-program block
// cut to an empty body, which the decoder takes, so mutations reach the
// page) and hand-coded swaths for the expanders.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "decode_fuzz_input.h"
#include "formatter/formatter_api.h"
#include "formatter_job.h"
#include "support/job_builder.h"
#include "support/job_builder_b.h"

namespace {

using namespace qv::decode;
using namespace qv::decode::fuzzing;
using testing::Bytes;
using testing::Dot;
using testing::JobBuilder;
using testing::JobSettings;
using testing::JobBuilderB;
using testing::JobSettingsB;
using testing::SwathSpec;
using testing::SwathSpecB;

constexpr size_t kHeaderBytes = 32, kUnitBytes = 8;
constexpr size_t kBlockLengthAt = 4, kBlockLengthBytes = 4, kBlockHeadBytes = 8, kBlockTailBytes = 4;

// The job with its resident-program block replaced by one of no body: the
// same escape and letters, a length of 0 and a sum of 0.
Bytes withEmptyProgram(const Bytes& s) {
  const size_t at = kHeaderBytes + kUnitBytes;
  const uint8_t* len = s.data() + at + kBlockLengthAt;
  const size_t body = size_t{len[0]} << 24 | size_t{len[1]} << 16 | size_t{len[2]} << 8 | len[3];
  Bytes out(s.begin(), s.begin() + static_cast<ptrdiff_t>(at + kBlockLengthAt));
  out.insert(out.end(), kBlockLengthBytes + kBlockTailBytes, 0);
  out.insert(out.end(), s.begin() + static_cast<ptrdiff_t>(at + kBlockHeadBytes + body + kBlockTailBytes), s.end());
  return out;
}

struct StreamSeed {
  const char* name;
  JobSettings job;
  uint8_t resolutionIndex;
  std::vector<SwathSpec> swaths;
};

// A short page of a three-group model (rj, rn, rt) through the formatter
// exports: a few random lines, so its swaths (compressed or raw, both
// directions) stay small.
DWORD appendOutput(void* context, const BYTE* data, DWORD length) {
  auto* out = static_cast<Bytes*>(context);
  out->insert(out->end(), data, data + length);
  return length;
}

Bytes threeGroupPage(qv::ModelId id, BYTE quality, BYTE planes, BYTE compress, std::mt19937& rng) {
  const qv::ModelDescriptor& m = qv::model(id);
  constexpr WORD kWidth = 48;  // 1/300 inch
  constexpr DWORD kLines = 40;
  Bytes stream;
  DVDATAREC r = {};
  r.pfnOutput = appendOutput;
  r.pOutputContext = &stream;
  r.wSwathWidth = kWidth;
  r.dwBottomRasterLineNumber = kLines;
  r.dwPaperWidth = 2550;
  r.bQuality = quality;
  r.bColorPlanes = planes;
  r.bBitsPerPixel = 1;
  r.bCompress = compress;
  r.bVerticalAdj = 8;
  r.bHorizontalAdj = 5;
  r.bColorBidiAlign = r.bMonoBidiAlign = 10;
  if (qv::formatter::FCStartDoc(m, &r) != 1 || qv::formatter::FCStartPage(m, &r) != 1) return {};
  static constexpr BYTE kMultiplier[] = {1, 1, 2, 4, 4, 8};
  const DWORD rowBytes = DWORD{kWidth} * kMultiplier[quality] / 8;
  Bytes line(size_t{rowBytes} * planes);
  for (DWORD y = 0; y < kLines; y += 3) {
    for (uint8_t& b : line) b = rng() % 3 == 0 ? static_cast<uint8_t>(rng()) : 0;
    qv::formatter::FCOutputStrip(m, &r, line.data(), y, 0, rowBytes);
  }
  qv::formatter::FCEndPage(m, &r);
  qv::formatter::FCEndDoc(m, &r);
  return stream;
}

bool write(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: decode_fuzz_seeds FOLDER\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    std::fprintf(stderr, "decode_fuzz_seeds: cannot make %s: %s\n", argv[1], ec.message().c_str());
    return 1;
  }

  const StreamSeed streams[] = {
      {"stream_600_colour_black", {qv::ModelId::kf, 0, 1, 12}, 1, {{1, 250, 1}, {2, 260, 2}}},
      {"stream_1200_id1_raw", {qv::ModelId::kd, 1, 2, 12, 0, 0, 10, 10, 7, 7, false, {}, false}, 2,
       {{1, 500, 2, 1}, {2, 520, 1, 0}}},
      {"stream_300_photo", {qv::ModelId::kd, 2, 0, 15}, 0, {{5, 262, 2}}},
  };
  std::mt19937 rng(5);
  for (const StreamSeed& seed : streams) {
    JobBuilder job(seed.job);
    std::vector<std::set<Dot>> dots;
    for (const SwathSpec& s : seed.swaths) dots.push_back(job.randomDots(s, rng, 40));
    Bytes input = {kStreamInput, static_cast<uint8_t>(seed.job.model == qv::ModelId::kf ? 1 : 0), seed.job.printerId,
                   seed.resolutionIndex, 0};
    const Bytes stream = withEmptyProgram(job.build(seed.swaths, dots));
    input.insert(input.end(), stream.begin(), stream.end());
    if (!write(dir / seed.name, input)) {
      std::fprintf(stderr, "decode_fuzz_seeds: cannot write %s\n", seed.name);
      return 1;
    }
  }

  // Protocol B: compressed colour and black in both directions at 600 dpi,
  // raw 1200-dpi sub-rows.
  struct StreamSeedB {
    const char* name;
    JobSettingsB job;
    uint8_t resolutionIndex;
    std::vector<SwathSpecB> swaths;
  };
  const StreamSeedB streamsB[] = {
      {"stream_b_600", {}, 1, {{1, 200, 1}, {2, 230, 2}}},
      {"stream_b_1200_raw", {.resolutionCode = 2, .compress = false, .lineBytes = 1200}, 2, {{1, 300, 2, 1}, {2, 335, 1}}},
  };
  for (const StreamSeedB& seed : streamsB) {
    JobBuilderB job(seed.job);
    std::vector<std::set<Dot>> dots;
    for (const SwathSpecB& s : seed.swaths) dots.push_back(job.randomDots(s, rng, 40));
    Bytes input = {kStreamInput, kModelRh, 0, seed.resolutionIndex, 0};
    const Bytes stream = job.build(seed.swaths, dots);
    input.insert(input.end(), stream.begin(), stream.end());
    if (!write(dir / seed.name, input)) {
      std::fprintf(stderr, "decode_fuzz_seeds: cannot write %s\n", seed.name);
      return 1;
    }
  }
  // Protocol B2: 300-dpi colour and black, 600-dpi colour raw, 2400-dpi black.
  struct StreamSeedB2 {
    const char* name;
    BYTE quality, planes, compress;
    uint8_t resolutionIndex;
  };
  const StreamSeedB2 streamsB2[] = {
      {"stream_b2_300", 0, 4, 1, 0}, {"stream_b2_600_raw", 2, 3, 0, 1}, {"stream_b2_2400_black", 5, 1, 1, 3}};
  for (const StreamSeedB2& seed : streamsB2) {
    const Bytes stream = threeGroupPage(qv::ModelId::rj, seed.quality, seed.planes, seed.compress, rng);
    Bytes input = {kStreamInput, kModelRj, 0, seed.resolutionIndex, 0};
    input.insert(input.end(), stream.begin(), stream.end());
    if (stream.empty() || !write(dir / seed.name, input)) {
      std::fprintf(stderr, "decode_fuzz_seeds: cannot make %s\n", seed.name);
      return 1;
    }
  }
  // Protocol A2 (rn and rt, one writer): the resident-program block emptied
  // as for protocol A; 300-dpi colour and black, 600-dpi colour raw,
  // 1200-dpi black, 2400-dpi colour and black.
  struct StreamSeedA2 {
    const char* name;
    uint8_t model;
    BYTE quality, planes, compress;
    uint8_t resolutionIndex;
  };
  const StreamSeedA2 streamsA2[] = {{"stream_a2_300", kModelRn, 0, 4, 1, 0},
                                    {"stream_a2_600_raw", kModelRt, 2, 3, 0, 1},
                                    {"stream_a2_1200_black", kModelRt, 3, 1, 1, 2},
                                    {"stream_a2_2400", kModelRn, 5, 4, 1, 3}};
  for (const StreamSeedA2& seed : streamsA2) {
    const qv::ModelId id = seed.model == kModelRn ? qv::ModelId::rn : qv::ModelId::rt;
    const Bytes stream = threeGroupPage(id, seed.quality, seed.planes, seed.compress, rng);
    Bytes input = {kStreamInput, seed.model, 0, seed.resolutionIndex, 0};
    if (!stream.empty()) {
      const Bytes small = withEmptyProgram(stream);
      input.insert(input.end(), small.begin(), small.end());
    }
    if (stream.empty() || !write(dir / seed.name, input)) {
      std::fprintf(stderr, "decode_fuzz_seeds: cannot make %s\n", seed.name);
      return 1;
    }
  }
  // One word group of zeros, right to left: its flag word alone.
  const Bytes words = {kWordsInput, 1, 0, 1, 0xFF, 0xFF, 0xFF, 0xBF};
  if (!write(dir / "words_zero_group", words)) {
    std::fprintf(stderr, "decode_fuzz_seeds: cannot write words_zero_group\n");
    return 1;
  }

  // Two 8-byte groups: all zero (zero mode, every bit), then eight 11s
  // (repeat mode: the first a literal, seven repeats).
  const Bytes groups = {kGroupsInput, 8, 0, 2, 0x80, 0, 0, 0xFF, 0x40, 0, 0, 0x7F, 0x11};
  if (!write(dir / "groups_zero_and_repeat", groups)) {
    std::fprintf(stderr, "decode_fuzz_seeds: cannot write groups_zero_and_repeat\n");
    return 1;
  }
  // The same two groups in the even-literal form: the odd literal's filler.
  const Bytes evenGroups = {kGroupsInput, 8 | kEvenLiteralsBit, 0, 2, 0x80, 0, 0, 0xFF, 0x40, 0, 0, 0x7F, 0x11, 0x00};
  if (!write(dir / "groups_even_literals", evenGroups)) {
    std::fprintf(stderr, "decode_fuzz_seeds: cannot write groups_even_literals\n");
    return 1;
  }
  return 0;
}
