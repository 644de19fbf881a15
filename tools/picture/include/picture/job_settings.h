// The job settings by the names the command lines take (qvprint's --quality
// and --media, and the simulated printer's, which qvprint passes on), each
// with the job record's code.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "picture/page_geometry.h"

namespace qv::picture {

template <class T>
struct NamedSetting {
  std::string_view name;
  T value;
};

inline constexpr std::array<NamedSetting<QualityCode>, 4> kQualities{{{"draft", QualityCode::Draft},
                                                                      {"normal", QualityCode::Normal},
                                                                      {"presentation", QualityCode::Presentation},
                                                                      {"best", QualityCode::Best}}};
// The job record's media codes, as the plug-in maps the dialog's media.
inline constexpr std::array<NamedSetting<uint32_t>, 6> kMediaTypes{{{"plain", 1},
                                                                    {"coated", 2},
                                                                    {"glossy", 3},
                                                                    {"transparency", 4},
                                                                    {"iron-on", 5},
                                                                    {"card", 6}}};

// The setting of that name; nullptr when the table has none.
template <class T, size_t N>
constexpr const NamedSetting<T>* findSetting(const std::array<NamedSetting<T>, N>& table, std::string_view name) {
  for (const NamedSetting<T>& s : table)
    if (s.name == name) return &s;
  return nullptr;
}

// The name of a value; empty when the table has none.
template <class T, size_t N>
constexpr std::string_view settingName(const std::array<NamedSetting<T>, N>& table, T value) {
  for (const NamedSetting<T>& s : table)
    if (s.value == value) return s.name;
  return {};
}

}  // namespace qv::picture
