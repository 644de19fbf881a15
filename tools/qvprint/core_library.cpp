#include "core_library.h"

#include <dlfcn.h>

#include <cstdlib>

namespace qv::qvprint {
namespace {

template <class Fn>
bool resolve(void* handle, const char* name, Fn& out, std::string& missing) {
  out = reinterpret_cast<Fn>(dlsym(handle, name));
  if (!out && missing.empty()) missing = name;
  return out != nullptr;
}

}  // namespace

Expected<std::unique_ptr<CoreLibrary>> CoreLibrary::load(const std::string& path) {
  std::unique_ptr<CoreLibrary> lib(new CoreLibrary);
  lib->handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!lib->handle_) {
    const char* why = dlerror();
    return Error{"cannot load the imaging core " + path + ": " + (why ? why : "unknown error")};
  }
  CoreExports& e = lib->exports_;
  std::string missing;
  resolve(lib->handle_, "IPCcreate_printer", e.createPrinter, missing);
  resolve(lib->handle_, "IPCdestroy_printer", e.destroyPrinter, missing);
  resolve(lib->handle_, "IPCsend_rgb_image", e.sendRgbImage, missing);
  resolve(lib->handle_, "IPCend_job", e.endJob, missing);
  resolve(lib->handle_, "IPCend_page", e.endPage, missing);
  resolve(lib->handle_, "IPCcreate_job", e.createJob, missing);
  resolve(lib->handle_, "IPCstart_page", e.startPage, missing);
  if (!missing.empty()) return Error{"the imaging core " + path + " does not export " + missing};
  return lib;
}

CoreLibrary::~CoreLibrary() {
  if (handle_) dlclose(handle_);
}

std::string driverDirectory() {
  if (const char* dir = std::getenv("QV_DRIVER_DIR"); dir && *dir) return dir;
  return QV_DEFAULT_DRIVER_DIR;
}

}  // namespace qv::qvprint
