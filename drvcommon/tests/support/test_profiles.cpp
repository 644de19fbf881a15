#include "support/test_profiles.h"

namespace qv::drv::testing {

TestProfile kfProfile() {
  return TestProfile(cartridgeRulesFamilyA(), u"qvkf", {1, 1, 4, 4, 0},
                     {{{8}, {11}, {14, 5, 8, 11}, {14, 5, 12, 0}, {}}})
      .withSlotCaps(9, 7);
}

TestProfile kdProfile() {
  return TestProfile(cartridgeRulesFamilyA(), u"qvkd", {1, 1, 4, 0, 0}, {{{10}, {10}, {5, 5, 10, 10}, {}, {}}})
      .withSlotCaps(9, 3);
}

TestProfile rjProfile() {
  return TestProfile(cartridgeRulesFamilyB(), u"qvrj", {0, 0, 4, 4, 0},
                     {{{}, {}, {8, 8, 11, 8}, {8, 8, 11, 8}, {}}})
      .withSlotCaps(8, 6);
}

}  // namespace qv::drv::testing
