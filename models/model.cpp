#include "models/model.h"

#include <array>

namespace qv {
namespace {

using namespace formatter_rows;

struct DeliverableFacts {
  ModelId id;
  Family family;
  std::string_view prefix;
  CoreRecord coreRecord;
  ModelId formatterModel;
  Protocol protocol;
  uint32_t downloadBlockBytes;
};

#define QV_MODEL(id, family, record, formatter, protocol, blockBytes)                                         \
  constexpr DeliverableFacts kFacts_##id{ModelId::id,        Family::family,     #id, CoreRecord::record, \
                                         ModelId::formatter, Protocol::protocol, blockBytes};
#define QV_CORE(id, ...) constexpr CoreRules kCore_##id{__VA_ARGS__};
#define QV_FORMATTER(id, ...) constexpr FormatterRules kFormatter_##id{__VA_ARGS__};
#include "models/models.def"
#undef QV_MODEL
#undef QV_CORE
#undef QV_FORMATTER

constexpr ModelDescriptor describe(const DeliverableFacts& f, const CoreRules& core, const FormatterRules& fmt) {
  return {f.id,
          f.family,
          f.prefix,
          f.coreRecord != CoreRecord::none,
          f.coreRecord,
          f.formatterModel,
          f.protocol,
          f.downloadBlockBytes,
          core,
          fmt,
          core.bestRenderDpi,
          core.inksetPlanes,
          core.colorTables};
}

constexpr ModelDescriptor kModels[] = {
#define QV_MODEL(id, ...) describe(kFacts_##id, kCore_##id, kFormatter_##id),
#define QV_CORE(...)
#define QV_FORMATTER(...)
#include "models/models.def"
#undef QV_MODEL
#undef QV_CORE
#undef QV_FORMATTER
};

constexpr bool inIdOrder() {
  for (size_t i = 0; i < std::size(kModels); ++i)
    if (static_cast<size_t>(kModels[i].id) != i) return false;
  return true;
}
static_assert(inIdOrder(), "model() indexes the table by id");

}  // namespace

std::span<const ModelDescriptor> allModels() { return kModels; }

const ModelDescriptor& model(ModelId id) { return kModels[static_cast<size_t>(id)]; }

const ModelDescriptor* findModel(std::string_view prefix) {
  for (const auto& m : kModels)
    if (m.prefix == prefix) return &m;
  return nullptr;
}

}  // namespace qv
