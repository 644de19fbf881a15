// Device-interface notifications: the filters a window may register, and
// arrivals announced in this process and in another one of the machine.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/device_notify.h"
#include "platform/machine/device_events.h"
#include "platform/machine/test_machine.h"
#include "platform/modules.h"
#include "platform/lasterror.h"
#include "platform/window.h"
#include "support/child_process.h"

namespace device_notify_test {
namespace {

namespace devices = qv::platform::devices;
using qv::platform::ScopedMachine;

struct Arrival {
  WPARAM event;
  DWORD size;
  GUID interfaceClass;
  std::string name;
};
std::vector<Arrival>* arrivals = nullptr;

LRESULT recordArrivals(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DEVICECHANGE && arrivals) {
    const auto* d = reinterpret_cast<const DEV_BROADCAST_DEVICEINTERFACE_A*>(lParam);
    arrivals->push_back({wParam, d->dbcc_size, d->dbcc_classguid, d->dbcc_name});
    return TRUE;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

DEV_BROADCAST_DEVICEINTERFACE_A usbFilter() {
  DEV_BROADCAST_DEVICEINTERFACE_A f{};
  f.dbcc_size = sizeof f;
  f.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
  f.dbcc_classguid = devices::kUsbDeviceInterface;
  return f;
}

class DeviceNotify : public ::testing::Test {
 protected:
  ScopedMachine machine;
  std::vector<Arrival> seen;
  HWND window = nullptr;

  void SetUp() override {
    arrivals = &seen;
    WNDCLASSA c{};
    c.lpfnWndProc = &recordArrivals;
    c.lpszClassName = "QvDeviceNotifyTest";
    RegisterClassA(&c);
    window = CreateWindowExA(0, c.lpszClassName, "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
  }
  void TearDown() override {
    DestroyWindow(window);
    arrivals = nullptr;
  }
};

TEST_F(DeviceNotify, RefusesWhatIsNoDeviceInterfaceFilterOfThisProcess) {
  DEV_BROADCAST_DEVICEINTERFACE_A good = usbFilter();
  DEV_BROADCAST_DEVICEINTERFACE_A shortRecord = good;
  shortRecord.dbcc_size = 28;
  DEV_BROADCAST_DEVICEINTERFACE_A volume = good;
  volume.dbcc_devicetype = 2;
  struct Case {
    const char* name;
    HANDLE recipient;
    void* filter;
    DWORD flags;
    DWORD error;
  };
  const Case cases[] = {
      {"no filter", window, nullptr, DEVICE_NOTIFY_WINDOW_HANDLE, ERROR_INVALID_PARAMETER},
      {"a service handle", window, &good, 1, ERROR_INVALID_PARAMETER},
      {"no window", nullptr, &good, DEVICE_NOTIFY_WINDOW_HANDLE, ERROR_INVALID_WINDOW_HANDLE},
      {"a record of 28 bytes", window, &shortRecord, DEVICE_NOTIFY_WINDOW_HANDLE, ERROR_INVALID_DATA},
      {"a volume filter", window, &volume, DEVICE_NOTIFY_WINDOW_HANDLE, ERROR_INVALID_DATA},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetLastError(0);
    EXPECT_EQ(RegisterDeviceNotificationA(c.recipient, c.filter, c.flags), nullptr);
    EXPECT_EQ(GetLastError(), c.error);
  }
  EXPECT_FALSE(UnregisterDeviceNotification(nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST_F(DeviceNotify, ArrivalsReachTheWindowsOfTheirClassUntilUnregistered) {
  // Through the built-in "user32", as the setup program binds it.
  HMODULE user32 = LoadLibraryA("User32.dll");
  ASSERT_NE(user32, nullptr);
  ASSERT_NE(GetProcAddress(user32, "RegisterDeviceNotificationA"), nullptr);
  ASSERT_NE(GetProcAddress(user32, "UnregisterDeviceNotification"), nullptr);
  FreeLibrary(user32);

  DEV_BROADCAST_DEVICEINTERFACE_A filter = usbFilter();
  HDEVNOTIFY usb = RegisterDeviceNotificationA(window, &filter, DEVICE_NOTIFY_WINDOW_HANDLE);
  ASSERT_NE(usb, nullptr);
  const std::string name = devices::usbPrinterName("USB001");
  EXPECT_EQ(devices::announceArrival(devices::kUsbDeviceInterface, name), 1u);
  const GUID other = {0x53F56307, 0xB6BF, 0x11D0, {0x94, 0xF2, 0x00, 0xA0, 0xC9, 0x1E, 0xFB, 0x8B}};
  EXPECT_EQ(devices::announceArrival(other, "\\\\?\\STORAGE#1"), 0u);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].event, DBT_DEVICEARRIVAL);
  EXPECT_EQ(seen[0].name, name);
  EXPECT_EQ(seen[0].size, offsetof(DEV_BROADCAST_DEVICEINTERFACE_A, dbcc_name) + name.size() + 1);
  EXPECT_TRUE(IsEqualGUID(seen[0].interfaceClass, devices::kUsbDeviceInterface));

  // Every class, and a name too long for the record's limit cut to it.
  HDEVNOTIFY all = RegisterDeviceNotificationA(window, &filter, DEVICE_NOTIFY_ALL_INTERFACE_CLASSES);
  ASSERT_NE(all, nullptr);
  EXPECT_EQ(devices::announceArrival(other, std::string(400, 'x')), 1u);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].name, std::string(devices::kMaxDeviceName, 'x'));

  EXPECT_TRUE(UnregisterDeviceNotification(usb));
  EXPECT_TRUE(UnregisterDeviceNotification(all));
  EXPECT_FALSE(UnregisterDeviceNotification(all));
  EXPECT_EQ(devices::announceArrival(devices::kUsbDeviceInterface, name), 0u);
  EXPECT_EQ(seen.size(), 2u);
}

TEST_F(DeviceNotify, AnArrivalCrossesToAnotherProcess) {
  qv::platform::testing::ChildProcess helper(QV_MACHINE_HELPER, {"device-serve"}, machine.root());
  ASSERT_TRUE(helper.started());
  ASSERT_EQ(helper.readLine(), std::optional<std::string>("ready"));
  const std::string name = devices::usbPrinterName("USB001");
  EXPECT_EQ(devices::announceArrival(devices::kUsbDeviceInterface, name), 1u);
  EXPECT_EQ(helper.readLine(),
            std::optional<std::string>("arrived 32768 " + std::to_string(offsetof(DEV_BROADCAST_DEVICEINTERFACE_A,
                                                                                    dbcc_name) + name.size() + 1) +
                                       " " + name));
  helper.kill();
  // Its socket is left behind: the next arrival reaches nobody, and says so.
  EXPECT_EQ(devices::announceArrival(devices::kUsbDeviceInterface, name), 0u);
}

}  // namespace
}  // namespace device_notify_test
