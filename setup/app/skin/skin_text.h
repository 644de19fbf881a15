// Text helpers the skinned controls share: their line splitting, line
// measuring and how a configured font is laid over the inherited one.
#pragma once

#include <string>
#include <vector>

#include "framework/wnd.h"
#include "platform/gdi.h"

// The text's lines, split at line feeds (an empty text is one empty line).
std::vector<std::string> SplitLines(const std::string& text);
// The widest line's extent and the sum of the lines' heights in the
// context's current font.
SIZE MeasureLines(HDC dc, const std::string& text);
// Sizes the control at its configured position (x, y), or where it stands
// in its parent when either is -1 (none configured); z-order unchanged.
void ResizeAt(CWnd& control, LONG x, LONG y, SIZE size);
// Lays `given` over `font`: a non-empty face name, the height with the sign
// the font already has, width, weight, italic and underline. Without a font
// yet (`haveFont` false) the parent's font is the start; false when it
// cannot be read.
bool MergeSkinFont(LOGFONTA& font, bool haveFont, CWnd* parent, const LOGFONTA& given);
// The default GUI font at normal weight: the own font of the text file,
// language and result list controls. The caller deletes it.
HFONT CreatePlainGuiFont();
