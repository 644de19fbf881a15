#include "install_progress.h"

#include <algorithm>

namespace {

// A share of a value, truncated as the thresholds and products are.
int32_t part(int32_t value, double factor) { return static_cast<int32_t>(value * factor); }

}  // namespace

void CInstallProgress::Start(int32_t periods) {
  periods = std::max<int32_t>(periods, 1);
  step_ = periods > 3 ? 666 : periods == 3 ? 1332 : 1998;
  periodStart_ = 0;
  remaining_ = periods;
  periodSize_ = kInstallProgressRange / periods;
}

int32_t CInstallProgress::Tick(int32_t position) const {
  if (position >= kInstallProgressHold) return position;
  const int32_t d = position - periodStart_;
  const int32_t s = periodSize_;
  int32_t amount = 0;
  if (d < part(s, 0.5))
    amount = step_;
  else if (d < part(s, 0.7))
    amount = part(step_, 0.5);
  else if (d < s)
    amount = part(step_, 0.3);
  else if (d < part(s, 1.5))
    amount = part(step_, 0.2);
  return position + amount;
}

void CInstallProgress::EndPeriod(int32_t position) {
  if (remaining_ > 1) --remaining_;
  const int32_t d = position - periodStart_;
  const int32_t s = periodSize_;
  // Worked out wide: a run of fast items would multiply past 32 bits.
  int64_t step = step_;
  if (d < part(s, 0.1)) step *= 4;
  if (d < part(s, 0.25))
    step *= 3;
  else if (d < part(s, 0.5))
    step *= 2;
  else if (d < part(s, 0.7))
    step = static_cast<int64_t>(step * 1.5);
  else if (d < s)
    ;
  else if (d < part(s, 1.25))
    step = static_cast<int64_t>(step * 0.5);
  else if (d < part(s, 1.5))
    step = static_cast<int64_t>(step * 0.3);
  else
    step = static_cast<int64_t>(step * 0.2);
  step_ = static_cast<int32_t>(std::clamp<int64_t>(step, kInstallProgressLeastStep, kInstallProgressRange));
  periodStart_ = position;
  periodSize_ = std::max<int32_t>(0, kInstallProgressRange - position) / remaining_;
}
