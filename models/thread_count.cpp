#include "models/thread_count.h"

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

unsigned threadCount() { return threadCountFor(std::getenv(kThreadsVariable), std::thread::hardware_concurrency()); }

}  // namespace qv
