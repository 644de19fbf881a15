// The registry: keys, typed values with their exact sizes, two-call sizing,
// descriptors enforced against the caller, and the read-only switch.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/heap.h"
#include "platform/machine/machine_dump.h"
#include "platform/registry.h"
#include "platform/process.h"
#include "platform/security.h"
#include "platform/machine/test_machine.h"
#include "platform/testing/switches.h"

namespace qv::platform {
namespace {

constexpr const char16_t* kStorePath = u"Software\\Daltrop\\QV kd USB001";
// Users read and set values; administrators and the system have full access.
constexpr const char16_t* kUsersSetOnly = u"D:P(A;OICI;GA;;;BA)(A;OICI;GA;;;SY)(A;OICI;0x2001b;;;BU)";

class PlainUser {
 public:
  PlainUser() { security::actAsPlainUser(true); }
  ~PlainUser() { security::actAsPlainUser(false); }
};

class Registry : public ::testing::Test {
 protected:
  ScopedMachine machine;

  // Creates kStorePath with the given SDDL (or none) and closes it.
  void createStore(const char16_t* sddl) {
    PSECURITY_DESCRIPTOR sd = nullptr;
    if (sddl) {
      ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &sd, nullptr));
    }
    SECURITY_ATTRIBUTES sa{sizeof(SECURITY_ATTRIBUTES), sd, TRUE};
    HKEY key = nullptr;
    DWORD disposition = 0;
    char16_t keyClass[] = u"SW?";
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kStorePath, 0, keyClass, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                              sddl ? &sa : nullptr, &key, &disposition),
              0);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    EXPECT_EQ(RegCloseKey(key), 0);
    LocalFree(sd);
  }

  static LONG open(REGSAM access, HKEY* key) { return RegOpenKeyExW(HKEY_LOCAL_MACHINE, kStorePath, 0, access, key); }

  static LONG setDword(HKEY key, const char16_t* name, DWORD v) {
    return RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
  }
};

TEST_F(Registry, CreatesOpensAndComparesNamesWithoutCase) {
  HKEY key = nullptr;
  EXPECT_EQ(open(KEY_READ, &key), static_cast<LONG>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(key, nullptr);
  createStore(nullptr);
  DWORD disposition = 0;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\daltrop\\qv KD usb001\\", 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, &disposition),
            0);
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
  EXPECT_EQ(setDword(key, u"CartLeft", 3), 0);
  HKEY again = nullptr;
  ASSERT_EQ(RegOpenKeyExW(key, nullptr, 0, KEY_READ, &again), 0) << "an empty sub key opens the key again";
  DWORD v = 0, size = sizeof v, type = 0;
  EXPECT_EQ(RegQueryValueExW(again, u"CARTLEFT", nullptr, &type, reinterpret_cast<BYTE*>(&v), &size), 0);
  EXPECT_EQ(v, 3u);
  EXPECT_EQ(type, REG_DWORD);
  EXPECT_EQ(RegCloseKey(again), 0);
  EXPECT_EQ(RegCloseKey(key), 0);
  EXPECT_EQ(RegCloseKey(key), static_cast<LONG>(ERROR_INVALID_HANDLE)) << "closed twice";
  EXPECT_EQ(RegQueryValueExW(key, u"CartLeft", nullptr, nullptr, nullptr, &size),
            static_cast<LONG>(ERROR_INVALID_HANDLE));
}

TEST_F(Registry, RefusesBadPathsAndArguments) {
  HKEY key = nullptr;
  struct Case {
    const char16_t* path;
    LONG want;
  };
  const Case kCases[] = {{u"Software\\\\Daltrop", static_cast<LONG>(ERROR_BAD_PATHNAME)},
                         {u"\\Software", static_cast<LONG>(ERROR_BAD_PATHNAME)}};
  for (const Case& c : kCases) {
    EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, c.path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              c.want);
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, c.path, 0, KEY_READ, &key), c.want);
  }
  std::u16string longName(256, u'k');
  EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, longName.c_str(), 0, nullptr, 0, KEY_READ, nullptr, &key, nullptr),
            static_cast<LONG>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software", 0, KEY_READ, nullptr),
            static_cast<LONG>(ERROR_INVALID_PARAMETER));
  int notADescriptor = 7;
  SECURITY_ATTRIBUTES sa{sizeof sa, &notADescriptor, FALSE};
  EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software", 0, nullptr, 0, KEY_READ, &sa, &key, nullptr),
            static_cast<LONG>(ERROR_INVALID_SECURITY_DESCR));
}

TEST_F(Registry, ValuesKeepTheirTypeAndExactSize) {
  createStore(nullptr);
  HKEY key = nullptr;
  ASSERT_EQ(open(KEY_ALL_ACCESS, &key), 0);
  struct Case {
    const char16_t* name;
    DWORD type;
    std::vector<uint8_t> bytes;
  };
  // "OriginalFriendlyName"-style text without its terminator stays so.
  const Case kCases[] = {{u"Text", REG_SZ, {'Q', 0, 'V', 0}},
                         {u"TextWithNul", REG_SZ, {'Q', 0, 0, 0}},
                         {u"Binary", REG_BINARY, {1, 0, 0, 0}},
                         {u"Ids", REG_BINARY, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
                         {u"Empty", REG_BINARY, {}},
                         {u"Dword", REG_DWORD, {0xFF, 0xFF, 0xFF, 0xFF}},
                         {nullptr, REG_SZ, {'d', 0}}};
  for (const Case& c : kCases) {
    ASSERT_EQ(RegSetValueExW(key, c.name, 0, c.type, c.bytes.data(), static_cast<DWORD>(c.bytes.size())), 0);
  }
  for (const Case& c : kCases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    DWORD type = 0, size = 0;
    // First call: the size alone.
    ASSERT_EQ(RegQueryValueExW(key, c.name, nullptr, &type, nullptr, &size), 0);
    EXPECT_EQ(size, c.bytes.size());
    EXPECT_EQ(type, c.type);
    if (!c.bytes.empty()) {
      std::vector<uint8_t> small(c.bytes.size() - 1, 0xEE);
      DWORD smallSize = static_cast<DWORD>(small.size());
      EXPECT_EQ(RegQueryValueExW(key, c.name, nullptr, nullptr, small.data(), &smallSize),
                static_cast<LONG>(ERROR_MORE_DATA));
      EXPECT_EQ(smallSize, c.bytes.size());
      EXPECT_EQ(small, std::vector<uint8_t>(c.bytes.size() - 1, 0xEE)) << "a short buffer is not written";
    }
    std::vector<uint8_t> buf(size + 4, 0xEE);
    DWORD bufSize = static_cast<DWORD>(buf.size());
    ASSERT_EQ(RegQueryValueExW(key, c.name, nullptr, nullptr, buf.data(), &bufSize), 0);
    EXPECT_EQ(bufSize, c.bytes.size());
    EXPECT_EQ(std::vector<uint8_t>(buf.begin(), buf.begin() + bufSize), c.bytes);
    EXPECT_EQ(buf[bufSize], 0xEE) << "nothing written past the value";
  }
  const BYTE three[3] = {};
  EXPECT_EQ(RegSetValueExW(key, u"Dword", 0, REG_DWORD, three, 3), static_cast<LONG>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(RegSetValueExW(key, u"Multi", 0, 7, three, 3), static_cast<LONG>(ERROR_INVALID_PARAMETER));
  DWORD size = 4;
  EXPECT_EQ(RegQueryValueExW(key, u"Missing", nullptr, nullptr, nullptr, &size),
            static_cast<LONG>(ERROR_FILE_NOT_FOUND));
  BYTE b[4];
  EXPECT_EQ(RegQueryValueExW(key, u"Dword", nullptr, nullptr, b, nullptr), static_cast<LONG>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(RegDeleteValueW(key, u"IDS"), 0);
  EXPECT_EQ(RegDeleteValueW(key, u"Ids"), static_cast<LONG>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(RegQueryValueExW(key, u"Ids", nullptr, nullptr, nullptr, &size), static_cast<LONG>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(RegCloseKey(key), 0);
}

// A driver writes its whole store back after every job: what is set as it
// already is must not grow the machine's log, which every process's start
// reads back; anything that differs, even the name's case, is written.
TEST_F(Registry, AValueSetAsItIsWritesNothingAndAnyDifferenceIsWritten) {
  createStore(nullptr);
  HKEY key = nullptr;
  ASSERT_EQ(open(KEY_ALL_ACCESS, &key), 0);
  const std::string log = machine.root() + "/machine.db-wal";
  auto logBytes = [&] {
    std::error_code ec;
    const auto n = std::filesystem::file_size(log, ec);
    return ec ? uintmax_t{0} : n;
  };
  struct Case {
    const char* what;
    const char16_t* name;
    DWORD type;
    std::vector<uint8_t> bytes;
    bool written;
  };
  const Case kCases[] = {
      {"first set", u"Level", REG_DWORD, {5, 0, 0, 0}, true},
      {"the same again", u"Level", REG_DWORD, {5, 0, 0, 0}, false},
      {"other data", u"Level", REG_DWORD, {6, 0, 0, 0}, true},
      {"another type", u"Level", REG_BINARY, {6, 0, 0, 0}, true},
      {"the name in other case", u"LEVEL", REG_BINARY, {6, 0, 0, 0}, true},
      {"that name again", u"LEVEL", REG_BINARY, {6, 0, 0, 0}, false},
      {"empty data", u"LEVEL", REG_BINARY, {}, true},
      {"empty data again", u"LEVEL", REG_BINARY, {}, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const uintmax_t before = logBytes();
    ASSERT_EQ(RegSetValueExW(key, c.name, 0, c.type, c.bytes.data(), static_cast<DWORD>(c.bytes.size())), 0);
    EXPECT_EQ(logBytes() > before, c.written);
    char16_t name[16] = {};
    DWORD nameChars = 16, type = 0;
    std::vector<uint8_t> data(8, 0xEE);
    DWORD dataBytes = static_cast<DWORD>(data.size());
    ASSERT_EQ(RegEnumValueW(key, 0, name, &nameChars, nullptr, &type, data.data(), &dataBytes), 0);
    EXPECT_EQ(std::u16string(name, nameChars), c.name);
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(std::vector<uint8_t>(data.begin(), data.begin() + dataBytes), c.bytes);
  }
  EXPECT_EQ(RegCloseKey(key), 0);
}

TEST_F(Registry, HandleAllowsOnlyTheRightsItWasOpenedWith) {
  createStore(nullptr);
  HKEY key = nullptr;
  ASSERT_EQ(open(KEY_READ, &key), 0);
  EXPECT_EQ(setDword(key, u"AlignNeed", 1), static_cast<LONG>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(RegDeleteValueW(key, u"AlignNeed"), static_cast<LONG>(ERROR_ACCESS_DENIED));
  RegCloseKey(key);
  ASSERT_EQ(open(KEY_SET_VALUE, &key), 0);
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueExW(key, u"AlignNeed", nullptr, nullptr, nullptr, &size),
            static_cast<LONG>(ERROR_ACCESS_DENIED));
  RegCloseKey(key);
}

TEST_F(Registry, UsersMayReadAndSetValuesButNotTakeTheKeyOver) {
  createStore(kUsersSetOnly);
  PlainUser user;
  HKEY key = nullptr;
  // The store's own open sequence: all access, then create, then read.
  EXPECT_EQ(open(KEY_ALL_ACCESS, &key), static_cast<LONG>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kStorePath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            static_cast<LONG>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(open(WRITE_DAC, &key), static_cast<LONG>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(open(DELETE, &key), static_cast<LONG>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(open(KEY_CREATE_SUB_KEY, &key), static_cast<LONG>(ERROR_ACCESS_DENIED));
  ASSERT_EQ(open(KEY_READ | KEY_SET_VALUE, &key), 0);
  EXPECT_EQ(setDword(key, u"LevelK", 40), 0);
  DWORD v = 0, size = sizeof v;
  EXPECT_EQ(RegQueryValueExW(key, u"LevelK", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size), 0);
  EXPECT_EQ(v, 40u);
  EXPECT_EQ(RegCloseKey(key), 0);
}

TEST_F(Registry, AdministratorsKeepFullAccessAndSubkeysInherit) {
  if (!security::currentCaller().administrator) GTEST_SKIP() << "needs an administrator (root) to make the subkey";
  createStore(kUsersSetOnly);
  HKEY key = nullptr, sub = nullptr;
  ASSERT_EQ(open(KEY_ALL_ACCESS, &key), 0);
  RegCloseKey(key);
  // A subkey made without a descriptor of its own carries the store's entries down.
  const char16_t* subPath = u"Software\\Daltrop\\QV kd USB001\\Sub";
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, subPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr), 0);
  RegCloseKey(sub);
  PlainUser user;
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, subPath, 0, KEY_ALL_ACCESS, &sub), static_cast<LONG>(ERROR_ACCESS_DENIED));
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, subPath, 0, KEY_SET_VALUE, &sub), 0);
  RegCloseKey(sub);
}

TEST_F(Registry, ReadOnlySwitchLeavesReadsWorkingAndRefusesEveryWrite) {
  createStore(u"D:(A;OICI;GA;;;WD)");
  HKEY key = nullptr;
  ASSERT_EQ(open(KEY_ALL_ACCESS, &key), 0);
  ASSERT_EQ(setDword(key, u"LevelK", 7), 0);
  RegCloseKey(key);
  ASSERT_TRUE(registry::makeKeyReadOnly(HKEY_LOCAL_MACHINE, kStorePath));
  EXPECT_FALSE(registry::makeKeyReadOnly(HKEY_LOCAL_MACHINE, u"Software\\Nowhere"));

  EXPECT_EQ(open(KEY_ALL_ACCESS, &key), static_cast<LONG>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kStorePath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            static_cast<LONG>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(open(KEY_READ | KEY_SET_VALUE, &key), static_cast<LONG>(ERROR_ACCESS_DENIED));
  ASSERT_EQ(open(KEY_READ, &key), 0);
  DWORD v = 0, size = sizeof v;
  EXPECT_EQ(RegQueryValueExW(key, u"LevelK", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size), 0);
  EXPECT_EQ(v, 7u);
  EXPECT_EQ(setDword(key, u"LevelK", 8), static_cast<LONG>(ERROR_ACCESS_DENIED));
  RegCloseKey(key);
}

void makeKey(const char16_t* path) {
  HKEY key = nullptr;
  EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr), 0);
  RegCloseKey(key);
}

// A key's deletion through either character set: the same code and the same
// machine afterwards, whatever stands in the way.
TEST(RegistryDeletion, TheAnsiAndWideFormsAgree) {
  struct Case {
    const char* name;
    void (*arrange)();  // makes Software\\T and what the case needs
    const char* subKey;  // deleted below the key `fromDeleted` says
    bool fromDeleted;    // from a handle to Software\\T\\gone, deleted since
    LONG want;
  };
  const Case kCases[] = {
      {"a plain key", [] { makeKey(u"Software\\T\\a"); }, "Software\\T\\a", false, 0},
      {"a missing key", [] { makeKey(u"Software\\T"); }, "Software\\T\\a", false, 2},
      {"a key with subkeys", [] { makeKey(u"Software\\T\\a\\b"); }, "Software\\T\\a", false, 5},
      {"a descriptor without DELETE",
       [] {
         makeKey(u"Software\\T\\a");
         ASSERT_TRUE(registry::denyKeyDeletion(HKEY_LOCAL_MACHINE, "Software\\T\\a"));
       },
       "Software\\T\\a", false, 5},
      {"a refused deletion",
       [] {
         makeKey(u"Software\\T\\a");
         ASSERT_TRUE(registry::refuseKeyDeletion(HKEY_LOCAL_MACHINE, "Software\\T\\a", true));
       },
       "Software\\T\\a", false, 5},
      {"a handle to a deleted key", [] { makeKey(u"Software\\T\\gone"); }, "x", true, 1018},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::string machines[2];
    LONG codes[2] = {};
    for (int wide = 0; wide < 2; ++wide) {
      ScopedMachine machine;
      c.arrange();
      HKEY from = HKEY_LOCAL_MACHINE;
      if (c.fromDeleted) {
        ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\T\\gone", 0, KEY_ALL_ACCESS, &from), 0);
        ASSERT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"Software\\T\\gone"), 0);
      }
      const std::u16string subKey(c.subKey, c.subKey + std::strlen(c.subKey));
      codes[wide] = wide ? RegDeleteKeyW(from, subKey.c_str()) : RegDeleteKeyA(from, c.subKey);
      if (from != HKEY_LOCAL_MACHINE) RegCloseKey(from);
      machines[wide] = testing::dumpMachine();
    }
    EXPECT_EQ(codes[0], c.want) << "RegDeleteKeyA";
    EXPECT_EQ(codes[1], c.want) << "RegDeleteKeyW";
    EXPECT_EQ(machines[0], machines[1]);
  }
}

}  // namespace
}  // namespace qv::platform
