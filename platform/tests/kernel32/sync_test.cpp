// Named mutexes within one process, and the interlocked counters.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/handles.h"
#include "platform/lasterror.h"
#include "platform/sync.h"
#include "platform/machine/test_machine.h"

namespace qv::platform {
namespace {

class Mutex : public ::testing::Test {
 protected:
  ScopedMachine machine;
};

TEST_F(Mutex, OwnerMayTakeItAgainAndOthersWait) {
  HANDLE a = CreateMutexW(nullptr, FALSE, u"QvStore");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  HANDLE b = CreateMutexW(nullptr, FALSE, u"QvStore");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_EQ(WaitForSingleObject(a, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_OBJECT_0) << "the same mutex, owned by this thread";
  std::atomic<DWORD> other{0};
  std::thread t([&] { other = WaitForSingleObject(b, 30); });
  t.join();
  EXPECT_EQ(other.load(), WAIT_TIMEOUT);
  EXPECT_TRUE(ReleaseMutex(a));
  EXPECT_TRUE(ReleaseMutex(b));
  EXPECT_FALSE(ReleaseMutex(a));
  EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);
  std::thread t2([&] {
    other = WaitForSingleObject(b, 1000);
    ReleaseMutex(b);
  });
  t2.join();
  EXPECT_EQ(other.load(), WAIT_OBJECT_0);
  EXPECT_TRUE(CloseHandle(a));
  EXPECT_TRUE(CloseHandle(b));
  EXPECT_FALSE(CloseHandle(b));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_FAILED);
}

TEST_F(Mutex, OpenNeedsAnExistingMutexAndNamesKeepTheirCase) {
  EXPECT_EQ(OpenMutexW(MUTEX_ALL_ACCESS, FALSE, u"QvNone"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  HANDLE a = CreateMutexW(nullptr, TRUE, u"Local\\QvCase");
  ASSERT_NE(a, nullptr);
  HANDLE same = OpenMutexW(MUTEX_ALL_ACCESS, FALSE, u"QvCase");
  EXPECT_NE(same, nullptr);
  EXPECT_EQ(OpenMutexW(MUTEX_ALL_ACCESS, FALSE, u"qvcase"), nullptr);
  std::u16string tooLong(MAX_PATH + 1, u'm');
  EXPECT_EQ(CreateMutexW(nullptr, FALSE, tooLong.c_str()), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);
  EXPECT_TRUE(ReleaseMutex(a));
  CloseHandle(same);
  CloseHandle(a);
}

TEST_F(Mutex, ThreadsCountingUnderTheMutexLoseNothing) {
  HANDLE m = CreateMutexW(nullptr, FALSE, nullptr);
  ASSERT_NE(m, nullptr);
  int plain = 0;
  LONG interlocked = 0;
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i)
    threads.emplace_back([&] {
      for (int k = 0; k < 1000; ++k) {
        WaitForSingleObject(m, INFINITE);
        ++plain;
        ReleaseMutex(m);
        InterlockedIncrement(&interlocked);
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(plain, 4000);
  EXPECT_EQ(interlocked, 4000);
  EXPECT_EQ(InterlockedDecrement(&interlocked), 3999);
  CloseHandle(m);
}

}  // namespace
}  // namespace qv::platform
