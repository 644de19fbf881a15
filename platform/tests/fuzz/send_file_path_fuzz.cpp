// Fuzz target of the file-send path check: a client of the monitor's pipe
// names any path, and only a regular file inside the driver folder that the
// client may read is ever opened. The folder holds a readable file, a
// private one in a subfolder, and links out of it to a file outside.
//
// Input: [caller selector] then the path, one byte a character.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "fuzz_check.h"
#include "platform/machine/file_access.h"
#include "platform/files.h"
#include "platform/handles.h"
#include "platform/security.h"
#include "platform/machine/test_machine.h"

namespace {

namespace fs = std::filesystem;
namespace sec = qv::platform::security;

constexpr char kFolder[] = "C:\\WINDOWS\\system32\\spool\\drivers\\w32x86\\3";
constexpr char16_t kFolderW[] = u"C:\\WINDOWS\\system32\\spool\\drivers\\w32x86\\3";
constexpr uint32_t kNobody = 65534;

// Made once: the folder's files and the links out of it.
void makeTree(const qv::platform::ScopedMachine& m) {
  const std::string dir = kFolder;
  const std::string open = m.writeFile(dir + "\\ok.prn", "INSIDE open");
  const std::string own = m.writeFile(dir + "\\sub\\own.prn", "INSIDE own");
  const std::string secret = m.writeFile("C:\\secret.txt", "OUTSIDE");
  ::chmod(open.c_str(), 0644);
  ::chmod(own.c_str(), 0600);
  ::chmod(secret.c_str(), 0644);
  const fs::path folder = fs::path(open).parent_path();
  std::error_code ec;
  fs::create_symlink(secret, folder / "out.prn", ec);
  fs::create_directory_symlink(fs::path(secret).parent_path(), folder / "up", ec);
  fs::create_symlink(open, folder / "again.prn", ec);
}

std::string readAll(HANDLE file) {
  std::string text;
  char buf[64];
  DWORD got = 0;
  while (ReadFile(file, buf, sizeof buf, &got, nullptr) && got > 0) text.append(buf, got);
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static qv::platform::ScopedMachine machine;
  static const bool made = (makeTree(machine), true);
  (void)made;
  if (size == 0) return 0;
  sec::Caller caller = sec::currentCaller();
  if (data[0] & 1) caller = sec::Caller{kNobody, false, false};
  std::u16string path;
  for (size_t i = 1; i < size; ++i) path.push_back(static_cast<char16_t>(data[i]));

  const HANDLE file = qv::platform::files::openInsideFor(caller, path, kFolderW);
  if (file == INVALID_HANDLE_VALUE || file == nullptr) return 0;
  const std::string text = readAll(file);
  CloseHandle(file);
  QV_FUZZ_CHECK(text.rfind("INSIDE", 0) == 0);
  // The private file is its owner's: another user never gets it.
  if (caller.uid == kNobody) QV_FUZZ_CHECK(text != "INSIDE own");
  return 0;
}
