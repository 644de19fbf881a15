// A page's scan lines made on a worker thread (reading, decoding and
// scaling the image) while the caller hands earlier ones to the core, so a
// page takes about as long as the slower of the two instead of their sum.
// Lines wait in a small ring, so memory stays a few lines whatever the page.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "expected.h"
#include "page_canvas.h"

namespace qv::qvprint {

inline constexpr uint32_t kPipelineLines = 32;

class RowPipeline {
 public:
  // Starts making the canvas's lines; the canvas must outlive the pipeline
  // and not be used by anyone else meanwhile.
  explicit RowPipeline(PageCanvas& canvas, uint32_t ringLines = kPipelineLines);
  // Stops the worker, whatever it was doing, and waits for it.
  ~RowPipeline();
  RowPipeline(const RowPipeline&) = delete;
  RowPipeline& operator=(const RowPipeline&) = delete;

  // The next line (canvas width * 3 bytes), valid until the next call; the
  // failure of the line that could not be made; an error past the last line.
  Expected<const uint8_t*> next();

 private:
  void work();

  PageCanvas& canvas_;
  std::vector<std::vector<uint8_t>> ring_;
  std::mutex mutex_;
  std::condition_variable changed_;
  uint32_t made_ = 0;      // lines finished by the worker
  uint32_t released_ = 0;  // lines the caller is done with
  bool handedOut_ = false;
  bool stop_ = false;
  Status failure_;
  std::thread worker_;
};

}  // namespace qv::qvprint
