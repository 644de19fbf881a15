// The OPTION flags of the data file.
#include "engine/log.h"
#include "engine/setup_env.h"
#include "engine/setup_globals.h"
#include "engine/setup_utils.h"
#include "engine/system_utils.h"

namespace {

enum class WhenAbsent { Off, Unchanged };

struct OptionKey {
  const char* key;
  bool CSetupOptions::*flag;
  WhenAbsent absent;
  const char* on;
  const char* off;
};

const OptionKey kOptionKeys[] = {
    {"USB_ONLY", &CSetupOptions::usbOnly, WhenAbsent::Off, "USB ONLY Option is ON", "USB ONLY Option is OFF"},
    {"NETWORK", &CSetupOptions::network, WhenAbsent::Off, "NETWORK Option is ON", "NETWORK Option is OFF"},
    {"DEVICE_INSTALL", &CSetupOptions::deviceInstall, WhenAbsent::Unchanged, "INSTALL DEVICE Option is ON",
     "INSTALL DEVICE Option is OFF"},
    {"SHOW_INST_ERROR", &CSetupOptions::showInstallError, WhenAbsent::Unchanged, "SHOW INSTALL ERROR Option is ON",
     "SHOW INSTALL ERROR Option is OFF"},
    {"RIGHT_ALIGN", &CSetupOptions::rightAlign, WhenAbsent::Off, "RIGHT ALIGN Option is ON",
     "RIGHT ALIGN Option is OFF"},
    {"PRECREATE_DLG", &CSetupOptions::precreateDialogs, WhenAbsent::Unchanged, "PRECREATE DIALOG option is ON",
     "PRECREATE DIALOG option is OFF"},
    {"MAIN_ONLY", &CSetupOptions::mainOnly, WhenAbsent::Unchanged, "JUST MAIN option is ON",
     "JUST MAIN option is OFF"},
    {"AUTO_PRINTER_CMD", &CSetupOptions::autoPrinterCommand, WhenAbsent::Unchanged,
     "AUTO PRINTER COMMAND option is ON", "AUTO PRINTER COMMAND option is OFF"},
    {"SET_SOURCE_PATH", &CSetupOptions::setSourcePath, WhenAbsent::Unchanged, "SET SOURCE PATH option is ON",
     "SET SOURCE PATH option is OFF"},
    {"USE_PUBLIC_OID", &CSetupOptions::usePublicOid, WhenAbsent::Unchanged, "USE PUBLIC OID option is ON",
     "USE PUBLIC OID option is OFF"},
    {"USE_IPX", &CSetupOptions::useIpx, WhenAbsent::Unchanged, "USE IPX option is ON", "USE IPX option is OFF"},
    {"STOP_FIREWALL", &CSetupOptions::stopFirewall, WhenAbsent::Unchanged, "Stop Firewall option is ON",
     "Stop Firewall option is OFF"},
    {"TEMZ", &CSetupOptions::temz, WhenAbsent::Unchanged, "TEMZ option is ON", "TEMZ option is OFF"},
};

// Windows 95 and NT 3 and 4 cannot lay windows out right to left.
bool lacksRightToLeft() {
  int code = 0, family = 0;
  if (!GetOSVersion(&code, &family)) return false;
  return code == 3 || code == 4 || code == 11 || code == 12;
}

}  // namespace

bool CSetupOptions::Load(CSetupProfile& data) {
  CLog& log = GetLog();
  std::string variant;
  const bool hasVariant = data.FindVariantSection("OPTION", variant);
  if (!hasVariant) log.Write("Get Option fail");
  const bool noRightToLeft = lacksRightToLeft();
  for (const OptionKey& k : kOptionKeys) {
    bool& flag = this->*k.flag;
    if (k.flag == &CSetupOptions::rightAlign && noRightToLeft) {
      flag = false;
      log.Write("%s", k.off);
      continue;
    }
    DWORD value = 0;
    const bool found = (hasVariant && data.GetDword(variant.c_str(), k.key, &value)) ||
                       data.GetDword("OPTION", k.key, &value);
    if (!found) {
      if (k.absent == WhenAbsent::Off) {
        flag = false;
        log.Write("%s", k.off);
      }
      continue;
    }
    flag = value != 0;
    log.Write("%s", flag ? k.on : k.off);
    if (k.flag == &CSetupOptions::temz) temzGiven = true;
  }
  return true;
}
