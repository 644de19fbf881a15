#include "models/driver_files.h"

#include <algorithm>
#include <cctype>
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

std::vector<std::string> driverDataFilesOfUi(std::string_view uiModule) {
  auto sameFolded = [](std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) {
      return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
  };
  for (const ModelDescriptor& m : allModels())
    if (sameFolded(uiModule, "qv" + std::string(m.prefix) + "ui.dll")) return driverDataFiles(m);
  return {};
}

}  // namespace qv
