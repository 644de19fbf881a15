#include "models/model.h"

#include <gtest/gtest.h>

TEST(Models, EveryModelIsFoundByItsPrefix) {
  for (const auto& m : qv::allModels()) {
    ASSERT_NE(qv::findModel(m.prefix), nullptr);
    EXPECT_EQ(qv::findModel(m.prefix)->id, m.id);
  }
  EXPECT_EQ(qv::findModel("zz"), nullptr);
}
