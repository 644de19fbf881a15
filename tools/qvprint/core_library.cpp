#include "core_library.h"

#include <cstdlib>

#include "platform/lasterror.h"
#include "platform/modules.h"
#include "platform/machine/wide.h"

namespace qv::qvprint {
namespace {

template <class Fn>
void resolve(HMODULE module, const char* name, Fn& out, std::string& missing) {
  // Through void(*)(), the generic function pointer, as FARPROC's real type is not Fn's.
  out = reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
  if (!out && missing.empty()) missing = name;
}

}  // namespace

Expected<std::unique_ptr<CoreLibrary>> CoreLibrary::load(const std::string& path, CoreRecord record) {
  std::unique_ptr<CoreLibrary> lib(new CoreLibrary);
  const std::u16string wide = platform::utf8ToUtf16(path);
  lib->module_ = LoadLibraryW(wide.c_str());
  if (!lib->module_) return Error{"cannot load the imaging core " + path + ": " + platform::moduleLoadError(GetLastError())};
  CoreExports& e = lib->exports_;
  e.familyRecord = record == CoreRecord::IPC_Block_B;
  std::string missing;
  resolve(lib->module_, "IPCcreate_printer", e.createPrinter, missing);
  resolve(lib->module_, "IPCdestroy_printer", e.destroyPrinter, missing);
  resolve(lib->module_, "IPCsend_rgb_image", e.sendRgbImage, missing);
  resolve(lib->module_, "IPCend_job", e.endJob, missing);
  resolve(lib->module_, "IPCend_page", e.endPage, missing);
  resolve(lib->module_, "IPCcreate_job", e.createJob, missing);
  resolve(lib->module_, "IPCstart_page", e.startPage, missing);
  if (!missing.empty()) return Error{"the imaging core " + path + " does not export " + missing};
  return lib;
}

CoreLibrary::~CoreLibrary() {
  if (module_) FreeLibrary(module_);
}

std::string driverDirectory() { return platform::driverModuleFolder(); }

std::string corePathFor(const std::string& modelPrefix) {
  return driverDirectory() + "/qv" + modelPrefix + "core.dll";
}

}  // namespace qv::qvprint
