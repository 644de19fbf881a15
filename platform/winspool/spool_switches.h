// The spool files' test switch, kept in the machine's store so that every
// process of the machine (qvprint's framework host among them) sees it.
#pragma once

#include <string_view>

namespace qv::platform::spooler {

// Bytes the machine's spool files may still take, plus one (0: no limit);
// a write past them fails as on a full disk.
inline constexpr std::string_view kSpoolRoom = "spool_room";
// The same for the files a simulated printer writes of what it printed.
inline constexpr std::string_view kPrintedRoom = "printed_room";
// Not 0: once a room above runs out the whole disk is full
// (switches::fillDisk), the machine's store included.
inline constexpr std::string_view kRoomFillsDisk = "room_fills_disk";
// Not 0: no spool file of the machine can be made durable.
inline constexpr std::string_view kSpoolSyncFails = "spool_sync_fails";

}  // namespace qv::platform::spooler
