// Fuzz target of the vendor ini file and the options file as a vendor ships
// them, read through the wide INI reader: the file is found by its driver
// name, its strings read into buffers of several sizes (each exactly that
// size, so an overrun shows), and the options read from the file it names
// or the system one.
//
// Input: the vendor file, a 0xFF byte, then the system options file.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "drvcommon/oem_ini.h"
#include "fuzz_check.h"
#include "platform/spooler.h"
#include "platform/machine/test_machine.h"
#include "support/test_machine_printers.h"
#include "support/test_profiles.h"

namespace {

using namespace qv::drv;

// The support library's test printer: local, bidirectional, "Daltrop QV Inkjet".
constexpr char16_t kPrinter[] = u"QV Printer";
constexpr char kVendorFile[] = "C:\\WINDOWS\\system32\\spool\\drivers\\w32x86\\3\\vendor.ini";
constexpr char kSystemOptions[] = "C:\\WINDOWS\\system32\\qvkfPLC.INI";
constexpr DWORD kSizes[] = {1, 2, 5, 64, 520};
const char16_t* const kKeys[] = {u"CART_BLK", u"CART_STD", u"CART_PHO", u"ORDER_URL", u"OEMDriverName", u"PLC"};
const char16_t* const kOptions[] = {u"PostInstallDialogs", u"DefaultPrinter", u""};

// A read into exactly `size` characters ends inside them and is the prefix
// of the whole read. Without a vendor file nothing is read (callers look
// at the result first).
void readString(const char16_t* key) {
  std::vector<WCHAR> whole(4096, u'\x7F');
  const DWORD found = GetOEMIniString(kPrinter, key, whole.data(), static_cast<DWORD>(whole.size()));
  std::u16string path;
  if (!FindOEMIniFile(kPrinter, &path)) {
    QV_FUZZ_CHECK(found == 0);
    return;
  }
  const std::u16string_view all(whole.data());
  QV_FUZZ_CHECK(all.size() < whole.size());
  if (!found) QV_FUZZ_CHECK(all == kIniNotFound);
  for (DWORD size : kSizes) {
    std::vector<WCHAR> cut(size, u'\x7F');
    GetOEMIniString(kPrinter, key, cut.data(), size);
    const auto end = std::find(cut.begin(), cut.end(), u'\0');
    QV_FUZZ_CHECK(end != cut.end());
    QV_FUZZ_CHECK(all.compare(0, static_cast<size_t>(end - cut.begin()),
                              std::u16string_view(cut.data(), static_cast<size_t>(end - cut.begin()))) == 0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static qv::platform::ScopedMachine machine;
  static const bool added = (qv::drv::testing::addTestPrinter({}), true);
  (void)added;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t cut = input.find('\xFF');
  machine.writeFile(kVendorFile, input.substr(0, cut));
  machine.writeFile(kSystemOptions, cut == std::string_view::npos ? std::string_view() : input.substr(cut + 1));

  for (const char16_t* key : kKeys) readString(key);
  const testing::TestProfile kf = testing::kfProfile();
  for (const char16_t* option : kOptions) {
    const DWORD v = ReadOptionsFlag(kf, kPrinter, option, 7);
    QV_FUZZ_CHECK(v == 0 || v == 1 || v == 7);
  }
  return 0;
}
