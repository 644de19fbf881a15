#include "picture/paper_sizes.h"

#include <array>

#include "models/core_tables.h"

namespace qv::picture {
namespace {

constexpr uint32_t kLetterIndex = 0;

constexpr std::array<PaperSize, 12> kPapers{{
    {"letter", kLetterIndex, 1, 2550, 3300},
    {"legal", 3, 5, 2550, 4200},
    {"executive", 5, 7, 2175, 3150},
    {"statement", 2, 6, 1650, 2550},
    {"a4", 1, 9, 2480, 3508},
    {"a5", 6, 11, 1748, 2480},
    {"a6", 7, 70, 1240, 1748},
    {"b5", 4, 13, 2150, 3035},
    {"hagaki", 12, 43, 1181, 1748},
    {"envelope-10", 15, 20, 1238, 2850},
    {"envelope-dl", 16, 27, 1299, 2598},
    {"envelope-c5", 17, 28, 1913, 2705},
}};

// A size the model's table gives a media-size code (Letter's code is 0).
bool known(const ModelDescriptor& model, const PaperSize& p) {
  const std::span<const uint8_t> codes = model.core.mediaSizeCodes;
  return p.coreIndex < codes.size() && (codes[p.coreIndex] != 0 || p.coreIndex == kLetterIndex);
}

}  // namespace

std::span<const PaperSize> paperSizes() { return kPapers; }
const PaperSize& letterPaper() { return kPapers[0]; }

const PaperSize* findPaper(const ModelDescriptor& model, std::string_view name) {
  for (const PaperSize& p : kPapers)
    if (p.name == name && known(model, p)) return &p;
  return nullptr;
}

std::string paperNames(const ModelDescriptor& model) {
  std::string s;
  for (const PaperSize& p : kPapers)
    if (known(model, p)) s += (s.empty() ? "" : ", ") + std::string(p.name);
  return s;
}

}  // namespace qv::picture
