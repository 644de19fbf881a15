// The environment the e2e tests start the hosts in: a fast clock and this
// build's drivers.
#pragma once

#include <string>
#include <vector>

namespace qv::qvprint::test {

inline const std::vector<std::string> kFastClock{"QV_CLOCK_SPEED=10", "QV_DRIVER_DIR=" QV_DRIVER_DIR};

}  // namespace qv::qvprint::test
