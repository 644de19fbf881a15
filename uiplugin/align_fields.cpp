// The alignment value fields: typed values pulled into the model's range,
// and the scroll arrows' steps.
#include "uiplugin/dialog_paint.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>

#include "platform/window.h"

namespace qv::ui {
namespace {

constexpr INT kFieldChars = 9;  // digits read from a field
constexpr INT kStepHighest = 30;
constexpr INT kStepLowest = 0;
constexpr DWORD kStepUp = 0;
constexpr DWORD kStepDown = 1;

void showValue(HWND dialog, INT field, INT value) {
  std::array<char, 16> digits{};
  const int n = std::snprintf(digits.data(), digits.size(), "%d", value);
  std::array<WCHAR, 16> text{};
  for (int i = 0; i < n; ++i) text[static_cast<size_t>(i)] = static_cast<WCHAR>(digits[static_cast<size_t>(i)]);
  SetDlgItemTextW(dialog, field, text.data());
}

// Leading blanks, a sign and digits, as the C library reads a decimal
// number; anything else reads as 0.
INT decimalValue(const WCHAR* text) {
  size_t i = 0;
  while (text[i] == u' ' || text[i] == u'\t') ++i;
  const bool negative = text[i] == u'-';
  if (text[i] == u'-' || text[i] == u'+') ++i;
  INT value = 0;  // nine digits at most: no overflow
  for (; text[i] >= u'0' && text[i] <= u'9'; ++i) value = value * 10 + (text[i] - u'0');
  return negative ? -value : value;
}

}  // namespace

INT clampAlignField(const UiRules& rules, HWND dialog, INT field, DWORD combination, DWORD position) {
  std::array<WCHAR, kFieldChars + 1> text{};
  GetDlgItemTextW(dialog, field, text.data(), static_cast<INT>(text.size()));
  INT value = decimalValue(text.data());
  INT highest = 0;
  if (combination < rules.alignCombinations && combination < rules.align.size() &&
      position < rules.align[combination].highest.size())
    highest = rules.align[combination].highest[position];
  constexpr INT kLowest = 0;
  const INT typed = value;
  value = std::max(std::min(value, highest), kLowest);
  if (value != typed || (value == 0 && std::u16string_view(text.data()) != u"0")) showValue(dialog, field, value);
  return value;
}

BOOL stepAlignField(HWND dialog, DWORD direction, INT field, INT value) {
  if (direction == kStepUp) {
    if (value < kStepHighest) ++value;
  } else if (direction == kStepDown) {
    if (value > kStepLowest) --value;
  } else {
    return FALSE;
  }
  showValue(dialog, field, value);
  return TRUE;
}

}  // namespace qv::ui
