#include "progress_meter.h"

#include <ostream>

namespace qv::qvprint {

ProgressMeter::ProgressMeter(std::ostream& err, bool enabled, uint32_t pages)
    : err_(err), enabled_(enabled && pages > 0), pages_(pages) {}

ProgressMeter::~ProgressMeter() { finish(); }

void ProgressMeter::update(uint32_t page, uint32_t row, uint32_t rows) {
  if (!enabled_ || rows == 0) return;
  const uint64_t done = uint64_t{page - 1} * rows + row;
  const uint64_t percent = done * 100 / (uint64_t{pages_} * rows);
  show("qvprint: page " + std::to_string(page) + " of " + std::to_string(pages_) + ", " + std::to_string(percent) +
       "%");
}

void ProgressMeter::waiting(const std::string& what, uint32_t seconds) {
  if (!enabled_) return;
  show("qvprint: waiting for " + what + " (" + std::to_string(seconds) + " s)");
}

void ProgressMeter::show(std::string text) {
  if (text == shown_) return;
  // Pad over a longer line shown before.
  const size_t pad = shown_.size() > text.size() ? shown_.size() - text.size() : 0;
  err_ << '\r' << text << std::string(pad, ' ') << std::flush;
  shown_ = std::move(text);
}

void ProgressMeter::finish() {
  if (!enabled_ || shown_.empty()) return;
  err_ << '\r' << std::string(shown_.size(), ' ') << '\r' << std::flush;
  shown_.clear();
}

}  // namespace qv::qvprint
