// Command files come from the setup medium. The input is a command file:
// every line of it runs as a command line, and every section it has runs as
// a command section and as a registry, copy and delete section, on a
// machine of its own set up once with a minimal medium.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "engine/cmd_operator.h"
#include "engine/setup_env.h"
#include "engine/setup_globals.h"
#include "engine/setup_profile.h"
#include "fuzz_check.h"
#include "platform/file_ops.h"
#include "platform/files.h"
#include "platform/modules.h"
#include "platform/machine/test_machine.h"
#include "platform/testing/switches.h"

namespace {

constexpr const char* kCommandFile = "D:\\cmd.cmd";
// Enough to reach past the first lines and sections without making one
// input cost seconds.
constexpr size_t kMaxLines = 16;
constexpr size_t kMaxSections = 8;
constexpr const char* kSectionCommands[] = {"CT_COMMAND", "CT_ADDREG", "CT_DELREG", "CT_COPY_FILE", "CT_DELETE_FILE"};

struct Setup {
  qv::platform::ScopedMachine machine;
  std::unique_ptr<CSetupApp> app;
  std::unique_ptr<CCmdOperator> op;

  Setup() {
    qv::platform::drives::addDrive('D', DRIVE_CDROM);
    machine.writeFile("D:\\Setup.dat",
                      "[INSTALLER_FILE_INFO]\r\nCOMMAND_FILE = .\\cmd.cmd\r\nCONFIGURE_FILE = .\\cfg.ssi\r\n"
                      "[PROGRAM_INFO]\r\nMFG = Quorvin\r\nMDL = KD\r\nVIDPID = VID_2F1A&PID_0107\r\n");
    machine.writeFile("D:\\cfg.ssi", "[MAIN_WIN]\r\n");
    machine.writeFile(kCommandFile, "");
    qv::platform::drives::setProgramPath("D:\\Setup.exe");
    // Without its temporary folder the log has no file: a long run would
    // otherwise fill the disk with log lines.
    const std::string temp = machine.hostPath("C:\\WINDOWS\\Temp");
    std::filesystem::remove_all(temp);
    app = std::make_unique<CSetupApp>();
    app->silent = true;
    GetSetupEnv().Init();
    std::filesystem::create_directories(temp);
    op = std::make_unique<CCmdOperator>();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Setup setup;
  const std::string input(reinterpret_cast<const char*>(data), size);
  setup.machine.writeFile(kCommandFile, input);
  CSetupProfile& commands = GetCommandProfile();
  QV_FUZZ_CHECK(commands.Reload(kCommandFile));

  size_t lines = 0;
  for (size_t pos = 0; pos < input.size() && lines < kMaxLines; ++lines) {
    const size_t end = input.find_first_of("\r\n", pos);
    const std::string line = input.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    setup.op->ExecuteLine(line.c_str());
    if (end == std::string::npos) break;
    pos = end + 1;
  }
  std::string names;
  if (commands.GetSectionName(names)) {
    size_t sections = 0;
    for (size_t pos = 0; pos < names.size() && sections < kMaxSections; ++sections) {
      const size_t end = names.find(' ', pos);
      const std::string section = names.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
      for (const char* type : kSectionCommands) SendCommand(type, section.c_str());
      if (end == std::string::npos) break;
      pos = end + 1;
    }
  }
  return 0;
}
