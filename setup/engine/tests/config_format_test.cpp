#include "engine/config_format.h"

#include <gtest/gtest.h>

#include <vector>

namespace config_format_test {

struct Case {
  const char* name;
  const char* format;
  std::vector<std::string_view> arguments;
  size_t capacity;
  const char* want;
};

TEST(FormatConfigured, FillsOnlyTextArgumentsAndKeepsOtherDirectives) {
  const Case cases[] = {
      {"one argument", "increase about \"%s\" and", {"100MB"}, 0, "increase about \"100MB\" and"},
      {"k-th for k-th", "%s then %s", {"a", "b"}, 0, "a then b"},
      {"arguments run out", "%s and %s", {"a"}, 0, "a and "},
      {"percent sign", "100%% of %s", {"disk"}, 0, "100% of disk"},
      {"other directives kept", "%n%d%x %s", {"v"}, 0, "%n%d%x v"},
      {"lone percent at the end", "50%", {}, 0, "50%"},
      {"argument with percents is not read again", "%s", {"%s%n"}, 0, "%s%n"},
      {"cut at the buffer", "%s", {"abcdef"}, 4, "abc"},
      {"no format", "", {"a"}, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FormatConfigured(c.format, c.arguments.data(), c.arguments.size(), c.capacity), c.want);
  }
}

TEST(FormatConfigured, LongTextIsCutToTheSixteenKilobyteBuffer) {
  const std::string longArgument(40000, 'x');
  const std::string out = FormatConfigured("about %s", {longArgument}, 16384);
  EXPECT_EQ(out.size(), 16383u);
  EXPECT_EQ(out.substr(0, 6), "about ");
}

}  // namespace config_format_test
