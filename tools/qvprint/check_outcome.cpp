#include "check_outcome.h"

#include <cstdio>
#include <mutex>
#include <set>

#include "drvcommon/printer_store.h"
#include "models/ui_profile.h"
#include "platform/machine/dialog_host.h"
#include "platform/process.h"

namespace qv::qvprint {

namespace dlg = platform::dialogs;

// The UI library's dialogs of the check (family A numbers, the models
// qvprint prints on).
constexpr WORD kSetupPrompt = 244;
constexpr WORD kCoverOpen = 264;
constexpr WORD kNotAttached = 267;
constexpr WORD kCommNotAvailable = 268;

struct CheckWatch::Seen {
  std::mutex m;
  std::set<WORD> dialogs;
  bool has(WORD id) {
    std::lock_guard l(m);
    return dialogs.count(id) != 0;
  }
};

namespace {

std::string hex(DWORD v) {
  char b[16];
  std::snprintf(b, sizeof b, "0x%08X", v);
  return b;
}

bool isSetup(const platform::process::Started& s) {
  return s.commandLine.find(u"OEMStartVendorSetup") != std::u16string::npos;
}

}  // namespace

CheckWatch::CheckWatch() : seen_(std::make_shared<Seen>()), startedBefore_(platform::process::started().size()) {
  dlg::loggedSince(0, &dialogsFrom_);
  // The observer may run on the UI library's dialog threads.
  dlg::setObserver([seen = seen_](const dlg::DialogView& view, const std::vector<uint8_t>&) {
    std::lock_guard l(seen->m);
    seen->dialogs.insert(view.dialogId);
  });
}

CheckWatch::~CheckWatch() { dlg::setObserver(nullptr); }

bool CheckWatch::dialogShown() const {
  std::lock_guard l(seen_->m);
  return !seen_->dialogs.empty();
}

std::optional<int64_t> CheckWatch::startedSetup() const {
  const std::vector<platform::process::Started> all = platform::process::started();
  for (size_t i = startedBefore_; i < all.size(); ++i)
    if (isSetup(all[i])) return all[i].processId;
  return std::nullopt;
}

std::string CheckWatch::refusal(const ModelDescriptor& model, const std::u16string& printer, const std::string& port,
                                DWORD lastError, const std::string& detail) const {
  const std::string m(model.prefix);
  std::string why;
  DWORD product = 0;
  const DWORD own = uiRules(model.id).deviceId;
  const bool stored = drv::ReadPrinterValue(printer.c_str(), nullptr, u"ProductIdentifier", &product) != 0;
  const std::string foreign = "the printer on port " + port + " is not a " + m +
                              " printer (it reports product identifier " + hex(product) + ", a " + m + " reports " +
                              hex(own) + "); the job was deleted";
  if (seen_->has(kNotAttached)) {
    why = foreign;
  } else if (startedSetup()) {
    why = "the cartridge setup was chosen at the first-print prompt and runs instead; the job was deleted, print "
          "the document again once the setup is done";
  } else if (seen_->has(kCoverOpen)) {
    why = "the printer's cover is open and printing was cancelled at its prompt; the job was deleted, close the "
          "cover and print again";
  } else if (seen_->has(kSetupPrompt)) {
    why = "the cartridge setup was chosen at the first-print prompt but could not be started; the job was deleted";
  } else if (stored && product != own) {
    why = foreign;
  } else if (lastError == 0) {
    // The prompt (the check's message box, or the monitor's dialog in the
    // spooler) is logged with who answered it; one nobody could answer
    // was never shown.
    dlg::Answerer answerer = dlg::Answerer::nobody;
    for (const dlg::LoggedDialog& d : dlg::loggedSince(dialogsFrom_, nullptr))
      if (d.dialogId == kCommNotAvailable || d.dialogId == dlg::kMessageBoxId) answerer = d.answerer;
    const std::string by = answerer == dlg::Answerer::nobody ? " (with nobody to answer it, it counts as Cancel)"
                           : answerer == dlg::Answerer::person ? " by the person"
                                                               : " by the dialog script";
    why = "the printer on port " + port +
          " does not answer and printing was cancelled at the \"Communication Not Available\" prompt" + by +
          "; the job was deleted";
  } else {
    return detail;
  }
  return "the document was not printed: " + why + " (" + detail + ")";
}

}  // namespace qv::qvprint
