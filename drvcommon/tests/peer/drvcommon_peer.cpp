// drvcommon_peer COMMAND ...: the other process of the cross-process tests,
// on the machine named by QV_MACHINE.
//   write-store PRINTER      the kf alignment defaults and ink totals 1, 11, 21 ...
//   add-ink PRINTER TIMES    adds 1 to LevelK TIMES times, each under the store lock
//   serve-pipe PORT          answers one transact request with a status reply
// Exit status 0 when everything worked.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "drvcommon/pipe_client.h"
#include "drvcommon/printer_store.h"
#include "drvcommon/store_lock.h"
#include "support/scripted_pipe_server.h"
#include "support/test_profiles.h"

namespace {

using namespace qv::drv;

std::u16string wide(const char* s) { return std::u16string(s, s + std::strlen(s)); }

int writeStore(const std::u16string& printer) {
  const auto kf = testing::kfProfile();
  std::array<LONG, kMaxInkLevels> levels{};
  for (size_t i = 0; i < levels.size(); ++i) levels[i] = static_cast<LONG>(i * 10 + 1);
  const bool ok = WriteDefaultAlignValues(kf, printer.c_str(), nullptr) &&
                  WriteInkLevels(cartridgeRulesFamilyA(), printer.c_str(), nullptr, levels.data());
  return ok ? 0 : 1;
}

int addInk(const std::u16string& printer, int times) {
  for (int i = 0; i < times; ++i) {
    PrinterStoreLock lock(printer.c_str(), nullptr);
    if (!lock.held()) return 1;
    std::array<LONG, kMaxInkLevels> levels{};
    if (!ReadInkLevels(cartridgeRulesFamilyA(), printer.c_str(), nullptr, levels.data())) return 1;
    ++levels[0];
    if (!WriteInkLevels(cartridgeRulesFamilyA(), printer.c_str(), nullptr, levels.data())) return 1;
  }
  return 0;
}

int servePipe(const std::u16string& port) {
  const testing::Bytes reply = {0xA5, 0x00, 0x0B, 0x40, 0xE0, 0x81, 0x00, 0xFF, 0x00, 0x01, 0x00, 0x11, 0x01, 0x04};
  testing::ScriptedPipeServer server(port, {testing::pipeReply(PIPE_OK_DATA, reply)});
  if (!server.listening()) return 1;
  std::printf("listening\n");
  std::fflush(stdout);
  return server.requests(1).size() == 1 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "write-store") == 0) return writeStore(wide(argv[2]));
  if (argc >= 4 && std::strcmp(argv[1], "add-ink") == 0) return addInk(wide(argv[2]), std::atoi(argv[3]));
  if (argc >= 3 && std::strcmp(argv[1], "serve-pipe") == 0) return servePipe(wide(argv[2]));
  std::fprintf(stderr, "usage: drvcommon_peer write-store PRINTER | add-ink PRINTER TIMES | serve-pipe PORT\n");
  return 2;
}
