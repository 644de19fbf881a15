// What must not outlive an interrupted run: while an object of these
// classes lives, SIGINT or SIGTERM removes its file (stops its process)
// before the signal ends the process as it would have.
#pragma once

#include <string>

namespace qv::qvprint {

class RemoveOnInterrupt {
 public:
  // At most kMaxRemovedOnInterrupt files are watched at once; more are not
  // watched (and removed only by their owners, as on a normal exit).
  explicit RemoveOnInterrupt(const std::string& path);
  ~RemoveOnInterrupt();
  RemoveOnInterrupt(const RemoveOnInterrupt&) = delete;
  RemoveOnInterrupt& operator=(const RemoveOnInterrupt&) = delete;

 private:
  int slot_ = -1;
};

inline constexpr int kMaxRemovedOnInterrupt = 4;

// A process this one started that must not outlive an interrupted run:
// while an object of this class lives, SIGINT or SIGTERM sends it SIGTERM
// before the signal ends this process.
class StopOnInterrupt {
 public:
  // At most kMaxStoppedOnInterrupt processes are watched at once.
  explicit StopOnInterrupt(int pid);
  ~StopOnInterrupt();
  StopOnInterrupt(const StopOnInterrupt&) = delete;
  StopOnInterrupt& operator=(const StopOnInterrupt&) = delete;

 private:
  int slot_ = -1;
};

inline constexpr int kMaxStoppedOnInterrupt = 4;

// A spooler job that must not outlive an interrupted run: while an object
// of this class lives, SIGINT or SIGTERM deletes the job with its spool
// file. The deletion needs the spooler's store, which a signal handler may
// not touch, so the handler hands the signal to a thread that does every
// cleanup and then ends the process by the signal.
class DeleteJobOnInterrupt {
 public:
  // At most kMaxDeletedOnInterrupt jobs are watched at once.
  DeleteJobOnInterrupt(const std::u16string& printer, unsigned long jobId);
  ~DeleteJobOnInterrupt();
  DeleteJobOnInterrupt(const DeleteJobOnInterrupt&) = delete;
  DeleteJobOnInterrupt& operator=(const DeleteJobOnInterrupt&) = delete;

 private:
  int slot_ = -1;
};

inline constexpr int kMaxDeletedOnInterrupt = 2;

}  // namespace qv::qvprint
