// decode: reads a protocol command stream back into dots and reports what it
// found; optionally renders each page as a PNG. The input is a bare command
// stream or a spool file as the rendering library writes it (start packets,
// stream, end packet, eject buffer); the first line says which.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "decode/decoder.h"
#include "decode/spool_file.h"

namespace {

void usage(std::FILE* out = stderr) {
  std::fprintf(out,
               "usage: decode --model kd|kf|rh|rj|rn|rt [--printer-id 0|1|2] [--resolution CODE]\n"
               "              [--media-size CLASS] [--media-type CLASS] [--left-margin N] [--top-margin N]\n"
               "              [--borderless TOP,BOTTOM,LEFT,RIGHT] [--png PREFIX] [--events] STREAM|SPOOL\n"
               "STREAM is a bare command stream, SPOOL a job's spool file (as qvprint -o writes it);\n"
               "margins and overspills in 1/300 inch; PNG pages go to PREFIX-<page>.png;\n"
               "--events lists services, wipes and paper moves as they come;\n"
               "without margins it takes the left margin each page header states, and the top one\n"
               "equal to it; --help shows this text\n");
}

// "spool file: start packets, 5213-byte command stream at offset 17, end
// packet, eject buffer", or "bare command stream of 5213 bytes".
std::string describeInput(const qv::decode::SpoolFraming& f) {
  const std::string stream = std::to_string(f.streamEnd - f.streamBegin) + "-byte command stream at offset " +
                             std::to_string(f.streamBegin);
  if (!f.startPackets && !f.endPacket && !f.ejectBuffer)
    return "bare command stream of " + std::to_string(f.streamEnd) + " bytes";
  std::string parts;
  auto add = [&](const std::string& part) { parts += (parts.empty() ? "" : ", ") + part; };
  if (f.startPackets) add("start packets");
  add(stream);
  if (f.ejectBeforeEndPacket) {
    add("eject buffer");
    add("end packet");
  } else {
    if (f.endPacket) add("end packet");
    if (f.ejectBuffer) add("eject buffer");
  }
  return "spool file: " + parts;
}

bool number(const char* s, long lo, long hi, long* out) {
  char* end = nullptr;
  const long v = std::strtol(s, &end, 10);
  if (!*s || *end || v < lo || v > hi) return false;
  *out = v;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  qv::decode::DecodeSettings set;
  set.marginsFromStream = true;
  std::string input, pngPrefix;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    long n = 0;
    const char* v = nullptr;
    if (a == "--help") {
      usage(stdout);
      return 0;
    }
    if (a == "--model" && (v = value())) {
      set.model = qv::findModel(v);
      if (!set.model) {
        std::fprintf(stderr, "decode: unknown model '%s'\n", v);
        return 2;
      }
    } else if (a == "--printer-id" && (v = value()) && number(v, 0, 2, &n)) {
      set.printerId = static_cast<uint8_t>(n);
    } else if (a == "--resolution" && (v = value()) && number(v, 0, 10, &n)) {
      set.resolutionCode = static_cast<int32_t>(n);
    } else if (a == "--media-size" && (v = value()) && number(v, 0, 3, &n)) {
      set.mediaSizeClass = static_cast<int32_t>(n);
    } else if (a == "--media-type" && (v = value()) && number(v, 0, 5, &n)) {
      set.mediaTypeClass = static_cast<int32_t>(n);
    } else if (a == "--left-margin" && (v = value()) && number(v, 0, 65535, &n)) {
      set.leftMargin = static_cast<uint16_t>(n);
      set.marginsFromStream = false;
    } else if (a == "--top-margin" && (v = value()) && number(v, 0, 65535, &n)) {
      set.topMargin = static_cast<uint16_t>(n);
      set.marginsFromStream = false;
    } else if (a == "--borderless" && (v = value())) {
      unsigned t, b, l, r;
      if (std::sscanf(v, "%u,%u,%u,%u", &t, &b, &l, &r) != 4 || t > 65535 || b > 65535 || l > 65535 || r > 65535) {
        std::fprintf(stderr, "decode: --borderless wants four numbers, got '%s'\n", v);
        return 2;
      }
      set.borderless = true;
      set.overspill = {uint16_t(t), uint16_t(b), uint16_t(l), uint16_t(r)};
    } else if (a == "--events") {
      set.events = [](const qv::decode::MachineEvent& e) { std::printf("%s\n", qv::decode::describeEvent(e).c_str()); };
    } else if (a == "--png" && (v = value())) {
      pngPrefix = v;
    } else if (!a.empty() && a[0] != '-' && input.empty()) {
      input = a;
    } else {
      std::fprintf(stderr, "decode: bad or incomplete option '%s'\n", a.c_str());
      usage();
      return 2;
    }
  }
  if (!set.model || input.empty()) {
    usage();
    return 2;
  }
  std::ifstream in(input, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "decode: cannot read %s\n", input.c_str());
    return 1;
  }
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

  const qv::decode::SpoolSplit split = qv::decode::splitSpoolFile(bytes, qv::decode::ejectCommandOf(*set.model));
  if (!split) {
    std::fprintf(stderr, "decode: %s: offset %zu: %s\n", input.c_str(), split.error.offset, split.error.message.c_str());
    return 1;
  }
  const qv::decode::SpoolFraming& frame = split.framing;
  std::printf("%s\n", describeInput(frame).c_str());
  const std::span<const uint8_t> stream =
      std::span<const uint8_t>(bytes).subspan(frame.streamBegin, frame.streamEnd - frame.streamBegin);

  // Pages are reported and drawn as they are decoded and then dropped, so a
  // long stream needs the memory of one page.
  std::string pngError;
  const qv::decode::DecodeResult r = qv::decode::decodeStreamPages(stream, set, [&](qv::decode::DecodedPage& p) {
    const size_t page = p.index + 1;
    std::printf("page %zu: print-mode code %d, %u x %u dpi, %zu swaths", page, p.printModeCode, p.dotsAcrossPerInch,
                p.rowsDownPerInch, p.swaths.size());
    for (size_t i = 0; i < qv::decode::kInkCount; ++i)
      if (p.planes[i].count())
        std::printf(", %s %llu", qv::decode::inkName(static_cast<qv::decode::Ink>(i)),
                    static_cast<unsigned long long>(p.planes[i].count()));
    std::printf("\n");
    if (pngPrefix.empty()) return true;
    const std::string path = pngPrefix + "-" + std::to_string(page) + ".png";
    return qv::decode::writePagePng(p, path, &pngError);
  });
  if (!pngError.empty()) {
    std::fprintf(stderr, "decode: %s\n", pngError.c_str());
    return 1;
  }
  if (!r) {
    // Offsets name the byte in the file, wherever the stream starts in it.
    std::fprintf(stderr, "decode: %s: offset %zu: %s\n", input.c_str(), frame.streamBegin + r.error.offset,
                 r.error.message.c_str());
    return 1;
  }
  std::printf("%s\n", r.job.endedNormally ? "ended normally" : "ended without the end-of-document unit");
  return 0;
}
