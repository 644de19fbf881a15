#include "models/monitor_profile.h"

namespace qv {
namespace {

#define QV_MODEL(...)
#define QV_CORE(...)
#define QV_FORMATTER(...)
#define QV_LMON(id, ...) constexpr MonitorRules kLmon_##id{__VA_ARGS__};
#include "models/models.def"
#undef QV_LMON

constexpr const MonitorRules* kLmonRules[] = {
#define QV_LMON(id, ...) &kLmon_##id,
#include "models/models.def"
#undef QV_LMON
};
#undef QV_MODEL
#undef QV_CORE
#undef QV_FORMATTER

constexpr bool inModelOrder() {
  size_t i = 0;
#define QV_MODEL(id, ...) if (kLmonRules[i++] != &kLmon_##id) return false;
#define QV_CORE(...)
#define QV_FORMATTER(...)
#define QV_LMON(...)
#include "models/models.def"
#undef QV_MODEL
#undef QV_CORE
#undef QV_FORMATTER
#undef QV_LMON
  return i == std::size(kLmonRules);
}
static_assert(inModelOrder(), "monitorRules() indexes the QV_LMON rows by model id");

}  // namespace

const MonitorRules& monitorRules(ModelId id) { return *kLmonRules[static_cast<size_t>(id)]; }

}  // namespace qv
