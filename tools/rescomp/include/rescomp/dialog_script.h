// The dialog script that the resource compiler reads into templates.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/dialog_resources.h"

namespace qv::platform::rc {

// A dialog script (UTF-8):
//   DIALOG <id 1..65535> <x> <y> <width> <height> "<caption>" [STYLE <hex>] [EXSTYLE <hex>]
//     <KIND> <control id> "<text>" <x> <y> <width> <height> [DISABLED] [HIDDEN] [GROUP] [NUMBER]
//     CONTROL <control id> "<text>" "<class>" <style hex> <x> <y> <width> <height> [EXSTYLE <hex>]
//     ICON <control id> "<icon: #id or name>" <x> <y> <width> <height>
//   END
// STYLE gives the dialog's style exactly (WS_CHILD for a page); without it a
// dialog is a captioned pop-up. CONTROL keeps its class and styles exactly
// (WS_VISIBLE shows it); ICON is a visible icon static (SS_ICON). Hex
// numbers are written 0x1234ABCD.
// KIND: PUSHBUTTON DEFPUSHBUTTON CHECKBOX RADIOBUTTON GROUPBOX OWNERDRAW LTEXT
// CTEXT EDITTEXT COMBOBOX SCROLLBAR (vertical). Positions are dialog units 0..4096; control ids
// -1..65535. In quoted text \" \\ \n stand for a quote, a backslash and a
// line feed. Lines starting with ';' and empty lines are skipped. Nothing
// (and *why naming the line) on the first fault.
[[nodiscard]] std::optional<std::vector<DialogTemplate>> parseDialogScript(std::string_view text, std::string* why);

}  // namespace qv::platform::rc
