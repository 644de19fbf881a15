// The shell's printer commands (SHInvokePrinterCommand).
#pragma once

#include "platform/types.h"

constexpr UINT PRINTACTION_TESTPAGE = 4;

// Of the actions only PRINTACTION_TESTPAGE is carried out: the printer named
// by `buffer1` gets its test page as PrintUIEntryW's "/k" gives it
// (print_ui.h), modal or not. FALSE with ERROR_INVALID_PRINTER_NAME for an
// unknown printer, ERROR_NOT_SUPPORTED for another action, ERROR_GEN_FAILURE
// when the page could not be rendered. Every call is journalled (print_ui.h).
BOOL SHInvokePrinterCommandW(HWND window, UINT action, LPCWSTR buffer1, LPCWSTR buffer2, BOOL modal);
BOOL SHInvokePrinterCommandA(HWND window, UINT action, LPCSTR buffer1, LPCSTR buffer2, BOOL modal);
