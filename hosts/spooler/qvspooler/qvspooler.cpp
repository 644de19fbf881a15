// qvspooler: the spooler service of the machine named by QV_MACHINE.
//
//   qvspooler [--once] [--monitor LIBRARY] [--trace FILE] [--drop-entry ENTRY]...
//             [--fail-starts N[,ERROR]]
//
// Readiness: once every port is open it writes its pid into
// <machine>/run/spooler.ready (removed again at exit). SIGTERM or SIGINT, or
// with --once a queue without a printable job, closes every port and ends it;
// a job in progress stops where it is and stays queued. One spooler runs
// per machine: a second refuses, naming the first's pid (exit 1).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "platform/lasterror.h"
#include "platform/machine/port_kinds.h"
#include "spoolhost/spooler_host.h"

namespace {

// Only when the wake-up pipe could not be made.
constexpr int kStopPollMs = 20;

std::atomic<bool> stopRequested{false};
// A byte here once a stop is asked or the jobs have ended, so the main
// thread wakes at once for either.
int wakeFds[2] = {-1, -1};

void wakeMain() {
  const char c = 0;
  [[maybe_unused]] const ssize_t n = ::write(wakeFds[1], &c, 1);
}

void onSignal(int) {
  const int saved = errno;
  stopRequested = true;
  wakeMain();
  errno = saved;
}

void usage(std::FILE* out = stderr) {
  std::fprintf(out,
               "usage: qvspooler [--once] [--monitor LIBRARY] [--trace FILE] [--drop-entry ENTRY]...\n"
               "                 [--fail-starts N[,ERROR]]\n");
  if (out != stdout) return;
  std::fprintf(out,
               "The print spooler of the machine (QV_MACHINE): opens every printer's port through\n"
               "its language monitor and prints the queued jobs in order, until SIGTERM.\n"
               "  --once              ends once no job is left, naming each job it leaves and why\n"
               "  --monitor LIBRARY   loads LIBRARY as every printer's language monitor\n"
               "  --trace FILE        writes the calls into the port monitor to FILE, one a line\n"
               "  --drop-entry ENTRY  the port monitor with its entry ENTRY left out (a test's)\n"
               "  --fail-starts N[,ERROR]  the first N port starts fail with ERROR (a test's)\n"
               "  --help              this text\n");
}

bool number(const std::string& s, unsigned long* out) {
  if (s.empty() || s.find_first_not_of("0123456789") != std::string::npos || s.size() > 9) return false;
  *out = std::stoul(s);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  qv::spooler::SpoolerOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool hasValue = i + 1 < argc;
    if (a == "--help") {
      usage(stdout);
      return 0;
    }
    if (a == "--once") {
      options.once = true;
    } else if (a == "--monitor" && hasValue) {
      options.monitorOverride = argv[++i];
    } else if (a == "--trace" && hasValue) {
      options.traceFile = argv[++i];
    } else if (a == "--drop-entry" && hasValue) {
      options.dropEntries.push_back(argv[++i]);
    } else if (a == "--fail-starts" && hasValue) {
      const std::string v = argv[++i];
      const size_t comma = v.find(',');
      unsigned long n = 0, e = ERROR_FILE_NOT_FOUND;
      if (!number(v.substr(0, comma), &n) || (comma != std::string::npos && !number(v.substr(comma + 1), &e))) {
        std::fprintf(stderr, "qvspooler: --fail-starts wants N or N,ERROR, got '%s'\n", v.c_str());
        return 2;
      }
      options.failStarts = static_cast<DWORD>(n);
      options.failError = static_cast<DWORD>(e);
    } else {
      std::fprintf(stderr, "qvspooler: bad or incomplete option '%s'\n", a.c_str());
      usage();
      return 2;
    }
  }
  for (const std::string& e : options.dropEntries) {
    qv::spooler::PortMonitor probe;
    if (!probe.dropEntry(e)) {
      std::fprintf(stderr, "qvspooler: the port monitor has no entry '%s'\n", e.c_str());
      return 2;
    }
  }

  if (::pipe2(wakeFds, O_CLOEXEC | O_NONBLOCK) != 0) wakeFds[0] = wakeFds[1] = -1;
  struct sigaction sa {};
  sa.sa_handler = onSignal;
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
  signal(SIGPIPE, SIG_IGN);

  const std::optional<std::string> ready = qv::platform::spooler::spoolerReadyPath();
  if (!ready) {
    std::fprintf(stderr, "qvspooler: cannot make the machine's run/ folder\n");
    return 1;
  }
  // Two spoolers would print the same jobs on the same ports.
  if (DWORD holder = 0; !qv::platform::spooler::claimHost(*ready, &holder)) {
    if (holder)
      std::fprintf(stderr, "qvspooler: the machine's spooler already runs (pid %u)\n", holder);
    else
      std::fprintf(stderr, "qvspooler: cannot claim the machine's spooler lock %s.lock\n", ready->c_str());
    return 1;
  }
  qv::spooler::SpoolerHost host(options);
  std::string error;
  if (!host.start(&error)) {
    std::fprintf(stderr, "qvspooler: %s\n", error.c_str());
    return 1;
  }
  {
    std::ofstream out(*ready + ".tmp");
    out << getpid() << "\n";
    out.close();
    std::rename((*ready + ".tmp").c_str(), ready->c_str());
  }
  // Jobs print on a thread of their own, so a stop closes the ports even
  // while a job waits in its monitor (an open dialog, a printer that takes
  // nothing): the closing ends those waits.
  std::atomic<bool> jobsDone{false};
  std::thread jobs([&] {
    host.run(stopRequested);
    jobsDone = true;
    wakeMain();
  });
  while (!stopRequested && !jobsDone) {
    pollfd p{wakeFds[0], POLLIN, 0};
    ::poll(&p, 1, wakeFds[0] >= 0 ? -1 : kStopPollMs);
  }
  host.closeAll();
  jobs.join();
  std::remove(ready->c_str());
  return 0;
}
