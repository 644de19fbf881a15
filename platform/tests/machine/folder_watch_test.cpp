// The folder watch the hosts' waits end on: a change made before the wait
// ends it at once, whatever the wait's length; none lets it run its time.
#include "platform/machine/folder_watch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/machine/test_machine.h"

namespace qv::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(FolderWatch, AFileRenamedIntoPlaceOrRemovedEndsTheWait) {
  ScopedMachine machine;
  const fs::path folder = fs::path(machine.root()) / "watched";
  fs::create_directories(folder);
  FolderWatch watch(folder.string());
  // Made as the hosts make their ready and verdict files: written aside, renamed in.
  { std::ofstream(folder / "job-1.done.tmp") << "complete 1 pages\n"; }
  fs::rename(folder / "job-1.done.tmp", folder / "job-1.done");
  // Already there: a wait of a day returns at once (a missed change would hang the test).
  watch.wait(std::chrono::duration_cast<std::chrono::milliseconds>(24h));
  fs::remove(folder / "job-1.done");
  watch.wait(std::chrono::duration_cast<std::chrono::milliseconds>(24h));
  // Nothing new: a short wait runs out.
  watch.wait(1ms);
}

TEST(FolderWatch, AFolderThatCannotBeWatchedWaitsItsTime) {
  ScopedMachine machine;
  FolderWatch watch((fs::path(machine.root()) / "missing").string());
  watch.wait(1ms);
}

}  // namespace
}  // namespace qv::platform
