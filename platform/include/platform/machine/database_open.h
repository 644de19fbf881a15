// When a process opens the machine's database.
#pragma once

namespace qv::platform::db {

// Opens this process's connection to the machine's database now, on the
// calling thread, as its first call would: reading back the log the last
// process kept takes a millisecond or more, which a caller can spend beside
// work of its own by calling this on a thread of its own. Calls meanwhile
// wait for it. False when the database cannot be opened; every call then
// fails as it would have anyway.
bool openNow();

}  // namespace qv::platform::db
