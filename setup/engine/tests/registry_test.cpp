// Registry helpers, install history and the setup log on a fresh machine.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <ctime>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/api_function.h"
#include "engine/history.h"
#include "engine/log.h"
#include "engine/registry_utils.h"
#include "engine/setup_utils.h"
#include "platform/file_ops.h"
#include "platform/files.h"
#include "platform/modules.h"
#include "platform/gdi.h"
#include "platform/handles.h"
#include "platform/registry.h"
#include "platform/security.h"
#include "platform/process.h"
#include "platform/system_info.h"
#include "platform/machine/test_machine.h"
#include "platform/testing/switches.h"
#include "support/setup_machine.h"

namespace registry_test {
namespace {

using qv::setup::testing::readHost;

bool keyExists(HKEY root, const char* path) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, path, 0, KEY_READ, &key) != 0) return false;
  RegCloseKey(key);
  return true;
}

std::string stringValue(HKEY root, const char* path, const char* name) {
  char buffer[kRegistryValueBytes] = {};
  if (CRegistry::GetValue(path, name, buffer, root) != 0) return "<missing>";
  return buffer;
}

void setBinary(HKEY root, const char* path, const char* name) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(root, path, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr), 0);
  const BYTE data[] = {1, 2, 3};
  ASSERT_EQ(RegSetValueExA(key, name, 0, REG_BINARY, data, sizeof data), 0);
  RegCloseKey(key);
}

std::vector<uint8_t> descriptorOf(HKEY root, const char* path) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, path, 0, READ_CONTROL, &key) != 0) return {};
  DWORD size = 0;
  RegGetKeySecurity(key, DACL_SECURITY_INFORMATION, nullptr, &size);
  std::vector<uint8_t> block(size);
  RegGetKeySecurity(key, DACL_SECURITY_INFORMATION, block.data(), &size);
  RegCloseKey(key);
  return block;
}

bool blockHolds(const std::vector<uint8_t>& block, std::string_view text) {
  return std::string(block.begin(), block.end()).find(text) != std::string::npos;
}

TEST(Registry, TextFileRoundTripIntoAnotherRoot) {
  qv::platform::ScopedMachine machine;
  const char* src = "Software\\Q\\Src";
  ASSERT_EQ(CRegistry::SetValue(src, "My Value", "x y", HKEY_LOCAL_MACHINE), 0u);
  ASSERT_EQ(CRegistry::SetValue(src, "Path", "C:\\new", HKEY_LOCAL_MACHINE), 0u);
  ASSERT_EQ(CRegistry::SetValue(src, "Count", DWORD{0x1a}, HKEY_LOCAL_MACHINE), 0u);
  setBinary(HKEY_LOCAL_MACHINE, src, "Bin");
  ASSERT_EQ(CRegistry::SetValue("Software\\Q\\Src\\Sub", "V", "1", HKEY_LOCAL_MACHINE), 0u);

  ASSERT_EQ(CRegistry::SaveToFile(src, "C:\\reg.txt", HKEY_LOCAL_MACHINE), 0u);
  const std::string saved = readHost(machine.hostPath("C:\\reg.txt"));
  EXPECT_EQ(saved,
            "[HKEY_LOCAL_MACHINE\\Software\\Q\\Src]\r\n"
            "\"Bin\"=hex:\r\n"
            "\"Count\"=dword:0000001a\r\n"
            "\"My Value\"=\"x y\"\r\n"
            "\"Path\"=\"C:\\new\"\r\n"
            "[HKEY_LOCAL_MACHINE\\Software\\Q\\Src\\Sub]\r\n"
            "\"V\"=\"1\"\r\n");

  std::string moved = saved;
  for (size_t at; (at = moved.find("HKEY_LOCAL_MACHINE")) != std::string::npos;)
    moved.replace(at, std::strlen("HKEY_LOCAL_MACHINE"), "HKEY_CURRENT_USER");
  machine.writeFile("C:\\moved.txt", moved);
  ASSERT_EQ(CRegistry::LoadFromFile("C:\\moved.txt"), 0u);
  EXPECT_EQ(stringValue(HKEY_CURRENT_USER, src, "My Value"), "x y");
  EXPECT_EQ(stringValue(HKEY_CURRENT_USER, src, "Path"), "C:\new");  // the escape comes back as LF
  DWORD count = 0;
  EXPECT_EQ(CRegistry::GetValue(src, "Count", &count, HKEY_CURRENT_USER), 0u);
  EXPECT_EQ(count, 26u);
  EXPECT_EQ(stringValue(HKEY_CURRENT_USER, "Software\\Q\\Src\\Sub", "V"), "1");
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, src, 0, KEY_READ, &key), 0);
  EXPECT_EQ(RegQueryValueExA(key, "Bin", nullptr, nullptr, nullptr, nullptr), 2);
  RegCloseKey(key);

  // Onto an existing file: 80 and the file as it was.
  EXPECT_EQ(CRegistry::SaveToFile(src, "C:\\reg.txt", HKEY_LOCAL_MACHINE), 80u);
  EXPECT_EQ(readHost(machine.hostPath("C:\\reg.txt")), saved);
}

TEST(Registry, LoadFromFileLineForms) {
  qv::platform::ScopedMachine machine;
  machine.writeFile("C:\\in.txt",
                    "[Software\\Plain]\r\n\"A\" = \"a\"\r\n\"D\" = DWORD: \"0x00ff\"\r\n"
                    "[HKEY_CLASSES_ROOT\\Cls]\r\n\"B\" = \"b\"\r\n");
  EXPECT_EQ(CRegistry::LoadFromFile("C:\\in.txt"), 0u);
  EXPECT_EQ(stringValue(HKEY_LOCAL_MACHINE, "Software\\Plain", "A"), "a");
  DWORD d = 0;
  EXPECT_EQ(CRegistry::GetValue("Software\\Plain", "D", &d, HKEY_LOCAL_MACHINE), 0u);
  EXPECT_EQ(d, 0xFFu);
  EXPECT_EQ(stringValue(HKEY_CLASSES_ROOT, "Cls", "B"), "b");

  machine.writeFile("C:\\bad.txt", "[Software\\Bad]\r\n\"X\" = multi:1\r\n");
  EXPECT_EQ(CRegistry::LoadFromFile("C:\\bad.txt"), 13u);
}

TEST(Registry, DeletePrunesEmptyParentsButNeverTheFirstLevel) {
  qv::platform::ScopedMachine machine;
  ASSERT_EQ(CRegistry::SetValue("Top\\A\\B\\C", "v", "1", HKEY_LOCAL_MACHINE), 0u);
  ASSERT_EQ(CRegistry::SetValue("Top\\A\\B\\C\\D\\E", "v", "1", HKEY_LOCAL_MACHINE), 0u);
  EXPECT_EQ(CRegistry::DeleteKey("Top\\A\\B\\C", false, HKEY_LOCAL_MACHINE), 0u);
  EXPECT_FALSE(keyExists(HKEY_LOCAL_MACHINE, "Top\\A"));
  EXPECT_TRUE(keyExists(HKEY_LOCAL_MACHINE, "Top"));

  // A parent holding a value stops the pruning, with success.
  ASSERT_EQ(CRegistry::SetValue("Top\\A", "keep", "1", HKEY_LOCAL_MACHINE), 0u);
  ASSERT_EQ(CRegistry::SetValue("Top\\A\\B\\C", "v", "1", HKEY_LOCAL_MACHINE), 0u);
  EXPECT_EQ(CRegistry::DeleteKey("Top\\A\\B\\C", false, HKEY_LOCAL_MACHINE), 0u);
  EXPECT_FALSE(keyExists(HKEY_LOCAL_MACHINE, "Top\\A\\B"));
  EXPECT_TRUE(keyExists(HKEY_LOCAL_MACHINE, "Top\\A"));
  EXPECT_EQ(CRegistry::DeleteKey("Top\\None", false, HKEY_LOCAL_MACHINE), 2u);
}

TEST(Registry, DeepTreesDeleteWithoutRecursion) {
  qv::platform::ScopedMachine machine;
  std::string path = "Deep";
  for (int i = 0; i < 60; ++i) path += "\\k";
  ASSERT_EQ(CRegistry::SetValue(path.c_str(), "v", "1", HKEY_LOCAL_MACHINE), 0u);
  EXPECT_EQ(CRegistry::DeleteSubKey("Deep", HKEY_LOCAL_MACHINE), 0u);
  EXPECT_FALSE(keyExists(HKEY_LOCAL_MACHINE, "Deep"));
}

TEST(Registry, StringValueSizesAndTypes) {
  qv::platform::ScopedMachine machine;
  ASSERT_EQ(CRegistry::SetValue("Software\\V", "S", "abcdef", HKEY_LOCAL_MACHINE), 0u);
  char buffer[16];
  std::memset(buffer, 'z', sizeof buffer);
  EXPECT_EQ(CRegistry::GetValue("Software\\V", "S", buffer, HKEY_LOCAL_MACHINE, 6), 122u);
  EXPECT_EQ(std::string(buffer, sizeof buffer), std::string(sizeof buffer, 'z'));
  EXPECT_EQ(CRegistry::GetValue("Software\\V", "S", buffer, HKEY_LOCAL_MACHINE, 7), 0u);
  EXPECT_STREQ(buffer, "abcdef");

  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\V", 0, KEY_ALL_ACCESS, &key), 0);
  const char expand[] = "%SystemRoot%";
  ASSERT_EQ(RegSetValueExA(key, "E", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(expand), sizeof expand), 0);
  const std::string big(5000, 'b');
  ASSERT_EQ(RegSetValueExA(key, "Big", 0, REG_SZ, reinterpret_cast<const BYTE*>(big.c_str()),
                           static_cast<DWORD>(big.size() + 1)),
            0);
  RegCloseKey(key);
  EXPECT_EQ(CRegistry::GetValue("Software\\V", "E", buffer, HKEY_LOCAL_MACHINE, sizeof buffer), 87u);
  std::vector<char> large(kRegistryValueBytes);
  EXPECT_EQ(CRegistry::GetValue("Software\\V", "Big", large.data(), HKEY_LOCAL_MACHINE), 234u);
  EXPECT_EQ(CRegistry::GetValue("Software\\V", "None", buffer, HKEY_LOCAL_MACHINE, sizeof buffer), 2u);
  EXPECT_EQ(CRegistry::SetValue("Software\\V", "", "x", HKEY_LOCAL_MACHINE), 87u);
  EXPECT_EQ(CRegistry::SetValue("Software\\V", "", DWORD{1}, HKEY_LOCAL_MACHINE), 87u);
  DWORD n = 0;
  EXPECT_EQ(CRegistry::GetValue("Software\\V", "S", &n, HKEY_LOCAL_MACHINE), 87u);
}

TEST(Registry, CopyKeyTakesStringsAndNumbersOnly) {
  qv::platform::ScopedMachine machine;
  ASSERT_EQ(CRegistry::SetValue("Software\\From\\Sub", "S", "x", HKEY_LOCAL_MACHINE), 0u);
  ASSERT_EQ(CRegistry::SetValue("Software\\From", "N", DWORD{5}, HKEY_LOCAL_MACHINE), 0u);
  setBinary(HKEY_LOCAL_MACHINE, "Software\\From", "Bin");
  setBinary(HKEY_LOCAL_MACHINE, "Software\\From\\OnlyBinary", "Bin");
  EXPECT_EQ(CRegistry::CopyKey("Software\\From", "Software\\To", true, HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER), 0u);
  EXPECT_EQ(stringValue(HKEY_CURRENT_USER, "Software\\To\\Sub", "S"), "x");
  DWORD n = 0;
  EXPECT_EQ(CRegistry::GetValue("Software\\To", "N", &n, HKEY_CURRENT_USER), 0u);
  EXPECT_EQ(n, 5u);
  EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, "Software\\To\\OnlyBinary"));
}

// A key whose deletion is refused is opened to the calling user alone, and
// only when that can help: never while it has subkeys, and its descriptor
// comes back when the second delete fails too.
TEST(Registry, DeletionRefusedKeepsKeysClosed) {
  qv::platform::ScopedMachine machine;
  namespace reg = qv::platform::registry;
  ASSERT_EQ(CRegistry::SetValue("Software\\Guarded\\Child", "v", "1", HKEY_LOCAL_MACHINE), 0u);
  ASSERT_TRUE(reg::denyKeyDeletion(HKEY_LOCAL_MACHINE, "Software\\Guarded"));
  const auto guarded = descriptorOf(HKEY_LOCAL_MACHINE, "Software\\Guarded");
  ASSERT_FALSE(guarded.empty());
  EXPECT_EQ(CRegistry::DeleteKey("Software\\Guarded", true, HKEY_LOCAL_MACHINE), 5u);
  EXPECT_EQ(CRegistry::SetDaclPermission("Software\\Guarded", HKEY_LOCAL_MACHINE), 5u);
  EXPECT_EQ(descriptorOf(HKEY_LOCAL_MACHINE, "Software\\Guarded"), guarded);

  ASSERT_TRUE(reg::denyKeyDeletion(HKEY_LOCAL_MACHINE, "Software\\Guarded\\Child"));
  EXPECT_EQ(CRegistry::DeleteKey("Software\\Guarded\\Child", true, HKEY_LOCAL_MACHINE), 0u);
  EXPECT_FALSE(keyExists(HKEY_LOCAL_MACHINE, "Software\\Guarded\\Child"));

  ASSERT_EQ(CRegistry::SetValue("Software\\Held", "v", "1", HKEY_LOCAL_MACHINE), 0u);
  ASSERT_TRUE(reg::denyKeyDeletion(HKEY_LOCAL_MACHINE, "Software\\Held"));
  ASSERT_TRUE(reg::refuseKeyDeletion(HKEY_LOCAL_MACHINE, "Software\\Held", true));
  const auto held = descriptorOf(HKEY_LOCAL_MACHINE, "Software\\Held");
  EXPECT_EQ(CRegistry::DeleteKey("Software\\Held", true, HKEY_LOCAL_MACHINE), 5u);
  EXPECT_TRUE(keyExists(HKEY_LOCAL_MACHINE, "Software\\Held"));
  EXPECT_EQ(descriptorOf(HKEY_LOCAL_MACHINE, "Software\\Held"), held);

  ASSERT_EQ(CRegistry::SetDaclPermission("Software\\Held", HKEY_LOCAL_MACHINE), 0u);
  const auto opened = descriptorOf(HKEY_LOCAL_MACHINE, "Software\\Held");
  HANDLE token = nullptr;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
  DWORD needed = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &needed);
  std::vector<uint8_t> user(needed);
  ASSERT_TRUE(GetTokenInformation(token, TokenUser, user.data(), needed, &needed));
  CloseHandle(token);
  const std::string sid = static_cast<const char*>(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid);
  EXPECT_TRUE(blockHolds(opened, sid));
  EXPECT_FALSE(blockHolds(opened, "WD"));
}

// The security calls SetDaclPermission builds its descriptor with: on an
// instance never bound each gives its neutral value and says the function
// is missing; bound, they build a descriptor the registry takes. Without
// ADVAPI32, SetDaclPermission refuses with 50 and leaves the key as it was.
TEST(Registry, SecurityCallsThroughTheOptionalBindings) {
  qv::platform::ScopedMachine machine;
  SECURITY_DESCRIPTOR descriptor{};
  SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
  PSID sid = reinterpret_cast<PSID>(1);
  std::vector<uint64_t> aclMemory(16);
  auto* acl = reinterpret_cast<PACL>(aclMemory.data());
  struct Case {
    const char* name;
    std::function<bool(const CAPIFunction&)> call;  // true: the call succeeded
  };
  const Case cases[] = {
      {"InitializeSecurityDescriptor",
       [&](const CAPIFunction& a) { return a.InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) != FALSE; }},
      {"AllocateAndInitializeSid",
       [&](const CAPIFunction& a) {
         return a.AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &sid) != FALSE;
       }},
      {"InitializeAcl",
       [&](const CAPIFunction& a) {
         return a.InitializeAcl(acl, static_cast<DWORD>(aclMemory.size() * 8), ACL_REVISION_DS) != FALSE;
       }},
      {"AddAccessAllowedObjectAce",
       [&](const CAPIFunction& a) {
         return a.AddAccessAllowedObjectAce(acl, ACL_REVISION_DS, CONTAINER_INHERIT_ACE | INHERITED_ACE, 0xF003F,
                                            nullptr, nullptr, sid) != FALSE;
       }},
      {"SetSecurityDescriptorDacl",
       [&](const CAPIFunction& a) { return a.SetSecurityDescriptorDacl(&descriptor, TRUE, acl, FALSE) != FALSE; }},
      {"SetSecurityDescriptorControl",
       [&](const CAPIFunction& a) {
         return a.SetSecurityDescriptorControl(&descriptor, SE_DACL_AUTO_INHERITED, SE_DACL_AUTO_INHERITED) != FALSE;
       }},
  };
  const CAPIFunction unbound;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetLastError(0);
    EXPECT_FALSE(c.call(unbound));
    EXPECT_EQ(GetLastError(), 127u);
  }
  EXPECT_EQ(sid, nullptr);
  EXPECT_EQ(unbound.FreeSid(nullptr), nullptr);

  CAPIFunction bound;
  bound.LoadFunctions();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(bound.IsBound(c.name));
    EXPECT_TRUE(c.call(bound)) << GetLastError();
  }
  ASSERT_NE(sid, nullptr);
  EXPECT_STREQ(static_cast<const char*>(sid), "S-1-1-0");
  ASSERT_EQ(CRegistry::SetValue("Software\\Open", "v", "1", HKEY_LOCAL_MACHINE), 0u);
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Open", 0, WRITE_DAC, &key), 0);
  EXPECT_EQ(RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, &descriptor), 0);
  RegCloseKey(key);
  EXPECT_EQ(bound.FreeSid(sid), nullptr);
  EXPECT_TRUE(blockHolds(descriptorOf(HKEY_LOCAL_MACHINE, "Software\\Open"), "WD"));

  // A list too small for the entry takes none.
  ASSERT_TRUE(bound.InitializeAcl(acl, sizeof(ACL) + 4, ACL_REVISION_DS));
  PSID user = nullptr;
  ASSERT_TRUE(bound.AllocateAndInitializeSid(&world, 1, 0, 0, 0, 0, 0, 0, 0, 0, &user));
  EXPECT_FALSE(bound.AddAccessAllowedObjectAce(acl, ACL_REVISION_DS, 0, 1, nullptr, nullptr, user));
  EXPECT_EQ(GetLastError(), ERROR_ALLOTTED_SPACE_EXCEEDED);
  bound.FreeSid(user);

  ASSERT_EQ(CRegistry::SetValue("Software\\Kept", "v", "1", HKEY_LOCAL_MACHINE), 0u);
  const auto kept = descriptorOf(HKEY_LOCAL_MACHINE, "Software\\Kept");
  qv::platform::system_modules::setLibraryMissing("advapi32", true);
  EXPECT_EQ(CRegistry::SetDaclPermission("Software\\Kept", HKEY_LOCAL_MACHINE), 50u);
  qv::platform::system_modules::resetMissing();
  EXPECT_EQ(descriptorOf(HKEY_LOCAL_MACHINE, "Software\\Kept"), kept);
}

// GradientFill's neutral value: without Msimg32 it draws nothing and says so.
TEST(Registry, GradientFillWithoutItsLibraryGivesFalse) {
  qv::platform::ScopedMachine machine;
  qv::platform::system_modules::setLibraryMissing("msimg32", true);
  CAPIFunction api;
  api.LoadFunctions();
  qv::platform::system_modules::resetMissing();
  EXPECT_FALSE(api.IsBound("GradientFill"));
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateBitmap(4, 4, 1, 32, nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  const RECT all = {0, 0, 4, 4};
  HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
  FillRect(dc, &all, white);
  DeleteObject(white);
  TRIVERTEX vertices[2] = {{0, 0, 0, 0, 0, 0}, {4, 4, 0, 0, 0xFF00, 0}};
  GRADIENT_RECT span = {0, 1};
  EXPECT_FALSE(api.GradientFill(dc, vertices, 2, &span, 1, GRADIENT_FILL_RECT_H));
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(dc, 3, 3), RGB(255, 255, 255));
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
}

TEST(History, EntriesAndCreatedFolders) {
  qv::platform::ScopedMachine machine;
  SetInstallingHistoryKey("");
  EXPECT_FALSE(AddHistory("C:\\x", 0));
  const char* key = "Software\\Q\\Prog\\Installing\\InstHistory";
  SetInstallingHistoryKey(key);
  EXPECT_TRUE(AddHistory("C:\\a.txt", qv::setup::kHistoryFile));
  EXPECT_TRUE(AddHistory("C:\\b.txt", qv::setup::kHistoryFile));
  EXPECT_FALSE(AddHistory("C:\\c", 6));
  EXPECT_EQ(stringValue(HKEY_LOCAL_MACHINE, key, "File1"), "C:\\b.txt");
  DWORD files = 0;
  EXPECT_EQ(CRegistry::GetValue(key, "NumOfFiles", &files, HKEY_LOCAL_MACHINE), 0u);
  EXPECT_EQ(files, 2u);

  // A 32-bit installer on 64-bit Windows records system files where they went.
  qv::platform::system::OsProfile wow;
  wow.wow64 = true;
  qv::platform::system::setOsProfile(wow);
  const char* wowKey = "Software\\Q\\Wow\\InstHistory";
  EXPECT_TRUE(AddHistory("c:\\Windows\\System32\\qx.dll", qv::setup::kHistoryFile, wowKey));
  EXPECT_TRUE(AddHistory("c:\\Windows\\System32\\Q", qv::setup::kHistoryFolder, wowKey));
  qv::platform::system::resetOsProfile();
  EXPECT_EQ(stringValue(HKEY_LOCAL_MACHINE, wowKey, "File0"), "C:\\WINDOWS\\SYSWOW64\\QX.DLL");
  EXPECT_EQ(stringValue(HKEY_LOCAL_MACHINE, wowKey, "Dir0"), "c:\\Windows\\System32\\Q");

  ASSERT_TRUE(CreateDirectoryA("C:\\Prog", nullptr));
  EXPECT_TRUE(CreateDirectoryTree("C:\\Prog\\Q\\R", true));
  EXPECT_EQ(GetFileAttributesA("C:\\Prog\\Q\\R"), FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(stringValue(HKEY_LOCAL_MACHINE, key, "Dir0"), "C:\\Prog\\Q\\");
  EXPECT_EQ(stringValue(HKEY_LOCAL_MACHINE, key, "Dir1"), "C:\\Prog\\Q\\R\\");
  EXPECT_EQ(stringValue(HKEY_LOCAL_MACHINE, key, "Dir2"), "<missing>");
  EXPECT_FALSE(CreateDirectoryTree("", true));
  EXPECT_FALSE(CreateDirectoryTree("Q:\\nowhere\\x", false));
  SetInstallingHistoryKey("");
}

TEST(SetupFiles, DrivesFilesAndPruning) {
  qv::platform::ScopedMachine machine;
  ASSERT_TRUE(qv::platform::drives::addDrive('D', DRIVE_CDROM));
  qv::platform::drives::setProgramPath("D:\\Setup.exe");
  EXPECT_EQ(GetDriveKind(), 3);
  EXPECT_EQ(GetDriveKind("C:\\x"), 2);
  EXPECT_EQ(GetDriveKind("C:"), 0);
  EXPECT_EQ(GetDriveKind("Z:\\x"), 0);
  qv::platform::drives::setProgramPath(nullptr);

  machine.writeFile("C:\\Keep\\other.txt", "x");
  machine.writeFile("C:\\Keep\\A\\B\\f.txt", "x");
  EXPECT_TRUE(FileExists("C:\\Keep\\A\\B\\f.txt"));
  EXPECT_FALSE(FileExists("C:\\Keep\\none.txt"));
  EXPECT_TRUE(DeleteFileAndEmptyParents("C:\\Keep\\A\\B\\f.txt", false));
  EXPECT_EQ(GetFileAttributesA("C:\\Keep\\A"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetFileAttributesA("C:\\Keep"), FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_FALSE(DeleteFileAndEmptyParents("C:\\Keep\\A\\B\\f.txt", false));
  ASSERT_TRUE(CreateDirectoryTree("C:\\Empty\\X\\Y", false));
  EXPECT_TRUE(RemoveDirectoryAndEmptyParents("C:\\Empty\\X\\Y\\"));
  EXPECT_EQ(GetFileAttributesA("C:\\Empty"), INVALID_FILE_ATTRIBUTES);
  EXPECT_FALSE(RemoveDirectoryAndEmptyParents(""));

  EXPECT_FALSE(IsWindowsMe());
  ASSERT_EQ(CRegistry::SetValue("Software\\Microsoft\\Windows\\CurrentVersion", "VersionNumber", "4.90.3000",
                                HKEY_LOCAL_MACHINE),
            0u);
  EXPECT_TRUE(IsWindowsMe());
  char text[64];
  EXPECT_TRUE(GetSystemErrorText(5, text, sizeof text));
  EXPECT_STREQ(text, "Access is denied.\r\n");
}

std::tm fixedTime() {
  std::tm t{};
  t.tm_year = 2026 - 1900;
  t.tm_mon = 11;
  t.tm_mday = 14;
  t.tm_wday = 1;
  t.tm_hour = 14;
  t.tm_min = 3;
  t.tm_sec = 59;
  return t;
}

const char* const kHeader =
    "////////////////////////////////////////////////////////////\r\n"
    "//                                                        //\r\n"
    "// Quorvin Printer Installer Program                      //\r\n"
    "//                                                        //\r\n"
    "////////////////////////////////////////////////////////////\r\n"
    "\r\n"
    "Data : Monday, December 14, 2026\r\n"
    "\r\n"
    "\r\n";

TEST(Log, NamesHeaderAndLines) {
  qv::platform::ScopedMachine machine;
  ASSERT_TRUE(qv::platform::drives::addDrive('D', DRIVE_CDROM));
  qv::platform::drives::setProgramPath("D:\\Setup.exe");
  machine.writeFile("C:\\WINDOWS\\Temp\\Setup.exe.log", "old");
  machine.writeFile("C:\\WINDOWS\\Temp\\Setup.exe0.log", "old");
  {
    CLog log(fixedTime);
    ASSERT_TRUE(log.hasFile());
    log.Write("Start installation");
    log.WriteError(0, "Nothing wrong %d", 1);
    log.WriteError(80, "Copy %s", "a.txt");
    log.Write("%s", std::string(20000, 'x').c_str());
  }
  const std::string text = readHost(machine.hostPath("C:\\WINDOWS\\Temp\\Setup.exe1.log"));
  const std::string lines = std::string(kHeader) +
                            "[14.03.59]  Start installation\r\n"
                            "[14.03.59]  Nothing wrong 1\r\n"
                            "[14.03.59]  Copy a.txt\r\n"
                            "[14.03.59]  Error Code = 80 :The file already exists.\r\n \r\n";
  ASSERT_GE(text.size(), lines.size());
  EXPECT_EQ(text.substr(0, lines.size()), lines);
  // The long message is cut to the line buffer, not written past it.
  const std::string last = text.substr(lines.size());
  EXPECT_EQ(last.substr(0, 12), "[14.03.59]  ");
  EXPECT_EQ(last.size(), kLogLineBytes - 1 + 2);
  qv::platform::drives::setProgramPath(nullptr);
}

TEST(Log, FirstRunAndConcurrentWriters) {
  qv::platform::ScopedMachine machine;
  qv::platform::drives::setProgramPath("C:\\Setup.exe");
  constexpr int kThreads = 4;
  constexpr int kLines = 200;
  {
    CLog log(fixedTime);
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t)
      writers.emplace_back([&log, t] {
        for (int i = 0; i < kLines; ++i) log.Write("writer %d line %d", t, i);
      });
    for (auto& w : writers) w.join();
  }
  const std::string text = readHost(machine.hostPath("C:\\WINDOWS\\Temp\\Setup.exe.log"));
  ASSERT_EQ(text.substr(0, std::strlen(kHeader)), kHeader);
  size_t count = 0;
  for (size_t at = 0; (at = text.find("]  writer ", at)) != std::string::npos; ++at) ++count;
  EXPECT_EQ(count, size_t{kThreads * kLines});
  qv::platform::drives::setProgramPath(nullptr);
}

}  // namespace
}  // namespace registry_test
