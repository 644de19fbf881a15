// The machine's database over a disk a test said is full: every write of
// its files fails as SQLite's own would there (SQLITE_FULL), while reads
// go on, until the test frees the disk again.
#pragma once

namespace qv::platform::db {

// The name to open the database with on a machine whose tests set
// switches; nothing when it cannot be registered. Registered once per
// process, beside the default file system it wraps.
const char* fullDiskVfs();

}  // namespace qv::platform::db
