// Maintenance actions the UI plug-in sends a printer: nozzle cleaning,
// paper-type sensor calibration, alignment pages, the host's alignment values
// and cartridge types, ink-counter resets, the state check before an action
// and the copy of the printer's reported state into the per-printer store.
// Each reaches the printer as a RAW job through its spooler queue, or through
// the language monitor's pipe when the printer talks back. Every routine
// blocks its caller's (dialog) thread until it is done.
#pragma once

#include <string>
#include <string_view>

#include "platform/types.h"
#include "platform/window.h"
#include "uiplugin/ui_module.h"

namespace qv::ui {

// Command files installed with the driver, named after the model's prefix.
inline constexpr std::u16string_view kCleanKFile = u"cln1.out";
inline constexpr std::u16string_view kCleanCmyFile = u"cln3.out";
inline constexpr std::u16string_view kCleanCmykFile = u"cln4.out";
inline constexpr std::u16string_view kCleanPhotoFile = u"cln6.out";
inline constexpr std::u16string_view kCalibrationFile = u"mcal.out";
inline constexpr std::u16string_view kAlignKFile = u"alg1.out";
inline constexpr std::u16string_view kAlignCmyFile = u"alg3.out";
inline constexpr std::u16string_view kAlignCmykFile = u"alg4.out";
inline constexpr std::u16string_view kAlignPhotoFile = u"alg6.out";
inline constexpr std::u16string_view kAutoAlignKFile = u"kau.out";
inline constexpr std::u16string_view kAutoAlignColourFile = u"cau.out";
inline constexpr std::u16string_view kAutoAlignFile = u"aual.out";
inline constexpr std::u16string_view kAutoAlignPhotoFile = u"phau.out";

inline constexpr size_t kCommandPathChars = MAX_PATH;

// String resources the routines show.
inline constexpr UINT kStringCleaningError = 6;
inline constexpr UINT kStringAligningError = 8;
inline constexpr UINT kStringCalibrationDone = 79;
inline constexpr UINT kStringCalibrationTitle = 80;

// The driver files directory, the model's prefix and `file`, into `out` of
// kCommandPathChars: 1, or 0 (ERROR_BUFFER_OVERFLOW, `out` empty) when the
// whole path does not fit; a path is never cut short.
BOOL commandFilePath(const UiModule& ui, std::u16string_view file, LPWSTR out);

// The cleaning file of a cartridge combination; empty for one without
// (the invalid combination).
std::u16string_view cleaningFileFor(DWORD combination);

// RAW jobs. 1 = the job was written; 0 with the reason as the last error.
// A job that cannot be written whole is aborted, never left half printed.
BOOL SendFileAsRawJob(LPCWSTR printer, LPCWSTR path, DWORD* jobId);
BOOL SendBufferAsRawJob(LPCWSTR printer, const BYTE* bytes, DWORD length);

// 1 when the monitor accepted the file; busy or lost communication is told
// to the user with the library's strings.
BOOL SendFileToMonitor(const UiModule& ui, LPCWSTR printer, LPCWSTR path);

// 1 = go on, 0 = the user cancelled at the cover-open dialog (or it could
// not be shown). A sleeping printer is woken for at most kWakeLimitMs.
inline constexpr DWORD kWakeWaitMs = 3500;
inline constexpr DWORD kWakeLimitMs = 2 * 60 * 1000;
BOOL PrinterStatusCheck(const UiModule& ui, LPCWSTR printer, HWND owner);

void CleanNozzles(const UiModule& ui, HWND owner, LPCWSTR printer);
// The calibration job's id; 0 when none was written.
DWORD SendCalibrationJob(const UiModule& ui, HWND owner, LPCWSTR printer);

// The parameter block of the calibration dialog.
struct CalibrationStrings {
  WCHAR message[MAX_PATH];
  WCHAR title[MAX_PATH];
  WCHAR printer[MAX_PATH];
};
inline constexpr DWORD kCalibrationPollMs = 500;
inline constexpr DWORD kCalibrationLimitMs = 10 * 60 * 1000;
// Runs the calibration dialog modally; its result (IDOK, IDCANCEL or −1).
INT_PTR runCalibrationDialog(const UiModule& ui, HWND owner, const CalibrationStrings& strings);
// The block the callers fill: strings 79, 80 and the printer name.
CalibrationStrings calibrationStringsFor(const UiModule& ui, LPCWSTR printer);

BOOL SendAlignmentValues(const UiModule& ui, LPCWSTR printer);
BOOL SendCartridgeTypes(const UiModule& ui, LPCWSTR printer);
BOOL SendAlignmentValuesBidi(const UiModule& ui, LPCWSTR printer);
BOOL SendCartridgeTypesBidi(const UiModule& ui, LPCWSTR printer);
BOOL ResetInkLevelBidi(const UiModule& ui, LPCWSTR printer, DWORD cartridgeType);

// The number of fields of the printer's full status reply (0: nothing was
// written); with feature 15 the result of storing the reported cartridges.
DWORD RefreshPrinterStatus(const UiModule& ui, LPCWSTR printer, HANDLE handle);

// −1 when both cartridges fit their slots, else the warning box's answer.
INT CheckCartridgeCompatibility(const UiModule& ui, LPCWSTR printer, HANDLE handle, HWND owner);
DWORD CartridgeTypeCapsBit(DWORD cartridgeType);

}  // namespace qv::ui
