// The registry over the machine's database, its ANSI calls beside the wide
// ones they convert for. A handle remembers its key's row and the rights it
// was opened with; every call re-reads the key, so a change made by another
// process is seen at once.
#include "platform/registry.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "advapi32/security_descriptor.h"
#include "machine/machine.h"
#include "machine/machine_db.h"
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
namespace ansi = qv::platform::ansi;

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
// A test's budget of value reads (-1: none); see limitValueReads.
std::atomic<int64_t> valueReadsLeft{-1};

void spendValueRead() {
  int64_t left = valueReadsLeft.load();
  while (left >= 0 && !valueReadsLeft.compare_exchange_weak(left, left - 1)) {
  }
  if (left != 0) return;
  std::fprintf(stderr, "RegQueryValueEx: the test's budget of value reads is spent; a walk follows a counter\n");
  std::abort();
}

struct Handles {
  std::mutex mutex;
  std::unordered_set<const QvKey*> live;
};

Handles& handles() {
  static Handles h;
  return h;
}

// Predefined roots other than the local machine live in rows of their own
// with negative ids, so no key created later can take their id.
struct Root {
  HKEY key;
  int64_t row;
  const char16_t* name;
};
const Root kRoots[] = {
    {HKEY_CLASSES_ROOT, -10, u"HKEY_CLASSES_ROOT"},         {HKEY_CURRENT_USER, -11, u"HKEY_CURRENT_USER"},
    {HKEY_USERS, -13, u"HKEY_USERS"},                       {HKEY_PERFORMANCE_DATA, -14, u"HKEY_PERFORMANCE_DATA"},
    {HKEY_CURRENT_CONFIG, -15, u"HKEY_CURRENT_CONFIG"},     {HKEY_DYN_DATA, -16, u"HKEY_DYN_DATA"},
};

// The row of a predefined root other than HKEY_LOCAL_MACHINE (made on first
// use); nothing for any other handle.
std::optional<int64_t> predefinedRootRow(HKEY key) {
  const Root* root = nullptr;
  for (const Root& r : kRoots)
    if (r.key == key) root = &r;
  if (!root) return std::nullopt;
  // Each machine gets the rows once per process; a test's fresh machine
  // gets them again.
  static std::mutex mutex;
  static std::set<std::string> made;
  std::lock_guard lock(mutex);
  const std::string& machine = qv::platform::machineRoot();
  if (!made.count(machine)) {
    const DWORD e = db::transact(true, [&](db::Transaction& t) -> DWORD {
      for (const Root& r : kRoots) {
        auto s = t.prepare("INSERT OR IGNORE INTO reg_keys(id, parent, name, fold) VALUES(?, 0, ?, ?)");
        s.bind(1, r.row).bind(2, wide::toBytes(std::u16string(r.name)));
        s.bind(3, wide::toBytes(wide::folded(std::u16string(r.name))));
        s.run();
      }
      return ERROR_SUCCESS;
    });
    if (e == ERROR_SUCCESS) made.insert(machine);
  }
  return root->row;
}

struct OpenKey {
  int64_t id;
  REGSAM access;
};

std::optional<OpenKey> resolve(HKEY key) {
  if (key == HKEY_LOCAL_MACHINE) return OpenKey{kLocalMachineRow, KEY_ALL_ACCESS};
  if (auto row = predefinedRootRow(key)) return OpenKey{*row, KEY_ALL_ACCESS};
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

// A value's data into the caller's buffer. Without a size only the type was
// asked for; without a buffer only the size; a short buffer gets nothing and
// *size the bytes needed, with ERROR_MORE_DATA.
DWORD copyValue(const std::vector<uint8_t>& bytes, LPBYTE data, LPDWORD size) {
  if (!size) return ERROR_SUCCESS;
  const auto needed = static_cast<DWORD>(bytes.size());
  if (data && *size < needed) {
    *size = needed;
    return ERROR_MORE_DATA;
  }
  if (data && needed) std::memcpy(data, bytes.data(), needed);
  *size = needed;
  return ERROR_SUCCESS;
}

bool isStringType(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ; }

std::u16string widenName(LPCSTR name) { return name ? ansi::widen(name) : std::u16string(); }

// UTF-16 bytes of a stored string as ANSI bytes, and back.
std::vector<uint8_t> narrowData(const std::vector<uint8_t>& bytes) {
  const std::string text = ansi::narrow(wide::fromBytes(bytes));
  return std::vector<uint8_t>(text.begin(), text.end());
}

std::vector<uint8_t> widenData(const BYTE* data, DWORD size) {
  return wide::toBytes(ansi::widen(std::string_view(reinterpret_cast<const char*>(data), size)));
}

// Copies a name into an ANSI buffer: *size in characters without the NUL on
// return, ERROR_MORE_DATA when it does not fit with its NUL.
DWORD copyName(const std::u16string& name, LPSTR out, LPDWORD size) {
  const std::string n = ansi::narrow(name);
  if (!out || !size || *size <= n.size()) {
    if (size) *size = static_cast<DWORD>(n.size());
    return ERROR_MORE_DATA;
  }
  std::memcpy(out, n.c_str(), n.size() + 1);
  *size = static_cast<DWORD>(n.size());
  return ERROR_SUCCESS;
}

// Runs `change` on the row of an existing key below `root`, in one writing
// transaction; false when the key is missing or the machine cannot be written.
bool changeKeyRow(HKEY root, std::u16string_view subKey, const std::function<void(db::Transaction&, int64_t)>& change) {
  try {
    auto start = resolve(root);
    const std::u16string path(subKey);
    std::vector<std::u16string> parts;
    if (!start || splitPath(path.c_str(), parts) != ERROR_SUCCESS) return false;
    return db::transact(true, [&](db::Transaction& t) -> DWORD {
             auto row = keyRow(t, start->id);
             for (const auto& part : parts) {
               if (!row) break;
               row = childRow(t, row->id, part);
             }
             if (!row) return ERROR_FILE_NOT_FOUND;
             change(t, row->id);
             return ERROR_SUCCESS;
           }) == ERROR_SUCCESS;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool setKeyDescriptor(HKEY root, std::u16string_view subKey, const char16_t* sddl) {
  auto d = sec::parseSddl(sddl, nullptr);
  if (!d) return false;
  return changeKeyRow(root, subKey, [&](db::Transaction& t, int64_t row) {
    auto s = t.prepare("UPDATE reg_keys SET sd = ? WHERE id = ?");
    s.bind(1, sec::encode(*d)).bind(2, row);
    s.run();
  });
}

// What RegQueryInfoKeyA reports of a key; string data is counted in ANSI
// bytes, as the ANSI calls return it.
struct KeyInfo {
  DWORD subKeys = 0;
  DWORD longestSubKeyChars = 0;
  DWORD values = 0;
  DWORD longestValueNameChars = 0;
  DWORD longestAnsiDataBytes = 0;
  DWORD descriptorBytes = 0;
};

// Needs KEY_QUERY_VALUE; ERROR_INVALID_HANDLE also for a deleted key.
LONG queryKeyInfo(HKEY key, KeyInfo& info) {
  return guarded([&]() -> LONG {
    OpenKey k{};
    if (DWORD e = checkHandle(key, KEY_QUERY_VALUE, k); e != ERROR_SUCCESS) return code(e);
    info = KeyInfo{};
    return code(db::transact(false, [&](db::Transaction& t) -> DWORD {
      const auto row = keyRow(t, k.id);
      if (!row) return ERROR_INVALID_HANDLE;
      auto keys = t.prepare("SELECT COUNT(*), COALESCE(MAX(LENGTH(name)), 0) FROM reg_keys WHERE parent = ?");
      keys.bind(1, k.id);
      keys.step();
      info.subKeys = static_cast<DWORD>(keys.integer(0));
      info.longestSubKeyChars = static_cast<DWORD>(keys.integer(1) / 2);
      auto v = t.prepare("SELECT name, type, LENGTH(data) FROM reg_values WHERE key = ?");
      v.bind(1, k.id);
      while (v.step()) {
        ++info.values;
        info.longestValueNameChars = std::max(info.longestValueNameChars, static_cast<DWORD>(v.blob(0).size() / 2));
        const auto n = static_cast<DWORD>(v.integer(2));
        info.longestAnsiDataBytes = std::max(info.longestAnsiDataBytes, isStringType(static_cast<DWORD>(v.integer(1))) ? n / 2 : n);
      }
      info.descriptorBytes = static_cast<DWORD>(sec::encode(row->sd ? *row->sd : sec::Descriptor{}).size());
      return ERROR_SUCCESS;
    }));
  });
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
  spendValueRead();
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
    return code(copyValue(bytes, data, size));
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
      const std::vector<uint8_t> stored = wide::toBytes(value), fold = wide::toBytes(wide::folded(value));
      // A driver writes back its whole store after every job, most of it
      // unchanged: a value already as asked is left alone, so the database
      // (and its log, which every process reads at its start) takes only
      // what changed.
      auto same = t.prepare("SELECT 1 FROM reg_values WHERE key = ? AND fold = ? AND name = ? AND type = ? AND data = ?");
      same.bind(1, k.id).bind(2, fold).bind(3, stored).bind(4, int64_t{type}).bind(5, bytes);
      if (same.step()) return ERROR_SUCCESS;
      auto s = t.prepare("INSERT OR REPLACE INTO reg_values(key, name, fold, type, data) VALUES(?, ?, ?, ?, ?)");
      s.bind(1, k.id).bind(2, stored).bind(3, fold);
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
  if (key == HKEY_LOCAL_MACHINE || predefinedRootRow(key)) return code(ERROR_SUCCESS);
  {
    std::lock_guard lock(handles().mutex);
    if (!handles().live.erase(key)) return code(ERROR_INVALID_HANDLE);
  }
  delete key;
  return code(ERROR_SUCCESS);
}

namespace qv::platform::registry {

namespace {

void failSetValueAfter(int writes) { setValueFailsAfter.store(writes); }
void limitValueReads(int64_t reads) { valueReadsLeft.store(reads); }

bool makeKeyReadOnly(HKEY root, LPCWSTR subKey) {
  return setKeyDescriptor(root, wide::view(subKey), u"D:P(A;CI;KR;;;WD)");
}

bool refuseKeyDeletion(HKEY root, LPCSTR subKey, bool refuse) {
  return changeKeyRow(root, widenName(subKey), [&](db::Transaction& t, int64_t row) {
    auto s = t.prepare(refuse ? "INSERT OR IGNORE INTO reg_refused_deletes(key) VALUES(?)"
                              : "DELETE FROM reg_refused_deletes WHERE key = ?");
    s.bind(1, row);
    s.run();
  });
}

bool denyKeyDeletion(HKEY root, LPCSTR subKey) {
  // Every key right and the standard ones but DELETE.
  return setKeyDescriptor(root, widenName(subKey), u"D:P(A;CI;0xE003F;;;WD)");
}

[[maybe_unused]] const bool hooked = [] {
  hooks::testHooks().failSetValueAfter = &failSetValueAfter;
  hooks::testHooks().limitValueReads = &limitValueReads;
  hooks::testHooks().makeKeyReadOnly = &makeKeyReadOnly;
  hooks::testHooks().refuseKeyDeletion = &refuseKeyDeletion;
  hooks::testHooks().denyKeyDeletion = &denyKeyDeletion;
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
    return code(copyValue(bytes, data, dataBytes));
  });
}

LONG RegGetKeySecurity(HKEY key, SECURITY_INFORMATION, PSECURITY_DESCRIPTOR descriptor, LPDWORD size) {
  return guarded([&]() -> LONG {
    if (!size) return code(ERROR_INVALID_PARAMETER);
    OpenKey k{};
    if (DWORD e = checkHandle(key, READ_CONTROL, k); e != ERROR_SUCCESS) return code(e);
    std::vector<uint8_t> block;
    const DWORD e = db::transact(false, [&](db::Transaction& t) -> DWORD {
      const auto row = keyRow(t, k.id);
      if (!row) return ERROR_INVALID_HANDLE;
      block = sec::encode(row->sd ? *row->sd : sec::Descriptor{});
      return ERROR_SUCCESS;
    });
    if (e != ERROR_SUCCESS) return code(e);
    const auto needed = static_cast<DWORD>(block.size());
    if (!descriptor || *size < needed) {
      *size = needed;
      return code(ERROR_INSUFFICIENT_BUFFER);
    }
    std::memcpy(descriptor, block.data(), needed);
    *size = needed;
    return code(ERROR_SUCCESS);
  });
}

LONG RegSetKeySecurity(HKEY key, SECURITY_INFORMATION what, PSECURITY_DESCRIPTOR descriptor) {
  return guarded([&]() -> LONG {
    if (!descriptor) return code(ERROR_INVALID_PARAMETER);
    auto given = sec::decodeCallerBlock(descriptor);
    if (!given) return code(ERROR_INVALID_SECURITY_DESCR);
    OpenKey k{};
    if (DWORD e = checkHandle(key, WRITE_DAC, k); e != ERROR_SUCCESS) return code(e);
    return code(db::transact(true, [&](db::Transaction& t) -> DWORD {
      const auto row = keyRow(t, k.id);
      if (!row) return ERROR_INVALID_HANDLE;
      sec::Descriptor next = row->sd ? *row->sd : sec::Descriptor{};
      if (what & DACL_SECURITY_INFORMATION) {
        next.daclPresent = given->daclPresent;
        next.protectedDacl = given->protectedDacl;
        next.dacl = given->dacl;
      }
      if (what & OWNER_SECURITY_INFORMATION) next.owner = given->owner;
      if (what & GROUP_SECURITY_INFORMATION) next.group = given->group;
      auto s = t.prepare("UPDATE reg_keys SET sd = ? WHERE id = ?");
      s.bind(1, sec::encode(next)).bind(2, k.id);
      s.run();
      return ERROR_SUCCESS;
    }));
  });
}

// The ANSI forms: names widened from the ANSI code page, string data converted both
// ways, everything else the wide calls' own.

LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM desired, PHKEY result) {
  return guarded([&] {
    const std::u16string path = widenName(subKey);
    return RegOpenKeyExW(key, subKey ? path.c_str() : nullptr, options, desired, result);
  });
}

LONG RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR keyClass, DWORD options, REGSAM desired,
                     const SECURITY_ATTRIBUTES* security, PHKEY result, LPDWORD disposition) {
  return guarded([&] {
    const std::u16string path = widenName(subKey);
    std::u16string cls = widenName(keyClass);
    return RegCreateKeyExW(key, subKey ? path.c_str() : nullptr, reserved, keyClass ? cls.data() : nullptr, options,
                           desired, security, result, disposition);
  });
}

LONG RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size) {
  return guarded([&]() -> LONG {
    if (reserved || (data && !size)) return code(ERROR_INVALID_PARAMETER);
    const std::u16string name = widenName(valueName);
    DWORD storedType = 0;
    DWORD bytes = 0;
    LONG e = RegQueryValueExW(key, valueName ? name.c_str() : nullptr, nullptr, &storedType, nullptr, &bytes);
    if (e != code(ERROR_SUCCESS)) return e;
    std::vector<uint8_t> raw(bytes);
    e = RegQueryValueExW(key, valueName ? name.c_str() : nullptr, nullptr, &storedType, raw.data(), &bytes);
    if (e != code(ERROR_SUCCESS)) return e;
    raw.resize(bytes);
    if (type) *type = storedType;
    return code(copyValue(isStringType(storedType) ? narrowData(raw) : raw, data, size));
  });
}

LONG RegSetValueExA(HKEY key, LPCSTR valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD size) {
  return guarded([&]() -> LONG {
    if (!data && size) return code(ERROR_INVALID_PARAMETER);
    const std::u16string name = widenName(valueName);
    if (!isStringType(type)) return RegSetValueExW(key, valueName ? name.c_str() : nullptr, reserved, type, data, size);
    const std::vector<uint8_t> w = widenData(data, size);
    return RegSetValueExW(key, valueName ? name.c_str() : nullptr, reserved, type, w.data(),
                          static_cast<DWORD>(w.size()));
  });
}

LONG RegDeleteValueA(HKEY key, LPCSTR valueName) {
  return guarded([&] {
    const std::u16string name = widenName(valueName);
    return RegDeleteValueW(key, valueName ? name.c_str() : nullptr);
  });
}

LONG RegDeleteKeyA(HKEY key, LPCSTR subKey) {
  return guarded([&] {
    const std::u16string path = widenName(subKey);
    return RegDeleteKeyW(key, subKey ? path.c_str() : nullptr);
  });
}

LONG RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD nameSize, LPDWORD reserved, LPSTR keyClass,
                   LPDWORD classSize, FILETIME* lastWrite) {
  return guarded([&]() -> LONG {
    if (reserved || !name || !nameSize) return code(ERROR_INVALID_PARAMETER);
    std::vector<WCHAR> found(kMaxValueNameChars + 1);
    DWORD chars = static_cast<DWORD>(found.size());
    const LONG e = RegEnumKeyExW(key, index, found.data(), &chars, nullptr, nullptr, nullptr, nullptr);
    if (e != code(ERROR_SUCCESS)) return e;
    if (keyClass && classSize && *classSize) keyClass[0] = '\0';
    if (classSize) *classSize = 0;
    if (lastWrite) *lastWrite = FILETIME{0, 0};
    return code(copyName(std::u16string(found.data(), chars), name, nameSize));
  });
}

LONG RegEnumValueA(HKEY key, DWORD index, LPSTR name, LPDWORD nameSize, LPDWORD reserved, LPDWORD type, LPBYTE data,
                   LPDWORD dataSize) {
  return guarded([&]() -> LONG {
    if (reserved || !name || !nameSize || (data && !dataSize)) return code(ERROR_INVALID_PARAMETER);
    std::vector<WCHAR> found(kMaxValueNameChars + 1);
    DWORD chars = static_cast<DWORD>(found.size());
    DWORD storedType = 0;
    DWORD bytes = 0;
    LONG e = RegEnumValueW(key, index, found.data(), &chars, nullptr, &storedType, nullptr, &bytes);
    if (e != code(ERROR_SUCCESS)) return e;
    std::vector<uint8_t> raw(bytes);
    chars = static_cast<DWORD>(found.size());
    e = RegEnumValueW(key, index, found.data(), &chars, nullptr, &storedType, raw.data(), &bytes);
    if (e != code(ERROR_SUCCESS)) return e;
    raw.resize(bytes);
    if (type) *type = storedType;
    const DWORD nameResult = copyName(std::u16string(found.data(), chars), name, nameSize);
    if (const DWORD dataResult = copyValue(isStringType(storedType) ? narrowData(raw) : raw, data, dataSize);
        dataResult != ERROR_SUCCESS)
      return code(dataResult);
    return code(nameResult);
  });
}

LONG RegQueryInfoKeyA(HKEY key, LPSTR keyClass, LPDWORD classSize, LPDWORD reserved, LPDWORD subKeys,
                      LPDWORD maxSubKeyLength, LPDWORD maxClassLength, LPDWORD values, LPDWORD maxValueNameLength,
                      LPDWORD maxValueLength, LPDWORD descriptorSize, FILETIME* lastWrite) {
  if (reserved) return code(ERROR_INVALID_PARAMETER);
  KeyInfo info;
  if (const LONG e = queryKeyInfo(key, info); e != code(ERROR_SUCCESS)) return e;
  if (keyClass && classSize && *classSize) keyClass[0] = '\0';
  if (classSize) *classSize = 0;
  if (subKeys) *subKeys = info.subKeys;
  if (maxSubKeyLength) *maxSubKeyLength = info.longestSubKeyChars;
  if (maxClassLength) *maxClassLength = 0;
  if (values) *values = info.values;
  if (maxValueNameLength) *maxValueNameLength = info.longestValueNameChars;
  if (maxValueLength) *maxValueLength = info.longestAnsiDataBytes;
  if (descriptorSize) *descriptorSize = info.descriptorBytes;
  if (lastWrite) *lastWrite = FILETIME{0, 0};
  return code(ERROR_SUCCESS);
}
