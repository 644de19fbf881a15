// Fuzz target of the per-printer store as other processes and older drivers
// leave it: the printer data naming the store key, then values of any type
// and size under the names the readers ask for. Every reader must stay
// inside its caller's buffer and report a failure rather than take a value
// of the wrong shape.
//
// Input: [name length n][n bytes of "OriginalFriendlyName" data], then
// records [name index][type][length][bytes...] until the input ends.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "drvcommon/printer_store.h"
#include "drvcommon/spooler_info.h"
#include "drvcommon/store_lock.h"
#include "fuzz_check.h"
#include "platform/registry.h"
#include "platform/spooler.h"
#include "platform/machine/test_machine.h"
#include "support/test_machine_printers.h"
#include "support/test_profiles.h"

namespace {

using namespace qv::drv;
namespace sp = qv::platform::spooler;

// The support library's test printer: local, bidirectional, "Daltrop QV Inkjet".
constexpr char16_t kPrinter[] = u"QV Printer";
constexpr DWORD kTypes[] = {REG_SZ, 2, REG_BINARY, REG_DWORD};
const char16_t* const kNames[] = {
    u"CartLeft",   u"CartRight",       u"AlignNeed",   u"LevelK",        u"LevelC",          u"LevelK2",
    u"LevelPhotoK", u"LevelAltY",      u"AlignCMYK_0", u"AlignCMYK_4",   u"AlignCMY_0",      u"AlignK_0",
    u"AlignCMYKcm_3", u"AlignAltCMYK_2", u"PausedJobIds", u"PausedJobCount", u"JobBidi",       u"UseDefaultValues",
};
constexpr size_t kNameCount = sizeof kNames / sizeof kNames[0];
// A guard past every buffer the readers fill: they must leave it alone.
constexpr DWORD kGuard = 0xA5A5A5A5;

// Leaves the store key empty and its name unset, for the next input.
void clearStore() {
  std::u16string path;
  if (GetPrinterRegistryPath(kPrinter, nullptr, &path)) RegDeleteKeyW(HKEY_LOCAL_MACHINE, path.c_str());
  sp::setPrinterData(kPrinter, u"OriginalFriendlyName", REG_BINARY, {});
}

void readEverything() {
  const testing::TestProfile profiles[] = {testing::kfProfile(), testing::kdProfile(), testing::rjProfile()};
  std::u16string path;
  if (GetPrinterRegistryPath(kPrinter, nullptr, &path))
    QV_FUZZ_CHECK(path.size() >= kStoreRoot.size() && path.compare(0, kStoreRoot.size(), kStoreRoot) == 0);
  DWORD left = 0, right = 0, need = 0, bidi = 0;
  ReadCartridgeTypes(kPrinter, nullptr, &left, &right);
  ReadAlignNeed(kPrinter, nullptr, &need);
  ReadJobBidi(kPrinter, nullptr, &bidi);
  for (const testing::TestProfile& model : profiles) {
    LONG levels[kMaxInkLevels + 1] = {};
    levels[kMaxInkLevels] = static_cast<LONG>(kGuard);
    ReadInkLevels(model.cartridges(), kPrinter, nullptr, levels);
    QV_FUZZ_CHECK(levels[kMaxInkLevels] == static_cast<LONG>(kGuard));
    LONG values[kMaxAlignValues + 1] = {};
    values[kMaxAlignValues] = static_cast<LONG>(kGuard);
    ReadAlignValues(model, kPrinter, nullptr, values);
    QV_FUZZ_CHECK(values[kMaxAlignValues] == static_cast<LONG>(kGuard));
  }
  std::vector<DWORD> ids(kMaxPausedJobs + 1, kGuard);
  DWORD bytes = kMaxPausedJobs * sizeof(DWORD);
  if (ReadPausedJobIds(kPrinter, nullptr, ids.data(), &bytes))
    QV_FUZZ_CHECK(bytes <= kMaxPausedJobs * sizeof(DWORD) && bytes % sizeof(DWORD) == 0);
  QV_FUZZ_CHECK(ids[kMaxPausedJobs] == kGuard);
  // Resuming walks the stored ids by the stored count.
  PauseResumeJobs(kPrinter, kResumeJobs);
  PrinterStoreLock lock(kPrinter, nullptr, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static qv::platform::ScopedMachine machine;
  static const bool added = (qv::drv::testing::addTestPrinter({}), true);
  (void)added;
  clearStore();
  size_t at = 0;
  if (at < size) {
    const size_t n = data[at++];
    const size_t take = std::min(n, size - at);
    sp::setPrinterData(kPrinter, u"OriginalFriendlyName", REG_SZ, std::vector<BYTE>(data + at, data + at + take));
    at += take;
  }
  HKEY key = nullptr;
  if (OpenPrinterRegistryKey(kPrinter, nullptr, &key)) {
    while (at + 3 <= size) {
      const char16_t* name = kNames[data[at] % kNameCount];
      const DWORD type = kTypes[data[at + 1] % 4];
      const size_t length = std::min<size_t>(data[at + 2], size - at - 3);
      RegSetValueExW(key, name, 0, type, data + at + 3, static_cast<DWORD>(length));
      at += 3 + length;
    }
    RegCloseKey(key);
  }
  readEverything();
  return 0;
}
