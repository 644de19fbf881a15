// What a process leaves of the machine's database when it ends.
#pragma once

namespace qv::platform::db {

// At this process's end its writes are made durable by syncing the
// database's write-ahead log alone, which stays beside the database for the
// next process to open, instead of being copied into the database first:
// one sync instead of four (the copy's two, and the log made anew by the
// next writer with its header's and its folder's). What this process
// committed survives a crash after its end either way. For a short-lived
// process that runs again and again; a log grown past a few dozen pages is
// copied into the database as usual, since every process's start reads the
// whole log back.
void keepLogAtExit();

}  // namespace qv::platform::db
