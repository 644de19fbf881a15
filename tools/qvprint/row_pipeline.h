// Lines made on a worker thread while the caller takes earlier ones, so two
// stages take about as long as the slower of them instead of their sum: the
// image's rows read and decoded on one thread, scaled onto the page on
// another, and handed to the core on the caller's. Lines wait in a small
// ring, so memory stays a few lines whatever the page. A process with one
// thread to run on (QV_THREADS=1, or held to one core) makes them on the
// caller's thread as they are asked for: threads taking turns on one core
// would only add their hand-offs.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "expected.h"
#include "image_reader.h"
#include "page_canvas.h"

namespace qv::qvprint {

// A ring holds about kPipelineBytes of lines: a stage can run many lines
// ahead of the next, so one thread held off a busy machine's processors
// for a while does not stall the others at once; memory stays a few
// megabytes whatever the width.
inline constexpr size_t kPipelineBytes = size_t{2} << 20;
inline constexpr uint32_t kMinPipelineLines = 16, kMaxPipelineLines = 1024;
// The lines of `lineBytes` a ring holds by default.
uint32_t pipelineLinesFor(size_t lineBytes);
// Whether lines are made on a worker by default: when the process has more
// than one thread to run on.
bool linesMadeBeside();

class RowPipeline {
 public:
  // Makes line i (0 <= i < lines) into a buffer of `lineBytes`; called on
  // the worker, in order.
  using Make = std::function<Status(uint32_t line, uint8_t* out)>;

  // The ring holds `ringLines` lines, by default pipelineLinesFor(lineBytes).
  // `beside`: made on a worker; else on the caller's thread, in next().
  RowPipeline(uint32_t lines, size_t lineBytes, Make make, std::optional<uint32_t> ringLines = std::nullopt,
              bool beside = linesMadeBeside());
  // The canvas's lines; the canvas must outlive the pipeline and not be
  // used by anyone else meanwhile.
  explicit RowPipeline(PageCanvas& canvas, std::optional<uint32_t> ringLines = std::nullopt,
                       bool beside = linesMadeBeside());
  // Stops the worker, whatever it was doing, and waits for it.
  ~RowPipeline();
  RowPipeline(const RowPipeline&) = delete;
  RowPipeline& operator=(const RowPipeline&) = delete;

  // The next line, valid until the next call; the failure of the line that
  // could not be made; an error past the last line.
  Expected<const uint8_t*> next() { return next(1); }
  // The next `count` lines (fewer at the end), packed one after another and
  // valid until the next call; the failure of one that could not be made.
  // They must lie together in the ring: a ring of a whole number of runs of
  // `count`, taken a run at a time, always has them so.
  Expected<const uint8_t*> next(uint32_t count);
  bool beside() const { return worker_.joinable(); }

 private:
  void work();
  // Makes lines up to wanted_ on the caller's thread.
  void makeHere();
  uint8_t* slot(uint32_t line) { return ring_.get() + size_t{line % ringLines_} * lineBytes_; }

  uint32_t lines_;
  Make make_;
  size_t lineBytes_;
  uint32_t ringLines_;
  std::unique_ptr<uint8_t[]> ring_;
  std::mutex mutex_;
  std::condition_variable changed_;
  // A worker that found the ring full sleeps until half of it is free, and
  // the caller wakes it only then: the worker makes lines in runs, not one
  // wake-up per line taken. A waiting caller is woken by the next line.
  uint32_t resumeAt_;      // lines held at most when the worker resumes
  uint32_t made_ = 0;      // lines finished by the worker
  uint32_t released_ = 0;  // lines the caller is done with
  uint32_t handedOut_ = 0;  // lines the caller holds from released_ on
  uint32_t wanted_ = 0;     // made_ the waiting caller waits for
  bool workerWaiting_ = false;
  bool readerWaiting_ = false;
  bool stop_ = false;
  Status failure_;
  std::thread worker_;
};

// An image whose rows are read ahead on a worker thread, or, not beside,
// read straight from the source when asked for. The source must outlive
// this one and not be read by anyone else meanwhile.
class PrefetchedSource final : public ImageSource {
 public:
  explicit PrefetchedSource(ImageSource& source, std::optional<uint32_t> ringLines = std::nullopt,
                            bool beside = linesMadeBeside());
  Status readRow(uint8_t* rgb) override;

 private:
  ImageSource& source_;
  std::optional<RowPipeline> rows_;
};

}  // namespace qv::qvprint
