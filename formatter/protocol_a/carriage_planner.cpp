#include "protocol_a/carriage_planner.h"

#include <algorithm>
#include <cstdlib>

#include "protocol_a/protocol_a.h"

namespace qv::formatter {
namespace pa = protocol_a;

namespace {

constexpr int kSide1 = 1;  // left to right
constexpr int kSide2 = 2;  // right to left

// By speed class: the move unit's flag, and how far the carriage coasts past a
// move right or left.
constexpr uint8_t kClassFlag[3] = {0x08, 0x10, 0x00};
constexpr int32_t kSpanRight[3] = {1280, 768, 608};
constexpr int32_t kSpanLeft[3] = {1536, 832, 608};

int32_t floorStep(int32_t v) { return (v >= 0 ? v : v - (kPositionStep - 1)) / kPositionStep * kPositionStep; }
int32_t roundUp(int32_t v) { return floorStep(v + kPositionStep - 1); }
int32_t roundDown(int32_t v) { return floorStep(v); }
uint16_t lo16(int32_t v) { return static_cast<uint16_t>(static_cast<uint32_t>(v)); }
int32_t s16(int32_t v) { return static_cast<int16_t>(static_cast<uint16_t>(v)); }

}  // namespace

bool isRampKindOne(int32_t res) {
  return res == kRes600 || res == kRes1200 || res == kRes2400 || res == kRes4800;
}

uint8_t CarriagePlanner::classFlag(SpeedClass speed) { return kClassFlag[speed]; }

void CarriagePlanner::startDocument(const ProtocolAPrinterRow& k, bool altStepsPrinter) {
  k_ = &k;
  altStepsPrinter_ = altStepsPrinter;
  position_ = spanLow_ = spanHigh_ = kHomePosition;
  rightLimit_ = kHomePosition + k.travelWidth;
  columnOrigin_ = kHomePosition + k.columnReference;
  leftLimit_ = k.leftService - kLeftLimitMargin;
}

void CarriagePlanner::startPage(int32_t resolutionCode, int32_t borderlessLeft, uint8_t colourBidi, uint8_t monoBidi,
                                uint8_t horizontalAdj) {
  resolution_ = resolutionCode;
  borderlessLeft_ = borderlessLeft;
  colourBidi_ = colourBidi;
  monoBidi_ = monoBidi;
  horizontalAdj_ = horizontalAdj;
}

void CarriagePlanner::home() {
  encoder_.unit(pa::kCarriageHome, 0, 0, 0, 0, 0);
  position_ = spanLow_ = spanHigh_ = kHomePosition;
}

void CarriagePlanner::moveTo(int32_t x, bool right, SpeedClass speed) {
  position_ = x;
  if (right) {
    spanLow_ = x;
    spanHigh_ = x + kSpanRight[speed];
  } else {
    spanLow_ = x - kSpanLeft[speed];
    spanHigh_ = x;
  }
}

void CarriagePlanner::move(int32_t target, bool right, SpeedClass speed) {
  const int32_t x = right ? roundUp(target) : roundDown(target);
  moveTo(x, right, speed);
  encoder_.unitWord(pa::kCarriageMove, uint8_t(kClassFlag[speed] | (right ? pa::kMoveRightFlag : 0)),
                    lo16(x / kPositionStep), 0);
}

void CarriagePlanner::returnToService() {
  const int32_t beyond = position_ - k_->leftService;
  if (beyond > kFastMoveDistance)
    move(k_->leftService, false, kFast);
  else if (beyond > shortMoveDistance())
    move(k_->leftService, false, kMedium);
}

void CarriagePlanner::approachService() {
  if (position_ > k_->leftService + kFastMoveDistance) move(k_->leftService, false, kFast);
}

void CarriagePlanner::atService() { position_ = spanLow_ = spanHigh_ = k_->leftService; }

bool CarriagePlanner::rampKindOne() const { return isRampKindOne(resolution_); }

int32_t CarriagePlanner::rampDistance() const {
  if (!rampKindOne()) return kRamp;
  return swathIsColour() ? k_->rampColour : kRampKindOne;
}

int32_t CarriagePlanner::shortMoveDistance() const { return swathIsColour() ? k_->shortMoveColour : kShortMove; }

int32_t CarriagePlanner::pos(DWORD pen, int32_t column, int side) const {
  int32_t p = column + columnOrigin_ - borderlessLeft_;
  if (pen != kPenColour) {
    p += k_->blackPhotoPenOffset;
    if (side == kSide2) {
      const int32_t m = monoBidi_;
      const int32_t ck = resolution_ != kRes300 ? 4 * (k_->k3 + m) - 40
                         : altStepsPrinter_     ? (k_->k3 + m - 10) * 208 / 20
                                                : 4 * (k_->k3 + k_->k1 + m) - 40;
      p += s16(ck);
    }
  } else {
    const int32_t c = resolution_ == kRes300 ? 1 : 0;
    p += -k_->colourPenOffset + s16(8 * (horizontalAdj_ + k_->colourShift - 7 + c));
    if (side == kSide2) {
      const int32_t v = colourBidi_;
      const int32_t cc = resolution_ != kRes300 ? 4 * (k_->k3 + v) - 40
                         : altStepsPrinter_     ? (k_->k3 + v - 10) * 208 / 30
                                                : 4 * (k_->k3 + k_->k2 + v) - 40;
      p += s16(cc);
    }
  }
  return p;
}

void CarriagePlanner::planTravel(const SwathDescriptor& swath, const SwathPositions& at) {
  position_ = swath.dwDirection == kLeftToRight ? spanHigh_ : spanLow_;
  const int32_t ra = rampDistance();
  const int32_t r1 = shortMoveDistance();
  auto classFor = [&](int32_t d) { return d >= kFastMoveDistance ? kFast : d >= r1 ? kMedium : kSlow; };
  if (swath.dwDirection == kLeftToRight) {
    int32_t s = pos(swath.dwPen, at.start, kSide1) - ra;
    int32_t t = pos(swath.dwPen, at.end, kSide1) + ra;
    if (!rampKindOne() && t - s < kFastMoveDistance) {
      if (s + kFastMoveDistance < rightLimit_)
        t = s + kFastMoveDistance;
      else
        s = t - kFastMoveDistance;
    }
    plannedDirection_ = kLeftToRight;
    const int32_t d = spanHigh_ - s;
    if (d > kMoveThreshold && position_ != k_->leftService) {
      const SpeedClass c = classFor(d);
      if (c == kSlow && d < kMinimumPreMove) {
        if (spanLow_ - kMinimumPreMove >= leftLimit_)
          s = spanHigh_ - kMinimumPreMove;
        else
          move(spanHigh_ + kMinimumPreMove, true, kSlow);
      }
      move(s, false, c);
    }
    travelEnd_ = t;
  } else {
    int32_t s = std::min(pos(swath.dwPen, at.end, kSide2) + ra, rightLimit_);
    int32_t t = pos(swath.dwPen, at.start, kSide2) - ra;
    if (!rampKindOne() && s - t < kFastMoveDistance) {
      if (s - kFastMoveDistance > leftLimit_)
        t = s - kFastMoveDistance;
      else
        s = t + kFastMoveDistance;
    }
    plannedDirection_ = kRightToLeft;
    const int32_t low = spanLow_;
    const int32_t d = s - low;
    if (d > kMoveThreshold) {
      const SpeedClass c = classFor(d);
      if (c == kSlow && d < kMinimumPreMove && spanHigh_ + kMinimumPreMove > rightLimit_)
        move(low - d, false, kSlow);
      move(s, true, c);
    }
    travelEnd_ = t;
  }
}

DWORD CarriagePlanner::chooseNextDirection(const SwathDescriptor& swath, const SwathPositions& at) const {
  if (swath.dwNextDirection == kLeftToRight || swath.dwNextDirection == kRightToLeft) return swath.dwNextDirection;
  const int32_t toStart = std::abs(travelEnd_ - pos(swath.dwNextPen, at.nextStart, kSide1));
  const int32_t toEnd = std::abs(travelEnd_ - pos(swath.dwNextPen, at.nextEnd, kSide2));
  return toStart > toEnd ? kRightToLeft : kLeftToRight;
}

void CarriagePlanner::extendTravel(const SwathDescriptor& swath, const SwathPositions& at, DWORD next,
                                   ServiceStops stops) {
  if (at.nextEnd < at.nextStart) return;
  const int32_t ra = rampDistance();
  if (stops.wantsRight() && plannedDirection_ == kLeftToRight)
    travelEnd_ = std::max(travelEnd_, k_->rightService);
  else if (stops.blackWipe && plannedDirection_ == kRightToLeft)
    travelEnd_ = std::min(travelEnd_, k_->leftService);
  else if (plannedDirection_ == kLeftToRight && next == kRightToLeft)
    travelEnd_ = std::max(travelEnd_, pos(swath.dwNextPen, at.nextEnd, kSide2) + ra);
  else if (plannedDirection_ == kRightToLeft && next == kLeftToRight)
    travelEnd_ = std::min(travelEnd_, pos(swath.dwNextPen, at.nextStart, kSide1) - ra);
}

void CarriagePlanner::planPostMove(const SwathDescriptor& swath, const SwathPositions& at, DWORD next) {
  postMove_ = {};
  if (at.nextEnd < at.nextStart) return;
  const int32_t ra = rampDistance();
  const int32_t r1 = shortMoveDistance();
  const int32_t x = plannedDirection_ == kLeftToRight ? roundUp(travelEnd_) : roundDown(travelEnd_);
  if (next == kLeftToRight) {
    const int32_t target = pos(swath.dwNextPen, at.nextStart, kSide1) - ra;
    if (x <= target) return;
    const int32_t d = x - target;
    if (d >= kFastMoveDistance)
      postMove_ = {target, false, kFast};
    else if (d >= r1)
      postMove_ = {target, false, kMedium};
    else if (x - r1 >= leftLimit_)
      postMove_ = {x - r1, false, kMedium};
  } else {
    const int32_t target = pos(swath.dwNextPen, at.nextEnd, kSide2) + ra;
    if (x >= target) return;
    const int32_t d = target - x;
    if (target <= rightLimit_ && d >= kFastMoveDistance)
      postMove_ = {target, true, kFast};
    else if (target <= rightLimit_ && d >= r1)
      postMove_ = {target, true, kMedium};
    else if (x + r1 <= rightLimit_)
      postMove_ = {x + r1, true, kMedium};
  }
}

int32_t CarriagePlanner::travelSwath(SpeedClass spans, int32_t& travelEnd) {
  const bool leftToRight = plannedDirection_ == kLeftToRight;
  position_ = std::min(position_, rightLimit_);
  travelEnd_ = std::min(travelEnd_, rightLimit_);
  const int32_t distance = std::abs(travelEnd_ - position_);
  const int32_t x = leftToRight ? roundUp(travelEnd_) : roundDown(travelEnd_);
  moveTo(x, leftToRight, spans);
  travelEnd = x;
  travelEnd_ = 0;
  plannedDirection_ = kNoDirection;
  return distance;
}

PostMove CarriagePlanner::takePostMove(ServiceStops stops) {
  PendingMove move = postMove_;
  postMove_ = {};
  PostMove out{kClassFlag[kMedium], move.target != 0 && move.right, 0, 0};
  if (move.target != 0) {
    const bool cancel = (stops.wantsLeft() && position_ <= columnOrigin_) ||
                        (stops.wantsRight() && position_ >= k_->rightService);
    if (cancel) move.target = 0;
  }
  if (move.target == 0) return out;
  out.distance = std::abs(move.target - position_);
  if (stops.wantsRight() && move.right && move.target < k_->rightService)
    move.target = k_->rightService;
  else if (stops.blackWipe && !move.right && move.target > k_->leftService)
    move.target = k_->leftService;
  const int32_t x = move.right ? roundUp(move.target) : roundDown(move.target);
  moveTo(x, move.right, move.speed);
  out.classFlag = kClassFlag[move.speed];
  out.target = lo16(x / kPositionStep);
  return out;
}

}  // namespace qv::formatter
