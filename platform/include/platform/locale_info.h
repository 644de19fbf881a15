// The user's and the system's default locales, as Windows locale ids.
#pragma once

#include "platform/types.h"

using LCID = DWORD;
using LANGID = WORD;

constexpr LCID kLocaleEnglishUs = 0x0409;

// From QV_USER_LCID and QV_SYSTEM_LCID (hexadecimal, e.g. "0807") when set
// and valid, else 0x0409; a test may set them for its process.
LCID GetUserDefaultLCID();
LCID GetSystemDefaultLCID();

namespace qv::platform::locale {

// Test switch: the ids both calls report from now on in this process; 0
// goes back to the environment's.
void setDefaultLcids(LCID user, LCID system);

}  // namespace qv::platform::locale
