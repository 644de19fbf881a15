#include "models/model.h"

#include <array>

namespace qv {
namespace {

constexpr std::array<ModelDescriptor, 6> kModels{{
    {ModelId::kd, Family::A, "kd", true, 6},
    {ModelId::kf, Family::A, "kf", true, 6},
    {ModelId::rh, Family::B, "rh", true, 7},
    {ModelId::rj, Family::B, "rj", true, 6},
    {ModelId::rn, Family::B, "rn", true, 6},
    {ModelId::rt, Family::B, "rt", false, 6},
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
