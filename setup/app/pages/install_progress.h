// The progress of the install page with a bar: the bar's range split into
// one period per checked item plus one for the system update. The bar
// creeps on each tick, slower as the period wears on; the end of each item
// adjusts the step by how long the item took against its period.
#pragma once

#include <cstdint>

inline constexpr int32_t kInstallProgressRange = 100000;
// From here on ticks leave the bar alone; only the end sets the range's end.
inline constexpr int32_t kInstallProgressHold = 98000;
inline constexpr int32_t kInstallProgressLeastStep = 20;

class CInstallProgress {
 public:
  // Periods: the checked items and one more.
  void Start(int32_t periods);
  // The position after a tick from `position`.
  int32_t Tick(int32_t position) const;
  // An item ended at `position`: the step follows how far its period got,
  // and the next period shares what is left of the range.
  void EndPeriod(int32_t position);

  int32_t step() const { return step_; }
  int32_t periodStart() const { return periodStart_; }
  int32_t periodSize() const { return periodSize_; }
  int32_t periodEnd() const { return periodStart_ + periodSize_; }
  int32_t remaining() const { return remaining_; }

 private:
  int32_t step_ = 0;
  int32_t periodStart_ = 0;
  int32_t periodSize_ = 0;
  int32_t remaining_ = 0;
};
