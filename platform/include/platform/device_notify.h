// Device-interface notifications of the built-in "user32": a window asks for
// the arrivals of a device-interface class and is sent WM_DEVICECHANGE with
// DBT_DEVICEARRIVAL when a device of that class arrives on the machine, in
// whichever process the arrival is announced (platform/machine/device_events.h).
#pragma once

#include "platform/com.h"
#include "platform/window.h"

using HDEVNOTIFY = void*;

constexpr WPARAM DBT_DEVICEARRIVAL = 0x8000;
constexpr DWORD DBT_DEVTYP_DEVICEINTERFACE = 5;
constexpr DWORD DEVICE_NOTIFY_WINDOW_HANDLE = 0;
constexpr DWORD DEVICE_NOTIFY_ALL_INTERFACE_CLASSES = 4;

struct DEV_BROADCAST_HDR {
  DWORD dbch_size;
  DWORD dbch_devicetype;
  DWORD dbch_reserved;
};

// The filter a window registers with, and the record WM_DEVICECHANGE's
// lParam points to on an arrival (its name as long as the device's).
struct DEV_BROADCAST_DEVICEINTERFACE_A {
  DWORD dbcc_size;
  DWORD dbcc_devicetype;
  DWORD dbcc_reserved;
  GUID dbcc_classguid;
  char dbcc_name[1];
};
static_assert(sizeof(DEV_BROADCAST_DEVICEINTERFACE_A) == 32, "the filter record is byte-exact");

// `recipient` a window of this process, `filter` a device-interface filter
// of at least 32 bytes. NULL with ERROR_INVALID_WINDOW_HANDLE for no such
// window, ERROR_INVALID_DATA for another filter type or a short record,
// ERROR_INVALID_PARAMETER for a null filter or a service-handle request.
// With DEVICE_NOTIFY_ALL_INTERFACE_CLASSES the class is not compared.
HDEVNOTIFY RegisterDeviceNotificationA(HANDLE recipient, LPVOID filter, DWORD flags);
// FALSE with ERROR_INVALID_HANDLE for a handle not registered (or already undone).
BOOL UnregisterDeviceNotification(HDEVNOTIFY handle);
