#include "drvcommon/oem_ini.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "drvcommon/spooler_info.h"
#include "platform/files.h"
#include "platform/handles.h"
#include "platform/lasterror.h"
#include "platform/locale_info.h"
#include "platform/profile.h"

namespace qv::drv {
namespace {

constexpr WCHAR kOemFiles[] = u"OEMFiles";
constexpr WCHAR kOemDriverName[] = u"OEMDriverName";
constexpr WCHAR kPlcKey[] = u"PLC";
constexpr WCHAR kOptions[] = u"Options";
constexpr WCHAR kPlcFile[] = u"PLC.INI";
constexpr WCHAR kIniPattern[] = u"*.ini";
constexpr DWORD kPrimaryLanguageMask = 0x3FF;
constexpr DWORD kPathChars = MAX_PATH;

std::u16string profileString(LPCWSTR section, LPCWSTR key, LPCWSTR fallback, const std::u16string& file) {
  std::array<WCHAR, kPathChars> buf{};
  const DWORD n = GetPrivateProfileStringW(section, key, fallback, buf.data(), kPathChars, file.c_str());
  return std::u16string(buf.data(), std::min<DWORD>(n, kPathChars - 1));
}

bool isFile(const std::u16string& path) {
  const DWORD a = GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

void copyOut(std::u16string_view text, LPWSTR out, DWORD size) {
  const size_t n = std::min<size_t>(text.size(), size - 1);
  std::copy_n(text.begin(), n, out);
  out[n] = u'\0';
}

}  // namespace

std::u16string stringsSection(DWORD langId) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "Strings.%4.4X", static_cast<unsigned>(langId & 0xFFFF));
  return std::u16string(buf, buf + std::char_traits<char>::length(buf));
}

BOOL FindOEMIniFile(LPCWSTR printer, std::u16string* path) {
  if (!printer || !path) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const auto info = GetPrinterInfo2(printer, nullptr);
  if (!info || !info->pDriverName) return FALSE;
  const std::u16string_view driver = info->pDriverName;
  std::array<WCHAR, kPathChars> dir{};
  if (!GetDriverFilesDir(dir.data(), sizeof dir)) return FALSE;
  const std::u16string folder = dir.data();

  WIN32_FIND_DATAW found{};
  HANDLE find = FindFirstFileW((folder + kIniPattern).c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return FALSE;
  BOOL result = FALSE;
  do {
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    const std::u16string file = folder + found.cFileName;
    if (profileString(kOemFiles, kOemDriverName, u"", file) == driver) {
      *path = file;
      result = TRUE;
      break;
    }
  } while (FindNextFileW(find, &found));
  FindClose(find);
  return result;
}

DWORD GetOEMIniString(LPCWSTR printer, LPCWSTR key, LPWSTR out, DWORD size) {
  if (!out || size == 0 || !key) return 0;
  std::u16string file;
  // A caller that reads the buffer whatever the result finds "Not Found"
  // there too when the printer has no vendor file.
  if (!FindOEMIniFile(printer, &file)) {
    copyOut(kIniNotFound, out, size);
    return 0;
  }
  std::u16string text = profileString(kOemFiles, key, kIniNotFound.data(), file);
  const LCID user = GetUserDefaultLCID();
  const LCID system = GetSystemDefaultLCID();
  for (DWORD lang : {user, user & kPrimaryLanguageMask, system, system & kPrimaryLanguageMask}) {
    if (text != kIniNotFound) break;
    text = profileString(stringsSection(lang).c_str(), key, kIniNotFound.data(), file);
  }
  copyOut(text, out, size);
  return text != kIniNotFound;
}

DWORD ReadOptionsFlag(const ModelProfileLink& model, LPCWSTR printer, LPCWSTR key, DWORD defaultValue) {
  const bool fallback = defaultValue != 0;
  std::u16string optionsFile;
  std::u16string ini;
  if (printer && FindOEMIniFile(printer, &ini)) {
    const std::u16string plc = profileString(kOemFiles, kPlcKey, u"", ini);
    if (!plc.empty() && isFile(plc)) optionsFile = plc;
  }
  if (optionsFile.empty()) {
    std::array<WCHAR, kPathChars> sys{};
    const UINT n = GetSystemDirectoryW(sys.data(), kPathChars);
    if (n == 0 || n >= kPathChars) return fallback;
    optionsFile = std::u16string(sys.data(), n) + u"\\" + std::u16string(model.GetOEMPrefix()) + kPlcFile;
  }
  const std::u16string text = profileString(kOptions, key, fallback ? u"1" : u"0", optionsFile);
  if (text == u"1") return 1;
  if (text == u"0") return 0;
  return fallback;
}

}  // namespace qv::drv
