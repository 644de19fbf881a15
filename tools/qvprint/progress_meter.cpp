#include "progress_meter.h"

#include <ostream>

namespace qv::qvprint {

ProgressMeter::ProgressMeter(std::ostream& err, bool enabled, uint32_t pages)
    : err_(err), enabled_(enabled && pages > 0), pages_(pages) {}

ProgressMeter::~ProgressMeter() { finish(); }

// A wait shorter than this is not told without a terminal.
constexpr uint32_t kTellWaitAfterSeconds = 2;

void ProgressMeter::update(uint32_t page, uint32_t row, uint32_t rows) {
  if (!enabled_ || rows == 0) return;
  std::lock_guard lock(m_);
  const uint64_t done = uint64_t{page - 1} * rows + row;
  const uint64_t percent = done * 100 / (uint64_t{pages_} * rows);
  show("qvprint: page " + std::to_string(page) + " of " + std::to_string(pages_) + ", " + std::to_string(percent) +
       "%");
}

void ProgressMeter::waiting(const std::string& what, uint32_t seconds) {
  std::lock_guard lock(m_);
  if (enabled_) {
    show("qvprint: waiting for " + what + " (" + std::to_string(seconds) + " s)");
    return;
  }
  if (seconds < kTellWaitAfterSeconds || !told_.insert(what).second) return;
  err_ << "qvprint: waiting for " << what << '\n' << std::flush;
}

void ProgressMeter::tell(const std::string& line) {
  std::lock_guard lock(m_);
  if (!enabled_ || shown_.empty()) {
    err_ << line << '\n' << std::flush;
    return;
  }
  const size_t pad = shown_.size() > line.size() ? shown_.size() - line.size() : 0;
  err_ << '\r' << line << std::string(pad, ' ') << '\n' << shown_ << std::flush;
}

void ProgressMeter::show(std::string text) {
  if (text == shown_) return;
  // Pad over a longer line shown before.
  const size_t pad = shown_.size() > text.size() ? shown_.size() - text.size() : 0;
  err_ << '\r' << text << std::string(pad, ' ') << std::flush;
  shown_ = std::move(text);
}

void ProgressMeter::finish() {
  std::lock_guard lock(m_);
  if (!enabled_ || shown_.empty()) return;
  err_ << '\r' << std::string(shown_.size(), ' ') << '\r' << std::flush;
  shown_.clear();
}

}  // namespace qv::qvprint
