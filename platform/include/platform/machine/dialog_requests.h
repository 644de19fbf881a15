// A module's request to run one of its own dialog templates. Until the
// window layer runs dialogs, a request is recorded here and ends as
// cancelled, so callers take their cancel path; tests and qvsheet watch the
// requests to see which dialog was asked for, with what.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/types.h"

namespace qv::platform::dialogs {

struct DialogRequest {
  HMODULE module = nullptr;
  WORD templateId = 0;
  bool hadOwner = false;
  std::vector<UINT> stringIds;  // the module's strings the dialog shows
  std::u16string text;          // its parameter text (a printer name)
};

// The dialog's end code: IDCANCEL (2) once recorded.
intptr_t requestDialog(const DialogRequest& request);

// While an object lives, the process's dialog requests are kept for it.
class DialogRequestWatch {
 public:
  DialogRequestWatch();
  ~DialogRequestWatch();
  DialogRequestWatch(const DialogRequestWatch&) = delete;
  DialogRequestWatch& operator=(const DialogRequestWatch&) = delete;

  std::vector<DialogRequest> requests() const;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace qv::platform::dialogs
