// The printer models: one descriptor per model, built from the model table
// (models/models.def), the only place where models differ. Code asks the
// rules records (core, formatter) what to do, never the model or its family.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "models/core_tables.h"
#include "models/formatter_tables.h"

namespace qv {

enum class Family : uint8_t { A, B };

enum class ModelId : uint8_t {
#define QV_MODEL(id, ...) id,
#define QV_CORE(...)
#define QV_FORMATTER(...)
#include "models/models.def"
#undef QV_MODEL
#undef QV_CORE
#undef QV_FORMATTER
};

// The job record of a model's imaging core.
enum class CoreRecord : uint8_t { none, IPC_Block, IPC_Block_B };

// The command language of a formatter's writer, named for the writer class:
// CommandWriterA (protocol A), CommandWriterA2 (protocol A of rn and rt),
// CommandWriterB (protocol B), CommandWriterB2 (protocol B framing with
// protocol-A raster data).
enum class Protocol : uint8_t { A, A2, B, B2 };

struct ModelDescriptor {
  ModelId id;
  Family family;
  std::string_view prefix;  // file-name prefix: "kd" in "qvkdcore.so", "qvkdclr1.dll"
  bool hasCore;             // rt has no imaging core of its own
  CoreRecord coreRecord;
  ModelId formatterModel;   // the formatter built under this model's name (rn: rt's)
  Protocol protocol;
  uint32_t downloadBlockBytes;  // the resident-program block of the formatter; 0 none

  CoreRules core;
  FormatterRules formatter;

  // Read by much of the core; the same values as core.bestRenderDpi,
  // core.inksetPlanes and core.colorTables.
  uint16_t bestRenderDpi;
  std::array<uint8_t, 4> inksetPlanes;
  ColorTableRules colorTables;
  // The colour-data layouts by inkset key 0..3.
  const std::array<ColorLayout, 4>& colorDataLayouts() const { return core.colorDataLayouts; }

  // For rules builders only: logic asks the rules, not the family.
  bool isFamilyA() const { return family == Family::A; }
};

// Every model, in table order (kd, kf, rh, rj, rn, rt).
std::span<const ModelDescriptor> allModels();
const ModelDescriptor& model(ModelId id);
// Looked up by prefix ("kd"); nullptr when unknown.
const ModelDescriptor* findModel(std::string_view prefix);

}  // namespace qv
