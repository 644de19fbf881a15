// Window timers on the machine's clock: stopped, the clock moves only when
// the test advances it, so each WM_TIMER comes exactly when it is due.
#include <gtest/gtest.h>

#include <vector>

#include "platform/machine/clock.h"
#include "platform/machine/test_machine.h"
#include "platform/window.h"

namespace timers_test {
namespace {

using namespace qv::platform;

std::vector<UINT_PTR> procedureCalls;
void timerProcedure(HWND, UINT message, UINT_PTR id, DWORD) {
  if (message == WM_TIMER) procedureCalls.push_back(id);
}

class Timers : public ::testing::Test {
 protected:
  ScopedMachine machine;
  HWND window = nullptr;

  void SetUp() override {
    SYSTEMTIME now{};
    now.wYear = 2026;
    now.wMonth = 3;
    now.wDay = 14;
    clock::stopClockAt(now);
    window = CreateWindowExA(0, "Static", "timers", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    procedureCalls.clear();
  }
  void TearDown() override {
    if (IsWindow(window)) DestroyWindow(window);
    clock::runClock();
  }

  // The timer ids due now, in the order the queue gives them, each handled.
  std::vector<UINT_PTR> due() {
    std::vector<UINT_PTR> ids;
    MSG m{};
    while (PeekMessageA(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE)) {
      EXPECT_EQ(m.message, WM_TIMER);
      if (!m.lParam) {
        EXPECT_EQ(m.hwnd, window);
        ids.push_back(m.wParam);
      }
      DispatchMessageA(&m);
    }
    return ids;
  }
};

TEST_F(Timers, FireWhenTheirPeriodHasPassedOnTheClock) {
  ASSERT_EQ(SetTimer(window, 5, 100, nullptr), 5u);
  ASSERT_EQ(SetTimer(window, 6, 250, nullptr), 6u);
  EXPECT_TRUE(due().empty());
  clock::advance(99);
  EXPECT_TRUE(due().empty());
  clock::advance(1);
  EXPECT_EQ(due(), std::vector<UINT_PTR>{5});
  // Each comes once per period, however long nobody looked.
  clock::advance(150);
  EXPECT_EQ(due(), (std::vector<UINT_PTR>{5, 6}));
  // Set again, a timer starts its new period from now.
  ASSERT_EQ(SetTimer(window, 5, 40, nullptr), 5u);
  clock::advance(39);
  EXPECT_TRUE(due().empty());
  clock::advance(1);
  EXPECT_EQ(due(), std::vector<UINT_PTR>{5});

  EXPECT_TRUE(KillTimer(window, 5));
  EXPECT_FALSE(KillTimer(window, 5));
  clock::advance(1000);
  EXPECT_EQ(due(), std::vector<UINT_PTR>{6});
}

TEST_F(Timers, ShortPeriodsWaitTheShortestAndProceduresAreCalled) {
  ASSERT_NE(SetTimer(window, 1, 0, nullptr), 0u);
  clock::advance(9);
  EXPECT_TRUE(due().empty());
  clock::advance(1);
  EXPECT_EQ(due(), std::vector<UINT_PTR>{1});
  ASSERT_TRUE(KillTimer(window, 1));

  // Without a window the system chooses the id; the procedure gets it.
  const UINT_PTR id = SetTimer(nullptr, 0, 30, &timerProcedure);
  ASSERT_NE(id, 0u);
  clock::advance(30);
  EXPECT_TRUE(due().empty());
  EXPECT_EQ(procedureCalls, std::vector<UINT_PTR>{id});
  EXPECT_TRUE(KillTimer(nullptr, id));
}

TEST_F(Timers, GoWithTheirWindow) {
  SetLastError(0);
  EXPECT_EQ(SetTimer(reinterpret_cast<HWND>(0x7777), 1, 10, nullptr), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  ASSERT_EQ(SetTimer(window, 3, 10, nullptr), 3u);
  ASSERT_TRUE(DestroyWindow(window));
  clock::advance(100);
  MSG m{};
  EXPECT_FALSE(PeekMessageA(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
}

}  // namespace
}  // namespace timers_test
