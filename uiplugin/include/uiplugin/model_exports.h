// The small stateless exports through which the model's other modules learn
// its names and byte strings: prefix, alignment counts, printer commands and
// the colour-data library's path.
#pragma once

#include <cstddef>

#include "models/ui_tables.h"
#include "platform/types.h"

namespace qv::ui {

class UiModelProfile;

// Room the callers give: commands 8 bytes, the prefix and the path 260.
inline constexpr size_t kCommandBufferBytes = 8;
inline constexpr size_t kPrefixBufferChars = MAX_PATH;
inline constexpr size_t kColorPathBufferBytes = MAX_PATH;

// Writes the command and returns its length; a null buffer gets nothing
// (the rule formFeedSkipsNullBuffer keeps the form feed's length then).
DWORD writeCommand(const PrinterCommand& command, BYTE* buffer);
DWORD formFeedCommand(const UiRules& rules, BYTE* buffer);

// The colour region (1, 2 or 3) of a country code; 0 (unreadable) is 1.
int colourRegion(DWORD countryCode);
// The user's country code, 0 when it cannot be read.
DWORD userCountryCode();
// The colour-data library's ANSI path into `out` of `size` bytes: 1, or 0
// with an empty string when the path cannot be had or does not fit.
BOOL colorDataPath(const UiRules& rules, char* out, size_t size);

}  // namespace qv::ui
