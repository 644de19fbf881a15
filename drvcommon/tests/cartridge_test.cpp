#include "drvcommon/cartridge.h"

#include <gtest/gtest.h>

#include "models/model.h"
#include "models/ui_profile.h"
#include "support/test_profiles.h"

namespace qv::drv {
namespace {

enum class Fam { A, B };
const CartridgeRules& rulesOf(Fam f) { return f == Fam::A ? cartridgeRulesFamilyA() : cartridgeRulesFamilyB(); }

TEST(Cartridge, FamiliesComeFromTheModelTable) {
  EXPECT_EQ(&cartridgeRulesFor(model(ModelId::kf)), &cartridgeRulesFamilyA());
  EXPECT_EQ(&cartridgeRulesFor(model(ModelId::kd)), &cartridgeRulesFamilyA());
  for (ModelId m : {ModelId::rh, ModelId::rj, ModelId::rn, ModelId::rt})
    EXPECT_EQ(&cartridgeRulesFor(model(m)), &cartridgeRulesFamilyB());
}

TEST(Cartridge, CombinationOfEveryPairInBothOrders) {
  struct Case { Fam fam; DWORD left, right, want; };
  const Case cases[] = {
      {Fam::A, 3, 1, 2}, {Fam::A, 4, 7, 2}, {Fam::A, 6, 5, 2},
      {Fam::A, 1, 0, 0}, {Fam::A, 6, 0, 0}, {Fam::A, 7, 0, 1},
      {Fam::A, 2, 3, 3}, {Fam::A, 2, 7, 3},
      {Fam::A, 4, 8, 4}, {Fam::A, 1, 8, 4},
      {Fam::A, 6, 8, 6},   // black 0 does not pair with alternative colour
      {Fam::A, 2, 0, 6}, {Fam::A, 0, 0, 6}, {Fam::A, 1, 1, 6}, {Fam::A, 3, 5, 6},
      {Fam::A, 2, 1, 6}, {Fam::A, 8, 0, 6}, {Fam::A, 10, 3, 6}, {Fam::A, 9, 0, 6},
      {Fam::B, 3, 1, 2}, {Fam::B, 4, 5, 2}, {Fam::B, 1, 0, 0}, {Fam::B, 5, 0, 1}, {Fam::B, 2, 3, 3},
      {Fam::B, 2, 0, 5}, {Fam::B, 0, 0, 5},
      {Fam::B, 6, 3, 5}, {Fam::B, 7, 0, 5}, {Fam::B, 1, 8, 5},  // kinds family B does not know
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << (c.fam == Fam::A ? "A " : "B ") << c.left << "," << c.right);
    EXPECT_EQ(GetCartridgeCombination(rulesOf(c.fam), c.left, c.right), c.want);
    EXPECT_EQ(GetCartridgeCombination(rulesOf(c.fam), c.right, c.left), c.want);
  }
}

// The models' table of the pair each ink set prints with agrees with the
// family's combination rule over every pair the slots take: a listed pair
// forms its set, and a set listed as none has no pair at all.
TEST(Cartridge, ModelsInksetPairsFormTheirSetInSlotsThatTakeThem) {
  for (const ModelDescriptor& m : allModels()) {
    const UiRules& ui = uiRules(m.id);
    const CartridgeRules& rules = cartridgeRulesFor(m);
    const auto takes = [](uint32_t caps, DWORD kind) { return kind == kCartNone || (caps >> kind & 1u) != 0; };
    for (DWORD inkset = 0; inkset < kCoreInksetCount; ++inkset) {
      SCOPED_TRACE(::testing::Message() << m.prefix << " ink set " << inkset);
      bool formed = false;
      for (DWORD left = kCartNone; left <= kCartAltColour; ++left)
        for (DWORD right = kCartNone; right <= kCartAltColour; ++right)
          formed = formed || (takes(ui.leftSlotCaps, left) && takes(ui.rightSlotCaps, right) &&
                              GetCartridgeCombination(rules, left, right) == inkset);
      const auto pair = cartridgesForInkset(m, inkset);
      ASSERT_EQ(pair.has_value(), formed);
      if (!pair) continue;
      EXPECT_TRUE(takes(ui.leftSlotCaps, pair->left) && takes(ui.rightSlotCaps, pair->right));
      EXPECT_EQ(GetCartridgeCombination(rules, pair->left, pair->right), inkset);
    }
    EXPECT_FALSE(cartridgesForInkset(m, kCoreInksetCount));
  }
}

TEST(Cartridge, CodesConvertBothWays) {
  struct Case { Fam fam; DWORD code, type; BYTE back; };
  const Case cases[] = {
      {Fam::A, 0x20, 0, 0x20}, {Fam::A, 0x30, 1, 0x30}, {Fam::A, 0x70, 2, 0x70}, {Fam::A, 0x50, 3, 0x50},
      {Fam::A, 0x40, 4, 0x40}, {Fam::A, 0x60, 5, 0x60}, {Fam::A, 0x35, 6, 0x35}, {Fam::A, 0x55, 7, 0x55},
      {Fam::A, 0x80, 8, 0x80},
      {Fam::A, 0x135, 6, 0x35},  // only the low byte counts
      {Fam::A, 0x99, 10, 0x20}, {Fam::A, 0x00, 10, 0x20},
      {Fam::B, 0x60, 5, 0x60}, {Fam::B, 0x35, 7, 0x20}, {Fam::B, 0x80, 7, 0x20}, {Fam::B, 0x99, 7, 0x20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.code);
    const DWORD type = CartridgeCodeToType(rulesOf(c.fam), c.code);
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(CartridgeTypeToCode(rulesOf(c.fam), type), c.back);
  }
  EXPECT_EQ(CartridgeTypeToCode(cartridgeRulesFamilyA(), 9), 0x20);
  EXPECT_EQ(cartridgeIniKey(cartridgeRulesFamilyA(), 8), "CART_ALTC");
  EXPECT_EQ(cartridgeIniKey(cartridgeRulesFamilyB(), 8), "");
}

TEST(Cartridge, AlignValueCountIsAlwaysOneToSix) {
  using testing::TestProfile;
  TestProfile kf = testing::kfProfile();
  TestProfile rj = testing::rjProfile();
  struct Case { const char* name; TestProfile* p; DWORD left, right, combo, count; };
  const Case cases[] = {
      {"kf CMYK", &kf, 3, 1, 2, 4},
      {"kf K", &kf, 0, 1, 0, 1},
      {"kf AltCMYK count 0 reads 1", &kf, 1, 8, 4, 1},
      {"kf invalid", &kf, 0, 0, 6, 1},
      {"rj K count 0 reads 1", &rj, 1, 0, 0, 1},
      {"rj CMYKcm", &rj, 3, 2, 3, 4},
      {"rj invalid", &rj, 2, 0, 5, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DWORD combo = 99;
    EXPECT_EQ(GetAlignValueCount(*c.p, c.left, c.right, &combo), c.count);
    EXPECT_EQ(combo, c.combo);
  }
  kf.counts()[2] = 9;
  EXPECT_EQ(GetAlignValueCount(kf, 3, 1, nullptr), 6u);
}

}  // namespace
}  // namespace qv::drv
