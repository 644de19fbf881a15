// Registry helpers of the setup program over the ANSI registry calls.
#include "engine/registry_utils.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "engine/api_function.h"
#include "engine/profile.h"
#include "platform/file_ops.h"
#include "platform/files.h"
#include "platform/modules.h"
#include "platform/handles.h"
#include "platform/heap.h"
#include "platform/lasterror.h"
#include "text_util.h"

namespace {

namespace text = qv::setup::text;

constexpr DWORD kSectionListBytes = 4096;
constexpr REGSAM kWalkAccess = KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE;

struct RootName {
  HKEY root;
  const char* name;
};
// The names a registry text file uses; the users root has none.
const RootName kRootNames[] = {
    {HKEY_CLASSES_ROOT, "HKEY_CLASSES_ROOT"},         {HKEY_CURRENT_USER, "HKEY_CURRENT_USER"},
    {HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE"},       {HKEY_PERFORMANCE_DATA, "HKEY_PERFORMANCE_DATA"},
    {HKEY_CURRENT_CONFIG, "HKEY_CURRENT_CONFIG"},     {HKEY_DYN_DATA, "HKEY_DYN_DATA"},
};

const char* rootName(HKEY root) {
  for (const auto& r : kRootNames)
    if (r.root == root) return r.name;
  return nullptr;
}

std::string joinPath(std::string_view parent, std::string_view child) {
  std::string out(parent);
  if (!out.empty() && out.back() != '\\') out += '\\';
  return out.append(child);
}

class ScopedKey {
 public:
  ScopedKey() = default;
  ~ScopedKey() {
    if (key_) RegCloseKey(key_);
  }
  ScopedKey(const ScopedKey&) = delete;
  ScopedKey& operator=(const ScopedKey&) = delete;
  PHKEY out() { return &key_; }
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

DWORD subKeyCount(HKEY key, DWORD* subKeys, DWORD* values) {
  return static_cast<DWORD>(
      RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, subKeys, nullptr, nullptr, values, nullptr, nullptr, nullptr, nullptr));
}

std::optional<std::vector<uint8_t>> saveDescriptor(HKEY root, const char* path) {
  ScopedKey key;
  if (RegOpenKeyExA(root, path, 0, READ_CONTROL, key.out()) != 0) return std::nullopt;
  DWORD size = 0;
  RegGetKeySecurity(key.get(), DACL_SECURITY_INFORMATION, nullptr, &size);
  std::vector<uint8_t> block(size);
  if (size == 0 || RegGetKeySecurity(key.get(), DACL_SECURITY_INFORMATION, block.data(), &size) != 0)
    return std::nullopt;
  return block;
}

void restoreDescriptor(HKEY root, const char* path, std::vector<uint8_t>& block) {
  ScopedKey key;
  if (RegOpenKeyExA(root, path, 0, WRITE_DAC, key.out()) != 0) return;
  RegSetKeySecurity(key.get(), DACL_SECURITY_INFORMATION, block.data());
}

// Deletes one key; a refusal gets one more try with the caller's own
// permission, and when that try fails too the key's descriptor is put back,
// so a key that stays never stays opened up.
DWORD deleteOneKey(HKEY root, const char* path) {
  DWORD result = static_cast<DWORD>(RegDeleteKeyA(root, path));
  if (result != ERROR_ACCESS_DENIED) return result;
  auto saved = saveDescriptor(root, path);
  if (CRegistry::SetDaclPermission(path, root) != ERROR_SUCCESS) return result;
  result = static_cast<DWORD>(RegDeleteKeyA(root, path));
  if (result != ERROR_SUCCESS && saved) restoreDescriptor(root, path, *saved);
  return result;
}

// The security calls SetDaclPermission needs bound.
constexpr const char* kSecurityCalls[] = {"InitializeSecurityDescriptor", "AllocateAndInitializeSid",
                                          "InitializeAcl",                "AddAccessAllowedObjectAce",
                                          "SetSecurityDescriptorDacl",    "SetSecurityDescriptorControl",
                                          "FreeSid"};
constexpr size_t kMaxSubAuthorities = 8;
// An access list holds its header and one object entry besides the SID.
constexpr DWORD kAclExtraBytes = 52;

// A SID's text ("S-1-5-21-...") as AllocateAndInitializeSid takes it.
struct UserSid {
  SID_IDENTIFIER_AUTHORITY authority{};
  std::vector<DWORD> subAuthorities;
};

std::optional<UserSid> parseUserSid(const std::string& text) {
  if (text.rfind("S-1-", 0) != 0) return std::nullopt;
  std::vector<uint64_t> numbers;
  size_t at = 4;
  while (at <= text.size()) {
    const size_t dash = std::min(text.find('-', at), text.size());
    const std::string_view part(text.data() + at, dash - at);
    if (part.empty() || part.size() > 12 || part.find_first_not_of("0123456789") != std::string_view::npos)
      return std::nullopt;
    numbers.push_back(std::stoull(std::string(part)));
    at = dash + 1;
  }
  if (numbers.size() < 2 || numbers.size() - 1 > kMaxSubAuthorities || numbers[0] > 0xFFFFFFFFFFFFull)
    return std::nullopt;
  UserSid sid;
  for (int i = 5; i >= 0; --i) sid.authority.Value[5 - i] = static_cast<BYTE>(numbers[0] >> (8 * i));
  for (size_t i = 1; i < numbers.size(); ++i) {
    if (numbers[i] > 0xFFFFFFFFull) return std::nullopt;
    sid.subAuthorities.push_back(static_cast<DWORD>(numbers[i]));
  }
  return sid;
}

std::string currentUserSid() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
  DWORD needed = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &needed);
  std::vector<uint8_t> buffer(needed);
  std::string sid;
  if (needed && GetTokenInformation(token, TokenUser, buffer.data(), needed, &needed)) {
    char* textSid = nullptr;
    if (ConvertSidToStringSidA(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &textSid)) {
      sid = textSid;
      LocalFree(textSid);
    }
  }
  CloseHandle(token);
  return sid;
}

// "dword" data: hexadecimal read from the last character backwards, at most
// eight characters, a character that is no digit counting 0.
DWORD hexFromEnd(std::string_view digits) {
  if (digits.size() > 8) digits = digits.substr(digits.size() - 8);
  DWORD v = 0;
  for (char c : digits) {
    const char u = text::upper(c);
    const DWORD d = (u >= '0' && u <= '9') ? DWORD(u - '0') : (u >= 'A' && u <= 'F') ? DWORD(u - 'A' + 10) : 0;
    v = (v << 4) | d;
  }
  return v;
}

DWORD loadLine(std::string_view line, const std::string& keyPath, HKEY root) {
  const size_t eq = line.find('=');
  const std::string name(text::trim(line.substr(0, eq), " \t\""));
  const std::string_view value = eq == std::string_view::npos ? std::string_view() : text::trimBlanks(line.substr(eq + 1));
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
    return CRegistry::SetValue(keyPath.c_str(), name.c_str(), std::string(text::trim(value, "\"")).c_str(), root);
  const size_t colon = value.find(':');
  const std::string_view type = value.substr(0, colon);
  if (text::equalsIgnoreCase(type, "dword") && colon != std::string_view::npos)
    return CRegistry::SetValue(keyPath.c_str(), name.c_str(), hexFromEnd(text::trim(value.substr(colon + 1), " \t\"")),
                               root);
  if (text::equalsIgnoreCase(type, "hex")) return ERROR_SUCCESS;
  return ERROR_INVALID_DATA;
}

DWORD saveTree(CProfile& file, HKEY root, const std::string& path, bool top) {
  ScopedKey key;
  const DWORD opened = static_cast<DWORD>(RegOpenKeyExA(root, path.c_str(), 0, kWalkAccess, key.out()));
  if (opened != ERROR_SUCCESS) return top ? opened : ERROR_SUCCESS;
  const std::string section = std::string(rootName(root)) + "\\" + path;
  file.SetValue(section.c_str(), "", "");
  for (DWORD i = 0;; ++i) {
    char name[kRegistryNameBytes] = {};
    DWORD n = sizeof name;
    if (RegEnumKeyExA(key.get(), i, name, &n, nullptr, nullptr, nullptr, nullptr) != 0) break;
    saveTree(file, root, joinPath(path, name), false);
  }
  std::vector<char> data(kRegistryValueBytes);
  for (DWORD i = 0;; ++i) {
    char name[kRegistryNameBytes] = {};
    DWORD n = sizeof name;
    DWORD type = 0;
    DWORD size = kRegistryValueBytes - 1;
    std::fill(data.begin(), data.end(), '\0');
    const LONG r = RegEnumValueA(key.get(), i, name, &n, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size);
    if (r == static_cast<LONG>(ERROR_NO_MORE_ITEMS)) break;
    if (r != 0) continue;
    std::string line;
    if (type == REG_SZ) {
      line = "\"" + std::string(data.data()) + "\"";
    } else if (type == REG_DWORD && size == sizeof(DWORD)) {
      DWORD v = 0;
      std::memcpy(&v, data.data(), sizeof v);
      char hex[16];
      std::snprintf(hex, sizeof hex, "%08x", v);
      line = std::string("dword:") + hex;
    } else if (type == REG_BINARY) {
      line = "hex:";
    } else {
      continue;
    }
    file.SetData(section.c_str(), ("\"" + std::string(name) + "\"").c_str(), line.c_str());
  }
  return ERROR_SUCCESS;
}

}  // namespace

DWORD CRegistry::GetValue(const char* keyPath, const char* valueName, char* buffer, HKEY root, DWORD size) {
  if (text::empty(keyPath) || text::empty(valueName) || !buffer) return ERROR_INVALID_PARAMETER;
  ScopedKey key;
  if (LONG e = RegOpenKeyExA(root, keyPath, 0, KEY_READ, key.out()); e != 0) return static_cast<DWORD>(e);
  std::vector<char> data(kRegistryValueBytes);
  DWORD type = 0;
  DWORD stored = kRegistryValueBytes;
  if (LONG e = RegQueryValueExA(key.get(), valueName, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &stored);
      e != 0)
    return static_cast<DWORD>(e);
  if (type != REG_SZ) return ERROR_INVALID_PARAMETER;
  if (size != kRegistryNoSizeTest && size < stored) return ERROR_INSUFFICIENT_BUFFER;
  const DWORD room = size == kRegistryNoSizeTest ? kRegistryValueBytes : size;
  text::copyTruncated(buffer, room, std::string_view(data.data(), text::boundedLength(data.data(), stored)));
  return ERROR_SUCCESS;
}

DWORD CRegistry::SetValue(const char* keyPath, const char* valueName, const char* value, HKEY root) {
  if (text::empty(keyPath) || text::empty(valueName) || !value) return ERROR_INVALID_PARAMETER;
  ScopedKey key;
  if (LONG e = RegCreateKeyExA(root, keyPath, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, key.out(), nullptr);
      e != 0)
    return static_cast<DWORD>(e);
  return static_cast<DWORD>(RegSetValueExA(key.get(), valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                                           static_cast<DWORD>(std::strlen(value) + 1)));
}

DWORD CRegistry::GetValue(const char* keyPath, const char* valueName, DWORD* value, HKEY root) {
  if (text::empty(keyPath) || text::empty(valueName) || !value) return ERROR_INVALID_PARAMETER;
  ScopedKey key;
  if (LONG e = RegOpenKeyExA(root, keyPath, 0, KEY_READ, key.out()); e != 0) return static_cast<DWORD>(e);
  std::vector<uint8_t> data(kRegistryValueBytes);
  DWORD type = 0;
  DWORD stored = kRegistryValueBytes;
  if (LONG e = RegQueryValueExA(key.get(), valueName, nullptr, &type, data.data(), &stored); e != 0)
    return static_cast<DWORD>(e);
  if (type != REG_DWORD || stored != sizeof(DWORD)) return ERROR_INVALID_PARAMETER;
  std::memcpy(value, data.data(), sizeof(DWORD));
  return ERROR_SUCCESS;
}

DWORD CRegistry::SetValue(const char* keyPath, const char* valueName, DWORD value, HKEY root) {
  if (text::empty(keyPath) || text::empty(valueName)) return ERROR_INVALID_PARAMETER;
  ScopedKey key;
  if (LONG e = RegCreateKeyExA(root, keyPath, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, key.out(), nullptr);
      e != 0)
    return static_cast<DWORD>(e);
  return static_cast<DWORD>(
      RegSetValueExA(key.get(), valueName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value));
}

DWORD CRegistry::DeleteKey(const char* keyPath, bool singleKey, HKEY root) {
  if (text::empty(keyPath)) return ERROR_INVALID_PARAMETER;
  if (singleKey) return deleteOneKey(root, keyPath);
  if (DWORD e = DeleteSubKey(keyPath, root); e != ERROR_SUCCESS) return e;
  return DeleteEmptyParent(keyPath, root);
}

DWORD CRegistry::DeleteValue(const char* keyPath, const char* valueName, HKEY root) {
  ScopedKey key;
  if (LONG e = RegOpenKeyExA(root, keyPath, 0, KEY_ALL_ACCESS & ~DELETE, key.out()); e != 0) return static_cast<DWORD>(e);
  return static_cast<DWORD>(RegDeleteValueA(key.get(), valueName));
}

DWORD CRegistry::CopyKey(const char* source, const char* destination, bool recursive, HKEY sourceRoot,
                         HKEY destinationRoot) {
  if (text::empty(source) || text::empty(destination)) return ERROR_INVALID_PARAMETER;
  ScopedKey key;
  if (LONG e = RegOpenKeyExA(sourceRoot, source, 0, KEY_READ, key.out()); e != 0) return static_cast<DWORD>(e);
  DWORD subKeys = 0, values = 0;
  if (DWORD e = subKeyCount(key.get(), &subKeys, &values); e != ERROR_SUCCESS) return e;
  if (recursive) {
    for (DWORD i = 0; i < subKeys; ++i) {
      char name[kRegistryNameBytes] = {};
      DWORD n = sizeof name;
      if (LONG e = RegEnumKeyExA(key.get(), i, name, &n, nullptr, nullptr, nullptr, nullptr); e != 0)
        return static_cast<DWORD>(e);
      const DWORD e = CopyKey(joinPath(source, name).c_str(), joinPath(destination, name).c_str(), true, sourceRoot,
                              destinationRoot);
      if (e != ERROR_SUCCESS) return e;
    }
  }
  return CopyValue(key.get(), values, destination, destinationRoot);
}

DWORD CRegistry::CopyValue(HKEY source, DWORD count, const char* destination, HKEY destinationRoot) {
  std::vector<char> data(kRegistryValueBytes);
  for (DWORD i = 0; i < count; ++i) {
    char name[kRegistryNameBytes] = {};
    DWORD n = sizeof name;
    DWORD type = 0;
    DWORD size = kRegistryValueBytes - 1;
    std::fill(data.begin(), data.end(), '\0');
    if (LONG e = RegEnumValueA(source, i, name, &n, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size); e != 0)
      return static_cast<DWORD>(e);
    DWORD e = ERROR_SUCCESS;
    if (type == REG_SZ) {
      e = SetValue(destination, name, data.data(), destinationRoot);
    } else if (type == REG_DWORD) {
      DWORD v = 0;
      std::memcpy(&v, data.data(), sizeof v);
      e = SetValue(destination, name, v, destinationRoot);
    }
    if (e != ERROR_SUCCESS) return e;
  }
  return ERROR_SUCCESS;
}

DWORD CRegistry::DeleteSubKey(const char* keyPath, HKEY root) {
  if (text::empty(keyPath)) return ERROR_INVALID_PARAMETER;
  // Walks down the first subkeys to a leaf and deletes it, until the key
  // itself is the leaf: a loop, so no depth of keys can exhaust the stack.
  const std::string top(keyPath);
  while (true) {
    std::string leaf = top;
    while (true) {
      ScopedKey key;
      if (LONG e = RegOpenKeyExA(root, leaf.c_str(), 0, KEY_READ, key.out()); e != 0) return static_cast<DWORD>(e);
      char name[kRegistryNameBytes] = {};
      DWORD n = sizeof name;
      if (RegEnumKeyExA(key.get(), 0, name, &n, nullptr, nullptr, nullptr, nullptr) != 0) break;
      leaf = joinPath(leaf, name);
    }
    if (DWORD e = deleteOneKey(root, leaf.c_str()); e != ERROR_SUCCESS) return e;
    if (leaf == top) return ERROR_SUCCESS;
  }
}

DWORD CRegistry::DeleteEmptyParent(const char* keyPath, HKEY root) {
  if (text::empty(keyPath)) return ERROR_INVALID_PARAMETER;
  std::string path(keyPath);
  while (!path.empty() && path.back() == '\\') path.pop_back();
  size_t cut = path.rfind('\\');
  if (cut == std::string::npos) return ERROR_SUCCESS;
  path.resize(cut);
  while (path.find('\\') != std::string::npos) {
    {
      ScopedKey key;
      if (LONG e = RegOpenKeyExA(root, path.c_str(), 0, kWalkAccess, key.out()); e != 0) return static_cast<DWORD>(e);
      DWORD subKeys = 0, values = 0;
      if (DWORD e = subKeyCount(key.get(), &subKeys, &values); e != ERROR_SUCCESS) return e;
      if (subKeys || values) return ERROR_SUCCESS;
    }
    if (LONG e = RegDeleteKeyA(root, path.c_str()); e != 0) return static_cast<DWORD>(e);
    path.resize(path.rfind('\\'));
  }
  return ERROR_SUCCESS;
}

DWORD CRegistry::SetDaclPermission(const char* keyPath, HKEY root) {
  if (text::empty(keyPath)) return ERROR_INVALID_PARAMETER;
  {
    ScopedKey key;
    if (LONG e = RegOpenKeyExA(root, keyPath, 0, KEY_QUERY_VALUE, key.out()); e != 0) return static_cast<DWORD>(e);
    DWORD subKeys = 0;
    if (DWORD e = subKeyCount(key.get(), &subKeys, nullptr); e != ERROR_SUCCESS) return e;
    // A key with subkeys would still not delete; opening it up would only
    // leave it writable for everyone.
    if (subKeys) return ERROR_ACCESS_DENIED;
  }
  // Only the user running the setup gets the key (not Everyone), and the
  // list is protected, so nothing inherited lets anyone else in.
  const std::optional<UserSid> user = parseUserSid(currentUserSid());
  if (!user) return ERROR_NOT_SUPPORTED;
  CAPIFunction api;
  api.LoadFunctions();
  for (const char* name : kSecurityCalls)
    if (!api.IsBound(name)) return ERROR_NOT_SUPPORTED;
  SECURITY_DESCRIPTOR descriptor{};
  if (!api.InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION)) return GetLastError();
  SID_IDENTIFIER_AUTHORITY authority = user->authority;
  DWORD s[kMaxSubAuthorities] = {};
  std::copy(user->subAuthorities.begin(), user->subAuthorities.end(), s);
  PSID sid = nullptr;
  if (!api.AllocateAndInitializeSid(&authority, static_cast<BYTE>(user->subAuthorities.size()), s[0], s[1], s[2],
                                    s[3], s[4], s[5], s[6], s[7], &sid))
    return GetLastError();
  struct SidHolder {
    const CAPIFunction& api;
    PSID sid;
    ~SidHolder() { api.FreeSid(sid); }
  } holder{api, sid};
  std::vector<uint64_t> aclMemory((GetLengthSid(sid) + kAclExtraBytes + sizeof(uint64_t) - 1) / sizeof(uint64_t));
  auto* acl = reinterpret_cast<PACL>(aclMemory.data());
  const DWORD aclBytes = static_cast<DWORD>(aclMemory.size() * sizeof(uint64_t));
  if (!api.InitializeAcl(acl, aclBytes, ACL_REVISION_DS) ||
      !api.AddAccessAllowedObjectAce(acl, ACL_REVISION_DS, 0, KEY_ALL_ACCESS, nullptr, nullptr, sid) ||
      !api.SetSecurityDescriptorDacl(&descriptor, TRUE, acl, FALSE) ||
      !api.SetSecurityDescriptorControl(&descriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED))
    return GetLastError();
  ScopedKey key;
  DWORD result = static_cast<DWORD>(RegOpenKeyExA(root, keyPath, 0, WRITE_DAC, key.out()));
  if (result == ERROR_SUCCESS)
    result = static_cast<DWORD>(RegSetKeySecurity(key.get(), DACL_SECURITY_INFORMATION, &descriptor));
  return result;
}

DWORD CRegistry::SaveToFile(const char* keyPath, const char* filePath, HKEY root) {
  if (text::empty(keyPath) || text::empty(filePath)) return ERROR_INVALID_PARAMETER;
  HANDLE f = CreateFileA(filePath, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_ARCHIVE, nullptr);
  if (f == INVALID_HANDLE_VALUE) return GetLastError();
  CloseHandle(f);
  CProfile file;
  file.Create(filePath, nullptr);
  if (!rootName(root)) {
    ScopedKey key;
    return static_cast<DWORD>(RegOpenKeyExA(root, keyPath, 0, kWalkAccess, key.out()));
  }
  return saveTree(file, root, keyPath, true);
}

DWORD CRegistry::LoadFromFile(const char* filePath) {
  if (text::empty(filePath)) return ERROR_INVALID_PARAMETER;
  CProfile file;
  file.Create(filePath, nullptr);
  std::vector<char> names(kSectionListBytes);
  if (DWORD e = file.GetSectionName(names.data(), kSectionListBytes, true); e != ERROR_SUCCESS)
    return e == kProfileErrorInvalidData ? ERROR_SUCCESS : e;
  std::vector<char> lines(kRegistryValueBytes);
  DWORD result = ERROR_SUCCESS;
  for (const char* section = names.data(); *section; section += std::strlen(section) + 1) {
    const std::string_view whole(section);
    const size_t slash = whole.find('\\');
    HKEY root = HKEY_LOCAL_MACHINE;
    std::string keyPath(whole);
    for (const auto& r : kRootNames) {
      if (slash != std::string_view::npos && text::equalsIgnoreCase(whole.substr(0, slash), r.name)) {
        root = r.root;
        keyPath = std::string(whole.substr(slash + 1));
      }
    }
    {
      ScopedKey key;
      result = static_cast<DWORD>(
          RegCreateKeyExA(root, keyPath.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, key.out(), nullptr));
    }
    if (result != ERROR_SUCCESS) continue;
    // Registry files keep their escapes: a stored backslash-n comes back as
    // a line break, as the files were written to be read.
    result = file.GetAllKey(section, lines.data(), kRegistryValueBytes, false, true);
    if (result == kProfileErrorInvalidData) result = ERROR_SUCCESS;
    if (result != ERROR_SUCCESS) continue;
    for (const char* line = lines.data(); *line; line += std::strlen(line) + 1) result = loadLine(line, keyPath, root);
  }
  return result;
}
