// Default locale ids.
#include "platform/locale_info.h"

LCID GetUserDefaultLCID() { return kLocaleEnglishUs; }
LCID GetSystemDefaultLCID() { return kLocaleEnglishUs; }

namespace qv::platform::locale {
void setDefaultLcids(LCID, LCID) {}
}  // namespace qv::platform::locale
