#include "models/model.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(Models, EveryModelIsFoundByItsPrefix) {
  for (const auto& m : allModels()) {
    ASSERT_NE(findModel(m.prefix), nullptr);
    EXPECT_EQ(findModel(m.prefix)->id, m.id);
  }
  EXPECT_EQ(findModel("zz"), nullptr);
}

// The deliverables as the table gives them: rt has no core, and the rn
// formatter is rt's, built a second time under rn's name.
TEST(Models, DeliverablesAndProtocols) {
  struct Case {
    ModelId id;
    CoreRecord record;
    ModelId formatter;
    Protocol protocol;
    uint32_t blockBytes;
  };
  const Case cases[] = {
      {ModelId::kd, CoreRecord::IPC_Block, ModelId::kd, Protocol::A, 65668},
      {ModelId::kf, CoreRecord::IPC_Block, ModelId::kf, Protocol::A, 65668},
      {ModelId::rh, CoreRecord::IPC_Block_B, ModelId::rh, Protocol::B, 0},
      {ModelId::rj, CoreRecord::IPC_Block_B, ModelId::rj, Protocol::B2, 0},
      {ModelId::rn, CoreRecord::IPC_Block_B, ModelId::rt, Protocol::A2, 63692},
      {ModelId::rt, CoreRecord::none, ModelId::rt, Protocol::A2, 63692},
  };
  ASSERT_EQ(allModels().size(), std::size(cases));
  for (const Case& c : cases) {
    const ModelDescriptor& m = model(c.id);
    SCOPED_TRACE(m.prefix);
    EXPECT_EQ(m.coreRecord, c.record);
    EXPECT_EQ(m.hasCore, c.record != CoreRecord::none);
    EXPECT_EQ(m.formatterModel, c.formatter);
    EXPECT_EQ(m.protocol, c.protocol);
    EXPECT_EQ(m.downloadBlockBytes, c.blockBytes);
  }
}

// A formatter built under another model's name is that model's formatter: the
// rows must agree on everything the formatter reads.
TEST(Models, ASharedFormatterHasOneSetOfRules) {
  for (const ModelDescriptor& m : allModels()) {
    const ModelDescriptor& f = model(m.formatterModel);
    SCOPED_TRACE(m.prefix);
    EXPECT_EQ(model(f.formatterModel).id, f.id) << "a formatter is built from its own row";
    EXPECT_EQ(m.protocol, f.protocol);
    EXPECT_EQ(m.downloadBlockBytes, f.downloadBlockBytes);
    EXPECT_EQ(m.formatter.qualityRows.data(), f.formatter.qualityRows.data());
    EXPECT_EQ(m.formatter.printModeRows.data(), f.formatter.printModeRows.data());
    EXPECT_EQ(m.formatter.mediaSizeClasses.data(), f.formatter.mediaSizeClasses.data());
    EXPECT_EQ(m.formatter.resolutionAnswers.data(), f.formatter.resolutionAnswers.data());
  }
}

// The tables every formatter walks: a row per bQuality 0..6 and one for every
// higher value, and answers alike.
TEST(Models, FormatterTablesCoverEveryQuality) {
  for (const ModelDescriptor& m : allModels()) {
    SCOPED_TRACE(m.prefix);
    EXPECT_EQ(m.formatter.qualityRows.size(), 8u);
    EXPECT_EQ(m.formatter.resolutionAnswers.size(), 8u);
    EXPECT_FALSE(m.formatter.printModeRows.empty());
    EXPECT_FALSE(m.formatter.mediaSizeClasses.empty());
    EXPECT_FALSE(m.core.mediaSizeCodes.empty());
  }
}

}  // namespace
}  // namespace qv
