// The IP address control as a page uses it: addresses set as numbers or as
// text, typed field by field, read back with their blank fields, and the
// change notices a person's input sends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/commctrl.h"
#include "platform/machine/test_machine.h"
#include "platform/window.h"

namespace ip_address_test {
namespace {

using qv::platform::ScopedMachine;

constexpr int kControlId = 1043;
int g_changes = 0;

LRESULT parentProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && LOWORD(wParam) == kControlId && HIWORD(wParam) == EN_CHANGE) ++g_changes;
  return DefWindowProcA(window, message, wParam, lParam);
}

class IpAddress : public ::testing::Test {
 protected:
  ScopedMachine machine;
  HWND parent = nullptr;
  HWND control = nullptr;

  void SetUp() override {
    g_changes = 0;
    WNDCLASSA c{};
    c.lpfnWndProc = &parentProcedure;
    c.lpszClassName = "IpAddressTestParent";
    RegisterClassA(&c);
    parent = CreateWindowExA(0, "IpAddressTestParent", "parent", WS_POPUP | WS_VISIBLE, 0, 0, 300, 100, nullptr, nullptr,
                             nullptr, nullptr);
    control = CreateWindowExA(0, WC_IPADDRESSA, "", WS_CHILD | WS_VISIBLE, 5, 5, 150, 20, parent,
                              reinterpret_cast<HMENU>(static_cast<intptr_t>(kControlId)), nullptr, nullptr);
    ASSERT_NE(control, nullptr);
  }
  void TearDown() override {
    DestroyWindow(parent);
    UnregisterClassA("IpAddressTestParent", nullptr);
  }

  // The filled fields and the address.
  std::pair<LRESULT, DWORD> read() {
    DWORD address = 0xFFFFFFFF;
    const LRESULT filled = SendMessageA(control, IPM_GETADDRESS, 0, reinterpret_cast<LPARAM>(&address));
    return {filled, address};
  }
  std::string text() {
    char buffer[64] = {};
    GetWindowTextA(control, buffer, sizeof buffer);
    return buffer;
  }
  void type(const std::string& keys) {
    for (char k : keys) SendMessageA(control, WM_CHAR, static_cast<WPARAM>(static_cast<unsigned char>(k)), 0);
  }
};

TEST_F(IpAddress, TextSetAsAWholeFillsTheFieldsItNames) {
  struct Case {
    const char* text;
    LRESULT filled;
    DWORD address;
    const char* shown;
  };
  const Case cases[] = {
      {"192.0.2.10", 4, MAKEIPADDRESS(192, 0, 2, 10), "192.0.2.10"},
      {"10..3.", 2, MAKEIPADDRESS(10, 0, 3, 0), "10..3."},
      {"300.1.2.3.4", 4, MAKEIPADDRESS(255, 1, 2, 3), "255.1.2.3"},
      {"0.0.0.0", 4, 0, "0.0.0.0"},
      {"", 0, 0, "..."},
      {"x.1", 1, MAKEIPADDRESS(0, 1, 0, 0), ".1.."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    g_changes = 0;
    SetWindowTextA(control, c.text);
    EXPECT_EQ(read(), std::make_pair(c.filled, c.address));
    EXPECT_EQ(text(), c.shown);
    EXPECT_EQ(SendMessageA(control, IPM_ISBLANK, 0, 0), c.filled == 0);
    EXPECT_EQ(g_changes, 1);
  }
}

TEST_F(IpAddress, ProgramWritesChangeTheFieldsSilently) {
  EXPECT_TRUE(SendMessageA(control, IPM_ISBLANK, 0, 0)) << "a new control is blank";
  EXPECT_EQ(read().first, 0);
  SendMessageA(control, IPM_SETADDRESS, 0, static_cast<LPARAM>(MAKEIPADDRESS(192, 0, 2, 77)));
  EXPECT_EQ(read(), std::make_pair(LRESULT{4}, MAKEIPADDRESS(192, 0, 2, 77)));
  EXPECT_EQ(text(), "192.0.2.77");
  SendMessageA(control, IPM_CLEARADDRESS, 0, 0);
  EXPECT_TRUE(SendMessageA(control, IPM_ISBLANK, 0, 0));
  EXPECT_EQ(text(), "...");
  EXPECT_EQ(g_changes, 0);
}

TEST_F(IpAddress, TypingMovesFromFieldToField) {
  type("192.0.2.10");
  EXPECT_EQ(text(), "192.0.2.10");
  EXPECT_EQ(g_changes, 7) << "one notice per digit";
  SendMessageA(control, IPM_CLEARADDRESS, 0, 0);
  type("25525");  // the third digit fills the first field, the rest go on
  EXPECT_EQ(text(), "255.25..");
  type("\b\b\b");  // backspace goes back into the full field
  EXPECT_EQ(text(), "25...");
  SendMessageA(control, IPM_CLEARADDRESS, 0, 0);
  type("3009");  // 300 does not fit: the zero starts the next field
  EXPECT_EQ(text(), "30.9..");
  g_changes = 0;
  type("a");
  EXPECT_EQ(g_changes, 0) << "a letter is refused";
}

}  // namespace
}  // namespace ip_address_test
