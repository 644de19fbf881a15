// Ratios against the core's own page, read within pairs: runs of the core's
// page and of what is measured against it, taken in turn (core, it, core,
// it, ...). The machine's speed swings by up to twice over tens of seconds,
// so a ratio is only read within a pair, where both sides saw about the
// same machine.
#pragma once

#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace qv::bench {

// Wall and processor seconds of one run.
struct Times {
  double wall = 0;
  double cpu = 0;
};

// Processor seconds the calling thread has used.
inline double threadCpuSeconds() {
  timespec t{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Wall and the calling thread's processor time from its making.
struct Clock {
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  double cpuStart = threadCpuSeconds();
  Times elapsed() const {
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
            threadCpuSeconds() - cpuStart};
  }
};

inline double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n == 0 ? 0.0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Pairs {
  std::vector<Times> core, it;

  void add(const Times& c, const Times& i) {
    core.push_back(c);
    it.push_back(i);
  }
  // The median of the pairs' ratios of one side of Times.
  double ratio(double Times::*side) const {
    std::vector<double> r;
    for (size_t k = 0; k < core.size(); ++k)
      if (core[k].*side > 0) r.push_back(it[k].*side / core[k].*side);
    return median(r);
  }
  // The fastest run over the fastest core page: the two at their least disturbed.
  double minRatio(double Times::*side) const {
    const double c = least(core, side);
    return c > 0 ? least(it, side) / c : 0.0;
  }
  static double least(const std::vector<Times>& v, double Times::*side) {
    double m = 0;
    for (size_t k = 0; k < v.size(); ++k) m = k == 0 ? v[k].*side : std::min(m, v[k].*side);
    return m;
  }
  static double mean(const std::vector<Times>& v, double Times::*side) {
    double s = 0;
    for (const Times& t : v) s += t.*side;
    return v.empty() ? 0.0 : s / double(v.size());
  }
  // "x_core" (the median pair's wall-time ratio), "x_core_min" and each
  // side's times, the measured one's named by `it`.
  void wallCounters(benchmark::State& state, const std::string& itName) const {
    state.counters["x_core"] = ratio(&Times::wall);
    state.counters["x_core_min"] = minRatio(&Times::wall);
    state.counters["core_ms"] = 1000.0 * mean(core, &Times::wall);
    state.counters["core_min_ms"] = 1000.0 * least(core, &Times::wall);
    state.counters[itName + "_min_ms"] = 1000.0 * least(it, &Times::wall);
  }
};

}  // namespace qv::bench
