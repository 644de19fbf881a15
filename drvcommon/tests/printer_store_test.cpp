#include "drvcommon/printer_store.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "drvcommon/store_lock.h"
#include "platform/registry.h"
#include "platform/security.h"
#include "platform/testing/switches.h"
#include "support/test_machine_printers.h"
#include "support/test_profiles.h"

namespace qv::drv {
namespace {

using testing::TestPrinter;

class Store : public ::testing::Test {
 protected:
  void SetUp() override { testing::addTestPrinter(printer_); }

  HKEY openRaw(REGSAM access, LONG* rc) {
    std::u16string path;
    EXPECT_TRUE(GetPrinterRegistryPath(name(), nullptr, &path));
    HKEY k = nullptr;
    *rc = RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, access, &k);
    return k;
  }
  void setRaw(LPCWSTR value, DWORD type, std::vector<BYTE> bytes) {
    HKEY k = nullptr;
    ASSERT_TRUE(OpenPrinterRegistryKey(name(), nullptr, &k));
    EXPECT_EQ(RegSetValueExW(k, value, 0, type, bytes.data(), static_cast<DWORD>(bytes.size())), ERROR_SUCCESS);
    RegCloseKey(k);
  }
  DWORD binary(LPCWSTR value) {
    DWORD v = 0xDEAD;
    EXPECT_TRUE(ReadPrinterBinary(name(), nullptr, value, &v)) << std::string(value, value + 1);
    return v;
  }
  LPCWSTR name() const { return printer_.name.c_str(); }

  platform::ScopedMachine machine_;
  TestPrinter printer_;
  testing::TestProfile kf_ = testing::kfProfile();
};

TEST_F(Store, PathFromTheFriendlyName) {
  struct Case { const char* label; std::optional<std::u16string> friendly; std::u16string want; };
  const Case cases[] = {
      {"no value", std::nullopt, u"Software\\Daltrop\\OFN1"},
      {"unterminated", u"Daltrop QV Inkjet USB001", u"Software\\Daltrop\\Daltrop QV Inkjet USB001"},
      {"terminated with junk after", std::u16string(u"Daltrop QV\0junk", 15), u"Software\\Daltrop\\Daltrop QV"},
      {"network port", u"Daltrop QV \\\\server\\share", u"Software\\Daltrop\\Daltrop QV //server/share"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TestPrinter p;
    p.name = u"P" + std::u16string(1, static_cast<char16_t>(u'0' + n++));
    p.friendlyName = c.friendly;
    testing::addTestPrinter(p);
    std::u16string path;
    ASSERT_TRUE(GetPrinterRegistryPath(p.name.c_str(), nullptr, &path));
    EXPECT_EQ(path, c.want);
    HKEY k = nullptr;
    ASSERT_TRUE(OpenPrinterRegistryKey(p.name.c_str(), nullptr, &k));
    RegCloseKey(k);
  }
  // A name past the 520-byte room is refused, not shared under OFN1.
  TestPrinter longName;
  longName.name = u"Long";
  longName.friendlyName = std::u16string(300, u'x');
  testing::addTestPrinter(longName);
  std::u16string path;
  EXPECT_FALSE(GetPrinterRegistryPath(u"Long", nullptr, &path));
  EXPECT_FALSE(GetPrinterRegistryPath(u"No such printer", nullptr, &path));
  DWORD v = 0;
  EXPECT_FALSE(ReadPrinterValue(u"No such printer", nullptr, u"PrinterStatus", &v));
}

TEST_F(Store, InkLevelsPerFamily) {
  std::array<LONG, kMaxInkLevels> levels;
  levels.fill(-7);
  EXPECT_TRUE(ReadInkLevels(cartridgeRulesFamilyA(), name(), nullptr, levels.data()));
  for (LONG l : levels) EXPECT_EQ(l, -7);  // a fresh key leaves the caller's values

  for (const CartridgeRules* rules : {&cartridgeRulesFamilyA(), &cartridgeRulesFamilyB()}) {
    std::array<LONG, kMaxInkLevels> written{};
    for (size_t i = 0; i < written.size(); ++i) written[i] = static_cast<LONG>(i * 1000) - 3;
    ASSERT_TRUE(WriteInkLevels(*rules, name(), nullptr, written.data()));
    std::array<LONG, kMaxInkLevels> read;
    read.fill(42);
    ASSERT_TRUE(ReadInkLevels(*rules, name(), nullptr, read.data()));
    const size_t n = rules->inkLevelNames.size();
    for (size_t i = 0; i < kMaxInkLevels; ++i) EXPECT_EQ(read[i], i < n ? written[i] : 42) << i;
  }
  EXPECT_EQ(cartridgeRulesFamilyA().inkLevelNames.size(), 18u);
  EXPECT_EQ(cartridgeRulesFamilyB().inkLevelNames.size(), 11u);
  DWORD v = 0;
  ASSERT_TRUE(ReadPrinterValue(name(), nullptr, u"LevelAltY", &v));
  EXPECT_EQ(v, 17u * 1000 - 3);
  EXPECT_TRUE(ReadPrinterValue(name(), nullptr, u"LevelPhotoM", &v));
  EXPECT_EQ(v, 10u * 1000 - 3);  // family B's eleventh total
}

TEST_F(Store, CartridgeTypesSucceedOnlyWhenEveryReadDid) {
  DWORD left = 9, right = 9;
  EXPECT_FALSE(ReadCartridgeTypes(name(), nullptr, &left, &right));
  setRaw(u"CartRight", REG_BINARY, {1, 0, 0, 0});
  EXPECT_FALSE(ReadCartridgeTypes(name(), nullptr, &left, &right));  // CartLeft is missing
  EXPECT_TRUE(ReadCartridgeTypes(name(), nullptr, nullptr, &right));
  EXPECT_EQ(right, 1u);
  setRaw(u"CartLeft", REG_BINARY, {3, 0});  // short value: not a type
  EXPECT_FALSE(ReadCartridgeTypes(name(), nullptr, &left, nullptr));

  ASSERT_TRUE(WriteCartridgeCodes(cartridgeRulesFamilyA(), name(), nullptr, 0x150, 0x35));
  EXPECT_TRUE(ReadCartridgeTypes(name(), nullptr, &left, &right));
  EXPECT_EQ(left, 3u);
  EXPECT_EQ(right, 6u);
}

TEST_F(Store, AlignmentSeriesFollowTheCartridges) {
  ASSERT_TRUE(WriteDefaultAlignValues(kf_, name(), nullptr));
  struct Want { const char16_t* value; DWORD v; };
  const Want defaults[] = {{u"AlignK_0", 8},     {u"AlignCMY_0", 11},   {u"AlignCMYK_0", 14},
                           {u"AlignCMYK_1", 5},  {u"AlignCMYK_2", 8},   {u"AlignCMYK_3", 11},
                           {u"AlignCMYKcm_0", 14}, {u"AlignCMYKcm_1", 5}, {u"AlignCMYKcm_2", 12},
                           {u"AlignCMYKcm_3", 0}};
  for (const Want& w : defaults) EXPECT_EQ(binary(w.value), w.v);
  DWORD v = 0;
  EXPECT_FALSE(ReadPrinterBinary(name(), nullptr, u"AlignK_1", &v));
  EXPECT_FALSE(ReadPrinterBinary(name(), nullptr, u"AlignAltCMYK_0", &v));  // kf counts 0 there

  ASSERT_TRUE(WriteAlignNeed(name(), nullptr, 1));
  ASSERT_TRUE(WriteCartridgeTypes(name(), nullptr, 3, 1));  // CMYK, 4 values
  const LONG values[kMaxAlignValues] = {1, 2, 3, 4, 5, 6};
  ASSERT_TRUE(WriteAlignValues(kf_, name(), nullptr, values));
  for (DWORD i = 0; i < 4; ++i) EXPECT_EQ(binary(alignValueName(2, i).c_str()), i + 1);
  EXPECT_FALSE(ReadPrinterBinary(name(), nullptr, u"AlignCMYK_4", &v));
  EXPECT_EQ(binary(u"AlignNeed"), 0u);
  LONG read[kMaxAlignValues] = {};
  ASSERT_TRUE(ReadAlignValues(kf_, name(), nullptr, read));
  EXPECT_EQ(read[3], 4);

  // The invalid pair reads and writes one value of the K series.
  ASSERT_TRUE(WriteCartridgeTypes(name(), nullptr, 0, 0));
  const LONG one[kMaxAlignValues] = {17};
  ASSERT_TRUE(WriteAlignValues(kf_, name(), nullptr, one));
  EXPECT_EQ(binary(u"AlignK_0"), 17u);
  EXPECT_EQ(binary(u"AlignCMYK_0"), 1u);
}

// A model whose count table gives single-cartridge pairs no values still
// stores one for each pair its slots can hold, so a job on such a pair
// finds its alignment; a combination the slots cannot form stays empty.
TEST_F(Store, DefaultsCoverEveryPairTheSlotsHold) {
  testing::TestProfile rj = testing::rjProfile();  // slots: colour or empty; black, photo or empty
  ASSERT_TRUE(WriteDefaultAlignValues(rj, name(), nullptr));
  struct Pair {
    DWORD left, right;
    DWORD count;  // values read
    LONG last;    // the last of them
  };
  // Colour alone, black alone, colour and black, colour and photo, photo
  // alone and no cartridge (the last two read the K series).
  const Pair pairs[] = {{3, 0, 1, 0}, {0, 1, 1, 0}, {3, 1, 4, 8}, {3, 2, 4, 8}, {0, 2, 1, 0}, {0, 0, 1, 0}};
  for (const Pair& p : pairs) {
    SCOPED_TRACE(::testing::Message() << "cartridges " << p.left << " and " << p.right);
    ASSERT_TRUE(WriteCartridgeTypes(name(), nullptr, p.left, p.right));
    LONG values[kMaxAlignValues] = {-1, -1, -1, -1, -1, -1};
    EXPECT_TRUE(ReadAlignValues(rj, name(), nullptr, values));
    EXPECT_EQ(values[p.count - 1], p.last);
    EXPECT_EQ(values[p.count], -1) << "more values read than the combination has";
  }
  DWORD v = 0;
  EXPECT_FALSE(ReadPrinterBinary(name(), nullptr, u"AlignK_1", &v));
}

// kd's slots take no photo cartridge: its empty CMYKcm series stays unwritten.
TEST_F(Store, DefaultsLeaveOutWhatTheSlotsCannotHold) {
  testing::TestProfile kd = testing::kdProfile();
  ASSERT_TRUE(WriteDefaultAlignValues(kd, name(), nullptr));
  DWORD v = 0;
  EXPECT_TRUE(ReadPrinterBinary(name(), nullptr, u"AlignCMYK_3", &v));
  EXPECT_FALSE(ReadPrinterBinary(name(), nullptr, u"AlignCMYKcm_0", &v));
  EXPECT_FALSE(ReadPrinterBinary(name(), nullptr, u"AlignAltCMYK_0", &v));
}

TEST_F(Store, ReadOnlyKeyReadsAndRefusesEveryWrite) {
  ASSERT_TRUE(WriteCartridgeTypes(name(), nullptr, 3, 1));
  ASSERT_TRUE(WritePrinterValue(name(), nullptr, u"PrinterStatus", 4));
  std::u16string path;
  ASSERT_TRUE(GetPrinterRegistryPath(name(), nullptr, &path));
  ASSERT_TRUE(platform::registry::makeKeyReadOnly(HKEY_LOCAL_MACHINE, path.c_str()));

  DWORD left = 0, right = 0, status = 0;
  EXPECT_TRUE(ReadCartridgeTypes(name(), nullptr, &left, &right));
  EXPECT_EQ(left, 3u);
  EXPECT_TRUE(ReadPrinterValue(name(), nullptr, u"PrinterStatus", &status));
  EXPECT_EQ(status, 4u);

  const LONG values[kMaxInkLevels] = {};
  const DWORD ids[] = {5};
  EXPECT_FALSE(WriteCartridgeTypes(name(), nullptr, 1, 3));
  EXPECT_FALSE(WriteCartridgeCodes(cartridgeRulesFamilyA(), name(), nullptr, 0x30, 0x50));
  EXPECT_FALSE(WriteAlignNeed(name(), nullptr, 1));
  EXPECT_FALSE(WriteAlignUpdated(name(), nullptr, 1));
  EXPECT_FALSE(WriteInkLevels(cartridgeRulesFamilyA(), name(), nullptr, values));
  EXPECT_FALSE(WriteAlignValues(kf_, name(), nullptr, values));
  EXPECT_FALSE(WriteDefaultAlignValues(kf_, name(), nullptr));
  EXPECT_FALSE(WritePausedJobIds(name(), nullptr, ids, sizeof ids));
  EXPECT_FALSE(WritePrinterValue(name(), nullptr, u"PrinterStatus", 0));
  EXPECT_FALSE(DeletePrinterValue(name(), nullptr, u"PrinterStatus"));
  EXPECT_TRUE(ReadPrinterValue(name(), nullptr, u"PrinterStatus", &status));
  EXPECT_EQ(status, 4u);
}

TEST_F(Store, UsersSetValuesButNotPermissions) {
  ASSERT_TRUE(WritePrinterValue(name(), nullptr, u"PrinterStatus", 1));  // creates the key
  platform::security::actAsPlainUser(true);
  EXPECT_TRUE(WritePrinterValue(name(), nullptr, u"PrinterStatus", 2));
  DWORD v = 0;
  EXPECT_TRUE(ReadPrinterValue(name(), nullptr, u"PrinterStatus", &v));
  EXPECT_EQ(v, 2u);
  EXPECT_TRUE(DeletePrinterValue(name(), nullptr, u"PrinterStatus"));
  for (REGSAM right : {WRITE_DAC, WRITE_OWNER, DELETE, KEY_ALL_ACCESS}) {
    LONG rc = 0;
    HKEY k = openRaw(right, &rc);
    EXPECT_EQ(rc, ERROR_ACCESS_DENIED) << right;
    if (k) RegCloseKey(k);
  }
  platform::security::actAsPlainUser(false);
  LONG rc = 0;
  HKEY k = openRaw(KEY_ALL_ACCESS, &rc);
  EXPECT_EQ(rc, ERROR_SUCCESS);
  if (k) RegCloseKey(k);
}

TEST_F(Store, PausedIdsAreCheckedOnTheWayBack) {
  const DWORD ids[] = {7, 9, 11};
  ASSERT_TRUE(WritePausedJobIds(name(), nullptr, ids, sizeof ids));
  DWORD out[4] = {};
  DWORD bytes = sizeof out;
  ASSERT_TRUE(ReadPausedJobIds(name(), nullptr, out, &bytes));
  EXPECT_EQ(bytes, sizeof ids);
  EXPECT_EQ(out[2], 11u);
  DWORD small[2] = {};
  bytes = sizeof small;
  EXPECT_FALSE(ReadPausedJobIds(name(), nullptr, small, &bytes));  // does not fit
  setRaw(u"PausedJobIds", REG_BINARY, {1, 0, 0, 0, 2, 0});
  bytes = sizeof out;
  EXPECT_FALSE(ReadPausedJobIds(name(), nullptr, out, &bytes));  // not whole ids
}

TEST_F(Store, LockNamesFoldCase) {
  EXPECT_EQ(storeLockName(u"Software\\Daltrop\\ABC"), storeLockName(u"software\\daltrop\\abc"));
  EXPECT_NE(storeLockName(u"Software\\Daltrop\\ABC"), storeLockName(u"Software\\Daltrop\\ABD"));
  EXPECT_LE(storeLockName(std::u16string(400, u'x')).size(), size_t{MAX_PATH});
  PrinterStoreLock lock(name(), nullptr);
  EXPECT_TRUE(lock.held());
  PrinterStoreLock again(name(), nullptr);  // the owning thread may take it again
  EXPECT_TRUE(again.held());
}

}  // namespace
}  // namespace qv::drv
