#include "drvcommon/cartridge.h"

#include <algorithm>

#include "models/model.h"

namespace qv::drv {
namespace {

constexpr CartridgeKind kKindsA[] = {
    {kCartNone, 0x20, ""},          {kCartBlack, 0x30, "CART_BLK"},
    {kCartPhoto, 0x70, "CART_PHO"}, {kCartColour, 0x50, "CART_STD"},
    {kCartBlackHigh, 0x40, "CART_BLK2"}, {kCartColourHigh, 0x60, "CART_STD2"},
    {kCartBlack0, 0x35, "CART_BLK0"}, {kCartColour0, 0x55, "CART_STD0"},
    {kCartAltColour, 0x80, "CART_ALTC"},
};
// Family B knows the first six kinds with the same codes.
constexpr std::span<const CartridgeKind> kKindsB(kKindsA, 6);

constexpr const char16_t* kInkLevelsA[] = {
    u"LevelK",      u"LevelK2",     u"LevelK0",     u"LevelC",    u"LevelC2",   u"LevelC0",
    u"LevelM",      u"LevelM2",     u"LevelM0",     u"LevelY",    u"LevelY2",   u"LevelY0",
    u"LevelPhotoK", u"LevelPhotoC", u"LevelPhotoM", u"LevelAltC", u"LevelAltM", u"LevelAltY",
};
constexpr const char16_t* kInkLevelsB[] = {
    u"LevelK", u"LevelK2", u"LevelC",      u"LevelC2",     u"LevelM",      u"LevelM2",
    u"LevelY", u"LevelY2", u"LevelPhotoK", u"LevelPhotoC", u"LevelPhotoM",
};

constexpr CartridgeRules kRulesA{kKindsA, 10, 6, 5, true, kInkLevelsA};
constexpr CartridgeRules kRulesB{kKindsB, 7, 5, 4, false, kInkLevelsB};

bool knows(const CartridgeRules& r, DWORD type) {
  return std::any_of(r.kinds.begin(), r.kinds.end(), [&](const CartridgeKind& k) { return k.type == type; });
}

bool isBlack(const CartridgeRules& r, DWORD t) {
  return knows(r, t) && (t == kCartBlack || t == kCartBlackHigh || t == kCartBlack0);
}
bool isColour(const CartridgeRules& r, DWORD t) {
  return knows(r, t) && (t == kCartColour || t == kCartColourHigh || t == kCartColour0);
}

// The combination of an ordered pair; the caller tries both orders.
std::optional<DWORD> orderedCombination(const CartridgeRules& r, DWORD a, DWORD b) {
  if (isBlack(r, a) && b == kCartNone) return kComboK;
  if (isColour(r, a) && b == kCartNone) return kComboCMY;
  if (isBlack(r, a) && isColour(r, b)) return kComboCMYK;
  if (a == kCartPhoto && knows(r, a) && isColour(r, b)) return kComboCMYKcm;
  if (r.hasAltColour && (a == kCartBlack || a == kCartBlackHigh) && b == kCartAltColour) return kComboAltCMYK;
  return std::nullopt;
}

}  // namespace

const CartridgeRules& cartridgeRulesFamilyA() { return kRulesA; }
const CartridgeRules& cartridgeRulesFamilyB() { return kRulesB; }

const CartridgeRules& cartridgeRulesFor(const ModelDescriptor& model) {
  return model.isFamilyA() ? kRulesA : kRulesB;
}

DWORD GetCartridgeCombination(const CartridgeRules& rules, DWORD left, DWORD right) {
  if (auto c = orderedCombination(rules, left, right)) return *c;
  if (auto c = orderedCombination(rules, right, left)) return *c;
  return rules.invalidCombination;
}

DWORD GetAlignValueCount(const ModelProfileLink& model, DWORD left, DWORD right, DWORD* combination) {
  const CartridgeRules& rules = model.cartridges();
  const DWORD combo = GetCartridgeCombination(rules, left, right);
  if (combination) *combination = combo;
  // The table has no entry for the invalid combination: zero-filled room
  // keeps a short table from leaving garbage, and the invalid pair counts 1.
  DWORD counts[kMaxCombinations] = {};
  model.OEMGetNumAlignValues(counts);
  if (combo >= rules.combinationCount) return 1;
  return std::clamp<DWORD>(counts[combo], 1, kMaxAlignValues);
}

CartridgeCode CartridgeTypeToCode(const CartridgeRules& rules, DWORD type) {
  for (const CartridgeKind& k : rules.kinds)
    if (k.type == type) return k.code;
  return kCodeNone;
}

DWORD CartridgeCodeToType(const CartridgeRules& rules, DWORD code) {
  const BYTE low = static_cast<BYTE>(code & 0xFF);
  for (const CartridgeKind& k : rules.kinds)
    if (k.code == low) return k.type;
  return rules.unknownType;
}

std::string_view cartridgeIniKey(const CartridgeRules& rules, DWORD type) {
  for (const CartridgeKind& k : rules.kinds)
    if (k.type == type) return k.iniKey;
  return {};
}

}  // namespace qv::drv
