#include "models/ui_profile.h"

namespace qv {
namespace {

#define QV_MODEL(...)
#define QV_CORE(...)
#define QV_FORMATTER(...)
#define QV_UI(id, ...) constexpr UiRules kUi_##id{__VA_ARGS__};
#include "models/models.def"
#undef QV_UI

constexpr const UiRules* kUiRules[] = {
#define QV_UI(id, ...) &kUi_##id,
#include "models/models.def"
#undef QV_UI
};
#undef QV_MODEL
#undef QV_CORE
#undef QV_FORMATTER

constexpr bool uiProfilesInModelOrder() {
  size_t i = 0;
#define QV_MODEL(id, ...) if (kUiRules[i++] != &kUi_##id) return false;
#define QV_CORE(...)
#define QV_FORMATTER(...)
#define QV_UI(...)
#include "models/models.def"
#undef QV_MODEL
#undef QV_CORE
#undef QV_FORMATTER
#undef QV_UI
  return i == std::size(kUiRules);
}
static_assert(uiProfilesInModelOrder(), "uiRules() indexes the QV_UI rows by model id");

}  // namespace

const UiRules& uiRules(ModelId id) { return *kUiRules[static_cast<size_t>(id)]; }

std::optional<CartridgePair> cartridgesForInkset(const ModelDescriptor& model, uint32_t inkset) {
  if (inkset >= kCoreInksetCount) return std::nullopt;
  const CartridgePair pair = uiRules(model.id).inksetCartridges[inkset];
  if (pair.left == 0 && pair.right == 0) return std::nullopt;
  return pair;
}

}  // namespace qv
