// gen_maintenance_files MODEL DIR: writes the model's maintenance command
// files into the driver directory DIR, each named after the model's prefix.
#include <cstdio>
#include <fstream>
#include <string>

#include "maintenance_files.h"
#include "models/ui_profile.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: gen_maintenance_files MODEL DIR\n");
    return 2;
  }
  const qv::ModelDescriptor* m = qv::findModel(argv[1]);
  if (!m) {
    std::fprintf(stderr, "gen_maintenance_files: unknown model '%s'\n", argv[1]);
    return 2;
  }
  std::string prefix;
  for (char16_t c : qv::uiRules(m->id).prefix) prefix += static_cast<char>(c);
  for (const qv::maintenance::MaintenanceFile& f : qv::maintenance::maintenanceFiles()) {
    const std::vector<uint8_t> bytes = qv::maintenance::makeFile(*m, f);
    const std::string path = std::string(argv[2]) + "/" + prefix + f.name;
    if (bytes.empty()) {
      std::fprintf(stderr, "gen_maintenance_files: the %s formatter made no %s\n", argv[1], f.name);
      return 1;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) {
      std::fprintf(stderr, "gen_maintenance_files: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
