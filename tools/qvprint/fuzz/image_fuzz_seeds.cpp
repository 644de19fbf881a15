// Writes small sound images into the folder given: every PNG layout and
// PPMs binary and plain, 8 and 16 bits, as the image fuzz targets' seeds.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "picture/rgb_image.h"
#include "support/png_kinds.h"

namespace {

bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

std::vector<uint8_t> text(const std::string& s) { return {s.begin(), s.end()}; }

std::vector<uint8_t> ppm(const qv::picture::RgbImage& img, bool plain, bool wide) {
  std::vector<uint8_t> out = text(std::string(plain ? "P3" : "P6") + "\n# seed\n" + std::to_string(img.width) + " " +
                                  std::to_string(img.height) + "\n" + (wide ? "65535" : "255") + "\n");
  for (uint8_t v : img.pixels) {
    const uint32_t sample = wide ? v * 257u : v;
    if (plain) {
      const std::vector<uint8_t> t = text(std::to_string(sample) + " ");
      out.insert(out.end(), t.begin(), t.end());
    } else {
      if (wide) out.push_back(static_cast<uint8_t>(sample >> 8));
      out.push_back(static_cast<uint8_t>(sample));
    }
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s SEED-FOLDER\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  int n = 0;
  bool ok = true;
  for (const auto& kind : qv::qvprint::test::pngKinds(5, 4)) {
    ok = ok && writeFile(dir + "/png-" + std::to_string(n++) + ".png", kind.png);
    if (n == 1) {
      ok = ok && writeFile(dir + "/p6.ppm", ppm(kind.rgb, false, false));
      ok = ok && writeFile(dir + "/p6-16.ppm", ppm(kind.rgb, false, true));
      ok = ok && writeFile(dir + "/p3.ppm", ppm(kind.rgb, true, false));
    }
  }
  if (!ok) std::fprintf(stderr, "%s: cannot write the seeds\n", argv[0]);
  return ok ? 0 : 1;
}
