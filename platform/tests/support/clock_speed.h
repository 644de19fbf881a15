// Runs this process's clock at another speed for a scope. With a machine
// chosen, the machine's shared clock follows, and so do the helpers started
// meanwhile (they inherit QV_CLOCK_SPEED): a wait of the test then reads the
// clock its helpers run on.
#pragma once

#include "platform/machine/clock.h"

namespace qv::platform::testing {

class ScopedClockSpeed {
 public:
  explicit ScopedClockSpeed(double factor) : before_(clock::speed()) { clock::setSpeed(factor); }
  ~ScopedClockSpeed() { clock::setSpeed(before_); }
  ScopedClockSpeed(const ScopedClockSpeed&) = delete;
  ScopedClockSpeed& operator=(const ScopedClockSpeed&) = delete;

 private:
  double before_;
};

}  // namespace qv::platform::testing
