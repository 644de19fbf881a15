// The decode command on what a job leaves behind: a spool file with its
// start packets, stream, end packet and eject buffer (in either order of the
// tail, or the start packets alone), and the bare stream, on every model;
// a damaged frame or stream fails with the offset in the file.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "decode/spool_file.h"
#include "formatter/formatter_api.h"

#ifndef QV_DECODE_EXE
#define QV_DECODE_EXE "decode"
#endif

namespace qv::decode {
namespace decode_command {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

const Bytes kStartPackets = {0xA5, 0x00, 0x05, 0x40, 0xE0, 0x83, 0x00, 0x01,
                             0xA5, 0x00, 0x06, 0x40, 0x05, 0x00, 0x00, 0x00, 0x00};
const Bytes kEndPacket = {0xA5, 0x00, 0x06, 0x40, 0x05, 0x01, 0x00, 0x00, 0x01};

DWORD appendOutput(void* context, const BYTE* data, DWORD length) {
  auto* out = static_cast<Bytes*>(context);
  out->insert(out->end(), data, data + length);
  return length;
}

// One black page of random lines, 600 dpi (resolution code 1), through the
// model's formatter exports.
Bytes blackPage(const ModelDescriptor& m) {
  Bytes stream;
  DVDATAREC r = {};
  r.pfnOutput = appendOutput;
  r.pOutputContext = &stream;
  r.wSwathWidth = 320;
  r.dwBottomRasterLineNumber = 200;
  r.dwPaperWidth = 2550;
  r.bQuality = 2;
  r.bColorPlanes = 1;
  r.bBitsPerPixel = 1;
  r.bCompress = 1;
  r.bVerticalAdj = 7;
  r.bHorizontalAdj = 7;
  r.bColorBidiAlign = r.bMonoBidiAlign = r.bColorBidiDraftAlign = r.bMonoBidiDraftAlign = 10;
  EXPECT_EQ(formatter::FCStartDoc(m, &r), 1);
  EXPECT_EQ(formatter::FCStartPage(m, &r), 1);
  std::mt19937 rng(5);
  constexpr DWORD kRowBytes = 80;
  Bytes line(kRowBytes);
  for (DWORD y = 0; y < 300; ++y) {
    for (auto& b : line) b = rng() % 3 == 0 ? static_cast<uint8_t>(rng()) : 0;
    line[0] |= 1;
    EXPECT_EQ(formatter::FCOutputStrip(m, &r, line.data(), y, 0, kRowBytes), 1);
  }
  formatter::FCEndPage(m, &r);
  formatter::FCEndDoc(m, &r);
  return stream;
}

Bytes ejectBuffer(const ModelDescriptor& m) {
  const std::span<const uint8_t> command = ejectCommandOf(m);
  Bytes b(kEjectBufferBytes - command.size(), 0);
  b.insert(b.end(), command.begin(), command.end());
  return b;
}

Bytes join(std::initializer_list<const Bytes*> parts) {
  Bytes out;
  for (const Bytes* p : parts) out.insert(out.end(), p->begin(), p->end());
  return out;
}

struct CommandRun {
  int status = -1;
  std::string out, err;
};

CommandRun runDecode(const ModelDescriptor& m, const fs::path& file) {
  const fs::path err = file.string() + ".err";
  const std::string cmd = std::string(QV_DECODE_EXE) + " --model " + std::string(m.prefix) + " --resolution 1 '" +
                          file.string() + "' 2>'" + err.string() + "'";
  CommandRun r;
  FILE* p = popen(cmd.c_str(), "r");
  if (p == nullptr) return r;
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) r.out.append(buf, n);
  const int status = pclose(p);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream in(err);
  r.err.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return r;
}

struct TempDir {
  fs::path path;
  TempDir() {
    std::string t = (fs::temp_directory_path() / "qv-decode-XXXXXX").string();
    path = mkdtemp(t.data()) ? fs::path(t) : fs::path();
  }
  ~TempDir() {
    std::error_code ec;
    if (!path.empty()) fs::remove_all(path, ec);
  }
};

fs::path write(const fs::path& dir, const std::string& name, const Bytes& bytes) {
  const fs::path p = dir / name;
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                            static_cast<std::streamsize>(bytes.size()));
  return p;
}

TEST(DecodeCommand, ReadsSpoolFilesAndBareStreamsOfEveryModel) {
  TempDir dir;
  ASSERT_FALSE(dir.path.empty());
  for (const ModelDescriptor& m : allModels()) {
    SCOPED_TRACE(m.prefix);
    const Bytes stream = blackPage(m);
    ASSERT_FALSE(stream.empty());
    const Bytes eject = ejectBuffer(m);
    const std::string n = std::to_string(stream.size());
    struct Case {
      const char* name;
      Bytes file;
      std::string found;
    };
    const Case cases[] = {
        {"spool", join({&kStartPackets, &stream, &kEndPacket, &eject}),
         "spool file: start packets, " + n + "-byte command stream at offset 17, end packet, eject buffer"},
        {"eject first", join({&kStartPackets, &stream, &eject, &kEndPacket}),
         "spool file: start packets, " + n + "-byte command stream at offset 17, eject buffer, end packet"},
        {"bidirectional", join({&kStartPackets, &stream}),
         "spool file: start packets, " + n + "-byte command stream at offset 17"},
        {"bare", stream, "bare command stream of " + n + " bytes"},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      const CommandRun r = runDecode(m, write(dir.path, std::string(m.prefix) + "-" + c.name, c.file));
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.out.substr(0, r.out.find('\n')), c.found);
      EXPECT_NE(r.out.find("\npage 1: print-mode code 10, "), std::string::npos) << r.out;
      EXPECT_NE(r.out.find("\nended normally\n"), std::string::npos) << r.out;
    }
  }
}

TEST(DecodeCommand, DamageFailsWithItsOffsetInTheFile) {
  TempDir dir;
  ASSERT_FALSE(dir.path.empty());
  const ModelDescriptor& m = model(ModelId::rj);
  const Bytes stream = blackPage(m);
  const Bytes eject = ejectBuffer(m);
  const Bytes spool = join({&kStartPackets, &stream, &kEndPacket, &eject});
  const size_t zeros = kStartPackets.size() + stream.size() + kEndPacket.size() + 100;
  struct Case {
    const char* name;
    size_t at;
    uint8_t value;
    std::string offset, reason;
  };
  const Case cases[] = {
      {"a byte inside the eject buffer's zeros", zeros, 0x42, "offset " + std::to_string(zeros) + ":", "0x42"},
      {"start packet B damaged", 8, 0x00, "offset 8:", "start packet A is not followed by start packet B"},
      {"the stream's first escape", 17, 0x00, "offset 17:", "0x00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes damaged = spool;
    damaged[c.at] = c.value;
    const CommandRun r = runDecode(m, write(dir.path, "damaged.prn", damaged));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(c.offset), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
  }
}

}  // namespace decode_command
}  // namespace qv::decode
