// Waits for something to change in a folder (a file made, renamed into
// place, written whole or removed), so that a wait for a host's ready file,
// a printer's document or its verdict ends when the file comes instead of
// at the next look. Not a Windows interface: qvprint and the spooler host
// wait on the machine's run/ and printed/ folders with it. The caller checks its condition after making the watch
// and again after every wait: a watch that could not be made, or a change
// of something else, only makes the wait last its whole time.
#pragma once

#include <chrono>
#include <string>

namespace qv::platform {

class FolderWatch {
 public:
  explicit FolderWatch(const std::string& folder);
  ~FolderWatch();
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;

  // Returns once something in the folder changed since the last wait, or
  // after `most`; never longer.
  void wait(std::chrono::milliseconds most);

 private:
  int fd_ = -1;
};

}  // namespace qv::platform
