// The registry over the machine's database. A handle remembers its key's
// row and the rights it was opened with; every call re-reads the key, so a
// change made by another process is seen at once.
#include "platform/registry.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <unordered_set>
#include <vector>

#include "machine/machine_db.h"
#include "advapi32/registry_internal.h"
#include "advapi32/security_descriptor.h"
#include "machine/wide_text.h"
#include "machine/test_hooks.h"

struct QvKey {
  int64_t id;
  REGSAM access;
};

namespace {

namespace db = qv::platform::db;
namespace sec = qv::platform::security;
namespace wide = qv::platform::wide;

constexpr int64_t kLocalMachineRow = 1;
constexpr size_t kMaxKeyNameChars = 255;
constexpr size_t kMaxKeyPathChars = 32767;
constexpr size_t kMaxValueNameChars = 16383;
// Values are small records; a larger one is refused rather than let one call
// swell the shared file.
constexpr DWORD kMaxValueBytes = 1u << 20;
constexpr REGSAM kKnownRights = KEY_ALL_ACCESS | GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL |
                                SYNCHRONIZE | 0x0300;  // KEY_WOW64_* view bits are accepted and ignored
constexpr DWORD ERROR_KEY_DELETED = 1018;

std::atomic<int> setValueFailsAfter{-1};

struct Handles {
  std::mutex mutex;
  std::unordered_set<const QvKey*> live;
};

Handles& handles() {
  static Handles h;
  return h;
}

struct OpenKey {
  int64_t id;
  REGSAM access;
};

std::optional<OpenKey> resolve(HKEY key) {
  if (key == HKEY_LOCAL_MACHINE) return OpenKey{kLocalMachineRow, KEY_ALL_ACCESS};
  if (auto row = qv::platform::registry::predefinedRootRow(key)) return OpenKey{*row, KEY_ALL_ACCESS};
  std::lock_guard lock(handles().mutex);
  if (!handles().live.count(key)) return std::nullopt;
  return OpenKey{key->id, key->access};
}

HKEY newHandle(int64_t id, REGSAM access) {
  auto* k = new (std::nothrow) QvKey{id, access};
  if (!k) return nullptr;
  std::lock_guard lock(handles().mutex);
  try {
    handles().live.insert(k);
  } catch (const std::bad_alloc&) {
    delete k;
    return nullptr;
  }
  return k;
}

LONG code(DWORD e) { return static_cast<LONG>(e); }

// Components of a key path. A single trailing separator is allowed; an empty
// component elsewhere ("a\\b", "\a") names no key.
DWORD splitPath(LPCWSTR subKey, std::vector<std::u16string>& out) {
  if (!subKey) return ERROR_SUCCESS;
  const size_t n = wide::boundedLength(subKey, kMaxKeyPathChars);
  if (n > kMaxKeyPathChars) return ERROR_INVALID_PARAMETER;
  std::u16string_view path(subKey, n);
  if (!path.empty() && path.back() == u'\\') path.remove_suffix(1);
  if (path.empty()) return ERROR_SUCCESS;
  size_t start = 0;
  while (true) {
    const size_t sep = path.find(u'\\', start);
    const std::u16string_view part = path.substr(start, sep == std::u16string_view::npos ? sep : sep - start);
    if (part.empty()) return ERROR_BAD_PATHNAME;
    if (part.size() > kMaxKeyNameChars) return ERROR_INVALID_PARAMETER;
    out.emplace_back(part);
    if (sep == std::u16string_view::npos) break;
    start = sep + 1;
  }
  return ERROR_SUCCESS;
}

DWORD valueName(LPCWSTR name, std::u16string& out) {
  if (!name) return ERROR_SUCCESS;
  const size_t n = wide::boundedLength(name, kMaxValueNameChars);
  if (n > kMaxValueNameChars) return ERROR_INVALID_PARAMETER;
  out.assign(name, n);
  return ERROR_SUCCESS;
}

struct KeyRow {
  int64_t id;
  std::optional<sec::Descriptor> sd;
};

// A stored block that does not decode denies everything: a damaged
// descriptor must not open a key to everyone.
std::optional<sec::Descriptor> storedDescriptor(const db::Statement& s, int column) {
  if (s.isNull(column)) return std::nullopt;
  if (auto d = sec::decode(s.blob(column))) return d;
  sec::Descriptor deny;
  deny.daclPresent = true;
  return deny;
}

std::optional<KeyRow> keyRow(db::Transaction& t, int64_t id) {
  auto s = t.prepare("SELECT id, sd FROM reg_keys WHERE id = ?");
  s.bind(1, id);
  if (!s.step()) return std::nullopt;
  return KeyRow{s.integer(0), storedDescriptor(s, 1)};
}

std::optional<KeyRow> childRow(db::Transaction& t, int64_t parent, const std::u16string& name) {
  auto s = t.prepare("SELECT id, sd FROM reg_keys WHERE parent = ? AND fold = ?");
  s.bind(1, parent).bind(2, wide::toBytes(wide::folded(name)));
  if (!s.step()) return std::nullopt;
  return KeyRow{s.integer(0), storedDescriptor(s, 1)};
}

int64_t insertKey(db::Transaction& t, int64_t parent, const std::u16string& name, const std::u16string* keyClass,
                  bool isVolatile, const std::optional<sec::Descriptor>& sd) {
  auto s = t.prepare("INSERT INTO reg_keys(parent, name, fold, class, volatile, sd) VALUES(?, ?, ?, ?, ?, ?)");
  s.bind(1, parent).bind(2, wide::toBytes(name)).bind(3, wide::toBytes(wide::folded(name)));
  if (keyClass) s.bind(4, wide::toBytes(*keyClass));
  else s.bindNull(4);
  s.bind(5, int64_t{isVolatile ? 1 : 0});
  if (sd) s.bind(6, sec::encode(*sd));
  else s.bindNull(6);
  s.run();
  return t.lastInsertId();
}

bool mayAccess(const std::optional<sec::Descriptor>& sd, REGSAM desired) {
  return sec::accessAllowed(sd, sec::currentCaller(), desired, sec::kKeyMapping);
}

// What a handle needs for a value call, checked before the database is touched.
DWORD checkHandle(HKEY key, REGSAM needed, OpenKey& out) {
  auto k = resolve(key);
  if (!k) return ERROR_INVALID_HANDLE;
  if ((k->access & needed) != needed) return ERROR_ACCESS_DENIED;
  out = *k;
  return ERROR_SUCCESS;
}

LONG guarded(const std::function<LONG()>& call) {
  try {
    return call();
  } catch (const std::bad_alloc&) {
    return code(ERROR_NOT_ENOUGH_MEMORY);
  }
}

}  // namespace

LONG RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD options, REGSAM desired, PHKEY result) {
  return guarded([&]() -> LONG {
    if (!result) return code(ERROR_INVALID_PARAMETER);
    *result = nullptr;
    if (options != 0 || (desired & ~kKnownRights)) return code(ERROR_INVALID_PARAMETER);
    auto start = resolve(key);
    if (!start) return code(ERROR_INVALID_HANDLE);
    std::vector<std::u16string> parts;
    if (DWORD e = splitPath(subKey, parts); e != ERROR_SUCCESS) return code(e);
    int64_t found = 0;
    const DWORD e = db::transact(false, [&](db::Transaction& t) -> DWORD {
      auto row = keyRow(t, start->id);
      if (!row) return ERROR_KEY_DELETED;
      for (const auto& part : parts) {
        row = childRow(t, row->id, part);
        if (!row) return ERROR_FILE_NOT_FOUND;
      }
      if (!mayAccess(row->sd, desired)) return ERROR_ACCESS_DENIED;
      found = row->id;
      return ERROR_SUCCESS;
    });
    if (e != ERROR_SUCCESS) return code(e);
    *result = newHandle(found, desired);
    return code(*result ? ERROR_SUCCESS : ERROR_NOT_ENOUGH_MEMORY);
  });
}

LONG RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD reserved, LPWSTR keyClass, DWORD options, REGSAM desired,
                     const SECURITY_ATTRIBUTES* security, PHKEY result, LPDWORD disposition) {
  return guarded([&]() -> LONG {
    if (!result) return code(ERROR_INVALID_PARAMETER);
    *result = nullptr;
    if (reserved != 0 || (options & ~REG_OPTION_VOLATILE) || (desired & ~kKnownRights))
      return code(ERROR_INVALID_PARAMETER);
    auto start = resolve(key);
    if (!start) return code(ERROR_INVALID_HANDLE);
    std::vector<std::u16string> parts;
    if (DWORD e = splitPath(subKey, parts); e != ERROR_SUCCESS) return code(e);
    std::optional<sec::Descriptor> given;
    if (security && security->lpSecurityDescriptor) {
      given = sec::decodeCallerBlock(security->lpSecurityDescriptor);
      if (!given) return code(ERROR_INVALID_SECURITY_DESCR);
    }
    std::optional<std::u16string> className;
    if (keyClass) className.emplace(keyClass, std::min(wide::boundedLength(keyClass, kMaxKeyNameChars), kMaxKeyNameChars));
    int64_t found = 0;
    bool created = false;
    const DWORD e = db::transact(true, [&](db::Transaction& t) -> DWORD {
      auto row = keyRow(t, start->id);
      if (!row) return ERROR_KEY_DELETED;
      bool viaHandle = true;  // the parent is the handle's own key: its rights count
      for (size_t i = 0; i < parts.size(); ++i) {
        const bool last = i + 1 == parts.size();
        if (auto child = childRow(t, row->id, parts[i])) {
          row = child;
          viaHandle = false;
          continue;
        }
        if (!created) {
          const bool mayCreate = viaHandle ? (start->access & KEY_CREATE_SUB_KEY) != 0
                                           : mayAccess(row->sd, KEY_CREATE_SUB_KEY);
          if (!mayCreate) return ERROR_ACCESS_DENIED;
        }
        std::optional<sec::Descriptor> sd =
            (last && given) ? std::optional(sec::withInherited(*given, row->sd)) : sec::inheritedBy(row->sd);
        const int64_t id = insertKey(t, row->id, parts[i], last && className ? &*className : nullptr,
                                     (options & REG_OPTION_VOLATILE) != 0, sd);
        row = KeyRow{id, std::move(sd)};
        created = true;
        viaHandle = false;
      }
      // The creator of a key gets the rights it asked for; an existing key
      // is opened under its own descriptor.
      if (!created && !mayAccess(row->sd, desired)) return ERROR_ACCESS_DENIED;
      found = row->id;
      return ERROR_SUCCESS;
    });
    if (e != ERROR_SUCCESS) return code(e);
    *result = newHandle(found, desired);
    if (!*result) return code(ERROR_NOT_ENOUGH_MEMORY);
    if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    return code(ERROR_SUCCESS);
  });
}

LONG RegQueryValueExW(HKEY key, LPCWSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size) {
  return guarded([&]() -> LONG {
    if (reserved || (data && !size)) return code(ERROR_INVALID_PARAMETER);
    OpenKey k{};
    if (DWORD e = checkHandle(key, KEY_QUERY_VALUE, k); e != ERROR_SUCCESS) return code(e);
    std::u16string value;
    if (DWORD e = valueName(name, value); e != ERROR_SUCCESS) return code(e);
    DWORD storedType = 0;
    std::vector<uint8_t> bytes;
    const DWORD e = db::transact(false, [&](db::Transaction& t) -> DWORD {
      if (!keyRow(t, k.id)) return ERROR_KEY_DELETED;
      auto s = t.prepare("SELECT type, data FROM reg_values WHERE key = ? AND fold = ?");
      s.bind(1, k.id).bind(2, wide::toBytes(wide::folded(value)));
      if (!s.step()) return ERROR_FILE_NOT_FOUND;
      storedType = static_cast<DWORD>(s.integer(0));
      bytes = s.blob(1);
      return ERROR_SUCCESS;
    });
    if (e != ERROR_SUCCESS) return code(e);
    if (type) *type = storedType;
    if (!size) return code(ERROR_SUCCESS);
    const auto needed = static_cast<DWORD>(bytes.size());
    if (data && *size < needed) {
      *size = needed;
      return code(ERROR_MORE_DATA);
    }
    if (data && needed) std::memcpy(data, bytes.data(), needed);
    *size = needed;
    return code(ERROR_SUCCESS);
  });
}

LONG RegSetValueExW(HKEY key, LPCWSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD size) {
  return guarded([&]() -> LONG {
    if (int left = setValueFailsAfter.load(); left >= 0) {
      setValueFailsAfter.store(left - 1);
      if (left == 0) return code(ERROR_ACCESS_DENIED);
    }
    constexpr DWORD kExpandSz = 2;  // REG_EXPAND_SZ, kept as REG_SZ is
    if (reserved != 0 || (type != REG_SZ && type != kExpandSz && type != REG_BINARY && type != REG_DWORD) ||
        (type == REG_DWORD && size != sizeof(DWORD)) || (!data && size) || size > kMaxValueBytes)
      return code(ERROR_INVALID_PARAMETER);
    OpenKey k{};
    if (DWORD e = checkHandle(key, KEY_SET_VALUE, k); e != ERROR_SUCCESS) return code(e);
    std::u16string value;
    if (DWORD e = valueName(name, value); e != ERROR_SUCCESS) return code(e);
    const std::vector<uint8_t> bytes(data, data + size);
    return code(db::transact(true, [&](db::Transaction& t) -> DWORD {
      if (!keyRow(t, k.id)) return ERROR_KEY_DELETED;
      auto s = t.prepare("INSERT OR REPLACE INTO reg_values(key, name, fold, type, data) VALUES(?, ?, ?, ?, ?)");
      s.bind(1, k.id).bind(2, wide::toBytes(value)).bind(3, wide::toBytes(wide::folded(value)));
      s.bind(4, int64_t{type}).bind(5, bytes);
      s.run();
      return ERROR_SUCCESS;
    }));
  });
}

LONG RegDeleteValueW(HKEY key, LPCWSTR name) {
  return guarded([&]() -> LONG {
    OpenKey k{};
    if (DWORD e = checkHandle(key, KEY_SET_VALUE, k); e != ERROR_SUCCESS) return code(e);
    std::u16string value;
    if (DWORD e = valueName(name, value); e != ERROR_SUCCESS) return code(e);
    return code(db::transact(true, [&](db::Transaction& t) -> DWORD {
      if (!keyRow(t, k.id)) return ERROR_KEY_DELETED;
      auto s = t.prepare("DELETE FROM reg_values WHERE key = ? AND fold = ?");
      s.bind(1, k.id).bind(2, wide::toBytes(wide::folded(value)));
      s.run();
      return t.changes() ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    }));
  });
}

LONG RegCloseKey(HKEY key) {
  if (key == HKEY_LOCAL_MACHINE || qv::platform::registry::predefinedRootRow(key)) return code(ERROR_SUCCESS);
  {
    std::lock_guard lock(handles().mutex);
    if (!handles().live.erase(key)) return code(ERROR_INVALID_HANDLE);
  }
  delete key;
  return code(ERROR_SUCCESS);
}

namespace qv::platform::registry {

std::optional<HandleInfo> handleInfo(HKEY key) {
  auto k = resolve(key);
  if (!k) return std::nullopt;
  return HandleInfo{k->id, k->access};
}

namespace {

void failSetValueAfter(int writes) { setValueFailsAfter.store(writes); }

bool makeKeyReadOnly(HKEY root, LPCWSTR subKey) {
  try {
    auto start = resolve(root);
    std::vector<std::u16string> parts;
    if (!start || splitPath(subKey, parts) != ERROR_SUCCESS) return false;
    auto readOnly = sec::parseSddl(u"D:P(A;CI;KR;;;WD)", nullptr);
    return db::transact(true, [&](db::Transaction& t) -> DWORD {
             auto row = keyRow(t, start->id);
             for (const auto& part : parts) {
               if (!row) break;
               row = childRow(t, row->id, part);
             }
             if (!row) return ERROR_FILE_NOT_FOUND;
             auto s = t.prepare("UPDATE reg_keys SET sd = ? WHERE id = ?");
             s.bind(1, sec::encode(*readOnly)).bind(2, row->id);
             s.run();
             return ERROR_SUCCESS;
           }) == ERROR_SUCCESS;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

[[maybe_unused]] const bool hooked = [] {
  hooks::testHooks().failSetValueAfter = &failSetValueAfter;
  hooks::testHooks().makeKeyReadOnly = &makeKeyReadOnly;
  return true;
}();

}  // namespace
}  // namespace qv::platform::registry

LONG RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameChars, LPDWORD reserved, LPWSTR keyClass,
                   LPDWORD classChars, FILETIME* lastWriteTime) {
  return guarded([&]() -> LONG {
    if (!name || !nameChars || reserved || (keyClass && !classChars)) return code(ERROR_INVALID_PARAMETER);
    OpenKey k{};
    if (DWORD e = checkHandle(key, KEY_ENUMERATE_SUB_KEYS, k); e != ERROR_SUCCESS) return code(e);
    std::u16string found;
    const DWORD e = db::transact(false, [&](db::Transaction& t) -> DWORD {
      if (!keyRow(t, k.id)) return ERROR_KEY_DELETED;
      auto s = t.prepare("SELECT name FROM reg_keys WHERE parent = ? AND id <> parent ORDER BY fold LIMIT 1 OFFSET ?");
      s.bind(1, k.id).bind(2, int64_t{index});
      if (!s.step()) return ERROR_NO_MORE_ITEMS;
      found = wide::fromBytes(s.blob(0));
      return ERROR_SUCCESS;
    });
    if (e != ERROR_SUCCESS) return code(e);
    if (found.size() + 1 > *nameChars) return code(ERROR_MORE_DATA);
    std::copy(found.begin(), found.end(), name);
    name[found.size()] = 0;
    *nameChars = static_cast<DWORD>(found.size());
    if (keyClass && *classChars > 0) {
      keyClass[0] = 0;
      *classChars = 0;
    }
    if (lastWriteTime) std::memset(lastWriteTime, 0, 2 * sizeof(DWORD));
    return code(ERROR_SUCCESS);
  });
}

LONG RegDeleteKeyW(HKEY key, LPCWSTR subKey) {
  return guarded([&]() -> LONG {
    if (!subKey || !*subKey) return code(ERROR_INVALID_PARAMETER);
    auto start = resolve(key);
    if (!start) return code(ERROR_INVALID_HANDLE);
    std::vector<std::u16string> parts;
    if (DWORD e = splitPath(subKey, parts); e != ERROR_SUCCESS) return code(e);
    return code(db::transact(true, [&](db::Transaction& t) -> DWORD {
      auto row = keyRow(t, start->id);
      if (!row) return ERROR_KEY_DELETED;
      for (const auto& part : parts) {
        row = childRow(t, row->id, part);
        if (!row) return ERROR_FILE_NOT_FOUND;
      }
      if (!mayAccess(row->sd, DELETE)) return ERROR_ACCESS_DENIED;
      auto children = t.prepare("SELECT 1 FROM reg_keys WHERE parent = ? LIMIT 1");
      children.bind(1, row->id);
      if (children.step()) return ERROR_ACCESS_DENIED;
      auto refused = t.prepare("SELECT 1 FROM reg_refused_deletes WHERE key = ?");
      refused.bind(1, row->id);
      if (refused.step()) return ERROR_ACCESS_DENIED;
      for (const char* sql : {"DELETE FROM reg_values WHERE key = ?", "DELETE FROM reg_keys WHERE id = ?"}) {
        auto s = t.prepare(sql);
        s.bind(1, row->id);
        s.run();
      }
      return ERROR_SUCCESS;
    }));
  });
}

LONG RegEnumValueW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameChars, LPDWORD reserved, LPDWORD type,
                   LPBYTE data, LPDWORD dataBytes) {
  return guarded([&]() -> LONG {
    if (!name || !nameChars || reserved || (data && !dataBytes)) return code(ERROR_INVALID_PARAMETER);
    OpenKey k{};
    if (DWORD e = checkHandle(key, KEY_QUERY_VALUE, k); e != ERROR_SUCCESS) return code(e);
    std::u16string found;
    DWORD storedType = 0;
    std::vector<uint8_t> bytes;
    const DWORD e = db::transact(false, [&](db::Transaction& t) -> DWORD {
      if (!keyRow(t, k.id)) return ERROR_KEY_DELETED;
      auto s = t.prepare("SELECT name, type, data FROM reg_values WHERE key = ? ORDER BY fold LIMIT 1 OFFSET ?");
      s.bind(1, k.id).bind(2, int64_t{index});
      if (!s.step()) return ERROR_NO_MORE_ITEMS;
      found = wide::fromBytes(s.blob(0));
      storedType = static_cast<DWORD>(s.integer(1));
      bytes = s.blob(2);
      return ERROR_SUCCESS;
    });
    if (e != ERROR_SUCCESS) return code(e);
    if (found.size() + 1 > *nameChars) return code(ERROR_MORE_DATA);
    std::copy(found.begin(), found.end(), name);
    name[found.size()] = 0;
    *nameChars = static_cast<DWORD>(found.size());
    if (type) *type = storedType;
    if (!dataBytes) return code(ERROR_SUCCESS);
    const auto needed = static_cast<DWORD>(bytes.size());
    if (data && *dataBytes < needed) {
      *dataBytes = needed;
      return code(ERROR_MORE_DATA);
    }
    if (data && needed) std::memcpy(data, bytes.data(), needed);
    *dataBytes = needed;
    return code(ERROR_SUCCESS);
  });
}
