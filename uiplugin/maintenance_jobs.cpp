// Cleaning, calibration, the state check before them, and the packets that
// carry the host's alignment values, cartridge types and ink resets.
#include "uiplugin/maintenance_jobs.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "drvcommon/bidi_session.h"
#include "drvcommon/printer_store.h"
#include "drvcommon/spooler_info.h"
#include "maintenance_route.h"
#include "option_item_parts.h"
#include "platform/machine/clock.h"
#include "platform/dialogs.h"
#include "platform/lasterror.h"
#include "uiplugin/status_dialogs.h"
#include "wait_cursor.h"

namespace qv::ui {
namespace {

// Set requests: A5 LL LL 50 E0 81 00 01, count, fields. The session adds the
// reply bit (0x10) to the host class.
constexpr BYTE kSetSignature[] = {3, 0x81, 0x00, 0x01};
constexpr BYTE kStartSignature[] = {3, 0x83, 0x00, 0x01};
constexpr BYTE kRawClass = drv::kClassHost;

constexpr WORD kAttrPrinterStatus = 0x0011;
constexpr DWORD kStatusSleeping = 3;
constexpr DWORD kStatusCoverOpen = 4;

constexpr WORD kAttrLeftCode = 0x0100;
constexpr WORD kAttrLeftExtra = 0x0102;
constexpr WORD kAttrRightCode = 0x0200;
constexpr WORD kAttrRightExtra = 0x0202;
constexpr WORD kAttrAlignFirst = 0x0300;
constexpr WORD kAttrAlignPhotoFirst = 0x0320;
constexpr WORD kAttrAlignFifth = 0x0382;
constexpr BYTE kOneByte = 1;
constexpr BYTE kFourBytes = 4;


// Models that decide by feature numbers check the printer before cleaning
// and show the wait cursor meanwhile; the others send at once.
bool checksStateFirst(const UiModule& ui) { return ui.profile.rules().hasFeatureSwitches; }

// Asks Retry or Cancel after a failed send: true for Retry.
bool askRetry(const UiModule& ui, HWND owner, UINT stringId) {
  const std::u16string text = loadString(ui.handle, stringId);
  return MessageBoxW(owner, text.c_str(), text.c_str(), MB_RETRYCANCEL) == IDRETRY;
}

drv::BidiPacket setRequest() {
  drv::BidiPacket p;
  p.BuildHeader(kRawClass, drv::kCommandAttributes, kSetSignature);
  return p;
}

BOOL transactFields(const UiModule& ui, LPCWSTR printer, const std::vector<drv::BidiField>& fields) {
  if (fields.empty()) return FALSE;
  drv::BidiSession session(ui.handle);
  session.InitFromName(printer);
  drv::BidiPacket request = setRequest();
  if (!request.AppendFields(fields.data(), fields.size())) return FALSE;
  drv::BidiPacket reply;
  DWORD result = 0;
  return session.Transact(request, reply, &result);
}

BOOL sendRawFields(LPCWSTR printer, const std::vector<drv::BidiField>& fields) {
  if (fields.empty()) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  drv::BidiPacket packet = setRequest();
  if (!packet.AppendFields(fields.data(), fields.size())) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const auto bytes = packet.bytes();
  return SendBufferAsRawJob(printer, bytes.data(), static_cast<DWORD>(bytes.size()));
}

drv::BidiField byteField(WORD id, LONG value) {
  return drv::BidiField::number(id, kOneByte, static_cast<BYTE>(value));
}

// Black alone and colour alone name their one value by the fields the
// four-value request gives the same pen.
std::vector<drv::BidiField> singlePenFields(DWORD combination, LONG value) {
  if (combination == drv::kComboK) return {byteField(0x0302, value), byteField(0x0304, value)};
  if (combination == drv::kComboCMY) return {byteField(0x0303, value), byteField(0x0305, value)};
  return {};
}

// The RAW packet: one field per stored value, 0x0300 + k (0x0320 + k for
// the photo combination). Combinations without identifiers send nothing.
std::vector<drv::BidiField> rawAlignFields(const Cartridges& c, const LONG* values) {
  if (c.combination == drv::kComboK || c.combination == drv::kComboCMY) return singlePenFields(c.combination, values[0]);
  if (c.combination != drv::kComboCMYK && c.combination != drv::kComboCMYKcm) return {};
  const WORD first = c.combination == drv::kComboCMYK ? kAttrAlignFirst : kAttrAlignPhotoFirst;
  std::vector<drv::BidiField> fields;
  for (DWORD k = 0; k < c.count; ++k) fields.push_back(byteField(static_cast<WORD>(first + k), values[k]));
  return fields;
}

std::vector<drv::BidiField> bidiAlignFields(const Cartridges& c, const LONG* values) {
  switch (c.combination) {
    case drv::kComboK:
    case drv::kComboCMY:
      return singlePenFields(c.combination, values[0]);
    case drv::kComboCMYK: {
      // Only a model that stores a fifth value has one to send.
      const LONG fifth = c.count > 4 ? values[4] : 0;
      return {byteField(0x0300, values[0]), byteField(0x0301, values[1]), byteField(0x0302, values[2]),
              byteField(0x0303, values[3]), byteField(0x0304, values[2]), byteField(0x0305, values[3]),
              byteField(kAttrAlignFifth, fifth)};
    }
    case drv::kComboCMYKcm:
      return {byteField(0x0320, values[0]), byteField(0x0321, values[1]), byteField(0x0322, values[2]),
              byteField(0x0323, values[3])};
    default:
      return {};
  }
}

bool readValues(const UiModule& ui, LPCWSTR printer, Cartridges* c, std::array<LONG, drv::kMaxAlignValues>* values) {
  *c = readCartridges(ui, printer);
  values->fill(0);
  return drv::ReadAlignValues(ui.profile, printer, nullptr, values->data());
}

struct InkReset {
  DWORD type;
  std::array<WORD, 3> fields;
  size_t count;
};
constexpr InkReset kInkResets[] = {
    {drv::kCartBlack, {0x0400}, 1},       {drv::kCartBlackHigh, {0x0400}, 1},
    {drv::kCartBlack0, {0x0400}, 1},      {drv::kCartPhoto, {0x0404, 0x0405, 0x0406}, 3},
    {drv::kCartColour, {0x0401, 0x0402, 0x0403}, 3}, {drv::kCartColourHigh, {0x0401, 0x0402, 0x0403}, 3},
    {drv::kCartColour0, {0x0401, 0x0402, 0x0403}, 3}, {drv::kCartAltColour, {0x0407, 0x0408, 0x0409}, 3},
};

bool familyKnows(const drv::CartridgeRules& rules, DWORD type) {
  return type != drv::kCartNone && std::any_of(rules.kinds.begin(), rules.kinds.end(),
                                               [&](const drv::CartridgeKind& k) { return k.type == type; });
}

std::vector<drv::BidiField> inkResetFields(const drv::CartridgeRules& rules, DWORD type) {
  if (!familyKnows(rules, type)) return {};
  for (const InkReset& r : kInkResets) {
    if (r.type != type) continue;
    std::vector<drv::BidiField> fields;
    for (size_t i = 0; i < r.count; ++i) fields.push_back(drv::BidiField::number(r.fields[i], kFourBytes, 0));
    return fields;
  }
  return {};
}

void copyBounded(WCHAR* out, std::u16string_view text) {
  const size_t n = std::min(text.size(), size_t{MAX_PATH} - 1);
  std::copy_n(text.begin(), n, out);
  out[n] = 0;
}

}  // namespace

Cartridges readCartridges(const UiModule& ui, LPCWSTR printer) {
  Cartridges c;
  drv::ReadCartridgeTypes(printer, nullptr, &c.left, &c.right);
  c.count = drv::GetAlignValueCount(ui.profile, c.left, c.right, &c.combination);
  return c;
}

bool takesMonitorRoute(const UiModule& ui, LPCWSTR printer) {
  if (ui.profile.rules().hasFeatureSwitches)
    return drv::IsBidiEnabled(printer, nullptr) && ui.profile.isFeatureSupported(FEATURE_BIDI);
  return drv::IsBidiUsable(printer, nullptr);
}

BOOL commandFilePath(const UiModule& ui, std::u16string_view file, LPWSTR out) {
  if (!out) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  out[0] = 0;
  std::array<WCHAR, kCommandPathChars> dir{};
  if (!drv::GetDriverFilesDir(dir.data(), static_cast<DWORD>(dir.size() * sizeof(WCHAR)))) return FALSE;
  const std::u16string_view prefix = ui.profile.GetOEMPrefix();
  const std::u16string_view folder(dir.data());
  if (folder.size() + prefix.size() + file.size() + 1 > kCommandPathChars) {
    SetLastError(ERROR_BUFFER_OVERFLOW);
    return FALSE;
  }
  LPWSTR at = std::copy(folder.begin(), folder.end(), out);
  at = std::copy(prefix.begin(), prefix.end(), at);
  at = std::copy(file.begin(), file.end(), at);
  *at = 0;
  return TRUE;
}

std::u16string_view cleaningFileFor(DWORD combination) {
  switch (combination) {
    case drv::kComboK: return kCleanKFile;
    case drv::kComboCMY: return kCleanCmyFile;
    case drv::kComboCMYK:
    case drv::kComboAltCMYK: return kCleanCmykFile;
    case drv::kComboCMYKcm: return kCleanPhotoFile;
    default: return {};
  }
}

BOOL SendFileToMonitor(const UiModule& ui, LPCWSTR printer, LPCWSTR path) {
  drv::BidiSession session(ui.handle);
  session.InitFromName(printer);
  return session.SendFile(path);
}

BOOL PrinterStatusCheck(const UiModule& ui, LPCWSTR printer, HWND owner) {
  DWORD status = drv::kNoFieldValue;
  drv::QueryStatusField(ui.handle, printer, nullptr, kAttrPrinterStatus, &status);
  // A printer that sleeps on is taken as ready after the limit: the send
  // that follows reports whatever is wrong.
  for (DWORD waited = 0; status == kStatusSleeping && waited < kWakeLimitMs; waited += kWakeWaitMs) {
    drv::BidiSession session(ui.handle);
    session.InitFromName(printer);
    drv::BidiPacket start, reply;
    start.BuildHeader(kRawClass, drv::kCommandAttributes, kStartSignature);
    DWORD result = 0;
    session.Transact(start, reply, &result);
    Sleep(kWakeWaitMs);
    drv::QueryStatusField(ui.handle, printer, nullptr, kAttrPrinterStatus, &status);
  }
  while (status == kStatusCoverOpen) {
    const INT answer = runInstructionDialog(ui, InstructionDialog::coverOpen, owner, printer, nullptr);
    // No dialog means no user to close the cover: stop rather than ask forever.
    if (answer == IDCANCEL || answer < 0) return FALSE;
    drv::QueryStatusField(ui.handle, printer, nullptr, kAttrPrinterStatus, &status);
  }
  return TRUE;
}

void CleanNozzles(const UiModule& ui, HWND owner, LPCWSTR printer) {
  for (;;) {
    BOOL sent = FALSE;
    {
      // Family B cleans without one.
      std::optional<WaitCursor> wait;
      if (checksStateFirst(ui)) wait.emplace();
      const Cartridges c = readCartridges(ui, printer);
      const std::u16string_view file = cleaningFileFor(c.combination);
      std::array<WCHAR, kCommandPathChars> path{};
      if (!file.empty() && commandFilePath(ui, file, path.data())) {
        if (takesMonitorRoute(ui, printer)) {
          if (checksStateFirst(ui) && !PrinterStatusCheck(ui, printer, owner)) return;
          sent = SendFileToMonitor(ui, printer, path.data());
        } else {
          sent = SendFileAsRawJob(printer, path.data(), nullptr);
        }
      }
    }
    if (sent || !askRetry(ui, owner, kStringCleaningError)) return;
  }
}

DWORD SendCalibrationJob(const UiModule& ui, HWND owner, LPCWSTR printer) {
  for (;;) {
    std::array<WCHAR, kCommandPathChars> path{};
    DWORD jobId = 0;
    if (commandFilePath(ui, kCalibrationFile, path.data()) && SendFileAsRawJob(printer, path.data(), &jobId))
      return jobId;
    if (!askRetry(ui, owner, kStringAligningError)) return 0;
  }
}

CalibrationStrings calibrationStringsFor(const UiModule& ui, LPCWSTR printer) {
  CalibrationStrings s{};
  copyBounded(s.message, loadString(ui.handle, kStringCalibrationDone));
  copyBounded(s.title, loadString(ui.handle, kStringCalibrationTitle));
  if (printer) copyBounded(s.printer, printer);
  return s;
}

BOOL SendAlignmentValues(const UiModule& ui, LPCWSTR printer) {
  Cartridges c;
  std::array<LONG, drv::kMaxAlignValues> values{};
  readValues(ui, printer, &c, &values);
  return sendRawFields(printer, rawAlignFields(c, values.data()));
}

BOOL SendCartridgeTypes(const UiModule& ui, LPCWSTR printer) {
  const Cartridges c = readCartridges(ui, printer);
  const drv::CartridgeRules& rules = ui.profile.cartridges();
  return sendRawFields(printer, {byteField(kAttrLeftCode, drv::CartridgeTypeToCode(rules, c.left)),
                                 byteField(kAttrLeftExtra, 0),
                                 byteField(kAttrRightCode, drv::CartridgeTypeToCode(rules, c.right)),
                                 byteField(kAttrRightExtra, 0)});
}

BOOL SendAlignmentValuesBidi(const UiModule& ui, LPCWSTR printer) {
  Cartridges c;
  std::array<LONG, drv::kMaxAlignValues> values{};
  readValues(ui, printer, &c, &values);
  return transactFields(ui, printer, bidiAlignFields(c, values.data()));
}

BOOL SendCartridgeTypesBidi(const UiModule& ui, LPCWSTR printer) {
  const Cartridges c = readCartridges(ui, printer);
  const drv::CartridgeRules& rules = ui.profile.cartridges();
  return transactFields(ui, printer, {byteField(kAttrLeftCode, drv::CartridgeTypeToCode(rules, c.left)),
                                      byteField(kAttrRightCode, drv::CartridgeTypeToCode(rules, c.right)),
                                      byteField(kAttrLeftExtra, 0), byteField(kAttrRightExtra, 0)});
}

BOOL ResetInkLevelBidi(const UiModule& ui, LPCWSTR printer, DWORD cartridgeType) {
  return transactFields(ui, printer, inkResetFields(ui.profile.cartridges(), cartridgeType));
}

}  // namespace qv::ui
