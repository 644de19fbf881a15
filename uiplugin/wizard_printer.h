// What the cartridge wizard asks of the printer over the monitor's pipe
// beyond the maintenance jobs: whether the link is there, and the full
// status with the cartridges the printer holds.
#pragma once

#include "drvcommon/bidi_packet.h"
#include "platform/types.h"
#include "uiplugin/ui_module.h"

namespace qv::ui {

// Pipe results the wizard tells apart.
inline constexpr DWORD kPipeNoCommunication = 1008;
inline constexpr DWORD kPipeConnectionLost = 1010;

// The printer's product id, and attributes of the two slots.
inline constexpr WORD kFieldProductId = 0x0013;
inline constexpr WORD kFieldLeftCode = 0x0100;
inline constexpr WORD kFieldFirstCode = 0x0101;
inline constexpr WORD kFieldRightCode = 0x0200;
inline constexpr WORD kFieldSecondCode = 0x0201;

// Whether the wizard talks to the printer through the monitor: the
// printer's bidirectional attribute where the model decides by features
// (and has feature 9), the usable link where it does not.
bool talksThroughMonitor(const UiModule& ui, LPCWSTR printer);

// The full status query; the number of fields of the reply (0: none came).
WORD queryFullStatus(const UiModule& ui, LPCWSTR printer, drv::BidiPacket& reply, DWORD* result);

}  // namespace qv::ui
