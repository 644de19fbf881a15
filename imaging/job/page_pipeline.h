// A page's rows on their way from the caller to the formatter with the
// stages side by side: colour conversion on a few workers, the halftone on a
// thread of its own (its error lines run along and between rows, so it takes
// the rows one after another), and the formatter's strips on another. Rows
// go in batches through a ring of slots, so memory stays a few megabytes
// whatever the page, and each stage hands on a batch at a time rather than a
// row. Conversion of a row depends on that row alone; the halftone and the
// formatter see every row and line in the page's order: the bytes are those
// of the stages run one after another on one thread. The formatter's bytes
// are held with their batch and handed to the caller's callback on the
// caller's thread, when it next comes with a row or ends the page.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "job/formatter_bridge.h"
#include "platform/types.h"

namespace qv::imaging {

// The halftoned lines of a batch, as the formatter takes them.
class Strip_Store {
 public:
  struct Strip {
    DWORD outputLine, firstByte, endByte;
    size_t at;  // offset of its line in bytes()
  };
  // Most lines one source row makes: two output lines, each repeated.
  static constexpr size_t kMaxLinesPerRow = 4;
  void Reserve(size_t lines, size_t lineBytes) {
    strips_.reserve(lines);
    bytes_.reserve(lines * lineBytes);
  }
  void Add(const BYTE* line, size_t lineBytes, DWORD outputLine, DWORD firstByte, DWORD endByte);
  void Clear() {
    strips_.clear();
    bytes_.clear();
  }
  const std::vector<Strip>& Strips() const { return strips_; }
  const BYTE* Line(const Strip& s) const { return bytes_.data() + s.at; }
  size_t Line_Bytes() const { return lineBytes_; }

 private:
  std::vector<Strip> strips_;
  std::vector<BYTE> bytes_;
  size_t lineBytes_ = 0;
};

// What the stages do; each is called on its stage's thread only.
class Page_Stages {
 public:
  virtual ~Page_Stages() = default;
  // Converts `pixels` pixels of `rgb` into plane rows of `pixels` bytes each
  // at `planes`, with the converter of `worker` (0 .. workers - 1).
  virtual void Convert(unsigned worker, const BYTE* rgb, DWORD pixels, BYTE* planes) = 0;
  // Halftones source row `row` from its planes (null when the row had no
  // pixels to convert), storing the lines that have dots.
  virtual void Halftone(DWORD row, DWORD x, DWORD pixels, const BYTE* planes, Strip_Store& out) = 0;
  // Hands a batch's lines to the formatter.
  virtual void Write(const Strip_Store& strips) = 0;
};

class Page_Pipeline {
 public:
  // Rows a batch holds: enough that handing a batch on costs little next to
  // its work, few enough that every stage starts soon.
  static constexpr size_t kBatchRows = 16;

  // `workers` converters (at least 1); `planeCount` planes a converted row
  // has. Each slot is given room at once for batches of rows of `rowPixels`
  // and lines of `lineBytes`, so rows of that size allocate nothing.
  Page_Pipeline(Page_Stages& stages, unsigned workers, DWORD planeCount, DWORD rowPixels, size_t lineBytes);
  // Stops every stage where it is, drops the rows not yet written and joins the threads.
  ~Page_Pipeline();
  Page_Pipeline(const Page_Pipeline&) = delete;
  Page_Pipeline& operator=(const Page_Pipeline&) = delete;

  // Queues source row `row` (`pixels` pixels at `rgb`, copied; rgb may be
  // null) for column x, first handing on the bytes of the batches written.
  // Rethrows, on the caller, what a stage threw; the pipeline then takes no
  // more rows. Once the callback has taken fewer bytes than it was given,
  // every stage stops and rows are dropped: the receiver takes no more.
  void Add_Row(DWORD row, DWORD x, const BYTE* rgb, DWORD pixels);
  // Waits until every row queued has reached the formatter and its bytes
  // the callback; rethrows as Add_Row.
  void Finish();
  // The callback took fewer bytes than it was given.
  bool Output_Refused() const { return outputRefused_; }

 private:
  struct Row {
    DWORD row, x, pixels;
    size_t rgbAt, planesAt;
    bool hasPixels;
  };
  struct Batch {
    std::vector<Row> rows;
    std::vector<BYTE> rgb;
    std::vector<BYTE> planes;
    Strip_Store strips;
    Output_Hold output;
    bool converted = false;
  };

  Batch& Slot(size_t n) { return slots_[n % slots_.size()]; }
  void Submit(std::unique_lock<std::mutex>& lock);
  void Deliver_Written(std::unique_lock<std::mutex>& lock);
  void Stop(std::unique_lock<std::mutex>& lock);
  void Fail(std::unique_lock<std::mutex>& lock);
  void Rethrow_Failure();
  void Convert_Work(unsigned worker);
  void Halftone_Work();
  void Write_Work();

  Page_Stages& stages_;
  const DWORD planeCount_;
  std::vector<Batch> slots_;

  std::mutex mutex_;
  std::condition_variable toConvert_, toHalftone_, toWrite_, toCaller_;
  // Batches by number: [delivered_, written_) hold bytes for the caller,
  // [written_, halftoned_) wait for the formatter, [halftoned_, submitted_)
  // for conversion and the halftone; the caller fills batch submitted_
  // while filling_.
  size_t submitted_ = 0, nextToConvert_ = 0, halftoned_ = 0, written_ = 0, delivered_ = 0;
  bool filling_ = false;
  bool stop_ = false;
  bool outputRefused_ = false;  // the caller's alone
  std::exception_ptr failure_;
  std::vector<std::thread> threads_;
};

}  // namespace qv::imaging
