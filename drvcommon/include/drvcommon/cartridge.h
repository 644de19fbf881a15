// Cartridge kinds as the host numbers them, the one-byte codes the printer
// speaks, and the combination a pair of slots forms. The two families know
// different sets of kinds; CartridgeRules carries that difference as data.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "platform/types.h"

namespace qv {
struct ModelDescriptor;
}

namespace qv::drv {

// CartridgeType values (stored in the registry as 32-bit numbers).
enum CartridgeType : DWORD {
  kCartNone = 0,
  kCartBlack = 1,
  kCartPhoto = 2,
  kCartColour = 3,
  kCartBlackHigh = 4,
  kCartColourHigh = 5,
  kCartBlack0 = 6,
  kCartColour0 = 7,
  kCartAltColour = 8,
};

// CartridgeCombination values; the first four equal the core's ink sets.
enum CartridgeCombination : DWORD {
  kComboK = 0,
  kComboCMY = 1,
  kComboCMYK = 2,
  kComboCMYKcm = 3,
  kComboAltCMYK = 4,
};

using CartridgeCode = BYTE;
inline constexpr CartridgeCode kCodeNone = 0x20;

struct CartridgeKind {
  DWORD type;
  CartridgeCode code;
  std::string_view iniKey;  // display name key in the vendor ini file; empty for none
};

// What a family knows of cartridges.
struct CartridgeRules {
  std::span<const CartridgeKind> kinds;
  DWORD unknownType;         // the type of a code not in kinds
  DWORD invalidCombination;  // the combination of any pair not listed
  DWORD combinationCount;    // entries of the alignment count table (combinations 0..n-1)
  bool hasAltColour;         // combination 4 exists
  // Registry value names of the used-ink totals (InkLevels), in their order.
  std::span<const char16_t* const> inkLevelNames;
};

const CartridgeRules& cartridgeRulesFor(const ModelDescriptor& model);
// Direct access for callers that know the family's table by name (tests, tools).
const CartridgeRules& cartridgeRulesFamilyA();
const CartridgeRules& cartridgeRulesFamilyB();

// The counts the UI plug-in of the model reports, and the values the
// alignment series start with. Filled by whichever module links the UI
// plug-in (its OEMGetNumAlignValues and ModelProfile); tests give the model
// values directly.
class ModelProfileLink {
 public:
  virtual ~ModelProfileLink() = default;
  virtual const CartridgeRules& cartridges() const = 0;
  // Writes the count table: one entry per combination the family knows
  // (cartridges().combinationCount); the caller's buffer holds kMaxCombinations.
  virtual void OEMGetNumAlignValues(DWORD* counts) const = 0;
  // Default alignment value of a position (0..5) of a combination.
  virtual LONG alignDefault(DWORD combination, DWORD position) const = 0;
  // The model's file-name prefix ("qvkf"), at most 259 characters.
  virtual std::u16string_view GetOEMPrefix() const = 0;
  // The kinds each slot accepts, bit n = CartridgeType n. A link that does
  // not know the slots takes every kind.
  virtual void GetCartridgeCaps(DWORD* left, DWORD* right) const {
    *left = ~DWORD{0};
    *right = ~DWORD{0};
  }
};

inline constexpr DWORD kMaxCombinations = 8;
inline constexpr DWORD kMaxAlignValues = 6;

DWORD GetCartridgeCombination(const CartridgeRules& rules, DWORD left, DWORD right);
// Number of alignment values of the pair's combination, always 1..6; the
// invalid combination counts 1 (its values live in the "AlignK_" series).
DWORD GetAlignValueCount(const ModelProfileLink& model, DWORD left, DWORD right, DWORD* combination);
CartridgeCode CartridgeTypeToCode(const CartridgeRules& rules, DWORD type);
DWORD CartridgeCodeToType(const CartridgeRules& rules, DWORD code);
// The ini key of a kind's display name; empty for none and unknown kinds.
std::string_view cartridgeIniKey(const CartridgeRules& rules, DWORD type);

}  // namespace qv::drv
