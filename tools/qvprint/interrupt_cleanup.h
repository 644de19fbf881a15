// A partial file that must not outlive an interrupted run: while an object
// of this class lives, SIGINT or SIGTERM removes its file before the signal
// ends the process as it would have.
#pragma once

#include <string>

namespace qv::qvprint {

class RemoveOnInterrupt {
 public:
  // At most kMaxRemovedOnInterrupt files are watched at once; more are not
  // watched (and removed only by their owners, as on a normal exit).
  explicit RemoveOnInterrupt(const std::string& path);
  ~RemoveOnInterrupt();
  RemoveOnInterrupt(const RemoveOnInterrupt&) = delete;
  RemoveOnInterrupt& operator=(const RemoveOnInterrupt&) = delete;

 private:
  int slot_ = -1;
};

inline constexpr int kMaxRemovedOnInterrupt = 4;

}  // namespace qv::qvprint
