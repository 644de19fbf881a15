// A person's choice on a sheet, as qvsheet reads it from its command line
// or the terminal: "select ID VALUE", "check ID on|off", "push ID",
// "focus ID", "apply", "revert" (ID: the item's DMPubID, 1 to 255).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/types.h"

namespace qv::unidrv {

struct SheetChoice {
  enum class Kind { Select, Check, Push, Focus, Apply, Revert };
  Kind kind = Kind::Apply;
  BYTE item = 0;
  LONG value = 0;  // Select: the value; Check: 1 on, 0 off
};

// One choice from a line; nothing, with a message naming the bad word, for
// a line that is not one. Words are separated by blanks or tabs.
std::optional<SheetChoice> parseSheetChoice(std::string_view line, std::string* error);

// The words of a command line read as choices one after another; nothing,
// with a message, when a word does not start a whole choice.
std::optional<std::vector<SheetChoice>> parseSheetChoices(const std::vector<std::string>& words,
                                                          std::string* error);

}  // namespace qv::unidrv
