// The printer's full status reply copied into its per-printer store: used
// ink, the cartridges it senses, sensed media and the input tray.
#include <algorithm>
#include <array>
#include <optional>

#include "drvcommon/bidi_session.h"
#include "drvcommon/printer_store.h"
#include "drvcommon/store_lock.h"
#include "uiplugin/maintenance_jobs.h"

namespace qv::ui {
namespace {

// A5 00 05 50 E0 81 00 FF: every attribute the printer has.
constexpr BYTE kFullQuerySignature[] = {3, 0x81, 0x00, 0xFF};

constexpr WORD kAttrBlack = 0x0400;
constexpr std::array<WORD, 3> kAttrColour{0x0401, 0x0402, 0x0403};
constexpr std::array<WORD, 3> kAttrPhoto{0x0404, 0x0405, 0x0406};
constexpr std::array<WORD, 3> kAttrAlt{0x0407, 0x0408, 0x0409};
constexpr WORD kAttrPhysicalFirst = 0x0101;
constexpr WORD kAttrPhysicalSecond = 0x0201;
constexpr WORD kAttrMediaTray1 = 0x0502;
constexpr WORD kAttrMediaTray2 = 0x0503;
constexpr WORD kAttrInputTray = 0x0504;
constexpr std::array<WORD, 3> kAttrCapacities{0x0414, 0x0415, 0x0416};
constexpr DWORD kNotSensed = 0xFFFF;

constexpr std::array<const char16_t*, 3> kCapacityNames{u"MaxBlackCapacity", u"MaxColorCapacity",
                                                        u"MaxAltColorCapacity"};

// The reply's value of an attribute, or nothing when it left it out.
std::optional<DWORD> reported(const drv::BidiPacket& reply, WORD id) {
  const DWORD v = reply.GetFieldValue(id, drv::kNoFieldValue);
  if (v == drv::kNoFieldValue) return std::nullopt;
  return v;
}

bool eitherHolds(DWORD left, DWORD right, DWORD type) { return left == type || right == type; }

// The InkLevels entry a reported total goes to; nothing when the family
// keeps no such entry.
std::optional<size_t> levelIndex(const drv::CartridgeRules& rules, std::u16string_view name) {
  for (size_t i = 0; i < rules.inkLevelNames.size(); ++i)
    if (name == rules.inkLevelNames[i]) return i;
  return std::nullopt;
}

class LevelCopy {
 public:
  LevelCopy(const drv::CartridgeRules& rules, const drv::BidiPacket& reply, LONG* levels)
      : rules_(rules), reply_(reply), levels_(levels) {}
  // A total the reply leaves out keeps its stored value.
  void take(WORD id, const char16_t* name) {
    const auto v = reported(reply_, id);
    const auto at = levelIndex(rules_, name);
    if (v && at) levels_[*at] = static_cast<LONG>(*v);
  }

 private:
  const drv::CartridgeRules& rules_;
  const drv::BidiPacket& reply_;
  LONG* levels_;
};

void copyLevels(const drv::CartridgeRules& rules, const drv::BidiPacket& reply, DWORD left, DWORD right,
                DWORD combination, LONG* levels) {
  LevelCopy copy(rules, reply, levels);
  const bool black = combination != drv::kComboCMY && combination != drv::kComboCMYKcm;
  const bool colour = combination == drv::kComboCMY || combination == drv::kComboCMYK ||
                      combination == drv::kComboCMYKcm;
  if (black) {
    copy.take(kAttrBlack, eitherHolds(left, right, drv::kCartBlackHigh) ? u"LevelK2"
                          : eitherHolds(left, right, drv::kCartBlack0)  ? u"LevelK0"
                                                                        : u"LevelK");
  }
  if (colour) {
    const bool high = eitherHolds(left, right, drv::kCartColourHigh);
    const bool zero = !high && eitherHolds(left, right, drv::kCartColour0);
    copy.take(kAttrColour[0], high ? u"LevelC2" : zero ? u"LevelC0" : u"LevelC");
    copy.take(kAttrColour[1], high ? u"LevelM2" : zero ? u"LevelM0" : u"LevelM");
    copy.take(kAttrColour[2], high ? u"LevelY2" : zero ? u"LevelY0" : u"LevelY");
  }
  if (combination == drv::kComboCMYKcm) {
    copy.take(kAttrPhoto[0], u"LevelPhotoK");
    copy.take(kAttrPhoto[1], u"LevelPhotoC");
    copy.take(kAttrPhoto[2], u"LevelPhotoM");
  }
  if (combination == drv::kComboAltCMYK) {
    copy.take(kAttrAlt[0], u"LevelAltC");
    copy.take(kAttrAlt[1], u"LevelAltM");
    copy.take(kAttrAlt[2], u"LevelAltY");
  }
}

void writeIfReported(const drv::BidiPacket& reply, WORD id, LPCWSTR printer, HANDLE handle, LPCWSTR name) {
  if (const auto v = reported(reply, id)) drv::WritePrinterValue(printer, handle, name, *v);
}

}  // namespace

DWORD RefreshPrinterStatus(const UiModule& ui, LPCWSTR printer, HANDLE handle) {
  drv::BidiSession session(ui.handle);
  if (printer)
    session.InitFromName(printer);
  else
    session.InitFromHandle(handle);
  drv::BidiPacket request, reply;
  request.BuildHeader(drv::kClassHost, drv::kCommandAttributes, kFullQuerySignature);
  DWORD result = 0;
  const WORD fields = session.Query(request, reply, &result);
  if (fields == 0) return 0;

  // The totals are read, merged and written back as one step against the
  // other processes that count ink into the same store.
  drv::PrinterStoreLock lock(printer, handle);
  if (!lock.held()) return 0;
  const drv::CartridgeRules& rules = ui.profile.cartridges();
  DWORD left = 0, right = 0;
  drv::ReadCartridgeTypes(printer, handle, &left, &right);
  const DWORD combination = drv::GetCartridgeCombination(rules, left, right);
  std::array<LONG, drv::kMaxInkLevels> levels{};
  drv::ReadInkLevels(rules, printer, handle, levels.data());
  copyLevels(rules, reply, left, right, combination, levels.data());

  writeIfReported(reply, kAttrPhysicalFirst, printer, handle, u"CartPhyFirst");
  writeIfReported(reply, kAttrPhysicalSecond, printer, handle, u"CartPhySecond");
  drv::WriteInkLevels(rules, printer, handle, levels.data());

  DWORD answer = fields;
  if (ui.profile.isFeatureSupported(FEATURE_PRINTER_CAPACITY)) {
    const auto first = reported(reply, kAttrPhysicalFirst);
    const auto second = reported(reply, kAttrPhysicalSecond);
    // The first position is the left slot, as CartPhyFirst records it. Codes
    // the printer left out change no stored cartridge.
    if (first && second) answer = drv::WriteCartridgeCodes(rules, printer, handle, *first, *second);
  }
  if (ui.profile.isFeatureSupported(FEATURE_MEDIA_SENSE_TRAYS)) {
    drv::WritePrinterValue(printer, handle, u"MediaSensedTray1", reply.GetFieldValue(kAttrMediaTray1, kNotSensed));
    drv::WritePrinterValue(printer, handle, u"MediaSensedTray2", reply.GetFieldValue(kAttrMediaTray2, kNotSensed));
  } else {
    drv::WritePrinterValue(printer, handle, u"MediaSensed", reply.GetFieldValue(kAttrMediaTray1, kNotSensed));
  }
  const DWORD tray = reply.GetFieldValue(kAttrInputTray, kNotSensed);
  if (tray != kNotSensed && tray != drv::kNoFieldValue) drv::WritePrinterValue(printer, handle, u"InputTray", tray);
  if (ui.profile.isFeatureSupported(FEATURE_PRINTER_CAPACITY)) {
    for (size_t i = 0; i < kAttrCapacities.size(); ++i)
      writeIfReported(reply, kAttrCapacities[i], printer, handle, kCapacityNames[i]);
  }
  return answer;
}

}  // namespace qv::ui
