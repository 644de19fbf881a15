// The driver's copy of its INF in the Windows INF folder ("oem*.inf"),
// which the stores of family-B printers record so that it goes with the
// driver.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry.h"
#include "platform/types.h"

namespace qv::ui {

// A REG_SZ value as stored (any byte count, terminated or not) as text:
// whole characters up to the first terminator.
std::u16string storedText(const BYTE* data, size_t bytes);
// A plain file name matching "oem*.inf" (no folder, drive or separator).
bool isPlainOemInfName(std::u16string_view name);
// Records the newest "oem*.inf" as the printer's OemInf; nothing when the
// folder holds none.
void RecordNewestOemInf(LPCWSTR printerName);
// 0 only when exactly one store is the driver's and it records no OemInf.
BOOL DriverHasOemInf(std::u16string_view driver);
// OemInf of the key at `path` below HKEY_LOCAL_MACHINE, or of the first
// subkey of the first subkey, and so on down.
std::optional<std::u16string> FindOemInf(std::u16string path);
// Deletes the named INF of the INF folder, or moves it aside when it
// cannot be deleted; a name that is not plain deletes nothing.
void DeleteOemInfFile(std::u16string_view name);
// Moves a file that cannot be deleted to a fresh "DT" name in the temporary folder.
void MoveToTempName(LPCWSTR path);

// The names of the stores (subkeys of the stores' root) that are the driver's.
std::vector<std::u16string> driversStores(std::u16string_view driver);

}  // namespace qv::ui
