#include "models/thread_count.h"

#include <sched.h>

#include <algorithm>
#include <cstdlib>
#include <thread>

namespace qv {

unsigned threadCountFor(const char* value, unsigned processors) {
  const unsigned fallback = std::clamp(processors, 1u, kMaxThreads);
  if (value == nullptr || *value == '\0') return fallback;
  char* end = nullptr;
  const unsigned long n = std::strtoul(value, &end, 10);
  if (*end != '\0' || *value == '-' || *value == '+' || n == 0) return fallback;
  return static_cast<unsigned>(std::min<unsigned long>(n, kMaxThreads));
}

namespace {

// The processors this process may run on: a process held to one core (a
// pinned run, a container's share) runs its stages one after another
// rather than making them take turns.
unsigned usableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<unsigned>(CPU_COUNT(&set));
  return std::thread::hardware_concurrency();
}

}  // namespace

unsigned threadCount() { return threadCountFor(std::getenv(kThreadsVariable), usableProcessors()); }

}  // namespace qv
