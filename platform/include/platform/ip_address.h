// The IP address control ("SysIPAddress32"): four fields of 0 to 255, each
// of which may be blank.
//
// Its window text is the address as shown, "192.0.2.10", a blank field
// empty ("192..2."). A person's input (WM_CHAR: digits fill the current
// field and move on once it holds three or cannot take another; '.' or a
// blank moves to the next field; backspace takes the last digit back) and
// WM_SETTEXT (a dotted text, numbers above 255 held at 255) tell the parent
// through WM_COMMAND EN_CHANGE. The IPM_ messages change the fields
// silently, as a program's own writes.
#pragma once

#include "platform/window.h"

inline constexpr char WC_IPADDRESSA[] = "SysIPAddress32";
constexpr DWORD ICC_INTERNET_CLASSES = 0x00000800;

// lParam: the address, the first field in the highest byte; every field set.
constexpr UINT IPM_SETADDRESS = WM_USER + 101;
// lParam: a DWORD that receives the address (blank fields as 0). Returns the
// number of fields that are not blank.
constexpr UINT IPM_GETADDRESS = WM_USER + 102;
// Every field blank.
constexpr UINT IPM_CLEARADDRESS = WM_USER + 100;
// Nonzero when every field is blank.
constexpr UINT IPM_ISBLANK = WM_USER + 105;

constexpr DWORD MAKEIPADDRESS(BYTE b1, BYTE b2, BYTE b3, BYTE b4) {
  return (static_cast<DWORD>(b1) << 24) | (static_cast<DWORD>(b2) << 16) | (static_cast<DWORD>(b3) << 8) | b4;
}
constexpr BYTE FIRST_IPADDRESS(DWORD a) { return static_cast<BYTE>(a >> 24); }
constexpr BYTE SECOND_IPADDRESS(DWORD a) { return static_cast<BYTE>(a >> 16); }
constexpr BYTE THIRD_IPADDRESS(DWORD a) { return static_cast<BYTE>(a >> 8); }
constexpr BYTE FOURTH_IPADDRESS(DWORD a) { return static_cast<BYTE>(a); }
