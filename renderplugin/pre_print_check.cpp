// The checks before a document is rendered: the printer's state through the
// monitor's pipe (and the exchange of host and printer values it carries),
// a foreign model, a silent printer, an open cover, and the first-use setup.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "drvcommon/bidi_session.h"
#include "drvcommon/oem_ini.h"
#include "drvcommon/printer_store.h"
#include "drvcommon/spooler_info.h"
#include "drvcommon/store_lock.h"
#include "platform/dialogs.h"
#include "platform/handles.h"
#include "platform/lasterror.h"
#include "platform/modules.h"
#include "platform/process.h"
#include "platform/spooler.h"
#include "render_device.h"
#include "ui_profile_link.h"

namespace qv::render {
namespace {

constexpr DWORD kFeatureFifthAlignValue = 4;
constexpr DWORD kFeatureMediaTrays = 8;
constexpr DWORD kFeaturePrinterCapacity = 15;

constexpr DWORD kResultRequestFailed = 1010;
constexpr DWORD kResultNoReply = 1011;
constexpr DWORD kStatusCoverOpen = 4;
constexpr DWORD kNotStored = 0xFFFFFFFF;
constexpr DWORD kAbsentShort = 0xFFFF;
constexpr int kHostValueAttempts = 3;
constexpr UINT kStringNoCommunication = 87;
constexpr UINT kStringCannotCommunicate = 88;
constexpr DWORD kSetupCreationFlags = NORMAL_PRIORITY_CLASS | DETACHED_PROCESS;


// Attribute ids of the printer's state.
enum Attribute : WORD {
  kPrinterStatus = 17,
  kAlertStatus = 18,
  kProductId = 19,
  kWantsHostValues = 20,
  kLeftCodeSet = 256,
  kLeftCode = 257,
  kLeftAlignNeed = 258,
  kLeftAlignNeedCapacity = 260,
  kRightCodeSet = 512,
  kRightCode = 513,
  kRightAlignNeed = 514,
  kRightAlignNeedCapacity = 516,
  kAlignCmyk0 = 768,
  kAlignCmyk1 = 769,
  kAlignMonoBidi = 772,
  kAlignColourBidi = 773,
  kAlignPhoto0 = 800,
  kAlignAlt0 = 804,
  kAlignCmykFifth = 898,
  kBlackTotal = 1024,
  kCyanTotal = 1025,
  kMagentaTotal = 1026,
  kYellowTotal = 1027,
  kPhotoKTotal = 1028,
  kPhotoCTotal = 1029,
  kPhotoMTotal = 1030,
  kAltCyanTotal = 1031,
  kAltMagentaTotal = 1032,
  kAltYellowTotal = 1033,
  kBlackCapacity = 1044,
  kDeviceIdString = 1280,
  kMediaTray1 = 1282,
  kMediaTray2 = 1283,
  kInputTray = 1284,
};

const BYTE kStatusQuery[] = {3, 0x81, 0x00, 0xFF};
const BYTE kSetRequest[] = {3, 0x81, 0x00, 0x01};

// The alignment attributes of a combination, position by position, and the
// ink totals (indexes into InkLevels) its cartridges report.
struct ComboFields {
  std::vector<WORD> alignment;
  std::vector<std::pair<WORD, int>> ink;
};

ComboFields comboFields(const RenderModule& m, DWORD combination, const InkSlots& s) {
  const bool familyA = m.rules.featureSwitches;
  const std::vector<std::pair<WORD, int>> colours{{kCyanTotal, s.cyan}, {kMagentaTotal, s.magenta},
                                                  {kYellowTotal, s.yellow}};
  switch (combination) {
    case drv::kComboCMY:
      return {{static_cast<WORD>(familyA ? kAlignColourBidi : kAlignMonoBidi)}, colours};
    case drv::kComboCMYK: {
      ComboFields f{{kAlignCmyk0, kAlignCmyk1, kAlignMonoBidi, kAlignColourBidi}, {{kBlackTotal, s.black}}};
      f.ink.insert(f.ink.end(), colours.begin(), colours.end());
      if (!familyA || feature(m, kFeatureFifthAlignValue)) f.alignment.push_back(kAlignCmykFifth);
      return f;
    }
    case drv::kComboCMYKcm: {
      ComboFields f{{kAlignPhoto0, kAlignPhoto0 + 1, kAlignPhoto0 + 2, kAlignPhoto0 + 3}, colours};
      f.ink.insert(f.ink.end(), {{kPhotoKTotal, s.photoK}, {kPhotoCTotal, s.photoC}, {kPhotoMTotal, s.photoM}});
      return f;
    }
    case drv::kComboAltCMYK:
      return {{kAlignAlt0, kAlignAlt0 + 1, kAlignAlt0 + 2},
              {{kBlackTotal, s.black}, {kAltCyanTotal, s.altC}, {kAltMagentaTotal, s.altM}, {kAltYellowTotal, s.altY}}};
    default:
      return {{kAlignMonoBidi}, {{kBlackTotal, s.black}}};
  }
}

DWORD field(const drv::BidiPacket& reply, WORD id, DWORD absent) { return reply.GetFieldValue(id, absent); }
bool present(const drv::BidiPacket& reply, WORD id) { return field(reply, id, kNotStored) != kNotStored; }

DWORD readValue(HANDLE printer, LPCWSTR name, DWORD absent) {
  DWORD v = 0;
  return drv::ReadPrinterValue(nullptr, printer, name, &v) ? v : absent;
}

// The ink total a field carries: family B sends, per colour, the larger of
// its standard and high-yield totals.
DWORD inkFieldValue(const RenderModule& m, const LONG* levels, const InkSlots& s, int slot) {
  if (slot < 0) return 0;
  if (m.rules.featureSwitches || slot >= s.photoK) return static_cast<DWORD>(levels[slot]);
  const int standard = slot % 2 == 0 ? slot : slot - 1;
  return std::max(static_cast<DWORD>(levels[standard]), static_cast<DWORD>(levels[standard + 1]));
}

struct Query {
  RenderModule& m;
  HANDLE printer;
  drv::BidiSession session;
  drv::BidiPacket reply;
  DWORD* result;

  WORD statusQuery() {
    drv::BidiPacket request;
    request.BuildHeader(drv::kClassHost, drv::kCommandAttributes, kStatusQuery);
    reply.Clear();
    return session.Query(request, reply, result);
  }
  bool set(const std::vector<drv::BidiField>& fields) {
    drv::BidiPacket request;
    request.BuildHeader(drv::kClassHost, drv::kCommandAttributes, kSetRequest);
    if (!request.AppendFields(fields.data(), fields.size())) return false;
    drv::BidiPacket answer;
    DWORD code = 0;
    return session.Transact(request, answer, &code) == TRUE;
  }
};

// Sends the host's alignment values, ink totals and cartridge codes; true
// when every exchange succeeded.
bool sendHostValues(Query& q, DWORD combination, DWORD left, DWORD right, bool wantsValues,
                    const drv::ModelProfileLink& link) {
  const RenderModule& m = q.m;
  const drv::CartridgeRules& rules = link.cartridges();
  LONG values[drv::kMaxAlignValues] = {};
  LONG levels[drv::kMaxInkLevels] = {};
  drv::ReadAlignValues(link, nullptr, q.printer, values);
  drv::ReadInkLevels(rules, nullptr, q.printer, levels);
  DWORD stored = 0;
  const DWORD count = drv::GetAlignValueCount(link, left, right, &stored);
  const InkSlots s = slotsFor(rules, left, right);
  const ComboFields f = comboFields(m, combination, s);
  std::vector<drv::BidiField> alignment;
  for (size_t i = 0; i < f.alignment.size(); ++i) {
    // A position past the combination's stored values (the fifth CMYK value
    // of a four-value model) carries 0.
    const DWORD v = i < count ? static_cast<DWORD>(values[i]) & 0xFF : 0;
    alignment.push_back(drv::BidiField::number(f.alignment[i], 1, v));
  }
  std::vector<drv::BidiField> ink;
  for (const auto& [id, slot] : f.ink) ink.push_back(drv::BidiField::number(id, 4, inkFieldValue(m, levels, s, slot)));
  const std::vector<drv::BidiField> codes{
      drv::BidiField::number(kLeftCodeSet, 1, drv::CartridgeTypeToCode(rules, left)),
      drv::BidiField::number(kRightCodeSet, 1, drv::CartridgeTypeToCode(rules, right))};
  if (!q.set(alignment) || !q.set(ink) || !q.set(codes)) return false;
  if (wantsValues && !q.set({drv::BidiField::number(kWantsHostValues, 1, 0)})) return false;
  return true;
}

// The printer's values into the store. Fields the reply lacks keep what
// the store holds; the read-modify-write runs under the store's lock.
void storeReply(const RenderModule& m, HANDLE printer, const drv::BidiPacket& reply,
                const drv::ModelProfileLink& link) {
  const bool familyA = m.rules.featureSwitches;
  const drv::CartridgeRules& rules = link.cartridges();
  drv::PrinterStoreLock lock(nullptr, printer);
  if (!familyA) drv::WritePrinterValue(nullptr, printer, u"PrinterStatus", field(reply, kPrinterStatus, 0));
  drv::WritePrinterValue(nullptr, printer, u"PrinterAlertStatus", field(reply, kAlertStatus, 0));

  LONG values[drv::kMaxAlignValues] = {};
  LONG levels[drv::kMaxInkLevels] = {};
  DWORD left = 0;
  DWORD right = 0;
  drv::ReadAlignValues(link, nullptr, printer, values);
  drv::ReadInkLevels(rules, nullptr, printer, levels);
  drv::ReadCartridgeTypes(nullptr, printer, &left, &right);
  DWORD combination = 0;
  drv::GetAlignValueCount(link, left, right, &combination);
  const InkSlots s = slotsFor(rules, left, right);
  ComboFields f = comboFields(m, combination, s);
  if (combination == drv::kComboCMYK && familyA)
    f.alignment = {kAlignCmyk0, kAlignCmyk1, kAlignMonoBidi, kAlignColourBidi, kAlignCmykFifth};
  for (size_t i = 0; i < f.alignment.size() && i < drv::kMaxAlignValues; ++i)
    values[i] = static_cast<LONG>(field(reply, f.alignment[i], static_cast<DWORD>(values[i])));
  for (const auto& [id, slot] : f.ink)
    if (slot >= 0) levels[slot] = static_cast<LONG>(field(reply, id, static_cast<DWORD>(levels[slot])));

  drv::WritePrinterValue(nullptr, printer, u"CartPhyFirst", field(reply, kLeftCode, 0));
  drv::WritePrinterValue(nullptr, printer, u"CartPhySecond", field(reply, kRightCode, 0));
  const bool capacity = familyA && feature(m, kFeaturePrinterCapacity);
  if (capacity)
    drv::WriteCartridgeCodes(rules, nullptr, printer, field(reply, kLeftCode, 0), field(reply, kRightCode, 0));

  DWORD need = 0;
  drv::ReadAlignNeed(nullptr, printer, &need);
  drv::WriteAlignValues(link, nullptr, printer, values);
  drv::WriteInkLevels(rules, nullptr, printer, levels);
  const bool reported = capacity ? field(reply, kLeftAlignNeedCapacity, 0) || field(reply, kRightAlignNeedCapacity, 0)
                                 : field(reply, kLeftAlignNeed, 0) || field(reply, kRightAlignNeed, 0);
  drv::WriteAlignNeed(nullptr, printer, need != 0 || reported ? 1 : 0);

  if (!familyA) {
    if (present(reply, kMediaTray1) && field(reply, kMediaTray1, 0) != kAbsentShort)
      drv::WritePrinterValue(nullptr, printer, u"MediaSensed", field(reply, kMediaTray1, 0));
    if (present(reply, kInputTray) && field(reply, kInputTray, 0) != kAbsentShort)
      drv::WritePrinterValue(nullptr, printer, u"InputTray", field(reply, kInputTray, 0));
    return;
  }
  if (feature(m, kFeatureMediaTrays)) {
    drv::WritePrinterValue(nullptr, printer, u"MediaSensedTray1", field(reply, kMediaTray1, kAbsentShort));
    drv::WritePrinterValue(nullptr, printer, u"MediaSensedTray2", field(reply, kMediaTray2, kAbsentShort));
  } else {
    drv::WritePrinterValue(nullptr, printer, u"MediaSensed", field(reply, kMediaTray1, kAbsentShort));
  }
  if (const DWORD tray = field(reply, kInputTray, kAbsentShort); tray != kAbsentShort)
    drv::WritePrinterValue(nullptr, printer, u"InputTray", tray);
  if (const DWORD id = field(reply, kDeviceIdString, kAbsentShort); id != kAbsentShort)
    drv::WritePrinterValue(nullptr, printer, u"PrinterDeviceID", id);
  if (capacity) {
    const WCHAR* names[] = {u"MaxBlackCapacity", u"MaxColorCapacity", u"MaxAltColorCapacity"};
    for (WORD i = 0; i < 3; ++i)
      drv::WritePrinterValue(nullptr, printer, names[i], field(reply, static_cast<WORD>(kBlackCapacity + i), 0));
  }
}

}  // namespace

BOOL QueryPrinterStatus(RenderModule& m, LPCWSTR name, HANDLE printer, DWORD* result) {
  DWORD ignored = 0;
  if (result == nullptr) result = &ignored;
  *result = 0;
  const bool familyA = m.rules.featureSwitches;
  UiProfileLink link(m);
  const drv::CartridgeRules& rules = link.cartridges();
  Query q{m, printer, drv::BidiSession(m.handle), {}, result};
  if (name != nullptr)
    q.session.InitFromName(name);
  else
    q.session.InitFromHandle(printer);

  const DWORD useDefaults = readValue(printer, u"UseDefaultValues", 0);
  if (q.statusQuery() == 0) return FALSE;

  if (familyA) {
    if (present(q.reply, kProductId))
      drv::WritePrinterValue(nullptr, printer, u"ProductIdentifier", field(q.reply, kProductId, 0));
    drv::WritePrinterValue(nullptr, printer, u"PrinterStatus", field(q.reply, kPrinterStatus, 0));
    const DWORD deviceId = m.ui.getDeviceId != nullptr ? m.ui.getDeviceId() : 0;
    const DWORD stored = readValue(printer, u"ProductIdentifier", kNotStored);
    if (stored != kNotStored && stored != deviceId) return FALSE;
  }

  DWORD left = 0;
  DWORD right = 0;
  if (useDefaults == 0) {
    left = drv::CartridgeCodeToType(rules, field(q.reply, kLeftCode, 0));
    right = drv::CartridgeCodeToType(rules, field(q.reply, kRightCode, 0));
  } else if (!drv::ReadCartridgeTypes(nullptr, printer, &left, &right)) {
    return FALSE;
  }
  DWORD combination = 0;
  drv::GetAlignValueCount(link, left, right, &combination);

  const bool wantsValues = field(q.reply, kWantsHostValues, 1) != 0;
  const bool sends = familyA ? !feature(m, kFeaturePrinterCapacity) : true;
  if (wantsValues || useDefaults != 0 || !familyA) {
    bool sent = false;
    for (int attempt = 0; sends && attempt < kHostValueAttempts && !sent; ++attempt)
      sent = sendHostValues(q, combination, left, right, wantsValues, link);
    // The host's values stay the ones to send until the printer took them.
    if (sent || !sends) drv::WritePrinterValue(nullptr, printer, u"UseDefaultValues", 0);
    if (wantsValues) drv::WriteAlignNeed(nullptr, printer, 1);
    if (sent && q.statusQuery() == 0) return FALSE;
  }

  storeReply(m, printer, q.reply, link);
  return TRUE;
}

namespace {

// The first-use setup line: the stand-in and the UI library named by the
// model, the printer's name quoted. A name that a quote or a control
// character would break out of starts nothing.
bool setupCommandLine(const RenderModule& m, std::u16string_view printer, std::u16string* line) {
  for (char16_t c : printer)
    if (c == u'"' || c < 0x20 || c == 0x7F) return false;
  *line = u"rundll32 " + UiProfileLink::prefix(m) + u"ui.dll, OEMStartVendorSetup \"" + std::u16string(printer) + u"\"";
  return true;
}

// The model's UI library, bound once for the module's life: its strings
// for the communication box and its dialogs' resources (loading it runs
// its entry point, which the library linked by name otherwise misses). A
// Retry loop neither loads it again nor leaks it.
HMODULE uiLibrary(RenderModule& m) {
  if (const HMODULE bound = m.uiLibrary.load()) return bound;
  const HMODULE loaded = LoadLibraryW((UiProfileLink::prefix(m) + u"ui.dll").c_str());
  HMODULE expected = nullptr;
  if (loaded != nullptr && !m.uiLibrary.compare_exchange_strong(expected, loaded)) {
    FreeLibrary(loaded);  // another thread bound it first
    return expected;
  }
  return loaded;
}

std::u16string loadString(HMODULE module, UINT id) {
  std::array<WCHAR, 512> text{};
  const INT n = module ? LoadStringW(module, id, text.data(), static_cast<INT>(text.size())) : 0;
  return n > 0 ? std::u16string(text.data(), static_cast<size_t>(n)) : std::u16string();
}

}  // namespace

void releaseUiLibrary(RenderModule& module) {
  if (const HMODULE bound = module.uiLibrary.exchange(nullptr)) FreeLibrary(bound);
}

namespace {

// Family A's checks of a local bidirectional printer: true to go on.
bool checkBidiPrinter(RenderModule& m, RenderDevice& d, HANDLE printer, const std::u16string& name) {
  DWORD code = 0;
  while (QueryPrinterStatus(m, nullptr, printer, &code) == 0 &&
         (code == kResultRequestFailed || code == kResultNoReply)) {
    HMODULE strings = uiLibrary(m);
    const std::u16string text =
        loadString(strings, kStringNoCommunication) + u"\n" + loadString(strings, kStringCannotCommunicate);
    if (MessageBoxW(nullptr, text.c_str(), name.c_str(), MB_RETRYCANCEL) != IDRETRY) {
      deleteJob(printer, d.jobId);
      SetLastError(0);
      return false;
    }
  }
  const DWORD product = readValue(printer, u"ProductIdentifier", kNotStored);
  const DWORD deviceId = m.ui.getDeviceId != nullptr ? m.ui.getDeviceId() : 0;
  if (product != kNotStored && product != deviceId) {
    deleteJob(printer, d.jobId);
    if (m.ui.printerNotAttachedDialog != nullptr) m.ui.printerNotAttachedDialog(nullptr, name.c_str());
    return false;
  }
  DWORD status = readValue(printer, u"PrinterStatus", 0);
  if (status != kStatusCoverOpen || m.ui.coverOpenDialog == nullptr) return true;
  bool retried = false;
  for (;;) {
    const INT answer = m.ui.coverOpenDialog(nullptr, name.c_str());
    DWORD value = drv::kNoFieldValue;
    drv::QueryStatusField(m.handle, name.c_str(), nullptr, kPrinterStatus, &value);
    status = value;
    if (answer == IDCANCEL) {
      deleteJob(printer, d.jobId);
      drv::WritePrinterValue(nullptr, printer, u"PrinterStatus", 0);
      return false;
    }
    if (answer == IDOK) {
      retried = true;
      if (status == kStatusCoverOpen) continue;
      drv::WritePrinterValue(nullptr, printer, u"PrinterStatus", 0);
      return true;
    }
    // A dialog that could not be shown asks nobody: showing it again
    // would loop without a user, so the job goes on.
    if (answer < 0) return true;
    if (!(retried && status == kStatusCoverOpen)) return true;
  }
}

}  // namespace

BOOL RunCommandLine(const std::u16string& commandLine, BOOL wait) {
  std::u16string line = commandLine;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = static_cast<WORD>(SW_SHOWNA);
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, kSetupCreationFlags, nullptr, nullptr, &startup,
                      &info))
    return FALSE;
  if (wait) WaitForSingleObject(info.hProcess, INFINITE);
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  return TRUE;
}

BOOL PrePrintCheck(DEVOBJ* devobj, RenderDevice& d) {
  RenderModule& m = *d.module;
  uiLibrary(m);
  const HANDLE printer = devobj->hPrinter;
  const auto info = drv::GetPrinterInfo2(nullptr, printer);
  if (drv::IsRemotePrinter(nullptr, printer)) return TRUE;
  const std::u16string name = info && info->pPrinterName != nullptr ? info->pPrinterName : u"";
  const bool network = drv::IsNetworkPort(nullptr, printer) != 0;
  const bool familyA = m.rules.featureSwitches;
  const bool bidi = familyA ? drv::IsBidiEnabled(nullptr, printer) != 0 : drv::IsBidiUsable(nullptr, printer) != 0;
  if (bidi && !network) {
    if (!familyA) {
      DWORD code = 0;
      QueryPrinterStatus(m, nullptr, printer, &code);
    } else if (feature(m, kFeatureBidi) && !checkBidiPrinter(m, d, printer, name)) {
      return FALSE;
    }
  }

  UiProfileLink link(m);
  if (drv::ReadOptionsFlag(link, name.c_str(), u"PostInstallDialogs", 0) != 0) return TRUE;
  DWORD need = 0;
  drv::ReadAlignNeed(nullptr, printer, &need);
  if (need == 0 || network || m.ui.preInstall == nullptr || m.ui.preInstall(name.c_str()) != 1) return TRUE;
  // The prompt found the printer not ready and the user cancelled at its
  // open cover: no setup starts and no job is paused for one; StartDoc
  // refuses this document on the flag and clears it.
  if (familyA && bidi && readValue(printer, u"PrinterState", 0) == 1) return TRUE;
  // The user chose the setup: this document does not print.
  if (!familyA) {
    deleteJob(printer, d.jobId, JOB_CONTROL_CANCEL);
  } else {
    deleteJob(printer, d.jobId);
    if (bidi && !drv::PauseResumeJobs(name.c_str(), drv::kPauseJobs)) return FALSE;
  }
  std::u16string line;
  const bool started = setupCommandLine(m, name, &line) && RunCommandLine(line, FALSE);
  // Without the setup nothing would resume the jobs just paused.
  if (!started && familyA && bidi) drv::PauseResumeJobs(name.c_str(), drv::kResumeJobs);
  return FALSE;
}

}  // namespace qv::render
