// The system requirement check.
#include "system_requirement.h"

#include <cstdio>
#include <string_view>

#include "engine/config_format.h"
#include "engine/external_fnt.h"
#include "engine/install_state.h"
#include "engine/log.h"
#include "engine/setup_env.h"
#include "engine/setup_globals.h"
#include "engine/setup_profile.h"
#include "engine/wizard_windows.h"
#include "platform/dialogs.h"
#include "text_util.h"

namespace text = qv::setup::text;

namespace {

constexpr const char* kSection = "SYSTEM_REQUIREMENT";
constexpr const char* kDefaultNotSupported =
    "This Windows Version is not supported.\r\nThe Setup program will be terminated.";
constexpr const char* kDefaultNoSpace =
    "The available Disk space is not enough. Please increase available disk space about \"%s\" and try again.";
constexpr const char* kDefaultNoUsb =
    "USB Devic is not available. Please check the configuration of system and BIOS then USB device as available "
    "status and try again.";
// The buffer the message was formatted into.
constexpr size_t kMessageBytes = 16384;
constexpr int32_t kNoUsbPort = -1;


std::string textOr(CSetupProfile& data, const char* key, const char* fallback) {
  std::string value;
  if (!data.GetString(kSection, key, value)) return fallback;
  return value;
}

}  // namespace

CSystemRequirement::CSystemRequirement() { present_ = Load() ? 1 : 0; }

bool CSystemRequirement::Load() {
  CSetupProfile& data = GetDataProfile();
  std::string names;
  if (!data.GetSectionName(names) || text::toUpper(names).find(kSection) == std::string::npos) return false;
  DWORD space = 0;
  freeSpace_ = data.GetDword(kSection, "FREE_SPACE", &space) ? space : 0;
  unsupported_ = textOr(data, "UNSUPPORTED_OS", "");
  notSupportedMessage_ = textOr(data, "MSG_NOT_SUPPORTED_OS", kDefaultNotSupported);
  noSpaceMessage_ = textOr(data, "MSG_NO_FREE_SPACE", kDefaultNoSpace);
  noUsbMessage_ = textOr(data, "MSG_USB_NOT_AVAILABLE", kDefaultNoUsb);
  return true;
}

bool CSystemRequirement::isSystemExcluded() const {
  const std::string osKey = text::toUpper(GetInstallState().OSKey());
  if (osKey.empty()) return false;
  const std::string list = text::toUpper(text::trim(unsupported_, " \"\t"));
  std::string_view rest(list);
  while (!rest.empty()) {
    const size_t cut = rest.find_first_of(" ,");
    const std::string_view entry = rest.substr(0, cut);
    if (entry == osKey) return true;
    if (cut == std::string_view::npos) break;
    rest.remove_prefix(cut + 1);
  }
  return false;
}

bool CSystemRequirement::Check(bool usbRequired) {
  if (!present_) return true;
  if (!HasFreeSpace()) {
    ShowMessage(kFreeSpace);
    return false;
  }
  if (isSystemExcluded()) {
    ShowMessage(kSystem);
    return false;
  }
  if (usbRequired) {
    const CProgramInfo& program = GetProgramInfo();
    std::string port;
    int32_t count = 0;
    GetExternalFnt().GetDevicePort(program.mfg.c_str(), program.mdl.c_str(), program.vidPid.c_str(), port, &count);
    if (count == kNoUsbPort) {
      ShowMessage(kUsb);
      return false;
    }
  }
  return true;
}

bool CSystemRequirement::HasFreeSpace(const char* path) {
  const int32_t free = GetExternalFnt().GetDiskFreeSpaceQX(path ? path : "");
  return free == 0 || static_cast<int64_t>(free) >= static_cast<int64_t>(freeSpace_);
}

bool CSystemRequirement::CheckFreeSpace(const char* path, bool showMessage) {
  if (HasFreeSpace(path)) return true;
  if (showMessage) ShowMessage(kFreeSpace);
  return false;
}

std::string CSystemRequirement::NotSupportedText() {
  const std::string configured = textOr(GetDataProfile(), "MSG_NOT_SUPPORTED_OS", "");
  return configured.empty() ? kDefaultNotSupported : configured;
}

std::string CSystemRequirement::MessageText(int requirement) const {
  switch (requirement) {
    case kFreeSpace: {
      char amount[16];
      std::snprintf(amount, sizeof amount, "%uMB", static_cast<unsigned>(freeSpace_));
      return FormatConfigured(noSpaceMessage_, {amount}, kMessageBytes);
    }
    case kSystem:
      return notSupportedMessage_;
    case kUsb:
      return noUsbMessage_;
    default:
      return {};
  }
}

void CSystemRequirement::ShowMessage(int requirement) {
  const std::string text = MessageText(requirement);
  if (text.empty()) return;
  if (IsSilentRun()) {
    GetLog().Write("%s", text.c_str());
    return;
  }
  SetupMessageBox(nullptr, text.c_str(), GetProgramInfo().programName.c_str(), MB_OK);
}
