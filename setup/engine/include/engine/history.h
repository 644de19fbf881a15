// The install history of a run and the folders it creates (see AddHistory's
// kinds). Entries go under the Installing history key unless a key is given.
#pragma once

#include <string>

namespace qv::setup {

enum HistoryKind : int {
  kHistoryFile = 0,
  kHistoryFolder = 1,
  kHistoryKey = 2,
  kHistoryValue = 3,
  kHistoryShortcut = 4,
  kHistoryDestinationFolder = 5,
};

}  // namespace qv::setup

// The Installing history key ("Software\<MFG>\<program>\Installing\InstHistory"
// under HKLM) that the setup context builds; until then AddHistory without a
// key has nowhere to write and fails.
void SetInstallingHistoryKey(const char* keyPath);
std::string GetInstallingHistoryKey();

// Appends one entry ("File%d", ...) and advances the kind's counter; false
// for a kind outside 0 … 5 or a key that cannot be written.
bool AddHistory(const char* path, int kind, const char* historyKey = nullptr);
// Creates every missing folder of the path (never the drive root),
// recording each one made (as "C:\\a\\", with its backslash) as a folder
// entry when `record` is set.
bool CreateDirectoryTree(const char* path, bool record);
