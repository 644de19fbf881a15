// ANSI registry calls, the other predefined roots, enumeration, key
// deletion and key security over the machine's store.
#include "platform/registry_ansi.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "kernel32/ansi_path.h"
#include "machine/handle_table.h"
#include "kernel32/local_heap.h"
#include "machine/machine.h"
#include "machine/machine_db.h"
#include "platform/lasterror.h"
#include "advapi32/registry_internal.h"
#include "advapi32/security_descriptor.h"
#include "machine/wide_text.h"
#include "machine/test_hooks.h"

namespace {

namespace db = qv::platform::db;
namespace sec = qv::platform::security;
namespace wide = qv::platform::wide;
namespace ansi = qv::platform::ansi;
namespace reg = qv::platform::registry;

LONG code(DWORD e) { return static_cast<LONG>(e); }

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

bool isStringType(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ; }

std::u16string widenName(LPCSTR name) { return name ? ansi::widen(name) : std::u16string(); }

// UTF-16 bytes of a stored string as ANSI bytes, and back.
std::vector<uint8_t> narrowData(const std::vector<uint8_t>& bytes) {
  std::vector<uint8_t> out;
  out.reserve(bytes.size() / 2);
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const char16_t c = static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
    out.push_back(c <= 0xFF ? static_cast<uint8_t>(c) : static_cast<uint8_t>('?'));
  }
  return out;
}

std::vector<uint8_t> widenData(const BYTE* data, DWORD size) {
  std::vector<uint8_t> out;
  out.reserve(size_t{size} * 2);
  for (DWORD i = 0; i < size; ++i) {
    out.push_back(data[i]);
    out.push_back(0);
  }
  return out;
}

std::optional<sec::Descriptor> storedDescriptor(const db::Statement& s, int column) {
  if (s.isNull(column)) return std::nullopt;
  if (auto d = sec::decode(s.blob(column))) return d;
  sec::Descriptor deny;
  deny.daclPresent = true;
  return deny;
}

// The row of subKey below the handle's key (the handle's own row for an
// empty path); 0 when a component is missing.
int64_t findRow(db::Transaction& t, int64_t start, LPCSTR subKey) {
  int64_t row = start;
  std::string_view path = subKey ? subKey : "";
  while (!path.empty() && path.back() == '\\') path.remove_suffix(1);
  size_t pos = 0;
  while (!path.empty() && pos <= path.size()) {
    const size_t sep = path.find('\\', pos);
    const std::string_view part = path.substr(pos, sep == std::string_view::npos ? sep : sep - pos);
    auto s = t.prepare("SELECT id FROM reg_keys WHERE parent = ? AND fold = ?");
    s.bind(1, row).bind(2, wide::toBytes(wide::folded(ansi::widen(part))));
    if (part.empty() || !s.step()) return 0;
    row = s.integer(0);
    if (sep == std::string_view::npos) break;
    pos = sep + 1;
  }
  return row;
}

bool keyExists(db::Transaction& t, int64_t row) {
  auto s = t.prepare("SELECT 1 FROM reg_keys WHERE id = ?");
  s.bind(1, row);
  return s.step();
}

std::optional<sec::Descriptor> descriptorOf(db::Transaction& t, int64_t row) {
  auto s = t.prepare("SELECT sd FROM reg_keys WHERE id = ?");
  s.bind(1, row);
  if (!s.step()) return std::nullopt;
  return storedDescriptor(s, 0);
}

LONG guarded(const std::function<LONG()>& call) {
  try {
    return call();
  } catch (const std::bad_alloc&) {
    return code(ERROR_NOT_ENOUGH_MEMORY);
  }
}

std::optional<reg::HandleInfo> checked(HKEY key, REGSAM needed, LONG& error) {
  auto h = reg::handleInfo(key);
  if (!h) {
    error = code(ERROR_INVALID_HANDLE);
    return std::nullopt;
  }
  if ((h->access & needed) != needed) {
    error = code(ERROR_ACCESS_DENIED);
    return std::nullopt;
  }
  return h;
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

std::string currentUserSid() { return "S-1-5-21-0-0-0-" + std::to_string(sec::currentCaller().uid); }

struct Token : qv::platform::handles::Object {};

}  // namespace

namespace qv::platform::registry {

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
  const std::string& machine = machineRoot();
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

namespace {

bool refuseKeyDeletion(HKEY root, LPCSTR subKey, bool refuse) {
  try {
    auto h = handleInfo(root);
    if (!h) return false;
    return db::transact(true, [&](db::Transaction& t) -> DWORD {
             const int64_t row = findRow(t, h->row, subKey);
             if (!row) return ERROR_FILE_NOT_FOUND;
             auto s = t.prepare(refuse ? "INSERT OR IGNORE INTO reg_refused_deletes(key) VALUES(?)"
                                       : "DELETE FROM reg_refused_deletes WHERE key = ?");
             s.bind(1, row);
             s.run();
             return ERROR_SUCCESS;
           }) == ERROR_SUCCESS;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool denyKeyDeletion(HKEY root, LPCSTR subKey) {
  try {
    auto h = handleInfo(root);
    // Every key right and the standard ones but DELETE.
    auto d = sec::parseSddl(u"D:P(A;CI;0xE003F;;;WD)", nullptr);
    if (!h || !d) return false;
    return db::transact(true, [&](db::Transaction& t) -> DWORD {
             const int64_t row = findRow(t, h->row, subKey);
             if (!row) return ERROR_FILE_NOT_FOUND;
             auto s = t.prepare("UPDATE reg_keys SET sd = ? WHERE id = ?");
             s.bind(1, sec::encode(*d)).bind(2, row);
             s.run();
             return ERROR_SUCCESS;
           }) == ERROR_SUCCESS;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

[[maybe_unused]] const bool hooked = [] {
  hooks::testHooks().refuseKeyDeletion = &refuseKeyDeletion;
  hooks::testHooks().denyKeyDeletion = &denyKeyDeletion;
  return true;
}();

}  // namespace
}  // namespace qv::platform::registry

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
    const std::vector<uint8_t> out = isStringType(storedType) ? narrowData(raw) : raw;
    if (type) *type = storedType;
    if (!size) return code(ERROR_SUCCESS);
    const auto needed = static_cast<DWORD>(out.size());
    if (data && *size < needed) {
      *size = needed;
      return code(ERROR_MORE_DATA);
    }
    if (data && needed) std::memcpy(data, out.data(), needed);
    *size = needed;
    return code(ERROR_SUCCESS);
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

// Enumeration is the wide calls' own; the ANSI forms narrow what they find.
constexpr DWORD kMaxNameChars = 16383;

LONG RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD nameSize, LPDWORD reserved, LPSTR keyClass,
                   LPDWORD classSize, FILETIME* lastWrite) {
  return guarded([&]() -> LONG {
    if (reserved || !name || !nameSize) return code(ERROR_INVALID_PARAMETER);
    std::vector<WCHAR> found(kMaxNameChars + 1);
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
    std::vector<WCHAR> found(kMaxNameChars + 1);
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
    const std::vector<uint8_t> out = isStringType(storedType) ? narrowData(raw) : raw;
    if (type) *type = storedType;
    const DWORD nameResult = copyName(std::u16string(found.data(), chars), name, nameSize);
    if (dataSize) {
      const auto needed = static_cast<DWORD>(out.size());
      if (data && *dataSize < needed) {
        *dataSize = needed;
        return code(ERROR_MORE_DATA);
      }
      if (data && needed) std::memcpy(data, out.data(), needed);
      *dataSize = needed;
    }
    return code(nameResult);
  });
}

LONG RegQueryInfoKeyA(HKEY key, LPSTR keyClass, LPDWORD classSize, LPDWORD reserved, LPDWORD subKeys,
                      LPDWORD maxSubKeyLength, LPDWORD maxClassLength, LPDWORD values, LPDWORD maxValueNameLength,
                      LPDWORD maxValueLength, LPDWORD descriptorSize, FILETIME* lastWrite) {
  return guarded([&]() -> LONG {
    if (reserved) return code(ERROR_INVALID_PARAMETER);
    LONG error = 0;
    auto h = checked(key, KEY_QUERY_VALUE, error);
    if (!h) return error;
    DWORD keys = 0, longestKey = 0, vals = 0, longestName = 0, longestData = 0, sdBytes = 0;
    const DWORD e = db::transact(false, [&](db::Transaction& t) -> DWORD {
      if (!keyExists(t, h->row)) return ERROR_INVALID_HANDLE;
      auto k = t.prepare("SELECT COUNT(*), COALESCE(MAX(LENGTH(name)), 0) FROM reg_keys WHERE parent = ?");
      k.bind(1, h->row);
      k.step();
      keys = static_cast<DWORD>(k.integer(0));
      longestKey = static_cast<DWORD>(k.integer(1) / 2);
      auto v = t.prepare("SELECT name, type, LENGTH(data) FROM reg_values WHERE key = ?");
      v.bind(1, h->row);
      while (v.step()) {
        ++vals;
        longestName = std::max(longestName, static_cast<DWORD>(v.blob(0).size() / 2));
        const auto n = static_cast<DWORD>(v.integer(2));
        longestData = std::max(longestData, isStringType(static_cast<DWORD>(v.integer(1))) ? n / 2 : n);
      }
      auto d = descriptorOf(t, h->row);
      sdBytes = static_cast<DWORD>(sec::encode(d ? *d : sec::Descriptor{}).size());
      return ERROR_SUCCESS;
    });
    if (e != ERROR_SUCCESS) return code(e);
    if (keyClass && classSize && *classSize) keyClass[0] = '\0';
    if (classSize) *classSize = 0;
    if (subKeys) *subKeys = keys;
    if (maxSubKeyLength) *maxSubKeyLength = longestKey;
    if (maxClassLength) *maxClassLength = 0;
    if (values) *values = vals;
    if (maxValueNameLength) *maxValueNameLength = longestName;
    if (maxValueLength) *maxValueLength = longestData;
    if (descriptorSize) *descriptorSize = sdBytes;
    if (lastWrite) *lastWrite = FILETIME{0, 0};
    return code(ERROR_SUCCESS);
  });
}

LONG RegGetKeySecurity(HKEY key, SECURITY_INFORMATION, PSECURITY_DESCRIPTOR descriptor, LPDWORD size) {
  return guarded([&]() -> LONG {
    if (!size) return code(ERROR_INVALID_PARAMETER);
    LONG error = 0;
    auto h = checked(key, READ_CONTROL, error);
    if (!h) return error;
    std::vector<uint8_t> block;
    const DWORD e = db::transact(false, [&](db::Transaction& t) -> DWORD {
      if (!keyExists(t, h->row)) return ERROR_INVALID_HANDLE;
      auto d = descriptorOf(t, h->row);
      block = sec::encode(d ? *d : sec::Descriptor{});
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
    LONG error = 0;
    auto h = checked(key, WRITE_DAC, error);
    if (!h) return error;
    return code(db::transact(true, [&](db::Transaction& t) -> DWORD {
      if (!keyExists(t, h->row)) return ERROR_INVALID_HANDLE;
      auto old = descriptorOf(t, h->row);
      sec::Descriptor next = old ? *old : sec::Descriptor{};
      if (what & DACL_SECURITY_INFORMATION) {
        next.daclPresent = given->daclPresent;
        next.protectedDacl = given->protectedDacl;
        next.dacl = given->dacl;
      }
      if (what & OWNER_SECURITY_INFORMATION) next.owner = given->owner;
      if (what & GROUP_SECURITY_INFORMATION) next.group = given->group;
      auto s = t.prepare("UPDATE reg_keys SET sd = ? WHERE id = ?");
      s.bind(1, sec::encode(next)).bind(2, h->row);
      s.run();
      return ERROR_SUCCESS;
    }));
  });
}

BOOL ConvertStringSecurityDescriptorToSecurityDescriptorA(LPCSTR sddl, DWORD revision,
                                                          PSECURITY_DESCRIPTOR* descriptor, PULONG size) {
  if (!sddl) return ConvertStringSecurityDescriptorToSecurityDescriptorW(nullptr, revision, descriptor, size);
  const std::u16string w = ansi::widen(std::string_view(sddl, strnlen(sddl, sec::kMaxSddlChars + 1)));
  return ConvertStringSecurityDescriptorToSecurityDescriptorW(w.c_str(), revision, descriptor, size);
}

HANDLE GetCurrentProcess() { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1)); }

BOOL OpenProcessToken(HANDLE process, DWORD, HANDLE* token) {
  if (process != GetCurrentProcess() || !token) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  try {
    *token = qv::platform::handles::add(std::make_shared<Token>());
  } catch (const std::bad_alloc&) {
    *token = nullptr;
  }
  if (!*token) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  return TRUE;
}

BOOL GetTokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS kind, LPVOID buffer, DWORD size, LPDWORD needed) {
  if (!qv::platform::handles::get<Token>(token)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (kind != TokenUser || !needed) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Our SIDs are their text; the TOKEN_USER points just past itself.
  const std::string sid = currentUserSid();
  const auto total = static_cast<DWORD>(sizeof(TOKEN_USER) + sid.size() + 1);
  *needed = total;
  if (!buffer || size < total) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  auto* user = static_cast<TOKEN_USER*>(buffer);
  char* text = static_cast<char*>(buffer) + sizeof(TOKEN_USER);
  std::memcpy(text, sid.c_str(), sid.size() + 1);
  user->User.Sid = text;
  user->User.Attributes = 0;
  return TRUE;
}

BOOL ConvertSidToStringSidA(PSID sid, LPSTR* text) {
  if (!sid || !text) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const char* s = static_cast<const char*>(sid);
  const size_t n = strnlen(s, sec::kMaxSidChars + 1);
  if (n > sec::kMaxSidChars || std::strncmp(s, "S-1-", 4) != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto* out = static_cast<char*>(qv::platform::localAlloc(n + 1));
  if (!out) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  std::memcpy(out, s, n);
  *text = out;
  return TRUE;
}
