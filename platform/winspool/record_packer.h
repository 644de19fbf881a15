// The spooler's enumeration records as its Enum calls return them: the fixed
// records first, then every record's strings, each ending in its NUL. Too
// small a buffer (or none) fails with ERROR_INSUFFICIENT_BUFFER, *needed set
// to the bytes all of it takes and *returned 0.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "platform/lasterror.h"
#include "platform/types.h"

namespace qv::platform::spooler {

template <class Char>
class RecordPacker {
 public:
  using String = std::basic_string<Char>;

  explicit RecordPacker(size_t recordSize) : recordSize_(recordSize) {}

  // A string may hold NULs of its own (a list of names); its end gets one more.
  void add(std::vector<String> strings) { records_.push_back(std::move(strings)); }

  size_t bytesNeeded() const {
    size_t n = recordSize_ * records_.size();
    for (const auto& r : records_)
      for (const auto& s : r) n += (s.size() + 1) * sizeof(Char);
    return n;
  }

  // `fill(i, record, strings)` writes record i, given its strings in place.
  template <class Fill>
  BOOL pack(LPBYTE buffer, DWORD size, LPDWORD needed, LPDWORD returned, Fill&& fill) const {
    const size_t total = bytesNeeded();
    *needed = static_cast<DWORD>(total);
    *returned = 0;
    if (!buffer || size < total) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return FALSE;
    }
    std::memset(buffer, 0, total);
    auto* text = reinterpret_cast<Char*>(buffer + recordSize_ * records_.size());
    for (size_t i = 0; i < records_.size(); ++i) {
      std::vector<Char*> placed;
      for (const String& s : records_[i]) {
        std::memcpy(text, s.data(), s.size() * sizeof(Char));
        text[s.size()] = 0;
        placed.push_back(text);
        text += s.size() + 1;
      }
      fill(i, buffer + i * recordSize_, placed);
    }
    *returned = static_cast<DWORD>(records_.size());
    return TRUE;
  }

 private:
  size_t recordSize_;
  std::vector<std::vector<String>> records_;
};

}  // namespace qv::platform::spooler
