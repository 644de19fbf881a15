// Fuzz target of the setup data file and the INF files its items name, as
// they come on a medium. The input is the data file and, after each NUL
// byte, the next INF file: "D:\a.inf", then "D:\b.inf". Every run starts the
// setup context on the data file, loads its items and item types, resolves
// each item's INF class and writes every item record, as a setup does before
// it installs.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "engine/cmd_operator.h"
#include "engine/item.h"
#include "engine/registry_utils.h"
#include "engine/setup_env.h"
#include "engine/setup_globals.h"
#include "fuzz_check.h"
#include "platform/files.h"
#include "platform/machine/test_machine.h"

namespace {

constexpr const char* kDataFile = "D:\\Setup.dat";
constexpr const char* kInfFiles[] = {"D:\\a.inf", "D:\\b.inf"};

struct Medium {
  qv::platform::ScopedMachine machine;

  Medium() {
    qv::platform::drives::addDrive('D', DRIVE_CDROM);
    // The installer an item type may name, and a command file of no sections.
    machine.writeFile("D:\\inst.exe", "MZ");
    machine.writeFile("D:\\cmd.cmd", "");
    machine.writeFile("D:\\cfg.ssi", "[MAIN_WIN]\r\n");
    qv::platform::drives::setProgramPath("D:\\Setup.exe");
    // Without its temporary folder the log has no file: a long run would
    // otherwise fill the disk with log lines.
    std::filesystem::remove_all(machine.hostPath("C:\\WINDOWS\\Temp"));
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Medium medium;
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  const size_t cut = rest.find('\0');
  medium.machine.writeFile(kDataFile, rest.substr(0, cut));
  rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
  for (const char* inf : kInfFiles) {
    const size_t end = rest.find('\0');
    medium.machine.writeFile(inf, rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }

  CSetupApp app;
  app.silent = true;
  if (!GetSetupEnv().Init()) return 0;
  CCmdOperator op;
  CItem& items = GetItems();
  items.LoadItems(nullptr);
  for (int i = 0; i < items.GetItemCount(); ++i) {
    ITEM_RECORD* r = items.GetItem(i);
    QV_FUZZ_CHECK(r != nullptr);
    r->checked = 1;
    items.VerifyUninstallItem(*r, 1);
    items.GetItemCheckType(i, false);
  }
  items.WriteItemInfo();
  // The records go with the run, so the registry does not grow over a long one.
  CRegistry::DeleteKey(GetInstallingKey().c_str(), false, HKEY_LOCAL_MACHINE);
  return 0;
}
