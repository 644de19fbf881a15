// SendMessageA and PostMessageA reach a dialog's procedure as the wide forms do.
#include <gtest/gtest.h>

#include <string>

#include "platform/machine/dialog_host.h"
#include "rescomp/dialog_script.h"
#include "rescomp/resource_encoders.h"
#include "platform/modules.h"
#include "platform/machine/resource_container.h"
#include "platform/machine/test_machine.h"
#include "platform/window.h"

namespace messages_ansi_test {
namespace {

using namespace qv::platform;
using namespace qv::platform::dialogs;

constexpr UINT kPosted = WM_USER + 1018;

struct Seen {
  std::u16string title;    // after WM_SETTEXT through the ANSI form
  std::string readBack;    // WM_GETTEXT through the ANSI form, into 6 bytes
  LRESULT readCount = -1;
  WPARAM postedW = 0;
  LPARAM postedL = 0;
};

Seen* seen = nullptr;

INT_PTR procedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    EXPECT_TRUE(PostMessageA(dialog, kPosted, 1, -1));
    return TRUE;
  }
  if (message != kPosted) return FALSE;
  seen->postedW = wParam;
  seen->postedL = lParam;
  EXPECT_TRUE(SendMessageA(dialog, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("Caf\xE9 \x80 long")));
  char16_t title[32] = {};
  GetWindowTextW(dialog, title, 32);
  seen->title = title;
  char buffer[8] = "xxxxxxx";
  seen->readCount = SendMessageA(dialog, WM_GETTEXT, 6, reinterpret_cast<LPARAM>(buffer));
  seen->readBack = buffer;
  EndDialog(dialog, 5);
  return TRUE;
}

TEST(AnsiMessages, TextIsConvertedAndOtherMessagesPassAsGiven) {
  ScopedMachine machine;
  std::string why;
  auto dialogs = rc::parseDialogScript("DIALOG 300 0 0 120 60 \"Value\"\n  DEFPUSHBUTTON 1 \"OK\" 60 40 50 14\nEND\n",
                                       &why);
  ASSERT_TRUE(dialogs) << why;
  rc::ContainerWriter w;
  for (const auto& d : *dialogs)
    w.add(rc::ResourceKey::number(rc::kDialogType), rc::ResourceKey::number(d.id), rc::encodeDialog(d));
  const std::string path = machine.root() + "/dialogs.qvr";
  ASSERT_TRUE(w.writeFile(path, &why)) << why;
  HMODULE module = LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(module, nullptr);
  DialogScript script([](const std::string& m) { ADD_FAILURE() << m; });
  script.on(300, {Action::waitClosed(60000)});
  Seen s;
  seen = &s;
  EXPECT_EQ(DialogBoxParamW(module, MAKEINTRESOURCEW(300), nullptr, procedure, 0), 5);
  seen = nullptr;
  FreeLibrary(module);
  EXPECT_EQ(s.postedW, 1u);
  EXPECT_EQ(s.postedL, -1);
  EXPECT_EQ(s.title, u"Caf\u00E9 \u20AC long");
  // Five characters and the terminator in six bytes; U+20AC has no Latin-1 byte.
  EXPECT_EQ(s.readCount, 5);
  EXPECT_EQ(s.readBack, "Caf\xE9 ");
}

}  // namespace
}  // namespace messages_ansi_test
