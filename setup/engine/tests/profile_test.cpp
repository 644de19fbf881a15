// Script files read end to end from the machine's drive: the file syntax,
// percent tokens, typed values and the number and token texts.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include <string>
#include <vector>

#include "engine/profile.h"
#include "engine/setup_utils.h"
#include "platform/machine/test_machine.h"

namespace {

constexpr const char* kMain = "C:\\setup\\main.dat";
constexpr const char* kSecond = "C:\\setup\\second.dat";

// A key to read: index 0 through GetString (tokens replaced), a later index
// through FindKey; a null key reads the line at `index` by position. A null
// `want` means the line must be missing.
struct Expect {
  const char* section;
  const char* key;
  int index;
  const char* want;
  const char* wantKey = nullptr;  // for reads by position
};

struct ProfileCase {
  const char* name;
  std::string file;
  const char* second;
  std::vector<Expect> expects;
};

std::string longLine() { return "B = " + std::string(4096, 'x') + "\r\n"; }

const std::vector<ProfileCase>& cases() {
  static const std::vector<ProfileCase> kCases = {
      {"a quoted value keeps its double slash, a bare one ends there",
       "[S]\r\nA = \"http://host//path\"\r\nB = http://host//path\r\n", nullptr,
       {{"S", "A", 0, "\"http://host//path\""}, {"S", "B", 0, "http:"}}},
      {"a comment after a value is dropped", "[S]\r\nK = v // a note\r\n", nullptr, {{"S", "K", 0, "v"}}},
      {"a block comment joins the halves of two lines", "[S]\r\nA = 1/* across\r\nlines */2\r\nB = 3\r\n", nullptr,
       {{"S", "A", 0, "12"}, {"S", "B", 0, "3"}}},
      {"an unclosed block comment drops the rest and its own line", "[S]\r\nA = 1\r\nB = 2 /* never closed\r\nC = 3\r\n",
       nullptr, {{"S", "A", 0, "1"}, {"S", "B", 0, nullptr}, {"S", "C", 0, nullptr}}},
      {"a quoted header name opens the bare name", "[ \"Name\" ]\r\nA = 1\r\n", nullptr, {{"Name", "A", 0, "1"}}},
      {"a repeated header continues the first section",
       "[S]\r\nA = 1\r\n[T]\r\nX = 9\r\n[S]\r\nB = 2\r\n", nullptr,
       {{"S", "B", 0, "2"}, {"S", nullptr, 1, "2", "B"}, {"T", "X", 0, "9"}}},
      {"a header with text after it is a key line", "[S]\r\n[T] x = 1\r\n", nullptr,
       {{"S", "[T] x", 0, "1"}, {"T", "x", 0, nullptr}}},
      {"a=b=c splits at the first equals sign", "[S]\r\na=b=c\r\n", nullptr, {{"S", "a", 0, "b=c"}}},
      {"=v gives a line with an empty key", "[S]\r\n=v\r\n", nullptr, {{"S", nullptr, 0, "v", ""}}},
      {"a line without equals is a key without value", "[S]\r\nLONE KEY\r\n", nullptr,
       {{"S", nullptr, 0, "", "LONE KEY"}}},
      {"duplicate keys: reads give the first, FindKey the second", "[S]\r\nA = 1\r\nA = 2\r\n", nullptr,
       {{"S", "A", 0, "1"}, {"S", "A", 1, "2"}}},
      {"lines before the first header are ignored", "A = 0\r\n[S]\r\nA = 1\r\n", nullptr, {{"S", "A", 0, "1"}}},
      {"the last line needs no line break", "[S]\r\nA = 1", nullptr, {{"S", "A", 0, "1"}}},
      {"LF-only and lone CR line ends", "[S]\nA = 1\nB = x\ry\n", nullptr,
       {{"S", "A", 0, "1"}, {"S", "B", 0, "x"}, {"S", nullptr, 2, "", "y"}}},
      {"a 4096-character line is left out alone, the lines and sections after it stay",
       "[S]\r\nA = 1\r\n" + longLine() + "C = 3\r\n[T]\r\nD = 4\r\n", nullptr,
       {{"S", "A", 0, "1"}, {"S", "B", 0, nullptr}, {"S", "C", 0, "3"}, {"T", "D", 0, "4"}}},
      {"an odd double quote keeps comments off until the next one",
       "[S]\r\nA = \"x\r\nB = y // kept\"\r\n", nullptr, {{"S", "B", 0, "y // kept\""}}},
      {"percent tokens: a missing one stays, a lone percent does not hide the next",
       "[STRINGS]\r\n%P% = \"Prod\"\r\n[S]\r\nA = 50% %P%\r\nB = %NONE%\r\n", nullptr,
       {{"S", "A", 0, "50% Prod"}, {"S", "B", 0, "%NONE%"}}},
      {"a value may name further tokens", "[STRINGS]\r\n%A% = %B%-x\r\n%B% = y\r\n[S]\r\nV = %A%\r\n", nullptr,
       {{"S", "V", 0, "y-x"}}},
      {"the second file's STRINGS win; its other sections are never read",
       "[STRINGS]\r\n%P% = Main\r\n[S]\r\nA = %P%\r\n", "[STRINGS]\r\n%P% = Second\r\n[S]\r\nB = 1\r\n",
       {{"S", "A", 0, "Second"}, {"S", "B", 0, nullptr}}},
  };
  return kCases;
}

TEST(Profile, ReadsTheFileSyntax) {
  for (const ProfileCase& c : cases()) {
    SCOPED_TRACE(c.name);
    qv::platform::ScopedMachine machine;
    machine.writeFile(kMain, c.file);
    if (c.second) machine.writeFile(kSecond, c.second);
    CProfile profile(kMain, c.second ? kSecond : nullptr);
    ASSERT_TRUE(profile.mainLoaded());
    for (const Expect& e : c.expects) {
      SCOPED_TRACE(std::string(e.section) + "/" + (e.key ? e.key : "#") + std::to_string(e.index));
      const SECTION_LIST* section = profile.mainList().FindSection(e.section);
      if (!e.key) {
        const LINE_LIST* line = profile.mainList().FindKey(section, e.index);
        ASSERT_NE(line, nullptr);
        EXPECT_STREQ(line->key, e.wantKey);
        EXPECT_STREQ(line->value, e.want);
      } else if (e.index > 0) {
        const LINE_LIST* line = profile.mainList().FindKey(section, e.key, e.index);
        ASSERT_NE(line, nullptr);
        EXPECT_STREQ(line->value, e.want);
      } else {
        char buffer[8192] = {};
        const DWORD r = profile.GetString(e.section, e.key, buffer, sizeof buffer, false);
        if (!e.want) {
          EXPECT_EQ(r, kProfileErrorInvalidData);
        } else {
          EXPECT_EQ(r, 0u);
          EXPECT_STREQ(buffer, e.want);
        }
      }
    }
  }
}

TEST(Profile, EmptyAndMissingFiles) {
  qv::platform::ScopedMachine machine;
  machine.writeFile(kMain, "");
  CProfile empty(kMain, nullptr);
  EXPECT_TRUE(empty.mainLoaded());
  char names[64];
  EXPECT_EQ(empty.GetSectionName(names, sizeof names, true), kProfileErrorInvalidData);

  CProfile missing("C:\\setup\\none.dat", kMain);
  EXPECT_FALSE(missing.mainLoaded());
  EXPECT_FALSE(missing.secondLoaded());
  EXPECT_EQ(missing.LoadFile(nullptr, const_cast<CSectionList&>(missing.mainList())), 87u);
}

// A script file is read whole up to 16 MiB; one byte more and it is
// refused (ERROR_NOT_ENOUGH_MEMORY), not read in part.
TEST(Profile, AFileOverItsBoundIsRefusedWhole) {
  constexpr size_t kBound = 16u * 1024 * 1024;
  qv::platform::ScopedMachine machine;
  std::string file = "[S]\r\nA = 1\r\n";
  file.resize(kBound, '\n');
  machine.writeFile(kMain, file);
  CProfile atBound(kMain, nullptr);
  ASSERT_TRUE(atBound.mainLoaded());
  EXPECT_NE(atBound.mainList().FindSection("S"), nullptr);

  file += '\n';
  machine.writeFile(kMain, file);
  CProfile past(kMain, nullptr);
  EXPECT_FALSE(past.mainLoaded());
  EXPECT_EQ(past.mainList().FindSection("S"), nullptr);
  EXPECT_EQ(past.LoadFile(kMain, const_cast<CSectionList&>(past.mainList())), 8u);
}

TEST(Profile, SelfNamingTokenIsBounded) {
  qv::platform::ScopedMachine machine;
  machine.writeFile(kMain,
                    "[STRINGS]\r\n%LOOP% = a%LOOP%\r\n%PING% = %PONG%\r\n%PONG% = %PING%\r\n"
                    "[S]\r\nA = x %LOOP%\r\nB = %PING%\r\n");
  CProfile profile(kMain, nullptr);
  for (const char* text : {"x %LOOP%", "%PING%"}) {
    SCOPED_TRACE(text);
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, "%s", text);
    EXPECT_EQ(profile.ConvertDefinedString(buffer, sizeof buffer, false), 14u);
    EXPECT_STREQ(buffer, text);
  }
  char value[256] = {};
  EXPECT_EQ(profile.GetString("S", "A", value, sizeof value, false), 0u);
  EXPECT_STREQ(value, "x %LOOP%");
}

TEST(Profile, ResultLongerThanTheBufferLeavesTheText) {
  qv::platform::ScopedMachine machine;
  machine.writeFile(kMain, "[STRINGS]\r\n%T% = twelve chars\r\n");
  CProfile profile(kMain, nullptr);
  char small[8] = "a %T%";
  EXPECT_EQ(profile.ConvertDefinedString(small, sizeof small, false), 14u);
  EXPECT_STREQ(small, "a %T%");
  char fits[32] = "a %T%";
  EXPECT_EQ(profile.ConvertDefinedString(fits, sizeof fits, false), 0u);
  EXPECT_STREQ(fits, "a twelve chars");
}

std::vector<std::string> listed(const char* buffer) {
  std::vector<std::string> out;
  for (const char* p = buffer; *p; p += std::strlen(p) + 1) out.emplace_back(p);
  return out;
}

// Listed paths keep their backslashes unless the caller asks for escapes
// (the string file does, registry files do).
TEST(Profile, GetAllKeyAppliesEscapesOnlyWhenAsked) {
  qv::platform::ScopedMachine machine;
  machine.writeFile(kMain, "[S]\r\nDOC = .\\data\\readme.txt\r\nDIR = C:\\new\r\nKEY ONLY\r\n");
  CProfile profile(kMain, nullptr);
  char buffer[512];
  ASSERT_EQ(profile.GetAllKey("S", buffer, sizeof buffer, false, false), 0u);
  EXPECT_EQ(listed(buffer), (std::vector<std::string>{"DOC = .\\data\\readme.txt", "DIR = C:\\new", "KEY ONLY"}));
  ASSERT_EQ(profile.GetAllKey("S", buffer, sizeof buffer, true, true), 0u);
  EXPECT_EQ(listed(buffer), (std::vector<std::string>{"DOC = .\\data\readme.txt", "DIR = C:\new"}));
  EXPECT_EQ(profile.GetAllKey("S", buffer, 20, false, false), 14u);
  EXPECT_EQ(profile.GetAllKey("NONE", buffer, sizeof buffer, false, false), 13u);
}

TEST(Profile, SectionNamesAndKeyLists) {
  qv::platform::ScopedMachine machine;
  machine.writeFile(kMain, "[One]\r\nA=1\r\nB\r\n[Two]\r\n");
  CProfile profile(kMain, nullptr);
  char names[32];
  ASSERT_EQ(profile.GetSectionName(names, sizeof names, false), 0u);
  EXPECT_EQ(std::string(names, 8), "One Two ");
  ASSERT_EQ(profile.GetSectionName(names, sizeof names, true), 0u);
  EXPECT_EQ(std::string(names, 9), std::string("One\0Two\0\0", 9));
  EXPECT_EQ(profile.GetSectionName(names, 7, true), 14u);

  CSectionList list;
  list.AddSection("S");
  list.AddLine("S", "Alpha = 1", false);
  list.AddLine("S", "Beta = 2", false);
  char keys[16];
  DWORD size = sizeof keys, count = 0;
  ASSERT_EQ(list.GetAllKey("S", keys, &size, &count), 0u);
  EXPECT_EQ(size, 11u);
  EXPECT_EQ(count, 2u);
  size = 8;
  EXPECT_EQ(list.GetAllKey("S", keys, &size, &count), 14u);
  EXPECT_EQ(size, 11u);
  EXPECT_EQ(keys[0], '\0');
}

TEST(Profile, TypedControls) {
  qv::platform::ScopedMachine machine;
  machine.writeFile(kMain, "[C]\r\nSIZE = 10, 20\r\nONE = 10\r\nGAPS = 1,,2\r\nRGB = 255,128,257\r\nRECT = 1,2,3,4\r\nHEX = 0x10,0X20\r\n");
  CProfile p(kMain, nullptr);
  CtlSize size{};
  EXPECT_EQ(p.GetControl("C", "SIZE", &size), 0u);
  EXPECT_EQ(size.cx, 10);
  EXPECT_EQ(size.cy, 20);
  EXPECT_EQ(p.GetControl("C", "GAPS", &size), 0u);
  EXPECT_EQ(size.cy, 2);
  EXPECT_EQ(p.GetControl("C", "HEX", &size), 0u);
  EXPECT_EQ(size.cx, 16);
  EXPECT_EQ(size.cy, 32);
  EXPECT_EQ(p.GetControl("C", "ONE", &size), 87u);
  EXPECT_EQ(p.GetControl("C", "MISSING", &size), 13u);
  DWORD colour = 0;
  EXPECT_EQ(p.GetControl("C", "RGB", &colour), 0u);
  EXPECT_EQ(colour, 0x0180FFu);
  CtlRect rect{};
  EXPECT_EQ(p.GetControl("C", "RECT", &rect), 0u);
  EXPECT_EQ(rect.bottom, 4);
  EXPECT_EQ(p.GetControl("C", "MISSING", &rect), 87u);
  CtlPoint point{};
  EXPECT_EQ(p.GetControl("C", "ONE", &point), 87u);
}

TEST(Profile, SettersWriteTheFileNotTheLists) {
  qv::platform::ScopedMachine machine;
  const std::string host = machine.writeFile(kMain, "[S]\r\nA = 1\r\n");
  CProfile p(kMain, nullptr);
  EXPECT_EQ(p.SetValue("S", "A", DWORD{7}), 0u);
  const CtlRect r{1, 2, 3, 4};
  EXPECT_EQ(p.SetValue("T", "R", r), 0u);
  EXPECT_EQ(p.SetValue("", "A", "x"), 87u);
  DWORD a = 0;
  EXPECT_EQ(p.GetDword("S", "A", &a), 0u);
  EXPECT_EQ(a, 1u);
  p.Reload(kMain, nullptr);
  EXPECT_EQ(p.GetDword("S", "A", &a), 0u);
  EXPECT_EQ(a, 7u);
  CtlRect back{};
  EXPECT_EQ(p.GetControl("T", "R", &back), 0u);
  EXPECT_EQ(back.right, 3);
  EXPECT_EQ(p.SetValue("S", "", ""), 0u);
  p.Reload(kMain, nullptr);
  EXPECT_NE(p.mainList().FindSection("S"), nullptr);
  EXPECT_EQ(p.GetDword("S", "A", &a), 13u);
}

TEST(SetupText, StringToDword) {
  const struct {
    const char* text;
    DWORD want;
  } kCases[] = {{"0x1a", 26},        {"0X1A", 26},       {"26", 26},        {"-1", 4294967295u},
                {"0X", 0},           {"12ab", 12},       {"   7", 7},        {"abc", 0},
                {"0x123456789", 0x23456789u}, {"0x1G", 0x10}, {"ab0x0x11", 0xAB11u}, {"", 0}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(StringToDword(c.text), c.want);
    EXPECT_EQ(StringToNumber(c.text), c.want);
  }
}

TEST(SetupText, GetToken) {
  const struct {
    const char* text;
    const char* delimiters;
    int n;
    int size;
    const char* want;  // null: false
  } kCases[] = {
      {"/S /UAx", "/-", 1, 64, "UAx"}, {"/S /UAx", "/-", 0, 64, "S "},  {"  a  b ", " ", 1, 64, "b"},
      {"a,b", ",", 2, 64, nullptr},     {"abcdef", ",", 0, 4, "abc"},     {"a", ",", -1, 64, nullptr},
      {"", ",", 0, 64, nullptr},        {"a", "", 0, 64, nullptr},        {"a", ",", 0, 0, nullptr},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.text) + " #" + std::to_string(c.n));
    char buffer[64];
    std::memset(buffer, 'z', sizeof buffer);
    const bool ok = GetToken(c.text, c.delimiters, c.n, buffer, c.size);
    EXPECT_EQ(ok, c.want != nullptr);
    if (c.want) {
      EXPECT_STREQ(buffer, c.want);
    }
  }
  EXPECT_TRUE(IsInTokenList("EN, gr ,FR", "GR", ","));
  EXPECT_FALSE(IsInTokenList("EN,GRX", "GR", ","));
  char hex[8] = "x";
  const BYTE bytes[] = {0x0A, 0xFF, 0x10};
  EXPECT_TRUE(BytesToHex(bytes, 3, hex, sizeof hex));
  EXPECT_STREQ(hex, "x0AFF10");
  EXPECT_FALSE(BytesToHex(bytes, 3, hex, sizeof hex));
}

}  // namespace
