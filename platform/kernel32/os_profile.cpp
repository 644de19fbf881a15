// The running Windows as the test machine describes it: the profile the
// version and process calls report.
#include "platform/system_info.h"

#include <mutex>

#include "machine/test_hooks.h"

namespace {

struct State {
  std::mutex mutex;
  qv::platform::system::OsProfile profile;
};

State& state() {
  static State s;
  return s;
}

}  // namespace

namespace qv::platform::system {
namespace {

void setOsProfile(const OsProfile& profile) {
  std::lock_guard lock(state().mutex);
  state().profile = profile;
}

[[maybe_unused]] const bool hooked = (hooks::testHooks().setOsProfile = &setOsProfile, true);

}  // namespace

OsProfile osProfile() {
  std::lock_guard lock(state().mutex);
  return state().profile;
}

}  // namespace qv::platform::system
