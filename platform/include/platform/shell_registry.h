// The shell's registry helper that deletes a whole key tree.
#pragma once

#include "platform/registry.h"

// Deletes `subKey` of `key` with every subkey and value below it. A Windows
// error code: ERROR_FILE_NOT_FOUND when there is no such key, else the first
// failure met (what was deleted before it stays deleted).
LONG SHDeleteKeyW(HKEY key, LPCWSTR subKey);
