// The print spooler's database: printers (with their printer data and
// devmode), ports, jobs and the driver directory, kept in the machine's
// database so the framework host, the spooler and the UI see the same
// queues. Every call is one transaction.
//
// Calls that fill a caller's buffer follow the two-call pattern: with a
// buffer too small (or NULL with size 0) they fail with
// ERROR_INSUFFICIENT_BUFFER and set *needed, which the second call allocates.
// Level-2 records are laid out as one block: the record first, then its
// strings and devmode, which its pointers point into.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/devmode.h"
#include "platform/lasterror.h"
#include "platform/security.h"
#include "platform/types.h"

constexpr ACCESS_MASK PRINTER_ACCESS_ADMINISTER = 0x00000004;
constexpr ACCESS_MASK PRINTER_ACCESS_USE = 0x00000008;
constexpr ACCESS_MASK PRINTER_READ = STANDARD_RIGHTS_READ | PRINTER_ACCESS_USE;
constexpr ACCESS_MASK PRINTER_ALL_ACCESS = STANDARD_RIGHTS_REQUIRED | PRINTER_ACCESS_ADMINISTER | PRINTER_ACCESS_USE;

constexpr DWORD PRINTER_ATTRIBUTE_QUEUED = 0x00000001;
constexpr DWORD PRINTER_ATTRIBUTE_DEFAULT = 0x00000004;
constexpr DWORD PRINTER_ATTRIBUTE_SHARED = 0x00000008;
constexpr DWORD PRINTER_ATTRIBUTE_NETWORK = 0x00000010;
constexpr DWORD PRINTER_ATTRIBUTE_LOCAL = 0x00000040;
constexpr DWORD PRINTER_ATTRIBUTE_ENABLE_BIDI = 0x00000800;

constexpr DWORD JOB_CONTROL_PAUSE = 1;
constexpr DWORD JOB_CONTROL_RESUME = 2;
constexpr DWORD JOB_CONTROL_CANCEL = 3;
constexpr DWORD JOB_CONTROL_RESTART = 4;
constexpr DWORD JOB_CONTROL_DELETE = 5;

constexpr DWORD JOB_STATUS_PAUSED = 0x00000001;
constexpr DWORD JOB_STATUS_ERROR = 0x00000002;
constexpr DWORD JOB_STATUS_DELETING = 0x00000004;
constexpr DWORD JOB_STATUS_SPOOLING = 0x00000008;
constexpr DWORD JOB_STATUS_PRINTING = 0x00000010;
constexpr DWORD JOB_STATUS_OFFLINE = 0x00000020;
constexpr DWORD JOB_STATUS_PAPEROUT = 0x00000040;
constexpr DWORD JOB_STATUS_PRINTED = 0x00000080;
constexpr DWORD JOB_STATUS_DELETED = 0x00000100;

struct PRINTER_DEFAULTSW {
  LPWSTR pDatatype;
  LPDEVMODEW pDevMode;
  ACCESS_MASK DesiredAccess;
};
using LPPRINTER_DEFAULTSW = PRINTER_DEFAULTSW*;

struct PRINTER_INFO_2W {
  LPWSTR pServerName;
  LPWSTR pPrinterName;
  LPWSTR pShareName;
  LPWSTR pPortName;
  LPWSTR pDriverName;
  LPWSTR pComment;
  LPWSTR pLocation;
  LPDEVMODEW pDevMode;
  LPWSTR pSepFile;
  LPWSTR pPrintProcessor;
  LPWSTR pDatatype;
  LPWSTR pParameters;
  PSECURITY_DESCRIPTOR pSecurityDescriptor;
  DWORD Attributes;
  DWORD Priority;
  DWORD DefaultPriority;
  DWORD StartTime;
  DWORD UntilTime;
  DWORD Status;
  DWORD cJobs;
  DWORD AveragePPM;
};
using PPRINTER_INFO_2W = PRINTER_INFO_2W*;

struct JOB_INFO_2W {
  DWORD JobId;
  LPWSTR pPrinterName;
  LPWSTR pMachineName;
  LPWSTR pUserName;
  LPWSTR pDocument;
  LPWSTR pNotifyName;
  LPWSTR pDatatype;
  LPWSTR pPrintProcessor;
  LPWSTR pParameters;
  LPWSTR pDriverName;
  LPDEVMODEW pDevMode;
  LPWSTR pStatus;
  PSECURITY_DESCRIPTOR pSecurityDescriptor;
  DWORD Status;
  DWORD Priority;
  DWORD Position;
  DWORD StartTime;
  DWORD UntilTime;
  DWORD TotalPages;
  DWORD Size;
  SYSTEMTIME Submitted;
  DWORD Time;
  DWORD PagesPrinted;
};
using PJOB_INFO_2W = JOB_INFO_2W*;

// Opens a printer of this machine by name (compared without regard to case;
// "\\server\name" for a connection). defaults->DesiredAccess (when given)
// is kept with the handle; no printer security is enforced yet.
// FALSE with ERROR_INVALID_PRINTER_NAME for NULL or an unknown name,
// ERROR_INVALID_PARAMETER for a NULL handle pointer.
BOOL OpenPrinterW(LPWSTR printerName, HANDLE* printer, LPPRINTER_DEFAULTSW defaults);
// FALSE with ERROR_INVALID_HANDLE when the handle is not an open printer.
BOOL ClosePrinter(HANDLE printer);

// Level 2 only (else ERROR_INVALID_LEVEL). The printer as it is now; a
// printer removed since it was opened gives ERROR_INVALID_PRINTER_NAME.
BOOL GetPrinterW(HANDLE printer, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed);

// Printer data by value name (compared without regard to case). Returns the
// error code (and sets no last error): ERROR_FILE_NOT_FOUND for a missing
// value, ERROR_MORE_DATA with *needed when `size` is too small,
// ERROR_INVALID_HANDLE. *type (when given) receives the value's type.
DWORD GetPrinterDataW(HANDLE printer, LPWSTR valueName, LPDWORD type, LPBYTE data, DWORD size, LPDWORD needed);

// Levels 1 (JOB_INFO_1W, port_monitor.h) and 2. ERROR_INVALID_PARAMETER for
// a job id the printer does not hold.
BOOL GetJobW(HANDLE printer, DWORD jobId, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed);

// Up to `count` jobs from queue position `firstJob` (0 = the first), in
// queue order, level 2 only. Past the end: TRUE with *returned 0 (and
// *needed 0). A buffer too small for them: ERROR_INSUFFICIENT_BUFFER,
// *needed set, *returned 0.
BOOL EnumJobsW(HANDLE printer, DWORD firstJob, DWORD count, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed,
               LPDWORD returned);

// Level 1 (JOB_INFO_1W) sets the status text (NULL clears it), priority
// (1..99), document and user names (NULL keeps them); Position must be 0 or
// the job's own (ERROR_NOT_SUPPORTED), JobId the one given; a command with
// it is carried out too. Level 2 (JOB_INFO_2W) sets the same fields and
// moves the job to Position (1 = first in the queue, so the spooler sends it
// next; 0 keeps it; past the last: ERROR_INVALID_PARAMETER).
// JOB_CONTROL_SENT_TO_PRINTER changes nothing, JOB_CONTROL_LAST_PAGE_EJECTED
// marks the job JOB_STATUS_PRINTED.
// Level 0 with a command: pause and resume set and clear JOB_STATUS_PAUSED;
// cancel and delete remove a job at once, or mark it JOB_STATUS_DELETING while
// it is printing (the spooler removes it when it stops). ERROR_INVALID_PARAMETER
// for an unknown job or command, ERROR_INVALID_LEVEL for other levels.
BOOL SetJobW(HANDLE printer, DWORD jobId, DWORD level, LPBYTE info, DWORD command);

// A driver's records, as the spooler's enumeration and a UI library's
// DriverEvent receive them: level 1 names the driver first, every other
// level has its version first.
struct DRIVER_INFO_1W {
  LPWSTR pName;
};
struct DRIVER_INFO_3W {
  DWORD cVersion;
  LPWSTR pName;
  LPWSTR pEnvironment;
  LPWSTR pDriverPath;
  LPWSTR pDataFile;
  LPWSTR pConfigFile;
  LPWSTR pHelpFile;
  LPWSTR pDependentFiles;
  LPWSTR pMonitorName;
  LPWSTR pDefaultDataType;
};

// Installed drivers at level 3 of the local machine, records first and their
// strings after them; `environment` NULL, empty or "Windows NT x86" (else
// ERROR_INVALID_ENVIRONMENT), `server` NULL or empty (else
// ERROR_INVALID_NAME), other levels ERROR_INVALID_LEVEL. Too small a buffer
// fails with ERROR_INSUFFICIENT_BUFFER, *needed the bytes it takes.
BOOL EnumPrinterDriversW(LPWSTR server, LPWSTR environment, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed,
                         LPDWORD returned);
// The local machine's printer-driver directory,
// "C:\WINDOWS\system32\spool\drivers\w32x86" (the driver files are in
// its "3" folder), created when missing. `serverName` must be NULL or empty;
// `environment` NULL, empty or "Windows NT x86" (else
// ERROR_INVALID_ENVIRONMENT); level 1 only. `size` and *needed are in bytes,
// the terminator included.
BOOL GetPrinterDriverDirectoryW(LPWSTR serverName, LPWSTR environment, DWORD level, LPBYTE buffer, DWORD size,
                                LPDWORD needed);

// The spooler's administration, used by the setup of a test machine and by
// the command qvadmin; not a Windows interface. Names are UTF-16.
namespace qv::platform::spooler {

struct PrinterSpec {
  std::u16string name;
  std::u16string port;    // must exist (addPort)
  std::u16string driver;
  std::u16string serverName;  // set for a connection to another computer's printer
  std::u16string shareName;
  std::u16string comment;
  std::u16string location;
  DWORD attributes = PRINTER_ATTRIBUTE_LOCAL;
  DWORD status = 0;
  std::vector<uint8_t> devmode;  // a DEVMODEW and its private bytes, or empty
};

struct JobSpec {
  std::u16string document;
  std::u16string user;
  std::u16string machine;
  std::u16string datatype = u"RAW";
  DWORD status = 0;
  DWORD priority = 1;
  DWORD totalPages = 0;
  DWORD size = 0;
};

// Each returns false and sets the last error on failure (ERROR_ALREADY_EXISTS
// for a name taken, ERROR_INVALID_PRINTER_NAME for an unknown printer,
// ERROR_INVALID_PARAMETER for an unknown port or empty name).
bool addPort(const std::u16string& name);
bool addPrinter(const PrinterSpec& printer);
bool deletePrinter(const std::u16string& name);
// Sets and clears PRINTER_ATTRIBUTE_* bits of a printer.
bool setPrinterAttributes(const std::u16string& printer, DWORD set, DWORD clear);
// REG_SZ, REG_BINARY or REG_DWORD bytes as given.
bool setPrinterData(const std::u16string& printer, const std::u16string& valueName, DWORD type,
                    const std::vector<uint8_t>& data);
// Queues a job at the end of the printer's queue; its id (ids never repeat
// on a machine), or nothing.
std::optional<DWORD> addJob(const std::u16string& printer, const JobSpec& job);
bool setJobStatus(DWORD jobId, DWORD status);

}  // namespace qv::platform::spooler

// The spooler's ANSI enumerations of printers, printer drivers and ports,
// over the same machine database. Each follows the two-call
// pattern: too small a buffer (or NULL with size 0) fails with
// ERROR_INSUFFICIENT_BUFFER, *needed set and *returned 0; the records come
// first in the buffer, their strings after them.
constexpr DWORD PRINTER_ENUM_LOCAL = 0x00000002;
constexpr DWORD PRINTER_ENUM_CONNECTIONS = 0x00000004;

struct PRINTER_INFO_2A {
  LPSTR pServerName;
  LPSTR pPrinterName;
  LPSTR pShareName;
  LPSTR pPortName;
  LPSTR pDriverName;
  LPSTR pComment;
  LPSTR pLocation;
  LPVOID pDevMode;  // always NULL here: the ANSI devmode is not offered
  LPSTR pSepFile;
  LPSTR pPrintProcessor;
  LPSTR pDatatype;
  LPSTR pParameters;
  PSECURITY_DESCRIPTOR pSecurityDescriptor;
  DWORD Attributes;
  DWORD Priority;
  DWORD DefaultPriority;
  DWORD StartTime;
  DWORD UntilTime;
  DWORD Status;
  DWORD cJobs;
  DWORD AveragePPM;
};

struct DRIVER_INFO_3A {
  DWORD cVersion;
  LPSTR pName;
  LPSTR pEnvironment;
  LPSTR pDriverPath;
  LPSTR pDataFile;
  LPSTR pConfigFile;
  LPSTR pHelpFile;
  LPSTR pDependentFiles;  // NUL-separated, ending with an empty string
  LPSTR pMonitorName;
  LPSTR pDefaultDataType;
};

struct PORT_INFO_1A {
  LPSTR pName;
};

struct PORT_INFO_2A {
  LPSTR pPortName;
  LPSTR pMonitorName;
  LPSTR pDescription;
  DWORD fPortType;
  DWORD Reserved;
};

constexpr DWORD PORT_TYPE_WRITE = 0x0001;
constexpr DWORD PORT_TYPE_READ = 0x0002;

// Local printers (PRINTER_ENUM_LOCAL) at level 2; connections to another
// computer's printer only with PRINTER_ENUM_CONNECTIONS. `name` must be NULL
// or empty. Other levels: ERROR_INVALID_LEVEL.
BOOL EnumPrintersA(DWORD flags, LPSTR name, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed,
                   LPDWORD returned);
// The same records with the names as stored (PRINTER_INFO_2W), which the
// ANSI form loses for a name outside its code page.
BOOL EnumPrintersW(DWORD flags, LPWSTR name, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed,
                   LPDWORD returned);
// Installed drivers at level 3 of the local machine; `environment` NULL,
// empty or "Windows NT x86" (else ERROR_INVALID_ENVIRONMENT).
BOOL EnumPrinterDriversA(LPSTR server, LPSTR environment, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed,
                         LPDWORD returned);
// Ports at level 1 or 2, in the order they were added.
BOOL EnumPortsA(LPSTR server, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed, LPDWORD returned);

// Documents written into a printer's queue through a printer handle: the
// job is made by StartDocPrinterW, filled by WritePrinter and handed to the
// spooler by EndDocPrinter; AbortPrinter throws it away. Also the printer's
// document settings (DocumentPropertiesW) and faults a test can ask for.
constexpr DWORD DM_UPDATE = 1;
constexpr DWORD DM_COPY = 2;
constexpr DWORD DM_PROMPT = 4;
constexpr DWORD DM_MODIFY = 8;
constexpr DWORD DM_IN_BUFFER = DM_MODIFY;
constexpr DWORD DM_OUT_BUFFER = DM_COPY;

struct DOC_INFO_1W {
  LPWSTR pDocName;
  LPWSTR pOutputFile;
  LPWSTR pDatatype;
};

// Level 1 only. The new job's id, or 0 with ERROR_INVALID_HANDLE,
// ERROR_INVALID_LEVEL, ERROR_INVALID_PARAMETER (no record, a name past 260
// characters, an output file: printing to a file is not offered),
// ERROR_ALREADY_EXISTS (a document is already open on the handle) or
// ERROR_SPL_NO_STARTDOC (the spooler refused the job). The job is spooling
// (not runnable) until EndDocPrinter; it carries the handle's devmode.
DWORD StartDocPrinterW(HANDLE printer, DWORD level, LPBYTE docInfo);
// Count the job's pages. ERROR_SPL_NO_STARTDOC without an open document.
BOOL StartPagePrinter(HANDLE printer);
BOOL EndPagePrinter(HANDLE printer);
// Appends to the open document; *written is what the job took (0 on
// failure, and with the injected zero-byte fault, which reports success).
BOOL WritePrinter(HANDLE printer, LPVOID buffer, DWORD size, LPDWORD written);
// The job becomes runnable. ERROR_SPL_NO_STARTDOC without an open document.
BOOL EndDocPrinter(HANDLE printer);
// The open document and everything written to it are removed.
BOOL AbortPrinter(HANDLE printer);

// The document settings of a printer: with mode 0 the size of its devmode
// (public and private part); with DM_OUT_BUFFER the printer's devmode, with
// DM_IN_BUFFER too the fields of `in` named by its dmFields laid over it,
// written to `out`. IDOK (1), or a negative value with the last error set.
LONG DocumentPropertiesW(HWND window, HANDLE printer, LPWSTR deviceName, PDEVMODEW out, PDEVMODEW in, DWORD mode);

namespace qv::platform::spooler {

// Faults a test injects into a printer's queue; each hits the next `times`
// calls of its kind on that printer, from any process of the machine.
enum class SpoolerFault : DWORD {
  openForDocuments = 1,  // OpenPrinterW with a data type and without administration rights
                         // fails (ERROR_INVALID_PRINTER_NAME)
  startDoc = 2,          // StartDocPrinterW fails
  zeroByteWrite = 3,     // WritePrinter succeeds but takes 0 bytes
};
// Consumes one of the printer's pending faults of that kind: true when one was pending.
bool takeSpoolerFault(int64_t printerRow, SpoolerFault fault);

}  // namespace qv::platform::spooler

// The ANSI side of opening, reading and changing a printer, and the
// default printer. Each converts and calls its wide form.
struct PRINTER_DEFAULTSA {
  LPSTR pDatatype;
  LPVOID pDevMode;  // must be NULL: the ANSI devmode is not offered
  ACCESS_MASK DesiredAccess;
};
using LPPRINTER_DEFAULTSA = PRINTER_DEFAULTSA*;

constexpr ACCESS_MASK SERVER_ACCESS_ADMINISTER = 0x00000001;

constexpr DWORD ERROR_INVALID_SHARENAME = 1215;
constexpr DWORD ERROR_PRINTER_ALREADY_EXISTS = 1802;
constexpr DWORD ERROR_INVALID_DATATYPE = 1804;

// As OpenPrinterW; a data type other than "RAW" gives ERROR_INVALID_DATATYPE,
// a devmode ERROR_INVALID_PARAMETER.
BOOL OpenPrinterA(LPSTR printerName, HANDLE* printer, LPPRINTER_DEFAULTSA defaults);
// Level 2 only, with the strings in the buffer after the record.
BOOL GetPrinterA(HANDLE printer, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed);

// Level 2 of SetPrinterW/A (command 0) changes the printer's name, port,
// share name and its shared and default attributes (the default moves from
// any other printer to this one); the other fields are the spooler's and are
// ignored, a NULL security descriptor keeps the printer's. The handle needs
// PRINTER_ACCESS_ADMINISTER (else ERROR_ACCESS_DENIED). A name another
// printer carries (any case) gives ERROR_PRINTER_ALREADY_EXISTS, an unknown
// port ERROR_UNKNOWN_PORT, an empty or too long name or port
// ERROR_INVALID_PARAMETER, a share name another printer shares under
// ERROR_INVALID_SHARENAME. A rename or new port carries the printer's line
// under HKCU "Software\Microsoft\Windows NT\CurrentVersion\Devices"
// ("winspool,<port>") along when the printer has one.
BOOL SetPrinterW(HANDLE printer, DWORD level, LPBYTE info, DWORD command);
BOOL SetPrinterA(HANDLE printer, DWORD level, LPBYTE info, DWORD command);

// As Get/SetDefaultPrinterW; reached by the setup program through the
// built-in "WinSpool.drv".
BOOL GetDefaultPrinterA(LPSTR buffer, LPDWORD chars);
BOOL SetDefaultPrinterA(LPCSTR printerName);

// The local port monitor ("Local Port"): ports added by AddPortExW or, on a
// handle opened as ",XcvMonitor Local Port", by XcvDataW's "AddPort" (and
// removed by its "DeletePort"), whose input is the wide port name with its
// terminator. XcvDataW returns TRUE once the call reached the monitor;
// *status carries the monitor's answer (ERROR_SUCCESS, ERROR_ALREADY_EXISTS,
// ERROR_INVALID_PARAMETER for a bad name, ERROR_NOT_SUPPORTED for another
// command, ERROR_UNKNOWN_PORT for a port to delete that is not there,
// ERROR_BUSY for one a printer uses). A handle that is no monitor handle
// gives FALSE with ERROR_INVALID_HANDLE.
struct PORT_INFO_1W {
  LPWSTR pName;
};
BOOL XcvDataW(HANDLE xcv, LPCWSTR dataName, PBYTE input, DWORD inputSize, PBYTE output, DWORD outputSize,
              PDWORD outputNeeded, PDWORD status);
// Level 1 and the monitor "Local Port" only (else ERROR_INVALID_LEVEL,
// ERROR_INVALID_PARAMETER); a port already there gives ERROR_ALREADY_EXISTS.
BOOL AddPortExW(LPWSTR server, DWORD level, LPBYTE buffer, LPWSTR monitorName);
