// qvprint's steps report through the picture library's result type.
#pragma once

#include "picture/expected.h"

namespace qv::qvprint {

using picture::Error;
using picture::Expected;
using picture::Status;

}  // namespace qv::qvprint
