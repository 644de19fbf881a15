#include "unidrv/model_printer.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>
#include <vector>

#include "models/driver_files.h"
#include "platform/modules.h"
#include "platform/file_ops.h"
#include "platform/files.h"
#include "platform/format_message.h"
#include "platform/handles.h"
#include "platform/lasterror.h"
#include "platform/sized_read.h"
#include "platform/spooler.h"
#include "platform/machine/port_kinds.h"
#include "platform/machine/spooler_admin.h"
#include "platform/machine/wide.h"
#include "platform/machine/wide_case.h"

namespace qv::unidrv {
namespace {

// USB001..USB099; past them a new printer shares the last.
constexpr unsigned kMaxModelPrinterPorts = 99;
constexpr char kDriverFilesDir[] = "C:\\WINDOWS\\system32\\spool\\drivers\\w32x86\\3";

bool failLoad(std::string* error, std::string message) {
  if (error != nullptr) *error = std::move(message);
  return false;
}

std::string errorText() { return " (" + platform::errorText(GetLastError()) + ")"; }

std::u16string wide(const std::string& s) { return platform::utf8ToUtf16(s); }

// Every folder on the way to the driver files directory.
bool makeDriverFilesDir() {
  std::string path;
  std::string rest = kDriverFilesDir;
  size_t start = 0;
  while (start <= rest.size()) {
    const size_t end = rest.find('\\', start);
    path = rest.substr(0, end);
    if (end != std::string::npos && end > 2 && !CreateDirectoryA(path.c_str(), nullptr) &&
        GetLastError() != ERROR_ALREADY_EXISTS)
      return false;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return CreateDirectoryA(rest.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

// The model's data files in the driver files directory, copied from the
// build's driver directory when missing: the core finds its colour data
// there through the UI library, and the UI plug-in its maintenance command
// files.
bool installDriverFiles(const ModelDescriptor& model, const std::string& driverDir, std::string* error) {
  if (!makeDriverFilesDir()) return failLoad(error, std::string("cannot make ") + kDriverFilesDir + errorText());
  bool anyColourData = false;
  for (const std::string& file : driverDataFiles(model)) {
    const bool colourData = file.ends_with(".dll");
    const std::string target = std::string(kDriverFilesDir) + "\\" + file;
    if (GetFileAttributesA(target.c_str()) != INVALID_FILE_ATTRIBUTES) {
      anyColourData |= colourData;
      continue;
    }
    std::ifstream in(driverDir + "/" + file, std::ios::binary);
    if (!in) continue;  // a region without its own data
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::u16string path = wide(target);
    HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return failLoad(error, "cannot write " + target + errorText());
    DWORD written = 0;
    const bool ok = WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                    written == bytes.size();
    CloseHandle(f);
    if (!ok) return failLoad(error, "cannot write " + target + errorText());
    anyColourData |= colourData;
  }
  if (!anyColourData)
    return failLoad(error, "no colour data qv" + std::string(model.prefix) + "clr*.dll in " + driverDir +
                           " (build the deliverables, or set QV_DRIVER_DIR)");
  return true;
}

std::u16string driverName(const ModelDescriptor& model) {
  return u"QV " + wide(std::string(model.prefix)) + u" Series";
}

std::u16string uiLibrary(const ModelDescriptor& model) { return u"qv" + wide(std::string(model.prefix)) + u"ui.dll"; }

bool sameName(std::u16string_view a, std::u16string_view b) {
  return platform::wide::folded(a) == platform::wide::folded(b);
}

// The driver of an existing printer; nothing when there is no such printer.
std::optional<std::u16string> driverOf(const std::u16string& printer) {
  HANDLE handle = nullptr;
  std::u16string opened = printer;
  if (!OpenPrinterW(opened.data(), &handle, nullptr)) return std::nullopt;
  std::vector<uint8_t> info;
  std::u16string driver;
  if (qv::platform::readPrinterRecord(handle, info)) {
    const auto* p = reinterpret_cast<const PRINTER_INFO_2W*>(info.data());
    if (p->pDriverName != nullptr) driver = p->pDriverName;
  }
  ClosePrinter(handle);
  return driver;
}

bool isDriverOf(const ModelDescriptor& model, const std::u16string& driver) {
  if (driver == driverName(model)) return true;
  const auto ui = platform::spooler::driverUiModule(driver);
  return ui && sameName(*ui, uiLibrary(model));
}

// The port for a new printer of the model: the first USB port no printer of
// another model holds, as each printer plugged in gets a port of its own. A
// port is opened through one language monitor, so on a shared one the
// other model's monitor would answer for this printer.
std::u16string portForNewPrinter(const ModelDescriptor& model) {
  DWORD returned = 0;
  std::vector<uint8_t> buffer(sizeof(PRINTER_INFO_2A));
  if (!qv::platform::readSized(buffer, [&](BYTE* b, DWORD size, DWORD* needed) {
        return EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, b, size, needed, &returned) != 0;
      }))
    returned = 0;
  const auto* infos = reinterpret_cast<const PRINTER_INFO_2A*>(buffer.data());
  auto heldByAnother = [&](const std::u16string& port) {
    for (DWORD i = 0; i < returned; ++i)
      if (infos[i].pPortName != nullptr && sameName(wide(infos[i].pPortName), port) &&
          !isDriverOf(model, wide(infos[i].pDriverName ? infos[i].pDriverName : "")))
        return true;
    return false;
  };
  std::u16string port = kModelPrinterPort;
  for (unsigned n = 2; heldByAnother(port) && n <= kMaxModelPrinterPorts; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "USB%03u", n);
    port = wide(name);
  }
  return port;
}

// The machine's turn at setting up a model printer: processes that set up
// the same printer at once take it one after the other, so the later one
// finds the driver files whole and the printer added. The system lets go of
// it when the process ends, however it ends.
class SetupTurn {
 public:
  bool take(std::string* error) {
    const auto ready = platform::spooler::spoolerReadyPath();
    if (!ready) return failLoad(error, "cannot make the machine's run/ folder");
    const std::string path = (std::filesystem::path(*ready).parent_path() / "model-printer.lock").string();
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) return failLoad(error, "cannot open " + path + ": " + std::strerror(errno));
    while (::flock(fd_, LOCK_EX) != 0)
      if (errno != EINTR) return failLoad(error, "cannot lock " + path + ": " + std::strerror(errno));
    return true;
  }
  SetupTurn() = default;
  SetupTurn(const SetupTurn&) = delete;
  SetupTurn& operator=(const SetupTurn&) = delete;
  ~SetupTurn() {
    if (fd_ >= 0) ::close(fd_);
  }

 private:
  int fd_ = -1;
};

}  // namespace

std::u16string defaultPrinterName(const ModelDescriptor& model) { return u"QV " + wide(std::string(model.prefix)); }

const ModelDescriptor* modelOfPrinter(const std::u16string& printer, std::string* error) {
  const std::string name = platform::utf16ToUtf8(printer).value_or("?");
  const auto driver = driverOf(printer);
  if (!driver) {
    failLoad(error, "no printer " + name + errorText());
    return nullptr;
  }
  for (const ModelDescriptor& m : allModels())
    if (isDriverOf(m, *driver)) return &m;
  failLoad(error, "the driver " + platform::utf16ToUtf8(*driver).value_or("?") + " of printer " + name +
                  " is of no model");
  return nullptr;
}

void openPortInRunningSpooler(const std::u16string& printer) {
  std::u16string name = printer, value = u"Load Language Monitor";
  HANDLE h = nullptr;
  if (!OpenPrinterW(name.data(), &h, nullptr)) return;
  DWORD type = 0, needed = 0;
  BYTE data[sizeof(DWORD)] = {};
  GetPrinterDataW(h, value.data(), &type, data, sizeof data, &needed);
  ClosePrinter(h);
}

bool ensureModelPrinter(const ModelDescriptor& model, const std::u16string& printer, const std::string& driverDir,
                        std::string* error, bool* added) {
  namespace sp = platform::spooler;
  if (added != nullptr) *added = false;
  const std::string name = platform::utf16ToUtf8(printer).value_or("?");
  SetupTurn turn;
  if (!turn.take(error)) return false;
  if (!installDriverFiles(model, driverDir, error)) return false;
  const std::u16string driver = driverName(model);
  if (const auto itsDriver = driverOf(printer)) {
    // An existing printer is used as it is, provided it is of this model.
    if (!isDriverOf(model, *itsDriver))
      return failLoad(error, "printer " + name + " is of driver " + platform::utf16ToUtf8(*itsDriver).value_or("?") +
                             ", not " + platform::utf16ToUtf8(driver).value_or("?"));
    return true;
  }
  const std::u16string port = portForNewPrinter(model);
  if (!sp::addPort(port) && GetLastError() != ERROR_ALREADY_EXISTS)
    return failLoad(error, "cannot add the port" + errorText());
  if (!sp::driverUiModule(driver)) {
    const std::u16string ui = uiLibrary(model);
    if (!sp::addDriver({driver, ui, {}}) && GetLastError() != ERROR_ALREADY_EXISTS)
      return failLoad(error, "cannot install the driver " + platform::utf16ToUtf8(driver).value_or("?") + errorText());
  }
  sp::PrinterSpec spec;
  spec.name = printer;
  spec.port = port;
  spec.driver = driver;
  if (sp::addPrinter(spec)) {
    if (added != nullptr) *added = true;
    return true;
  }
  // A process outside the turn may have added it meanwhile: the same
  // model's printer is as good as our own.
  const DWORD why = GetLastError();
  if (why == ERROR_ALREADY_EXISTS)
    if (const auto itsDriver = driverOf(printer); itsDriver && isDriverOf(model, *itsDriver)) return true;
  SetLastError(why);
  return failLoad(error, "cannot add the printer " + name + errorText());
}

}  // namespace qv::unidrv
