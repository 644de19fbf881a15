#include "models/driver_files.h"

#include <string_view>

namespace qv {
namespace {

// The maintenance command files, after the model's prefix: cleaning and
// alignment by cartridge combination, the paper-sensor calibration, and the
// automatic alignments.
constexpr std::string_view kMaintenanceFiles[] = {"cln1", "cln3", "cln4", "cln6", "mcal", "alg1", "alg3",
                                                  "alg4", "alg6", "kau",  "cau",  "aual", "phau"};

}  // namespace

std::vector<std::string> driverDataFiles(const ModelDescriptor& model) {
  const std::string prefix = "qv" + std::string(model.prefix);
  std::vector<std::string> files;
  if (model.hasCore)
    for (const char region : std::string_view(kColourDataRegions)) files.push_back(prefix + "clr" + region + ".dll");
  for (const std::string_view name : kMaintenanceFiles) files.push_back(prefix + std::string(name) + ".out");
  return files;
}

}  // namespace qv
