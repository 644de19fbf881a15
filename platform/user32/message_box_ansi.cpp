// MessageBoxA: the ANSI texts go to the one message-box host.
#include <string>

#include "platform/dialogs.h"
#include "platform/wide.h"

INT MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  const std::u16string wideText = qv::platform::utf8ToUtf16(text ? text : "");
  const std::u16string wideCaption = qv::platform::utf8ToUtf16(caption ? caption : "");
  return MessageBoxW(owner, text ? wideText.c_str() : nullptr, caption ? wideCaption.c_str() : nullptr, type);
}
