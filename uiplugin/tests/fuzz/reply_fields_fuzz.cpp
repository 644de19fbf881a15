// Fuzz target of the printer's reply fields the UI plug-in stores: whatever
// the printer answers to the full status query through the monitor's pipe
// is merged into the per-printer store, and what the store then holds
// reads back as texts the option items have.
//
// Input: [model selector] then the reply packet.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "drvcommon/cartridge.h"
#include "drvcommon/pipe_client.h"
#include "drvcommon/printer_store.h"
#include "fuzz_check.h"
#include "models/ui_profile.h"
#include "platform/spooler.h"
#include "platform/machine/test_machine.h"
#include "support/scripted_pipe_server.h"
#include "support/test_machine_printers.h"
#include "uiplugin/maintenance_jobs.h"
#include "uiplugin/ui_module.h"
#include "sensed_values.h"

namespace {

namespace drv = qv::drv;

// The support library's test printer: local, bidirectional, "Daltrop QV Inkjet".
constexpr char16_t kPrinter[] = u"QV Printer";
constexpr char16_t kPort[] = u"USB001";
const qv::ModelId kModels[] = {qv::ModelId::kd, qv::ModelId::kf, qv::ModelId::rh, qv::ModelId::rj};

DWORD stored(LPCWSTR name, DWORD absent) {
  DWORD v = absent;
  drv::ReadPrinterValue(kPrinter, nullptr, name, &v);
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static qv::platform::ScopedMachine machine;
  static const bool added = (qv::drv::testing::addTestPrinter({}), true);
  (void)added;
  if (size == 0) return 0;
  const qv::ModelId id = kModels[data[0] % (sizeof kModels / sizeof kModels[0])];
  qv::ui::UiModule ui(qv::model(id), qv::uiRules(id));
  drv::WriteCartridgeTypes(kPrinter, nullptr, data[0] >> 4 & 7, data[0] >> 1 & 7);

  drv::testing::ScriptedPipeServer server(
      kPort, {drv::testing::pipeReply(drv::PIPE_OK_DATA, std::vector<BYTE>(data + 1, data + size))});
  QV_FUZZ_CHECK(server.listening());
  qv::ui::RefreshPrinterStatus(ui, kPrinter, nullptr);

  const UINT media = qv::ui::sensedMediaString(stored(u"MediaSensed", 0xFFFF));
  QV_FUZZ_CHECK(media == qv::ui::kStringUnknownValue ||
                (media >= qv::ui::kStringPlainPaper && media <= qv::ui::kStringPlainPaper + qv::ui::kHighestMediaValue));
  const UINT tray = qv::ui::inputTrayString(stored(u"InputTray", 0xFFFF));
  QV_FUZZ_CHECK(tray == qv::ui::kStringUnknownValue || (tray >= qv::ui::kStringPaperSource + qv::ui::kFirstTray &&
                                                         tray <= qv::ui::kStringPaperSource + qv::ui::kLastTray));
  LONG levels[drv::kMaxInkLevels] = {};
  drv::ReadInkLevels(ui.profile.cartridges(), kPrinter, nullptr, levels);
  return 0;
}
