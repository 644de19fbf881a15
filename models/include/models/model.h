// The printer models: one descriptor per model, the only place where models differ.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace qv {

enum class Family : uint8_t { A, B };

enum class ModelId : uint8_t { kd, kf, rh, rj, rn, rt };

struct ModelDescriptor {
  ModelId id;
  Family family;
  std::string_view prefix;  // file-name prefix: "kd" in "qvkdcore.so", "qvkdclr1.dll"
  bool hasCore;             // rt has no imaging core of its own
  uint8_t maxInkPlanes;     // 7 for rh, else 6

  bool isFamilyA() const { return family == Family::A; }
};

// Every model, in the order kd, kf, rh, rj, rn, rt.
std::span<const ModelDescriptor> allModels();
const ModelDescriptor& model(ModelId id);
// Looked up by prefix ("kd"); nullptr when unknown.
const ModelDescriptor* findModel(std::string_view prefix);

}  // namespace qv
