// Modules: resource containers loaded as data files, and shared objects
// standing in for the driver's own libraries.
#include "platform/modules.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_set>
#include <vector>

#include "kernel32/paths.h"
#include "kernel32/loaded_modules.h"
#include "machine/machine.h"
#include "platform/machine/ascii.h"
#include "platform/format_message.h"
#include "platform/lasterror.h"
#include "platform/machine/resource_container.h"
#include "platform/machine/wide.h"
#include "kernel32/system_modules.h"
#include "machine/test_hooks.h"
#include "machine/wide_text.h"

namespace rc = qv::platform::rc;
namespace fs = std::filesystem;

struct QvResourceInfo {
  QvModule* module;
  const rc::ContainerEntry* entry;
};

// A loaded module. Resource handles point into `handles`, and resource data
// into `image`; both live until FreeLibrary.
//
// A data file is a container on its own: `image` holds it and `resources`
// views it. A shared object has `shared` and, for now, no resources; when the
// driver's own libraries carry their resources, the container embedded in
// the shared object is viewed by `resources` in the same way, and every
// resource call below serves both kinds unchanged.
struct QvModule {
  std::vector<uint8_t> image;
  std::optional<rc::ContainerView> resources;
  std::vector<QvResourceInfo> handles;
  void* shared = nullptr;
  // A shared object is loaded once, as on Windows: later loads count here.
  int loads = 1;
  dev_t device = 0;
  ino_t inode = 0;
  const qv::platform::system_modules::BuiltInLibrary* builtIn = nullptr;
  // Modules of ours this one links by name, loaded and attached before it
  // (as the Windows loader does with a module's imports); freed after it.
  std::vector<QvModule*> linked;
};

namespace {

std::atomic<bool> failLoadResourceOnce{false};
std::atomic<bool> failLockResourceOnce{false};

// The live modules, so that a stale or foreign handle is refused instead of
// followed.
struct ModuleTable {
  std::mutex mutex;
  std::unordered_set<QvModule*> live;
};

ModuleTable& moduleTable() {
  static ModuleTable table;
  return table;
}

HMODULE registerModule(std::unique_ptr<QvModule> m) {
  std::lock_guard lock(moduleTable().mutex);
  QvModule* raw = m.release();
  moduleTable().live.insert(raw);
  return raw;
}

// Call with the table locked.
bool isLive(QvModule* m) { return m && moduleTable().live.count(m) != 0; }

// Call with the table locked. The handle must be one of the module's own.
bool ownsHandle(QvModule* m, HRSRC r) {
  if (!isLive(m) || m->handles.empty()) return false;
  std::less<const QvResourceInfo*> before;
  const QvResourceInfo* first = m->handles.data();
  const QvResourceInfo* last = first + m->handles.size();
  return !before(r, first) && before(r, last);
}

// Resolves a resource handle to its module: the one given, or when none is
// given, whichever live module owns it. Call with the table locked.
QvModule* ownerOf(HMODULE module, HRSRC r) {
  if (!r) return nullptr;
  if (module) return ownsHandle(module, r) ? module : nullptr;
  for (QvModule* m : moduleTable().live)
    if (ownsHandle(m, r)) return m;
  return nullptr;
}

// Reads a regular file whole, up to the container limit.
std::optional<std::vector<uint8_t>> readWholeFile(const std::string& path, DWORD& error) {
  std::error_code ec;
  fs::file_status st = fs::status(path, ec);
  if (ec || !fs::exists(st)) {
    error = ERROR_MOD_NOT_FOUND;
    return std::nullopt;
  }
  if (!fs::is_regular_file(st)) {
    error = ERROR_ACCESS_DENIED;
    return std::nullopt;
  }
  uintmax_t size = fs::file_size(path, ec);
  if (ec || size > rc::kMaxContainerBytes) {
    error = ERROR_BAD_FORMAT;
    return std::nullopt;
  }
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    error = ERROR_ACCESS_DENIED;
    return std::nullopt;
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  f.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (static_cast<uintmax_t>(f.gcount()) != size) {
    error = ERROR_BAD_FORMAT;
    return std::nullopt;
  }
  return bytes;
}

HMODULE loadDataFile(const std::string& hostPath) {
  DWORD error = ERROR_SUCCESS;
  std::optional<std::vector<uint8_t>> bytes = readWholeFile(hostPath, error);
  if (!bytes) {
    SetLastError(error);
    return nullptr;
  }
  auto m = std::make_unique<QvModule>();
  m->image = std::move(*bytes);
  m->resources = rc::ContainerView::parse(m->image, nullptr);
  if (!m->resources) {
    SetLastError(ERROR_BAD_FORMAT);
    return nullptr;
  }
  for (const rc::ContainerEntry& e : m->resources->entries()) m->handles.push_back({m.get(), &e});
  return registerModule(std::move(m));
}

bool endsWithIgnoreCase(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && qv::platform::ascii::equalsIgnoreCase(s.substr(s.size() - suffix.size()), suffix);
}

// "name.dll" and "name" are the shared object "name.so"; other names stay.
std::string sharedObjectName(std::string_view file) {
  if (endsWithIgnoreCase(file, ".dll")) return std::string(file.substr(0, file.size() - 4)) + ".so";
  if (file.find('.') == std::string_view::npos) return std::string(file) + ".so";
  return std::string(file);
}

// Libraries of the system itself. Their names never resolve to a file of
// ours, whatever lies in the driver directory: a module that loads one gets
// what Windows would give a module without it.
constexpr std::string_view kSystemLibraries[] = {
    "advapi32", "comctl32", "comdlg32", "cfgmgr32", "gdi32",   "kernel32", "mpr",    "mscms",   "msimg32",
    "msvcrt",   "netapi32", "newdev",   "ntdll",    "ole32",   "oleaut32", "setupapi", "shell32", "shlwapi",
    "user32",   "version",  "winspool", "ws2_32",
};

bool isSystemLibrary(std::string_view file) {
  const size_t dot = file.find('.');
  const std::string_view stem = file.substr(0, dot);
  for (std::string_view name : kSystemLibraries)
    if (qv::platform::ascii::equalsIgnoreCase(stem, name)) return true;
  return false;
}

bool hasDirectory(std::string_view p) {
  return p.find_first_of("\\/") != std::string_view::npos || (p.size() >= 2 && p[1] == ':');
}

bool isFile(const std::string& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

// Why the thread's last load of a shared object failed, for a person.
thread_local std::string lastLoadFailure;

// The folder this platform library lies in: the build tree's drivers/, or
// the folder it was installed into beside the deliverables.
std::string platformFolder() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&platformFolder), &info) == 0 || !info.dli_fname) return {};
  std::error_code ec;
  const fs::path file = fs::canonical(info.dli_fname, ec);
  return ec ? std::string() : file.parent_path().string();
}

// The folders a bare name is looked for in, in order.
std::vector<std::string> searchFolders() {
  std::vector<std::string> folders{qv::platform::driverModuleFolder()};
  std::string windowsPath = std::string(qv::platform::kDriverDirectory);
  if (std::optional<std::string> host = qv::platform::toHostPath(windowsPath)) folders.push_back(*host);
  return folders;
}

// Where a library name resolves: a path names its file; a bare name is
// looked for in the driver module folder (QV_DRIVER_DIR, else the platform
// library's own) and then in the machine's driver directory. System library
// names find no file.
std::optional<std::string> findSharedObject(std::string_view name) {
  const size_t lastSeparator = name.find_last_of("\\/:");
  if (isSystemLibrary(lastSeparator == std::string_view::npos ? name : name.substr(lastSeparator + 1)))
    return std::nullopt;
  if (hasDirectory(name)) {
    // The file the path names, whatever its extension (a helper library
    // beside a program is "x.dll"); else its shared object "x.so".
    if (std::optional<std::string> exact = qv::platform::toHostPath(name); exact && isFile(*exact)) return exact;
    size_t slash = name.find_last_of("\\/:");
    std::string mapped = std::string(name.substr(0, slash + 1)) + sharedObjectName(name.substr(slash + 1));
    std::optional<std::string> host = qv::platform::toHostPath(mapped);
    if (host && isFile(*host)) return host;
    // A module copied under its Windows name (the system directory's copies).
    host = qv::platform::toHostPath(name);
    if (host && isFile(*host)) return host;
    return std::nullopt;
  }
  const std::string file = sharedObjectName(name);
  if (const std::string dir = qv::platform::driverModuleFolder(); !dir.empty()) {
    for (const std::string& candidate : {file, qv::platform::ascii::toLower(file)}) {
      std::string p = dir + "/" + candidate;
      if (isFile(p)) return p;
    }
  }
  std::string windowsPath = std::string(qv::platform::kDriverDirectory) + "\\" + file;
  std::optional<std::string> host = qv::platform::toHostPath(windowsPath);
  if (host && isFile(*host)) return host;
  return std::nullopt;
}

// A symbol the shared object itself defines (dlsym also searches the
// libraries it links; Windows finds only a module's own exports).
void* ownSymbol(void* handle, const char* name) {
  void* symbol = dlsym(handle, name);
  link_map* own = nullptr;
  link_map* found = nullptr;
  Dl_info info{};
  if (!symbol || dlinfo(handle, RTLD_DI_LINKMAP, &own) != 0 ||
      dladdr1(symbol, &info, reinterpret_cast<void**>(&found), RTLD_DL_LINKMAP) == 0 || found != own)
    return nullptr;
  return symbol;
}

// The program's own module: its resources are the container the program
// exports under the program's symbol name (none when it exports none). Made once,
// never freed. Call with the table locked.
HMODULE programModule() {
  static QvModule* program = [] {
    auto m = std::make_unique<QvModule>();
    m->shared = dlopen(nullptr, RTLD_NOW);
    if (void* symbol = m->shared ? ownSymbol(m->shared, rc::kProgramContainerSymbol) : nullptr) {
      const auto* embedded = static_cast<const rc::EmbeddedContainer*>(symbol);
      m->resources = rc::ContainerView::parse({embedded->bytes, static_cast<size_t>(embedded->size)}, nullptr);
      if (m->resources)
        for (const rc::ContainerEntry& e : m->resources->entries()) m->handles.push_back({m.get(), &e});
    }
    QvModule* raw = m.release();
    moduleTable().live.insert(raw);
    return raw;
  }();
  return program;
}

// DllMain(module, reason, reserved) of a module that has one.
using DllEntry = BOOL (*)(HMODULE, DWORD, LPVOID);
constexpr const char* kEntryPoint = "DllMain";
constexpr DWORD kProcessDetach = 0;
constexpr DWORD kProcessAttach = 1;
constexpr DWORD ERROR_DLL_INIT_FAILED = 1114;

HMODULE loadBuiltIn(const qv::platform::system_modules::BuiltInLibrary* library) {
  auto m = std::make_unique<QvModule>();
  m->builtIn = library;
  return registerModule(std::move(m));
}

HMODULE attachShared(void* handle);

HMODULE loadSharedObject(LPCSTR name) {
  // A system library's bare name is the built-in module; never a file.
  if (!hasDirectory(name) && qv::platform::system_modules::isBuiltIn(name)) {
    if (const auto* library = qv::platform::system_modules::findLibrary(name)) return loadBuiltIn(library);
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  std::optional<std::string> path = findSharedObject(name);
  if (!path) {
    lastLoadFailure = sharedObjectName(name) + " is not in ";
    if (hasDirectory(name)) {
      lastLoadFailure = std::string(name) + " does not exist";
    } else {
      const std::vector<std::string> folders = searchFolders();
      for (size_t i = 0; i < folders.size(); ++i) lastLoadFailure += (i ? ", " : "") + folders[i];
    }
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  void* handle = dlopen(path->c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    // A library whose own imports cannot be bound fails as on Windows.
    const char* why = dlerror();
    lastLoadFailure = *path + ": " + (why ? why : "the loader refused it");
    SetLastError(why && std::strstr(why, "undefined symbol") ? ERROR_PROC_NOT_FOUND : ERROR_BAD_FORMAT);
    return nullptr;
  }
  HMODULE module = attachShared(handle);
  if (!module) lastLoadFailure = *path + ": its entry point or one of the modules it links failed to start";
  return module;
}

// The names a loaded shared object links by name (its DT_NEEDED entries).
std::vector<std::string> linkedNames(void* handle) {
  link_map* map = nullptr;
  if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_ld) return {};
  ElfW(Addr) strtab = 0;
  std::vector<ElfW(Xword)> offsets;
  for (const ElfW(Dyn)* d = map->l_ld; d->d_tag != DT_NULL; ++d) {
    if (d->d_tag == DT_STRTAB) strtab = d->d_un.d_ptr;
    if (d->d_tag == DT_NEEDED) offsets.push_back(d->d_un.d_val);
  }
  if (!strtab) return {};
  // The loader relocates the entry in place on most targets; not on all.
  if (strtab < map->l_addr) strtab += map->l_addr;
  std::vector<std::string> names;
  for (ElfW(Xword) o : offsets) names.emplace_back(reinterpret_cast<const char*>(strtab + o));
  return names;
}

// A module of ours: it has an entry point or carries resources.
bool isOwnModule(void* handle) {
  return ownSymbol(handle, kEntryPoint) || ownSymbol(handle, rc::kEmbeddedContainerSymbol);
}

void freeLinked(const std::vector<QvModule*>& linked) {
  for (auto it = linked.rbegin(); it != linked.rend(); ++it) FreeLibrary(*it);
}

// Registers a shared object dlopen gave (or counts one more load of it) and
// runs its entry point on its first load, after those of the modules of ours
// it links by name.
HMODULE attachShared(void* handle) {
  {
    std::lock_guard lock(moduleTable().mutex);
    for (QvModule* live : moduleTable().live) {
      if (live->shared != handle) continue;
      dlclose(handle);  // the loader's own count stays with the first load
      ++live->loads;
      return live;
    }
  }
  std::vector<QvModule*> linked;
  for (const std::string& name : linkedNames(handle)) {
    void* dependency = dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!dependency) continue;
    if (!isOwnModule(dependency)) {
      dlclose(dependency);
      continue;
    }
    HMODULE d = attachShared(dependency);
    if (!d) {
      freeLinked(linked);
      dlclose(handle);
      SetLastError(ERROR_DLL_INIT_FAILED);
      return nullptr;
    }
    linked.push_back(d);
  }
  auto m = std::make_unique<QvModule>();
  m->shared = handle;
  m->linked = linked;
  link_map* map = nullptr;
  struct stat st {};
  if (dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name && ::stat(map->l_name, &st) == 0) {
    m->device = st.st_dev;
    m->inode = st.st_ino;
  }
  // Its own resources, when it carries a container: viewed in place, valid
  // while the object stays loaded (until FreeLibrary).
  if (void* symbol = ownSymbol(handle, rc::kEmbeddedContainerSymbol)) {
    const auto* embedded = static_cast<const rc::EmbeddedContainer*>(symbol);
    m->resources = rc::ContainerView::parse({embedded->bytes, static_cast<size_t>(embedded->size)}, nullptr);
    if (!m->resources) {
      freeLinked(linked);
      dlclose(handle);
      SetLastError(ERROR_BAD_FORMAT);
      return nullptr;
    }
    for (const rc::ContainerEntry& e : m->resources->entries()) m->handles.push_back({m.get(), &e});
  }
  HMODULE module = registerModule(std::move(m));
  // The module's entry point runs on process attach, once per load.
  if (auto entry = reinterpret_cast<DllEntry>(ownSymbol(handle, kEntryPoint));
      entry && !entry(module, kProcessAttach, nullptr)) {
    {
      std::lock_guard lock(moduleTable().mutex);
      moduleTable().live.erase(module);
    }
    dlclose(handle);
    delete module;
    freeLinked(linked);
    SetLastError(ERROR_DLL_INIT_FAILED);
    return nullptr;
  }
  return module;
}

}  // namespace

namespace qv::platform {

std::string driverModuleFolder() {
  if (const char* dir = std::getenv("QV_DRIVER_DIR"); dir && *dir) return dir;
  return platformFolder();
}

std::string lastModuleLoadFailure() { return lastLoadFailure; }

std::string moduleLoadError(DWORD code) {
  const std::string text = errorText(code);
  return lastLoadFailure.empty() ? text : lastLoadFailure + " (" + text + ")";
}

std::optional<std::string> findModuleFile(std::string_view name) { return findSharedObject(name); }

bool isLoadedModuleFile(const std::string& hostPath) {
  struct stat st {};
  if (::stat(hostPath.c_str(), &st) != 0) return false;
  std::lock_guard lock(::moduleTable().mutex);
  for (const QvModule* m : ::moduleTable().live)
    if (m->shared && m->device == st.st_dev && m->inode == st.st_ino) return true;
  return false;
}

}  // namespace qv::platform

// The loader works on UTF-8 names, as the host's file system does.
HMODULE LoadLibraryExW(LPCWSTR path, HANDLE reserved, DWORD flags) {
  lastLoadFailure.clear();
  if (!path || !*path || reserved) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const std::optional<std::string> name = qv::platform::utf16ToUtf8(path);
  if (!name) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  if (!(flags & LOAD_LIBRARY_AS_DATAFILE)) return loadSharedObject(name->c_str());
  std::optional<std::string> host = qv::platform::toHostPath(*name);
  if (!host) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  return loadDataFile(*host);
}

HMODULE LoadLibraryExA(LPCSTR path, HANDLE reserved, DWORD flags) {
  if (!path) return LoadLibraryExW(nullptr, reserved, flags);
  const std::u16string wide = qv::platform::ansi::widen(path);
  return LoadLibraryExW(wide.c_str(), reserved, flags);
}

HMODULE LoadLibraryA(LPCSTR path) { return LoadLibraryExA(path, nullptr, 0); }

HMODULE LoadLibraryW(LPCWSTR path) { return LoadLibraryExW(path, nullptr, 0); }

FARPROC GetProcAddress(HMODULE module, LPCSTR name) {
  std::lock_guard lock(moduleTable().mutex);
  if (!isLive(module)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (module->builtIn && name && !IS_INTRESOURCE(name)) {
    FARPROC f = qv::platform::system_modules::findFunction(module->builtIn, name);
    if (!f) SetLastError(ERROR_PROC_NOT_FOUND);
    return f;
  }
  if (!module->shared || !name || IS_INTRESOURCE(name)) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  void* symbol = ownSymbol(module->shared, name);
  if (!symbol) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<FARPROC>(symbol);
}

BOOL FreeLibrary(HMODULE module) {
  QvModule* m = nullptr;
  {
    std::lock_guard lock(moduleTable().mutex);
    if (!isLive(module)) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    m = module;
    if (m == programModule()) return TRUE;
    if (--m->loads > 0) return TRUE;
    moduleTable().live.erase(m);
  }
  if (m->shared) {
    if (auto entry = reinterpret_cast<DllEntry>(ownSymbol(m->shared, kEntryPoint))) entry(m, kProcessDetach, nullptr);
    dlclose(m->shared);
  }
  const std::vector<QvModule*> linked = std::move(m->linked);
  delete m;
  freeLinked(linked);
  return TRUE;
}

HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type) {
  if (!name || !type) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto keyOf = [](LPCSTR s) -> std::optional<rc::ResourceKey> {
    if (IS_INTRESOURCE(s)) {
      WORD id = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(s));
      if (id == 0) return std::nullopt;
      return rc::ResourceKey::number(id);
    }
    return rc::parseResourceKey(s);
  };
  std::optional<rc::ResourceKey> typeKey = keyOf(type);
  std::optional<rc::ResourceKey> nameKey = keyOf(name);

  std::lock_guard lock(moduleTable().mutex);
  if (!module) module = programModule();
  if (!isLive(module)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (!module->resources) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  if (!typeKey || !module->resources->hasType(*typeKey)) {
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return nullptr;
  }
  const rc::ContainerEntry* e = nameKey ? module->resources->find(*typeKey, *nameKey) : nullptr;
  if (!e) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  return &module->handles[static_cast<size_t>(e - module->resources->entries().data())];
}

HGLOBAL LoadResource(HMODULE module, HRSRC resource) {
  std::lock_guard lock(moduleTable().mutex);
  QvModule* m = ownerOf(module, resource);
  if (!m) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (failLoadResourceOnce.exchange(false)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  return const_cast<uint8_t*>(m->resources->data(*resource->entry).data());
}

HMODULE GetModuleHandleA(LPCSTR name) {
  if (name) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  std::lock_guard lock(moduleTable().mutex);
  return programModule();
}

HMODULE GetModuleHandleW(LPCWSTR name) {
  if (name) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  std::lock_guard lock(moduleTable().mutex);
  return programModule();
}

LPVOID LockResource(HGLOBAL resourceData) {
  if (!resourceData) return nullptr;
  if (failLockResourceOnce.exchange(false)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  return resourceData;
}

DWORD SizeofResource(HMODULE module, HRSRC resource) {
  std::lock_guard lock(moduleTable().mutex);
  if (!ownerOf(module, resource)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return resource->entry->size;
}

namespace qv::platform::modules {
namespace {

}  // namespace
}  // namespace qv::platform::modules

namespace qv::platform {

bool resourceAt(HMODULE module, const void* data, size_t* size, WORD* id) {
  std::lock_guard lock(::moduleTable().mutex);
  for (QvModule* m : ::moduleTable().live) {
    if ((module && m != module) || !m->resources) continue;
    for (const rc::ContainerEntry& e : m->resources->entries())
      if (m->resources->data(e).data() == data) {
        *size = e.size;
        *id = e.name.id;
        return true;
      }
  }
  return false;
}

}  // namespace qv::platform

namespace qv::platform::modules {
namespace {

void failNextLoadResource() { failLoadResourceOnce.store(true); }
void failNextLockResource() { failLockResourceOnce.store(true); }

[[maybe_unused]] const bool hooked = [] {
  hooks::testHooks().failNextLoadResource = &failNextLoadResource;
  hooks::testHooks().failNextLockResource = &failNextLockResource;
  return true;
}();

}  // namespace
}  // namespace qv::platform::modules

namespace qv::platform {

std::optional<std::span<const uint8_t>> moduleString(HMODULE module, UINT id) {
  std::lock_guard lock(::moduleTable().mutex);
  if (!module) {
    // The process's own image carries no resources.
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return std::nullopt;
  }
  if (!::isLive(module)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return std::nullopt;
  }
  if (!module->resources) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return std::nullopt;
  }
  std::optional<std::span<const uint8_t>> text;
  if (id <= 0xFFFF) text = rc::findString(*module->resources, static_cast<uint16_t>(id));
  if (!text) SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
  return text;
}

}  // namespace qv::platform

DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size) {
  namespace ansi = qv::platform::ansi;
  if (module) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  const std::string program = ansi::programPath();
  if (!buffer || size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  if (program.size() >= size) {
    std::memcpy(buffer, program.data(), size - 1);
    buffer[size - 1] = '\0';
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size - 1;
  }
  std::memcpy(buffer, program.c_str(), program.size() + 1);
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(program.size());
}
