// The device connection page in this process through the real frame: a USB
// arrival while the question is open, the wait for the device installs and
// its limit, Yes without a printer, the parallel-port poll, the driver
// database of Windows 9x and the page's threads joined when it goes.
#include <chrono>
#include <string>
#include <thread>

#include "engine/setup_env.h"
#include "engine/setup_globals.h"
#include "page_fixture.h"
#include "pages/device_connect_dlg.h"
#include "platform/machine/device_events.h"
#include "platform/testing/switches.h"

namespace device_connect_test {

using page_fixture::PageTest;
namespace devices = qv::platform::devices;
namespace sm = qv::platform::system_modules;

constexpr const char* kDevicePage = R"(
[DEVICE_CONNECT.USB]
BASE_ON = PAGE.BASE
CAPTION = Connect
FIXED_NEXT = NEXT.CONNECT
CONNECT_WARNNING_MSG = No printer is connected. Check again?

[NEXT.CONNECT]
NAME = Next
POSITION = 380,284
SIZE = 80,24
CMD_TYPE = CT_OPEN_DLG
CMD_PARAM1 = NORMAL.END
CMD_PARAM2 = NORMAL.WELCOME
)";
constexpr const char* kPage = "DEVICE_CONNECT.USB";
constexpr const char* kOnward = "Type = CT_OPEN_DLG, Param1=NORMAL.END,";
constexpr const char* kGivenUp = "Type = CT_OPEN_DLG, Param1=NORMAL.WELCOME,";
// An id the box has not: the answer leaves it open.
constexpr int kNoButton = 1;

class DevicePage : public PageTest {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    addConfigure(kDevicePage);
  }
  void TearDown() override {
    PageTest::TearDown();
    qv::platform::clock::setSpeed(1);
  }
  CDeviceConnnectDlg* openPage(bool usbOnly) {
    start();
    GetOptions().usbOnly = usbOnly;
    return open<CDeviceConnnectDlg>(kPage);
  }
  size_t portQueries() const { return count(journal(), "GetDevicePort|"); }
  // Waits until a thread of the page has asked the helper stand-ins; false
  // only when it never does.
  bool journalShows(const std::string& part) const {
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (journal().find(part) == std::string::npos) {
      if (std::chrono::steady_clock::now() > until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }

  // Next finds no printer and asks; while the question is open the printer
  // is plugged in; the device installs answer `pendingWaits` timeouts.
  void arriveWithTheQuestionOpen(int pendingWaits, int calls) {
    CDeviceConnnectDlg* page = openPage(true);
    ASSERT_NE(page, nullptr);
    // After the start-up's own wait for device installs.
    sm::setPendingInstallWaits(pendingWaits);
    EXPECT_TRUE(page->IsNotificationRegistered());
    bool greyed = false;
    size_t told = 0;
    answerer->expect(kNoButton, [&] {
      setHelperResult("GetDevicePort", 1);
      told = devices::announceArrival(devices::kUsbDeviceInterface, devices::usbPrinterName("USB001"));
      const HWND box = page_fixture::BoxAnswerer::find();
      greyed = box && !::IsWindowEnabled(::GetDlgItem(box, kMessageOkId)) &&
               !::IsWindowEnabled(::GetDlgItem(box, kMessageCancelId));
    });
    click(page, kDeviceConnectNextId);
    waitUntilLeft(kPage);
    EXPECT_EQ(told, 1u);
    EXPECT_TRUE(greyed);
    EXPECT_EQ(answerer->texts.size(), 1u);
    EXPECT_EQ(shownSection(), "NORMAL.END");
    EXPECT_EQ(sm::pendingInstallWaitCalls(), calls);
    // Next goes once, however the box was closed.
    EXPECT_EQ(count(log(), kOnward), 1u) << log();
    EXPECT_EQ(count(log(), kGivenUp), 0u) << log();
    EXPECT_FALSE(page->IsNotificationRegistered());
  }

  // The page shown on that system, with the driver database in the INF folder.
  void showOn(const qv::platform::system::OsProfile& os, bool deleted) {
    start();
    GetOptions().usbOnly = true;
    for (const char* file : kDatabase) machine.writeFile(std::string("C:\\WINDOWS\\inf\\") + file, "database");
    qv::platform::system::setOsProfile(os);
    ASSERT_NE(open<CDeviceConnnectDlg>(kPage), nullptr);
    qv::platform::system::resetOsProfile();
    for (const char* file : kDatabase)
      EXPECT_EQ(GetFileAttributesA((std::string("C:\\WINDOWS\\inf\\") + file).c_str()) == INVALID_FILE_ATTRIBUTES,
                deleted)
          << file;
  }
  static constexpr const char* kDatabase[] = {"Drvidx.bin", "Drvdata.bin"};
};

TEST_F(DevicePage, UsbArrivalGreysTheQuestionAndTheInstallEndClosesIt) { arriveWithTheQuestionOpen(2, 3); }

// The installs never end: the page gives up after 300000 ms of one-second waits.
TEST_F(DevicePage, TheInstallWaitEndsAfterFiveMinutes) { arriveWithTheQuestionOpen(-1, 301); }

TEST_F(DevicePage, ArrivalsAreIgnoredUnlessThePrinterIsThere) {
  CDeviceConnnectDlg* page = openPage(true);
  ASSERT_NE(page, nullptr);
  sm::setPendingInstallWaits(0);
  EXPECT_EQ(devices::announceArrival(devices::kUsbDeviceInterface, devices::usbPrinterName("USB001")), 1u);
  EXPECT_FALSE(page->IsPnPWaiting());
  // Another class of device is not the page's.
  setHelperResult("GetDevicePort", 1);
  const GUID other = {0x53F56307, 0xB6BF, 0x11D0, {0x94, 0xF2, 0x00, 0xA0, 0xC9, 0x1E, 0xFB, 0x8B}};
  EXPECT_EQ(devices::announceArrival(other, "\\\\?\\STORAGE#1"), 0u);
  pump();
  EXPECT_EQ(shownSection(), kPage);
  EXPECT_EQ(sm::pendingInstallWaitCalls(), 0);
}

TEST_F(DevicePage, YesWithoutAPrinterAsksAgainAndNoTakesTheOtherWay) {
  CDeviceConnnectDlg* page = openPage(true);
  ASSERT_NE(page, nullptr);
  // USB only: nothing polls the parallel ports.
  EXPECT_FALSE(page->IsLptPolling());
  EXPECT_EQ(portQueries(), 0u);
  answerer->expect(kMessageOkId);
  answerer->expect(kMessageOkId);
  answerer->expect(kMessageCancelId);
  click(page, kDeviceConnectNextId);
  waitUntilLeft(kPage);
  EXPECT_EQ(answerer->texts.size(), 3u);
  EXPECT_EQ(portQueries(), 3u);
  EXPECT_EQ(shownSection(), "NORMAL.WELCOME");
  EXPECT_EQ(count(log(), kGivenUp), 1u) << log();
  EXPECT_EQ(count(log(), kOnward), 0u) << log();
}

TEST_F(DevicePage, ThePollFindsAParallelPrinter) {
  qv::platform::clock::setSpeed(100);
  // A USB printer is not what the poll looks for.
  start();
  setHelperResult("GetDevicePort", 1);
  GetOptions().usbOnly = false;
  CDeviceConnnectDlg* page = open<CDeviceConnnectDlg>(kPage);
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(page->IsLptPolling());
  ASSERT_TRUE(journalShows("GetDevicePort|"));
  pump();
  EXPECT_EQ(shownSection(), kPage);
  ASSERT_EQ(CRegistry::SetValue("Software\\QvTest\\HelperResults", "GetDevicePort.Text", "LPT1:", HKEY_LOCAL_MACHINE),
            0u);
  waitUntilLeft(kPage);
  EXPECT_EQ(shownSection(), "NORMAL.END");
  EXPECT_EQ(count(log(), kOnward), 1u) << log();
  EXPECT_FALSE(page->IsLptPolling());
}

TEST_F(DevicePage, TheDriverDatabaseGoesOnWindows9x) {
  qv::platform::system::OsProfile win98;
  win98.platformId = VER_PLATFORM_WIN32_WINDOWS;
  win98.major = 4;
  win98.minor = 10;
  win98.servicePack = "";
  showOn(win98, true);
}

TEST_F(DevicePage, TheDriverDatabaseStaysOnWindowsXP) { showOn(qv::platform::system::OsProfile{}, false); }

TEST_F(DevicePage, TheProgramWaitsForThePollBeforeThePageGoes) {
  setHelperResult("GetDevicePort.Hold", 1);
  CDeviceConnnectDlg* page = openPage(false);
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(page->IsLptPolling());
  // The poll inside the utility library first: a page that went before its
  // poll's first call would stop it short of the call, and there would be
  // nothing to wait for.
  ASSERT_TRUE(journalShows("GetDevicePort|"));
  // Released while the page goes, which must wait for it.
  std::thread releaser([&] { setHelperResult("GetDevicePort.Hold", 0); });
  app->ExitInstance();
  exited = true;
  releaser.join();
  const std::string after = journal();
  const size_t released = after.rfind("GetDevicePort.Released\n");
  ASSERT_NE(released, std::string::npos) << after;
  // Nothing of the poll came after its page went.
  EXPECT_EQ(after.find("GetDevicePort|", released), std::string::npos) << after;
}

}  // namespace device_connect_test
