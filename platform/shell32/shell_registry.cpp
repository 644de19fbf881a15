// Key trees are deleted from the leaves up, through the registry's own calls.
#include "platform/shell_execute.h"

#include <array>

LONG SHDeleteKeyW(HKEY key, LPCWSTR subKey) {
  if (!subKey || !*subKey) return static_cast<LONG>(ERROR_INVALID_PARAMETER);
  HKEY tree = nullptr;
  LONG rc = RegOpenKeyExW(key, subKey, 0, KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE | DELETE, &tree);
  if (rc != ERROR_SUCCESS) return rc;
  // Always the first child: each one is gone once deleted.
  std::array<WCHAR, 256> child{};
  while (true) {
    DWORD chars = child.size();
    rc = RegEnumKeyExW(tree, 0, child.data(), &chars, nullptr, nullptr, nullptr, nullptr);
    if (rc == static_cast<LONG>(ERROR_NO_MORE_ITEMS)) break;
    if (rc == ERROR_SUCCESS) rc = SHDeleteKeyW(tree, child.data());
    if (rc != ERROR_SUCCESS) {
      RegCloseKey(tree);
      return rc;
    }
  }
  RegCloseKey(tree);
  return RegDeleteKeyW(key, subKey);
}
