// Why the rendering library's check before the document refused it, in
// words for the user: watched while the document starts, by the dialogs
// the check showed in this process and the processes it started.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "models/model.h"
#include "platform/types.h"

namespace qv::qvprint {

class CheckWatch {
 public:
  // Watches this process's dialogs until the object goes.
  CheckWatch();
  ~CheckWatch();
  CheckWatch(const CheckWatch&) = delete;
  CheckWatch& operator=(const CheckWatch&) = delete;

  // The refusal of the document explained; `lastError` is the one the
  // plug-in left, `detail` the framework's own words, kept at the end.
  std::string refusal(const ModelDescriptor& model, const std::u16string& printer, const std::string& port,
                      DWORD lastError, const std::string& detail) const;

  // Whether the check has shown a dialog of this process.
  bool dialogShown() const;

  // The cartridge setup the check started in this run, by process id.
  std::optional<int64_t> startedSetup() const;

  struct Seen;

 private:
  std::shared_ptr<Seen> seen_;
  size_t startedBefore_ = 0;
  uint64_t dialogsFrom_ = 0;  // the machine's dialog log, where this run's begin
};

}  // namespace qv::qvprint
