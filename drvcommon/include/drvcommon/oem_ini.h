// The vendor ("OEM") ini files in the driver files directory, which name
// cartridges and the supplies address, and the options file PLC.INI.
//
// Vendor ini file: the first "*.ini" (in name order) whose [OEMFiles]
// "OEMDriverName" equals the printer's driver name. Localised values live
// in [Strings.xxxx], xxxx the language id in four upper-case hex digits.
// Options file: [OEMFiles] "PLC" when that file exists, else the system
// directory + "\" + model prefix + "PLC.INI"; section [Options], "1" or "0".
#pragma once

#include <string>

#include "drvcommon/cartridge.h"
#include "platform/types.h"

namespace qv::drv {

inline constexpr std::u16string_view kIniNotFound = u"Not Found";

// 1 and the file's full path when found.
BOOL FindOEMIniFile(LPCWSTR printer, std::u16string* path);
// Non-zero when a value was found: [OEMFiles], then [Strings.xxxx] for the
// user's locale, its primary language, the system's locale and its primary
// language. `out` holds `size` characters; without a value it reads "Not Found".
DWORD GetOEMIniString(LPCWSTR printer, LPCWSTR key, LPWSTR out, DWORD size);
// 1 or 0 from the options file; the default for any other text.
DWORD ReadOptionsFlag(const ModelProfileLink& model, LPCWSTR printer, LPCWSTR key, DWORD defaultValue);
// The [Strings.xxxx] section name of a language id.
std::u16string stringsSection(DWORD langId);

}  // namespace qv::drv
