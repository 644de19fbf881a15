// Opening the machine's database leaves the process's umask alone: it is
// the whole process's, and other threads create files meanwhile (qvprint
// makes its output while the database opens on a thread of its own), which
// a passing change would make private. This program counts every umask
// call the platform makes, hence a program of its own.
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>

#include "platform/machine/database_open.h"
#include "platform/machine/test_machine.h"

namespace {
std::atomic<int> gUmaskCalls{0};
}  // namespace

extern "C" mode_t umask(mode_t mask) {
  ++gUmaskCalls;
  return static_cast<mode_t>(::syscall(SYS_umask, mask));
}

namespace qv::platform {
namespace {

TEST(MachineDatabase, OpensPrivateWithoutTouchingTheUmask) {
  ScopedMachine machine;
  const int before = gUmaskCalls.load();
  ASSERT_TRUE(db::openNow());
  EXPECT_EQ(gUmaskCalls.load(), before);
  struct stat st {};
  ASSERT_EQ(::stat((machine.root() + "/machine.db").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

}  // namespace
}  // namespace qv::platform
