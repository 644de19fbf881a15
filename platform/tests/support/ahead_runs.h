// The slow part of each case of a program (a print in a process of its own,
// say) done ahead of the case on threads of the program's own, one for each
// processor it may run on. Run whole, a program of many such cases is
// otherwise one process on one core, and the last to finish beside the
// programs that share the machine with it. The work runs in the order it was
// queued, a few results ahead of the cases at most; a case takes its result,
// waiting for it, and work nobody queued runs when taken. Work must not use
// GoogleTest's assertions (a failure belongs to its case): it returns what
// the case then checks.
#pragma once

#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace qv::platform::testing {

// The processors this process may run on.
inline unsigned processorsToRunOn() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
}

// The names (test name after the suite's, as "Prints/kd_draft") of the cases
// of `suite` (with its instantiation's prefix, as "Models/Chart") this run
// runs, in their order.
inline std::vector<std::string> casesToRun(std::string_view suite) {
  std::vector<std::string> names;
  const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
  for (int s = 0; s < unit.total_test_suite_count(); ++s) {
    const ::testing::TestSuite& t = *unit.GetTestSuite(s);
    if (suite != t.name()) continue;
    for (int i = 0; i < t.total_test_count(); ++i)
      if (t.GetTestInfo(i)->should_run()) names.emplace_back(t.GetTestInfo(i)->name());
  }
  return names;
}

template <class Result>
class AheadRuns {
 public:
  using Work = std::function<Result()>;

  AheadRuns() = default;
  ~AheadRuns() { stop(); }
  AheadRuns(const AheadRuns&) = delete;
  AheadRuns& operator=(const AheadRuns&) = delete;

  // Queues `work` under `key`; a key queued twice keeps its first work.
  void add(const std::string& key, Work work) {
    std::lock_guard l(m_);
    if (!entries_.try_emplace(key, Entry{std::move(work), false, std::nullopt}).second) return;
    queue_.push_back(key);
    changed_.notify_all();
  }

  // Starts `workers` threads on the queue.
  void start(unsigned workers) {
    std::lock_guard l(m_);
    stopping_ = false;
    limit_ = 2 * std::max(1u, workers);
    while (threads_.size() < workers) threads_.emplace_back([this] { serve(); });
  }

  // The result of `key`'s work, once it is done; work that was not queued,
  // or that no thread took yet, runs here.
  Result take(const std::string& key, const Work& otherwise) {
    std::unique_lock l(m_);
    auto it = entries_.find(key);
    if (it == entries_.end()) {
      l.unlock();
      return otherwise();
    }
    if (!it->second.started) {
      queue_.erase(std::find(queue_.begin(), queue_.end(), key));
      Work work = std::move(it->second.work);
      entries_.erase(it);
      l.unlock();
      return work();
    }
    changed_.wait(l, [&] { return it->second.result.has_value(); });
    Result r = std::move(*it->second.result);
    entries_.erase(it);
    --waiting_;
    changed_.notify_all();
    return r;
  }

  // Drops the work not started, waits for the rest, and ends the threads.
  void stop() {
    {
      std::lock_guard l(m_);
      stopping_ = true;
      for (const std::string& key : queue_) entries_.erase(key);
      queue_.clear();
      changed_.notify_all();
    }
    for (std::thread& t : threads_) t.join();
    threads_.clear();
    std::lock_guard l(m_);
    entries_.clear();
    waiting_ = 0;
  }

 private:
  struct Entry {
    Work work;
    bool started = false;
    std::optional<Result> result;
  };

  void serve() {
    std::unique_lock l(m_);
    for (;;) {
      // Results not yet taken wait on disk or in memory: keep only a few.
      changed_.wait(l, [&] { return stopping_ || (!queue_.empty() && waiting_ < limit_); });
      if (stopping_) return;
      const std::string key = queue_.front();
      queue_.pop_front();
      Entry& e = entries_.at(key);
      e.started = true;
      ++waiting_;
      Work work = std::move(e.work);
      l.unlock();
      Result r = work();
      l.lock();
      entries_.at(key).result.emplace(std::move(r));
      changed_.notify_all();
    }
  }

  std::mutex m_;
  std::condition_variable changed_;
  std::deque<std::string> queue_;
  std::map<std::string, Entry> entries_;
  std::vector<std::thread> threads_;
  size_t waiting_ = 0;  // started, not yet taken
  size_t limit_ = 2;
  bool stopping_ = false;
};

// Runs the work of the cases of the parameterised test `suite`.`test` (the
// suite with its instantiation's prefix) ahead of them on `runs`, one thread
// a processor: queued in their order as the run starts, stopped as it ends.
// `params` gives the test's values, `nameOf` names one as the instantiation
// does, and `work` is one's work, which the case takes under its name.
template <class Result, class Param>
void runAheadOfCases(AheadRuns<Result>& runs, std::string suite, std::string test,
                     std::function<std::vector<Param>()> params, std::function<std::string(const Param&)> nameOf,
                     std::function<Result(const Param&)> work) {
  class Queue : public ::testing::Environment {
   public:
    Queue(AheadRuns<Result>& runs, std::string suite, std::string test, std::function<std::vector<Param>()> params,
          std::function<std::string(const Param&)> nameOf, std::function<Result(const Param&)> work)
        : runs_(runs), suite_(std::move(suite)), test_(std::move(test) + "/"), params_(std::move(params)),
          nameOf_(std::move(nameOf)), work_(std::move(work)) {}
    void SetUp() override {
      std::map<std::string, Param> byName;
      for (const Param& p : params_()) byName.emplace(nameOf_(p), p);
      for (const std::string& name : casesToRun(suite_)) {
        if (name.rfind(test_, 0) != 0) continue;
        const auto it = byName.find(name.substr(test_.size()));
        if (it != byName.end()) runs_.add(it->first, [this, p = it->second] { return work_(p); });
      }
      runs_.start(processorsToRunOn());
    }
    void TearDown() override { runs_.stop(); }

   private:
    AheadRuns<Result>& runs_;
    const std::string suite_, test_;
    const std::function<std::vector<Param>()> params_;
    const std::function<std::string(const Param&)> nameOf_;
    const std::function<Result(const Param&)> work_;
  };
  ::testing::AddGlobalTestEnvironment(new Queue(runs, std::move(suite), std::move(test), std::move(params),
                                                std::move(nameOf), std::move(work)));
}

}  // namespace qv::platform::testing
