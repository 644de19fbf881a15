// Painting shared by the UI library's dialogs: the header band with its
// picture, title and lines; pictures with a transparent key colour; and the
// two routines of the alignment value fields. None of them keeps state.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "models/ui_tables.h"
#include "platform/gdi.h"

namespace qv::ui {

// The key colour of every picture: pixels of it leave what lies beneath.
inline constexpr COLORREF kPictureKey = RGB(0, 255, 0);

// A header string holds at most this many characters; a text-form list
// whose string runs on past it ends there.
inline constexpr size_t kMaxHeaderChars = 260;

// The text form of a header list: "TEXT:", the title, the lines, each with
// its terminator, and an empty string after the last.
inline constexpr std::u16string_view kHeaderTextMarker = u"TEXT:";
std::u16string headerTextList(std::u16string_view title, const std::vector<std::u16string>& lines);

// The id form of a header list: string ids of the module, ended by 0.
using HeaderIds = std::span<const DWORD>;

// Paints a header item: the module's bitmap `bitmapId` at the item's right,
// on white, then the title and lines of the list (the id form, or the text
// form above; none: the picture only). Every read stays within the list's
// extent, also when the list lacks its end; lines that would start at or
// below the item's bottom are neither read nor drawn. Nothing is drawn
// without a record, a context or the bitmap.
void paintDialogHeader(HMODULE module, const DRAWITEMSTRUCT* item, UINT bitmapId);
void paintDialogHeader(HMODULE module, const DRAWITEMSTRUCT* item, UINT bitmapId, HeaderIds ids);
void paintDialogHeader(HMODULE module, const DRAWITEMSTRUCT* item, UINT bitmapId, std::u16string_view textForm);

// Stretches the source rectangle onto the target one; source pixels of
// `key` leave the target as it was, the others replace it. Sets the
// source's background colour to the key, the target's to white and its
// text colour to black. FALSE without contexts or with an empty rectangle.
BOOL drawTransparentPicture(HDC target, INT x, INT y, INT width, INT height, HDC source, INT sourceX, INT sourceY,
                            INT sourceWidth, INT sourceHeight, COLORREF key);

// Draws the module's bitmap `bitmapId` into a picture item, at its own size,
// with the key colour transparent; the item (record and control) takes the
// bitmap's size. A missing bitmap draws nothing and leaves the item as it is.
void paintPictureItem(HMODULE module, DRAWITEMSTRUCT* item, UINT bitmapId);

// The value of an alignment field, pulled into the model's range for the
// cartridge combination and position; what is shown is corrected. A
// combination or position the model has no series for has the range 0..0.
INT clampAlignField(const UiRules& rules, HWND dialog, INT field, DWORD combination, DWORD position);

// Steps a field's value up (direction 0) to at most 30 or down (1) to at
// least 0 and shows it; any other direction writes nothing and gives FALSE.
BOOL stepAlignField(HWND dialog, DWORD direction, INT field, INT value);

}  // namespace qv::ui
