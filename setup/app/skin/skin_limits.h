// What a skin's configure file may ask of the screen. The medium is outside
// input: a size, rectangle or count past these limits is refused with a log
// line naming its key and value, and the page opens as if it were absent,
// instead of asking for surfaces or loops no screen could show.
#pragma once

#include "platform/types.h"
#include "platform/window.h"

// Objects (OBJ_0 ...) of one page: more than a page of the largest screen
// could show side by side at a readable size.
inline constexpr DWORD kMaxSkinObjects = 256;
// Text lines of an install page (NUM_OF_CONTENT).
inline constexpr DWORD kMaxSkinContentLines = 64;

// The primary screen's size, which bounds every size and position.
SIZE SkinScreenSize();

// Each: true when the value fits; otherwise logs "[section] KEY = value ..."
// and gives false. A size is 0 up to the screen's size (0: "not given" where
// the key allows it); a position lies within the screen's size either side
// of the page's origin; a rectangle has such corners and a size that fits.
bool SkinSizeFits(const char* section, const char* key, LONG cx, LONG cy);
bool SkinPointFits(const char* section, const char* key, LONG x, LONG y);
bool SkinRectFits(const char* section, const char* key, const RECT& r);
// A line width or font height: up to the screen's height, either sign.
bool SkinLengthFits(const char* section, const char* key, LONG length);
bool SkinCountFits(const char* section, const char* key, DWORD count, DWORD limit);
