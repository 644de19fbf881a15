// A time-out on a wait for another process's answer over a socket.
//
// On the real clock it is the plain deadline. A sped-up clock shortens the
// waiting, not the peer's work: on a loaded machine a peer may have no
// processor for longer than a whole sped-up time-out, and its answer would
// be taken for silence. So once the sped-up time has run out, the wait goes
// on in short steps while the peer is still runnable (working, or waiting
// for a processor), but never past the real time the time-out stands for.
// A peer that sleeps when the time runs out is silent, as on the real clock.
// The peer is also watched by the clock (clock::watchPeer), so that waits
// counted on the clock itself hold while it works.
#pragma once

#include <cstdint>

#include "platform/machine/clock.h"

namespace qv::platform::clock {

class PeerWait {
 public:
  // `milliseconds` on the clock from now, for the answer of the process at
  // the other end of the Unix socket `fd` (none known: the plain deadline).
  PeerWait(DWORD milliseconds, int fd);
  // From a deadline on the clock that was `milliseconds` long.
  PeerWait(RealClock::time_point due, DWORD milliseconds, int fd);

  RealClock::time_point due() const { return due_; }
  // Real milliseconds until due (for poll), 0 once it has passed.
  int pollMilliseconds() const;
  // Asked once due has passed with nothing come: true, with due moved a
  // short step on, while the peer still works and the real bound is ahead.
  bool goesOn();

 private:
  RealClock::time_point due_;
  RealClock::time_point bound_;  // the time-out at real speed
  int peer_ = 0;                 // process id, 0 when none is known
};

// Whether any thread of process `pid` other than the caller is runnable or
// in an uninterruptible wait (on disk); false for a process that is gone.
bool processBusy(int pid);
// The process at the other end of Unix socket `fd`; 0 when none is known.
int socketPeer(int fd);

}  // namespace qv::platform::clock
