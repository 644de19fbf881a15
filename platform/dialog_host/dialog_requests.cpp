#include "platform/machine/dialog_requests.h"

#include <algorithm>
#include <mutex>

#include "platform/dialogs.h"

namespace qv::platform::dialogs {

struct DialogRequestWatch::State {
  std::vector<DialogRequest> requests;
};

namespace {

struct Watches {
  std::mutex mutex;
  std::vector<std::shared_ptr<DialogRequestWatch::State>> live;
};

Watches& watches() {
  static Watches w;
  return w;
}

}  // namespace

intptr_t requestDialog(const DialogRequest& request) {
  std::lock_guard lock(watches().mutex);
  for (auto& w : watches().live) w->requests.push_back(request);
  return IDCANCEL;
}

DialogRequestWatch::DialogRequestWatch() : state_(std::make_shared<State>()) {
  std::lock_guard lock(watches().mutex);
  watches().live.push_back(state_);
}

DialogRequestWatch::~DialogRequestWatch() {
  std::lock_guard lock(watches().mutex);
  auto& live = watches().live;
  live.erase(std::remove(live.begin(), live.end(), state_), live.end());
}

std::vector<DialogRequest> DialogRequestWatch::requests() const {
  std::lock_guard lock(watches().mutex);
  return state_->requests;
}

}  // namespace qv::platform::dialogs
