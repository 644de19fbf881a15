// Each formatter carries the resident-program block the model table gives it:
// rn carries rt's, since its formatter is rt's built under its name.
#include "formatter/download_block.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace qv::formatter {
namespace {

TEST(DownloadBlock, SizeAndLettersFollowTheModelTable) {
  for (const ModelDescriptor& m : allModels()) {
    SCOPED_TRACE(m.prefix);
    const auto block = downloadBlock(m);
    ASSERT_EQ(block.size(), m.downloadBlockBytes);
    if (block.empty()) continue;
    const std::string_view letters = model(m.formatterModel).prefix;
    EXPECT_EQ(block[0], kDownloadBlockEscape[0]);
    EXPECT_EQ(block[1], kDownloadBlockEscape[1]);
    EXPECT_EQ(block[2], letters[0]);
    EXPECT_EQ(block[3], letters[1]);
  }
}

TEST(DownloadBlock, ASharedFormatterSharesItsBlock) {
  const auto rn = downloadBlock(model(ModelId::rn));
  const auto rt = downloadBlock(model(ModelId::rt));
  ASSERT_FALSE(rt.empty());
  EXPECT_EQ(rn.data(), rt.data());
  EXPECT_EQ(rn.size(), rt.size());
}

}  // namespace
}  // namespace qv::formatter
