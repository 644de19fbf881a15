#include "models/kernel_path.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace qv {
namespace {

TEST(KernelPath, OnlyOneForcesTheReferences) {
  struct Case {
    const char* value;
    KernelPath want;
  };
  const Case cases[] = {{nullptr, KernelPath::Fast}, {"", KernelPath::Fast},         {"0", KernelPath::Fast},
                        {"1", KernelPath::Reference}, {"11", KernelPath::Fast},      {" 1", KernelPath::Fast},
                        {"yes", KernelPath::Fast},    {"true", KernelPath::Fast}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(unset)");
    EXPECT_EQ(kernelPathFor(c.value), c.want);
  }
}

TEST(KernelPath, TheProcessFollowsItsEnvironmentAndKeepsItsFirstReading) {
  const KernelPath want = kernelPathFor(std::getenv(kReferenceKernelsVariable));
  EXPECT_EQ(kernelPath(), want);
  EXPECT_EQ(referenceKernelsForced(), want == KernelPath::Reference);
  // A later change of the environment does not move a running job to the other form.
  ASSERT_EQ(setenv(kReferenceKernelsVariable, want == KernelPath::Reference ? "0" : "1", 1), 0);
  EXPECT_EQ(kernelPath(), want);
}

}  // namespace
}  // namespace qv
