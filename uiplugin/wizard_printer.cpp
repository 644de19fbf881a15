#include "wizard_printer.h"

#include <algorithm>
#include <array>
#include <span>

#include "dialog_looks.h"
#include "drvcommon/bidi_session.h"
#include "drvcommon/printer_store.h"
#include "drvcommon/spooler_info.h"
#include "platform/clock.h"
#include "platform/lasterror.h"
#include "uiplugin/status_dialogs.h"

namespace qv::ui {
namespace {

using drv::BidiField;
using drv::BidiPacket;

const BYTE kFullStatusQuery[] = {3, 0x81, 0x00, 0xFF};
const BYTE kSetRequest[] = {3, 0x81, 0x00, 0x01};
const BYTE kStartRequest[] = {3, 0x83, 0x00, 0x01};
constexpr BYTE kRequestClass = drv::kClassHost | drv::kClassReplyExpected;
constexpr BYTE kCodeFieldBytes = 1;
constexpr BYTE kInkFieldBytes = 4;

constexpr WORD kFieldPrinterStatus = 0x0011;
constexpr DWORD kStatusAsleep = 3;
constexpr DWORD kStatusCoverOpen = 4;
// A sleeping printer is woken and asked again after this long; one that
// stays asleep past the limit counts as ready, and the send that follows
// reports what is wrong.
constexpr DWORD kWakeWaitMs = 3500;
constexpr DWORD kAsleepLimitMs = 2 * 60 * 1000;

// The ink counters of each cartridge kind, by CartridgeType (index).
struct InkFields {
  std::array<WORD, 3> ids{};
  size_t count = 0;
};
constexpr InkFields kNoInk{};
constexpr InkFields kBlackInk{{0x0400}, 1};
constexpr InkFields kPhotoInk{{0x0404, 0x0405, 0x0406}, 3};
constexpr InkFields kColourInk{{0x0401, 0x0402, 0x0403}, 3};
constexpr InkFields kAltColourInk{{0x0407, 0x0408, 0x0409}, 3};
constexpr InkFields kInkByType[] = {kNoInk,    kBlackInk,  kPhotoInk,  kColourInk,   kBlackInk,
                                    kColourInk, kBlackInk, kColourInk, kAltColourInk};

const InkFields& inkFieldsOf(const UiModule& ui, DWORD type) {
  const auto& kinds = ui.profile.cartridges().kinds;
  const bool known = type < std::size(kInkByType) &&
                     std::any_of(kinds.begin(), kinds.end(), [&](const drv::CartridgeKind& k) { return k.type == type; });
  return known ? kInkByType[type] : kNoInk;
}

BOOL transactSet(const UiModule& ui, LPCWSTR printer, std::span<const BidiField> fields) {
  drv::BidiSession session(ui.handle);
  session.InitFromName(printer);
  BidiPacket request;
  request.BuildHeader(kRequestClass, drv::kCommandAttributes, kSetRequest);
  if (!request.AppendFields(fields.data(), fields.size())) return FALSE;
  BidiPacket reply;
  DWORD result = 0;
  return session.Transact(request, reply, &result);
}

DWORD printerStatus(const UiModule& ui, LPCWSTR printer) {
  DWORD status = drv::kNoFieldValue;
  drv::QueryStatusField(ui.handle, printer, nullptr, kFieldPrinterStatus, &status);
  return status;
}

void wakePrinter(const UiModule& ui, LPCWSTR printer) {
  drv::BidiSession session(ui.handle);
  session.InitFromName(printer);
  BidiPacket request;
  request.BuildHeader(kRequestClass, drv::kCommandAttributes, kStartRequest);
  BidiPacket reply;
  DWORD result = 0;
  session.Transact(request, reply, &result);
}

}  // namespace

bool talksThroughMonitor(const UiModule& ui, LPCWSTR printer) {
  if (!ui.profile.rules().hasFeatureSwitches) return drv::IsBidiUsable(printer, nullptr) != FALSE;
  return ui.profile.isFeatureSupported(FEATURE_BIDI) && drv::IsBidiEnabled(printer, nullptr);
}

WORD queryFullStatus(const UiModule& ui, LPCWSTR printer, BidiPacket& reply, DWORD* result) {
  drv::BidiSession session(ui.handle);
  session.InitFromName(printer);
  BidiPacket request;
  request.BuildHeader(kRequestClass, drv::kCommandAttributes, kFullStatusQuery);
  return session.Query(request, reply, result);
}

BOOL sendCartridgeTypesBidi(const UiModule& ui, LPCWSTR printer) {
  DWORD left = 0;
  DWORD right = 0;
  if (!drv::ReadCartridgeTypes(printer, nullptr, &left, &right)) return FALSE;
  const auto& rules = ui.profile.cartridges();
  const BidiField fields[] = {BidiField::number(kFieldLeftCode, kCodeFieldBytes, drv::CartridgeTypeToCode(rules, left)),
                              BidiField::number(kFieldRightCode, kCodeFieldBytes, drv::CartridgeTypeToCode(rules, right)),
                              BidiField::number(kFieldLeftChanged, kCodeFieldBytes, 0),
                              BidiField::number(kFieldRightChanged, kCodeFieldBytes, 0)};
  return transactSet(ui, printer, fields);
}

BOOL sendCartridgeTypesRaw(const UiModule&, LPCWSTR) {
  // The RAW job road comes with the maintenance jobs.
  SetLastError(ERROR_NOT_SUPPORTED);
  return FALSE;
}

BOOL resetInkLevelBidi(const UiModule& ui, LPCWSTR printer, DWORD type) {
  const InkFields& ink = inkFieldsOf(ui, type);
  if (ink.count == 0) return FALSE;
  std::array<BidiField, 3> fields;
  for (size_t k = 0; k < ink.count; ++k) fields[k] = BidiField::number(ink.ids[k], kInkFieldBytes, 0);
  return transactSet(ui, printer, std::span(fields.data(), ink.count));
}

BOOL printerStatusCheck(const UiModule& ui, LPCWSTR printer, HWND owner) {
  const DWORD asleepSince = GetTickCount();
  DWORD status = printerStatus(ui, printer);
  while (status == kStatusAsleep && GetTickCount() - asleepSince < kAsleepLimitMs) {
    wakePrinter(ui, printer);
    Sleep(kWakeWaitMs);
    status = printerStatus(ui, printer);
  }
  while (status == kStatusCoverOpen) {
    // Nobody answered the dialog: asking again would loop with no user.
    const INT answer = runInstructionDialog(ui, InstructionDialog::coverOpen, owner, printer, nullptr);
    if (answer == IDCANCEL || answer < 0) return FALSE;
    status = printerStatus(ui, printer);
  }
  return TRUE;
}

}  // namespace qv::ui
