#include "wizard_printer.h"

#include "drvcommon/bidi_session.h"
#include "drvcommon/spooler_info.h"

namespace qv::ui {
namespace {

const BYTE kFullStatusQuery[] = {3, 0x81, 0x00, 0xFF};
constexpr BYTE kRequestClass = drv::kClassHost | drv::kClassReplyExpected;

}  // namespace

bool talksThroughMonitor(const UiModule& ui, LPCWSTR printer) {
  if (!ui.profile.rules().hasFeatureSwitches) return drv::IsBidiUsable(printer, nullptr) != FALSE;
  return ui.profile.isFeatureSupported(FEATURE_BIDI) && drv::IsBidiEnabled(printer, nullptr);
}

WORD queryFullStatus(const UiModule& ui, LPCWSTR printer, drv::BidiPacket& reply, DWORD* result) {
  drv::BidiSession session(ui.handle);
  session.InitFromName(printer);
  drv::BidiPacket request;
  request.BuildHeader(kRequestClass, drv::kCommandAttributes, kFullStatusQuery);
  return session.Query(request, reply, result);
}

}  // namespace qv::ui
