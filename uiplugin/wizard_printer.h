// What the cartridge wizard and the setup prompt ask of the printer: the
// status exchanges over the monitor's pipe, telling it the cartridge kinds,
// resetting its ink counters, and the state check before maintenance.
#pragma once

#include "drvcommon/bidi_packet.h"
#include "platform/types.h"
#include "platform/window.h"
#include "uiplugin/ui_module.h"

namespace qv::ui {

// Pipe results the wizard tells apart.
inline constexpr DWORD kPipeNoCommunication = 1008;
inline constexpr DWORD kPipeConnectionLost = 1010;

// Printer attributes of the two slots.
inline constexpr WORD kFieldLeftCode = 0x0100;
inline constexpr WORD kFieldFirstCode = 0x0101;
inline constexpr WORD kFieldLeftChanged = 0x0102;
inline constexpr WORD kFieldRightCode = 0x0200;
inline constexpr WORD kFieldSecondCode = 0x0201;
inline constexpr WORD kFieldRightChanged = 0x0202;

// Whether maintenance goes through the monitor: the printer's bidirectional
// attribute where the model decides by features (and has feature 9), the
// usable link where it does not.
bool talksThroughMonitor(const UiModule& ui, LPCWSTR printer);

// The full status query; the number of fields of the reply (0: none came).
WORD queryFullStatus(const UiModule& ui, LPCWSTR printer, drv::BidiPacket& reply, DWORD* result);

// The stored kinds as set requests (over the monitor) or as a RAW job.
BOOL sendCartridgeTypesBidi(const UiModule& ui, LPCWSTR printer);
BOOL sendCartridgeTypesRaw(const UiModule& ui, LPCWSTR printer);
// The ink counters of a kind; 0 for a kind without counters.
BOOL resetInkLevelBidi(const UiModule& ui, LPCWSTR printer, DWORD type);

// 1 to go on, 0 when the user cancelled at the cover-open dialog.
BOOL printerStatusCheck(const UiModule& ui, LPCWSTR printer, HWND owner);

}  // namespace qv::ui
