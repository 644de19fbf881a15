// The socket in the machine's run/ folder ("windows-<pid>") by which other
// processes reach this one's windows, made with its first published
// window. It goes when the process exits, or ends by SIGINT, SIGTERM or
// SIGHUP while those are left to the platform; a process that handles them
// itself calls removeWindowSocket() before it ends by one. The next process
// to make its own removes those of processes that ended otherwise (killed).
#pragma once

namespace qv::platform {

// Removes this process's windows socket, if it made one (a forked child
// never removes its parent's). Safe in a signal handler.
void removeWindowSocket() noexcept;

}  // namespace qv::platform
