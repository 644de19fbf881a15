#include "support/child_process.h"

#include "platform/machine/clock.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <thread>

extern char** environ;

namespace qv::platform::testing {

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args,
                           const std::string& machineRoot, const std::vector<std::string>& extraEnvironment) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return;
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (std::string(*e).rfind("QV_MACHINE=", 0) != 0) env.emplace_back(*e);
  env.push_back("QV_MACHINE=" + machineRoot);
  env.insert(env.end(), extraEnvironment.begin(), extraEnvironment.end());
  std::vector<char*> envp, argv;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> all{program};
  all.insert(all.end(), args.begin(), args.end());
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  // Reports a failed exec to the parent; closed by a successful one.
  int failed[2];
  if (::pipe2(failed, O_CLOEXEC) != 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    return;
  }
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid == 0) {
    // Only async-signal-safe calls until exec: the test may have threads.
    // The helper dies with the test, also when the test is killed or
    // crashes and no destructor runs, so no helper outlives its machine.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(127);
    ::dup2(fds[1], STDOUT_FILENO);
    // Never a terminal: a helper must not wait for a person.
    const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (in >= 0) ::dup2(in, STDIN_FILENO);
    ::execve(program.c_str(), argv.data(), envp.data());
    const int error = errno;
    [[maybe_unused]] const ssize_t n = ::write(failed[1], &error, sizeof error);
    ::_exit(127);
  }
  ::close(failed[1]);
  if (pid > 0) {
    int error = 0;
    ssize_t n;
    while ((n = ::read(failed[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
    if (n > 0) {
      int st = 0;
      ::waitpid(pid, &st, 0);
    } else {
      pid_ = pid;
    }
  }
  ::close(failed[0]);
  ::close(fds[1]);
  out_ = fds[0];
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0 && !status_) {
    kill();
  }
  if (out_ >= 0) ::close(out_);
}

std::optional<std::string> ChildProcess::readLine(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    if (auto nl = buffered_.find('\n'); nl != std::string::npos) {
      std::string line = buffered_.substr(0, nl);
      buffered_.erase(0, nl + 1);
      return line;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (out_ < 0 || left.count() <= 0) return std::nullopt;
    pollfd p{out_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    char buf[256];
    const ssize_t n = ::read(out_, buf, sizeof buf);
    if (n <= 0) return std::nullopt;
    buffered_.append(buf, static_cast<size_t>(n));
  }
}

int ChildProcess::wait(std::chrono::milliseconds timeout) { return waitUntil(timeout, nullptr); }

int ChildProcess::wait(std::chrono::milliseconds timeout, unsigned clockMilliseconds) {
  const clock::Timeout onClock(clockMilliseconds);
  return waitUntil(timeout, &onClock);
}

int ChildProcess::waitUntil(std::chrono::milliseconds timeout, const clock::Timeout* onClock) {
  if (pid_ <= 0) return -1;
  if (status_) return *status_;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  int st = 0;
  while (true) {
    const pid_t r = ::waitpid(pid_, &st, WNOHANG);
    if (r == pid_) break;
    const bool late = std::chrono::steady_clock::now() >= deadline && (!onClock || onClock->expired());
    if (r < 0 || late) {
      kill();
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  status_ = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return *status_;
}

void ChildProcess::kill() {
  if (pid_ <= 0 || status_) return;
  ::kill(pid_, SIGKILL);
  int st = 0;
  ::waitpid(pid_, &st, 0);
  status_ = -1;
}

}  // namespace qv::platform::testing
