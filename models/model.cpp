#include "models/model.h"

#include <array>

namespace qv {
namespace {

constexpr std::array<ModelDescriptor, 6> kModels{{
    {ModelId::kd, Family::A, "kd", true, 600, {1, 3, 4, 6}, {}, {.wideJoin = true}},
    {ModelId::kf, Family::A, "kf", true, 600, {1, 3, 4, 6}, {}, {.photoSizesByPrinterId = true}},
    {ModelId::rh, Family::B, "rh", true, 1200, {1, 6, 7, 0},
     {{0, -1, 1, -1, -1}, ColorQualityRule::PlainNormalDraftAnyInkset, false, true},
     {.pairedLines = true}},
    {ModelId::rj, Family::B, "rj", true, 1200, {1, 3, 4, 6},
     {{0, 1, 2, 3, -1}, ColorQualityRule::ByQuality, false, false}},
    {ModelId::rn, Family::B, "rn", true, 600, {1, 3, 4, 6},
     {{0, 1, 2, 3, -1}, ColorQualityRule::ByQuality, false, false}},
    {ModelId::rt, Family::B, "rt", false, 600, {1, 3, 4, 6},
     {{0, 1, 2, 3, -1}, ColorQualityRule::ByQuality, false, false}},
}};

}  // namespace

std::span<const ModelDescriptor> allModels() { return kModels; }

const ModelDescriptor& model(ModelId id) { return kModels[static_cast<size_t>(id)]; }

const ModelDescriptor* findModel(std::string_view prefix) {
  for (const auto& m : kModels)
    if (m.prefix == prefix) return &m;
  return nullptr;
}

}  // namespace qv
