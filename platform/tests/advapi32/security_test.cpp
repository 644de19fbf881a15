// Security descriptors written in SDDL and the access check behind every
// key and pipe.
#include <gtest/gtest.h>

#include <string>

#include "platform/heap.h"
#include "platform/lasterror.h"
#include "platform/registry.h"
#include "platform/security.h"
#include "platform/testing/switches.h"
#include "advapi32/security_descriptor.h"

namespace qv::platform::security {
namespace {

TEST(Sddl, ReadsOwnerGroupFlagsAndEntries) {
  std::string why;
  auto d = parseSddl(u"O:BAG:SYD:PAI(A;OICI;GA;;;WD)(D;NP;0x2001b;;;S-1-5-21-0-0-0-1000)(A;IO;KR;;;S-1-5-32-545)",
                     &why);
  ASSERT_TRUE(d) << why;
  EXPECT_EQ(d->owner, "BA");
  EXPECT_EQ(d->group, "SY");
  EXPECT_TRUE(d->daclPresent);
  EXPECT_TRUE(d->protectedDacl);
  const std::vector<Ace> want = {{true, kObjectInherit | kContainerInherit, GENERIC_ALL, "WD"},
                                 {false, kNoPropagate, 0x2001B, "S-1-5-21-0-0-0-1000"},
                                 {true, kInheritOnly, kKeyMapping.read, "BU"}};  // numeric form of BU
  EXPECT_EQ(d->dacl, want);
  EXPECT_EQ(decode(encode(*d)), d);
}

TEST(Sddl, RefusesWhatItCannotEnforce) {
  struct Case {
    const char16_t* text;
    const char* why;
  };
  const Case kCases[] = {
      {u"D:(X;;GA;;;WD)", "neither A nor D"},
      {u"D:(A;;GA;;;ZZ)", "unknown SID"},
      {u"D:(A;;GA;;;S-1-)", "unknown SID"},
      {u"D:(A;;GA;;;WD", "not closed"},
      {u"D:(A;;;;;WD)", "without rights"},
      {u"D:(A;;QQ;;;WD)", "unknown right"},
      {u"D:(A;XX;GA;;;WD)", "unknown entry flag"},
      {u"D:(A;;GA;;;WD;extra)", "six fields"},
      {u"D:(A;;GA;guid;;WD)", "object entries"},
      {u"D:(A;;0x1ffffffff;;;WD)", "exceed 32 bits"},
      {u"S:(AU;SA;GA;;;WD)", "not supported"},
      {u"D:(A;;GA;;;WD)D:(A;;GA;;;BU)", "repeated"},
      {u"X", "expected a component"},
      {u"D:\u00e9(A;;GA;;;WD)", "outside printable ASCII"},
  };
  for (const Case& c : kCases) {
    std::string why;
    SCOPED_TRACE(std::string(c.why));
    EXPECT_FALSE(parseSddl(c.text, &why));
    EXPECT_NE(why.find(c.why), std::string::npos) << why;
  }
  std::u16string tooMany = u"D:";
  for (size_t i = 0; i <= kMaxAces; ++i) tooMany += u"(A;;GA;;;WD)";
  EXPECT_FALSE(parseSddl(tooMany, nullptr));
}

TEST(Sddl, ConvertHandsOutABlockForLocalFree) {
  PSECURITY_DESCRIPTOR sd = nullptr;
  ULONG size = 0;
  ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(u"D:(A;OICI;GA;;;WD)", SDDL_REVISION_1, &sd, &size));
  ASSERT_NE(sd, nullptr);
  EXPECT_EQ(decodeCallerBlock(sd), parseSddl(u"D:(A;OICI;GA;;;WD)", nullptr));
  EXPECT_EQ(encode(*decodeCallerBlock(sd)).size(), size);
  EXPECT_EQ(LocalFree(sd), nullptr);
  EXPECT_EQ(LocalFree(sd), sd) << "a second free is refused";
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

  EXPECT_FALSE(ConvertStringSecurityDescriptorToSecurityDescriptorW(u"D:(A;;GA;;;WD)", 2, &sd, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_UNKNOWN_REVISION);
  EXPECT_FALSE(ConvertStringSecurityDescriptorToSecurityDescriptorW(u"D:(A;;GA;;;", SDDL_REVISION_1, &sd, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(sd, nullptr);
  std::u16string huge(kMaxSddlChars + 1, u'D');
  EXPECT_FALSE(ConvertStringSecurityDescriptorToSecurityDescriptorW(huge.c_str(), SDDL_REVISION_1, &sd, nullptr));
}

TEST(AccessCheck, GrantsOnlyWhatTheEntriesGive) {
  // Users may read and set values; administrators and the system everything.
  const char16_t* kStore = u"D:P(A;OICI;GA;;;BA)(A;OICI;GA;;;SY)(A;OICI;0x2001b;;;BU)";
  const Caller admin = callerFor(0, false), user = callerFor(1000, false), rootAsUser = callerFor(0, true);
  struct Case {
    const char* name;
    const char16_t* sddl;  // null: no descriptor at all
    Caller caller;
    ACCESS_MASK desired;
    bool allowed;
  };
  const Case kCases[] = {
      {"no descriptor", nullptr, user, KEY_ALL_ACCESS, true},
      {"empty DACL", u"D:", admin, KEY_QUERY_VALUE, false},
      {"everyone full", u"D:(A;OICI;GA;;;WD)", user, KEY_ALL_ACCESS, true},
      {"user reads", kStore, user, KEY_READ, true},
      {"user sets a value", kStore, user, KEY_READ | KEY_SET_VALUE, true},
      {"user all access", kStore, user, KEY_ALL_ACCESS, false},
      {"user changes permissions", kStore, user, WRITE_DAC, false},
      {"user deletes the key", kStore, user, DELETE, false},
      {"user generic write", kStore, user, GENERIC_WRITE, false},
      {"admin all access", kStore, admin, KEY_ALL_ACCESS, true},
      {"root acting as a user", kStore, rootAsUser, KEY_ALL_ACCESS, false},
      {"deny before allow", u"D:(D;;KW;;;S-1-5-21-0-0-0-1000)(A;;GA;;;WD)", user, KEY_SET_VALUE, false},
      {"deny of another user", u"D:(D;;KW;;;S-1-5-21-0-0-0-1001)(A;;GA;;;WD)", user, KEY_SET_VALUE, true},
      {"allow before deny", u"D:(A;;GA;;;WD)(D;;KW;;;WD)", user, KEY_SET_VALUE, true},
      {"inherit-only entry", u"D:(A;IO;GA;;;WD)", admin, KEY_READ, false},
      {"rights added over entries", u"D:(A;;KR;;;WD)(A;;0x2;;;BU)", user, KEY_READ | KEY_SET_VALUE, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::optional<Descriptor> d;
    if (c.sddl) {
      d = parseSddl(c.sddl, nullptr);
      ASSERT_TRUE(d);
    }
    EXPECT_EQ(accessAllowed(d, c.caller, c.desired, kKeyMapping), c.allowed);
  }
}

TEST(AccessCheck, PipesMapGenericRightsToFileRights) {
  auto d = parseSddl(u"D:(A;;GRGW;;;BU)", nullptr);
  EXPECT_TRUE(accessAllowed(d, callerFor(1000, false), GENERIC_READ | GENERIC_WRITE, kFileMapping));
  EXPECT_FALSE(accessAllowed(d, callerFor(1000, false), GENERIC_ALL, kFileMapping));
}

TEST(Caller, RootIsTheSystemUnlessItActsAsAPlainUser) {
  const Caller c = currentCaller();
  actAsPlainUser(true);
  EXPECT_FALSE(currentCaller().administrator);
  EXPECT_FALSE(currentCaller().system);
  EXPECT_EQ(currentCaller().uid, c.uid);
  actAsPlainUser(false);
  EXPECT_EQ(currentCaller().administrator, c.uid == 0);
}

}  // namespace
}  // namespace qv::platform::security
