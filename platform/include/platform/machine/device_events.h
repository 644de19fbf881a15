// Device arrivals on the machine, as the hardware would report them: a test,
// a script step or a simulated device announces one, and every window of
// every process of the machine registered for its interface class
// (RegisterDeviceNotificationA) is sent WM_DEVICECHANGE DBT_DEVICEARRIVAL.
// Not a Windows interface.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/com.h"

namespace qv::platform::devices {

// The device-interface class of USB devices.
inline constexpr GUID kUsbDeviceInterface = {
    0xA5DCBF10, 0x6530, 0x11D2, {0x90, 0x1F, 0x00, 0xC0, 0x4F, 0xB9, 0x51, 0xED}};

// Names longer than this are cut.
inline constexpr size_t kMaxDeviceName = 255;

// Sends the arrival to every registered window of the machine and returns
// how many were told. Windows of this process are sent it from the calling
// thread; other processes' windows from a thread of their own process,
// with the caller waiting for their answer. A window of the calling
// thread's own loop handles it inside this call.
size_t announceArrival(const GUID& interfaceClass, std::string_view deviceName);

// The interface name of a USB printer on a port ("\\?\USB#QV_PRINTER#USB001#{...}").
std::string usbPrinterName(std::string_view port);

}  // namespace qv::platform::devices
