// A landscape page's drawing, kept on the machine's disk while its bands
// are played back. The sheet's lines are the page's columns, so the first
// band needs every row the application draws; a framework records the
// application's drawing and plays it once per band, and so does this host,
// holding only a band in memory.
//
// The record is laid out band after band, each band's rows top down, so a
// band comes back with one read straight into the shape of a band surface.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/types.h"

namespace qv::unidrv {

// The most disk one page's record may take; a page that needs more is
// refused with a message naming this limit.
inline constexpr uint64_t kMaxPageRecordBytes = uint64_t{4} << 30;

class PageRecord {
 public:
  // An empty record of `width` x `height` 24-bit pixels in bands of
  // `bandColumns` columns, in the machine's temporary folder; null with a
  // message when the page is over the limit or the file cannot be made.
  static std::unique_ptr<PageRecord> create(LONG width, LONG height, LONG bandColumns, std::string* error);
  // The file goes with the record.
  ~PageRecord();
  PageRecord(const PageRecord&) = delete;
  PageRecord& operator=(const PageRecord&) = delete;

  // `count` rows of the page from row `first`, top down, width * 3 bytes
  // each; false when the disk refuses them.
  bool writeRows(LONG first, LONG count, const uint8_t* rgb);
  // The band whose first column is `left` (a multiple of the band width):
  // its columns (bandWidth(left)) of every row, row after row.
  bool readBand(LONG left, uint8_t* out);
  LONG bandWidth(LONG left) const;

 private:
  PageRecord(LONG width, LONG height, LONG bandColumns, std::FILE* file, std::string path);
  uint64_t bandOffset(LONG left) const;

  LONG width_, height_, bandColumns_;
  std::FILE* file_;
  std::string path_;  // the record's Windows path
};

}  // namespace qv::unidrv
