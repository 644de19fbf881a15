#include "printersim/printer_attributes.h"

#include <utility>

namespace qv::printersim {
namespace {

constexpr uint16_t kAlert = 18;
constexpr uint16_t kProductId = 19;
constexpr uint16_t kSetupPending = 20;
constexpr uint16_t kLeftKept = 256;
constexpr uint16_t kLeftCode = 257;
constexpr uint16_t kLeftNew = 258;
constexpr uint16_t kLeftChanged = 260;
constexpr uint16_t kRightKept = 512;
constexpr uint16_t kRightCode = 513;
constexpr uint16_t kRightNew = 514;
constexpr uint16_t kRightChanged = 516;
constexpr uint8_t kColourCode = 0x50;
constexpr uint8_t kBlackCode = 0x30;
constexpr uint16_t kMediaSensed = 1282;
constexpr uint16_t kInputTray = 1284;
constexpr uint16_t kFirstInk = 1024;
constexpr uint16_t kInkCount = 10;
constexpr uint16_t kAlignFirst = 0x0300;
constexpr uint16_t kAlignCount = 6;
constexpr uint16_t kAlignPhotoFirst = 0x0320;
constexpr uint16_t kAlignPhotoCount = 4;
constexpr uint16_t kAlignFifth = 0x0382;
constexpr uint8_t kDefaultAlign = 10;

// Pairs of ids that name one value. The host reads a slot's "new
// cartridge" mark under either id, so the printer keeps one flag for both.
constexpr std::pair<uint16_t, uint16_t> kSameValue[] = {
    {0x0302, 0x0304}, {0x0303, 0x0305}, {kLeftNew, kLeftChanged}, {kRightNew, kRightChanged}};

}  // namespace

PrinterAttributes::PrinterAttributes(uint32_t productId) {
  values_[kAlert] = {2, 0};
  values_[kProductId] = {4, productId};
  values_[kSetupPending] = {1, 1};
  values_[kLeftKept] = {1, 0};
  values_[kLeftCode] = {1, kColourCode};
  values_[kLeftNew] = {1, 0};
  values_[kLeftChanged] = {1, 0};
  values_[kRightKept] = {1, 0};
  values_[kRightCode] = {1, kBlackCode};
  values_[kRightNew] = {1, 0};
  values_[kRightChanged] = {1, 0};
  for (uint16_t i = 0; i < kAlignCount; ++i) values_[static_cast<uint16_t>(kAlignFirst + i)] = {1, kDefaultAlign};
  for (uint16_t i = 0; i < kAlignPhotoCount; ++i)
    values_[static_cast<uint16_t>(kAlignPhotoFirst + i)] = {1, kDefaultAlign};
  values_[kAlignFifth] = {1, 0};
  for (uint16_t i = 0; i < kInkCount; ++i) values_[static_cast<uint16_t>(kFirstInk + i)] = {4, 0};
  values_[kMediaSensed] = {2, 0};
  values_[kInputTray] = {2, 1};
}

std::optional<std::vector<uint8_t>> PrinterAttributes::get(uint16_t id) const {
  const auto it = values_.find(id);
  if (it == values_.end() || omitted_.count(id)) return std::nullopt;
  std::vector<uint8_t> bytes(it->second.size);
  for (size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<uint8_t>(it->second.number >> (8 * (bytes.size() - 1 - i)));
  return bytes;
}

std::vector<uint16_t> PrinterAttributes::reported() const {
  std::vector<uint16_t> ids;
  for (const auto& [id, v] : values_)
    if (!omitted_.count(id)) ids.push_back(id);
  return ids;
}

bool PrinterAttributes::set(uint16_t id, std::span<const uint8_t> value) {
  if (!values_.count(id) || value.empty() || value.size() > 4) return false;
  uint32_t n = 0;
  for (uint8_t b : value) n = n << 8 | b;
  return setNumber(id, n);
}

bool PrinterAttributes::setNumber(uint16_t id, uint32_t value) {
  const auto it = values_.find(id);
  if (it == values_.end()) return false;
  it->second.number = value;
  ++changes_;
  for (auto [a, b] : kSameValue) {
    if (id == a) values_[b].number = value;
    if (id == b) values_[a].number = value;
  }
  return true;
}

bool PrinterAttributes::omit(uint16_t id, bool omitted) {
  if (!values_.count(id)) return false;
  if (omitted)
    omitted_.insert(id);
  else
    omitted_.erase(id);
  return true;
}

void PrinterAttributes::insertCartridges(uint8_t left, uint8_t right) {
  values_[kLeftCode].number = left;
  values_[kRightCode].number = right;
  ++changes_;
  setNumber(kLeftNew, 1);
  setNumber(kRightNew, 1);
}

std::string PrinterAttributes::describe() const {
  std::string s;
  for (const auto& [id, v] : values_) {
    if (!s.empty()) s += ' ';
    s += std::to_string(id) + '=' + std::to_string(v.number);
    if (omitted_.count(id)) s += "(omitted)";
  }
  return s;
}

std::map<uint16_t, uint32_t> PrinterAttributes::numbers() const {
  std::map<uint16_t, uint32_t> out;
  for (const auto& [id, v] : values_) out[id] = v.number;
  return out;
}

bool PrinterAttributes::fits(uint16_t id, uint32_t value) const {
  const auto it = values_.find(id);
  return it != values_.end() && (it->second.size >= 4 || value >> (8 * it->second.size) == 0);
}

}  // namespace qv::printersim
