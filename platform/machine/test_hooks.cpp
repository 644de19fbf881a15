// The table the test library calls the product library's switches through.
#include "machine/test_hooks.h"

namespace qv::platform::hooks {

TestHooks& testHooks() {
  static TestHooks table;
  return table;
}

}  // namespace qv::platform::hooks
