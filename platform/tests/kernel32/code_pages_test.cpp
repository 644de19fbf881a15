// MultiByteToWideChar: Windows-1252 text into UTF-16, sizes and refusals.
#include <gtest/gtest.h>

#include <string>

#include "platform/lasterror.h"
#include "platform/locale_info.h"

namespace code_pages_test {
namespace {

TEST(MultiByteToWideChar, ConvertsWindows1252) {
  // ASCII, Latin-1 letters, the 0x80..0x9F block and one of its undefined bytes.
  const char text[] = "Qu\xE9 \x80\x85\x8A\x9F\x81";
  const std::u16string want = u"Qu\u00E9 \u20AC\u2026\u0160\u0178\u0081";
  for (UINT codePage : {CP_ACP, kCodePageWestern}) {
    SCOPED_TRACE(codePage);
    char16_t out[16] = {};
    ASSERT_EQ(MultiByteToWideChar(codePage, 0, text, -1, out, 16), static_cast<INT>(want.size() + 1));
    EXPECT_EQ(std::u16string(out), want);
  }
}

TEST(MultiByteToWideChar, SizesAndShortBuffers) {
  // Asking for the size writes nothing.
  char16_t out[4] = {u'x', u'x', u'x', u'x'};
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, out, 0), 4);
  EXPECT_EQ(out[0], u'x');
  // An explicit length carries no terminator and may hold NULs.
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, "a\0b", 3, out, 3), 3);
  EXPECT_EQ(std::u16string(out, 3), std::u16string(u"a\0b", 3));
  SetLastError(0);
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abcd", -1, out, 4), 0) << "no room for the terminator";
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

TEST(MultiByteToWideChar, RefusesBadArguments) {
  char16_t out[8] = {};
  struct Case {
    const char* name;
    UINT codePage;
    DWORD flags;
    const char* text;
    INT bytes;
    LPWSTR out;
    INT chars;
    DWORD error;
  };
  const Case kCases[] = {
      {"another code page", 65001, 0, "a", -1, out, 8, ERROR_INVALID_PARAMETER},
      {"unknown flag", CP_ACP, 0x100, "a", -1, out, 8, ERROR_INVALID_FLAGS},
      {"no input", CP_ACP, 0, nullptr, -1, out, 8, ERROR_INVALID_PARAMETER},
      {"empty length", CP_ACP, 0, "a", 0, out, 8, ERROR_INVALID_PARAMETER},
      {"length below -1", CP_ACP, 0, "a", -2, out, 8, ERROR_INVALID_PARAMETER},
      {"negative output size", CP_ACP, 0, "a", -1, out, -1, ERROR_INVALID_PARAMETER},
      {"output size without output", CP_ACP, 0, "a", -1, nullptr, 8, ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(c.codePage, c.flags, c.text, c.bytes, c.out, c.chars), 0);
    EXPECT_EQ(GetLastError(), c.error);
  }
}

}  // namespace
}  // namespace code_pages_test
