// INF files come with the medium and are read through the built-in SetupAPI.
// The input is the file: its [Version] information is read into a block of
// exactly the size asked for, so an overrun shows, and every value read back
// is one text that fits the size reported for it.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "platform/files.h"
#include "platform/lasterror.h"
#include "platform/machine/test_machine.h"
#include "platform/setup_api.h"

namespace {

constexpr char kInf[] = "C:\\drv\\fuzz.inf";
// The keys a reader asks for, and one in another case.
constexpr const char* kKeys[] = {"Signature", "Class", "CatalogFile", "DriverVer", "Provider", "classguid", ""};

void readValue(PSP_INF_INFORMATION info, const char* key) {
  DWORD needed = 0;
  if (!SetupQueryInfVersionInformationA(info, 0, key, nullptr, 0, &needed)) {
    QV_FUZZ_CHECK(GetLastError() == ERROR_INVALID_DATA);
    return;
  }
  QV_FUZZ_CHECK(needed >= 1);
  std::vector<char> value(needed, '\x7F');
  DWORD again = 0;
  QV_FUZZ_CHECK(SetupQueryInfVersionInformationA(info, 0, key, value.data(), needed, &again));
  QV_FUZZ_CHECK(again == needed);
  QV_FUZZ_CHECK(value[needed - 1] == '\0');
  QV_FUZZ_CHECK(std::memchr(value.data(), '\0', needed - 1) == nullptr);
  if (needed > 1) {
    std::vector<char> cut(needed - 1);
    QV_FUZZ_CHECK(!SetupQueryInfVersionInformationA(info, 0, key, cut.data(), needed - 1, nullptr));
    QV_FUZZ_CHECK(GetLastError() == ERROR_INSUFFICIENT_BUFFER);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static qv::platform::ScopedMachine machine;
  machine.writeFile(kInf, std::string_view(reinterpret_cast<const char*>(data), size));

  HINF inf = SetupOpenInfFileA(kInf, nullptr, INF_STYLE_OLDNT | INF_STYLE_WIN4, nullptr);
  QV_FUZZ_CHECK(inf != INVALID_HANDLE_VALUE_HINF);
  DWORD needed = 0;
  QV_FUZZ_CHECK(SetupGetInfInformationA(inf, INFINFO_INF_SPEC_IS_HINF, nullptr, 0, &needed));
  QV_FUZZ_CHECK(needed > offsetof(SP_INF_INFORMATION, VersionData));
  std::vector<BYTE> block(needed);
  auto* info = reinterpret_cast<PSP_INF_INFORMATION>(block.data());
  QV_FUZZ_CHECK(!SetupGetInfInformationA(inf, INFINFO_INF_SPEC_IS_HINF, info, needed - 1, nullptr));
  QV_FUZZ_CHECK(SetupGetInfInformationA(inf, INFINFO_INF_SPEC_IS_HINF, info, needed, nullptr));
  QV_FUZZ_CHECK(info->InfCount == 1);
  for (const char* key : kKeys) readValue(info, key);
  SetupCloseInfFile(inf);
  return 0;
}
