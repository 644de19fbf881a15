#include "protocol_a/carriage_a2.h"

#include <algorithm>
#include <cstdlib>

#include "protocol_a/protocol_a.h"

namespace qv::formatter {
namespace pa = protocol_a;

namespace {

constexpr int kSide1 = 1, kSide2 = 2;
constexpr uint8_t kClassFlag[3] = {0x08, 0x10, 0x00};
constexpr int32_t kSpanRight[3] = {640, 384, 304};
constexpr int32_t kSpanLeft[3] = {768, 416, 304};

uint16_t lo16(int32_t v) { return static_cast<uint16_t>(static_cast<uint32_t>(v)); }

SpeedClass classFor(int32_t d) {
  return d >= CarriageA2::kFastMove ? kFast : d >= CarriageA2::kShortMove ? kMedium : kSlow;
}

}  // namespace

uint8_t CarriageA2::classFlag(SpeedClass speed) { return kClassFlag[speed]; }

int32_t CarriageA2::roundDown(int32_t v) { return (v >= 0 ? v : v - (kStep - 1)) / kStep * kStep; }
int32_t CarriageA2::roundUp(int32_t v) { return roundDown(v + kStep - 1); }

void CarriageA2::startPage(int32_t resolutionCode, uint8_t colourBidi, uint8_t monoBidi, uint8_t horizontalAdj) {
  resolution_ = resolutionCode;
  colourBidi_ = colourBidi;
  monoBidi_ = monoBidi;
  horizontalAdj_ = horizontalAdj;
}

void CarriageA2::home() {
  encoder_.unit(pa::kCarriageHome, 0, 0, 0, 0, 0);
  placeAt(kHome);
}

void CarriageA2::moveTo(int32_t x, bool right, SpeedClass speed) {
  position_ = x;
  spanLow_ = right ? x : x - kSpanLeft[speed];
  spanHigh_ = right ? x + kSpanRight[speed] : x;
}

void CarriageA2::move(int32_t target, bool right, SpeedClass speed) {
  const int32_t x = right ? roundUp(target) : roundDown(target);
  moveTo(x, right, speed);
  encoder_.unitWord(pa::kCarriageMove, uint8_t(kClassFlag[speed] | (right ? pa::kMoveRightFlag : 0)), lo16(x / kStep),
                    0);
}

void CarriageA2::approachService() {
  if (position_ > kLeftService + kFastMove) move(kLeftService, false, kFast);
}

void CarriageA2::returnToService() {
  if (position_ > kLeftService + kFastMove)
    move(kLeftService, false, kFast);
  else if (position_ > kLeftService + kShortMove)
    move(kLeftService, false, kMedium);
}

int32_t CarriageA2::ramp() const { return resolution_ == 0 ? kRamp : kRampKindOne; }

int32_t CarriageA2::pos(DWORD pen, int32_t column, int side) const {
  int32_t p = column + kColumnOrigin;
  if (pen != kPenColour) {
    p += kBlackPenOffset;
    const int32_t c = resolution_ == 0 ? 2 : 10;
    if (side == kSide2) p += 2 * (monoBidi_ - c) + 16;
  } else {
    p += 4 * horizontalAdj_ - 28 - kColourPenOffset;
    const int32_t c = resolution_ == 0 ? 4 : 10;
    p += side == kSide1 ? 2 * (c - colourBidi_) : 16;
  }
  return p;
}

void CarriageA2::planTravel(const SwathDescriptor& swath, const SwathPositions& at) {
  position_ = swath.dwDirection == kLeftToRight ? spanHigh_ : spanLow_;
  const int32_t ra = ramp();
  const bool rampKindZero = resolution_ == 0;
  if (swath.dwDirection == kLeftToRight) {
    int32_t s = pos(swath.dwPen, at.start, kSide1) - ra;
    int32_t t = pos(swath.dwPen, at.end, kSide1) + ra;
    if (rampKindZero && t - s < kFastMove) {
      if (s + kFastMove < kRightLimit)
        t = s + kFastMove;
      else
        s = t - kFastMove;
    }
    planned_ = kLeftToRight;
    const int32_t d = spanHigh_ - s;
    if (d > 0) {
      const SpeedClass c = classFor(d);
      if (d < kMinimumMove) {
        if (spanLow_ - kMinimumMove >= kLeftLimit)
          s = spanHigh_ - kMinimumMove;
        else
          move(spanHigh_ + kMinimumMove, true, kSlow);
      }
      move(s, false, c);
    }
    travelEnd_ = t;
  } else {
    int32_t s = pos(swath.dwPen, at.end, kSide2) + ra;
    int32_t t = pos(swath.dwPen, at.start, kSide2) - ra;
    if (rampKindZero && s - t < kFastMove) {
      if (s - kFastMove > kLeftLimit)
        t = s - kFastMove;
      else
        s = t + kFastMove;
    }
    planned_ = kRightToLeft;
    const int32_t low = spanLow_;
    const int32_t d = s - low;
    if (d > 0) {
      const SpeedClass c = classFor(d);
      if (d < kMinimumMove && spanHigh_ + kMinimumMove > kRightLimit) move(low - d, false, kSlow);
      move(s, true, c);
    }
    travelEnd_ = t;
  }
}

DWORD CarriageA2::chooseNextDirection(const SwathDescriptor& swath, const SwathPositions& at) const {
  if (swath.dwNextDirection == kLeftToRight || swath.dwNextDirection == kRightToLeft) return swath.dwNextDirection;
  const int32_t toStart = std::abs(travelEnd_ - pos(swath.dwNextPen, at.nextStart, kSide1));
  const int32_t toEnd = std::abs(travelEnd_ - pos(swath.dwNextPen, at.nextEnd, kSide2));
  return toStart > toEnd ? kRightToLeft : kLeftToRight;
}

void CarriageA2::extendTravel(const SwathDescriptor& swath, const SwathPositions& at, DWORD next,
                              bool maintenanceDue) {
  if (at.nextEnd < at.nextStart) return;
  const int32_t ra = ramp();
  if (maintenanceDue && planned_ == kRightToLeft)
    travelEnd_ = std::min(travelEnd_, kLeftService);
  else if (planned_ == kLeftToRight && next == kRightToLeft)
    travelEnd_ = std::max(travelEnd_, pos(swath.dwNextPen, at.nextEnd, kSide2) + ra);
  else if (planned_ == kRightToLeft && next == kLeftToRight)
    travelEnd_ = std::min(travelEnd_, pos(swath.dwNextPen, at.nextStart, kSide1) - ra);
}

void CarriageA2::planPostMove(const SwathDescriptor& swath, const SwathPositions& at, DWORD next) {
  postMove_ = {};
  if (at.nextEnd < at.nextStart) return;
  const int32_t ra = ramp();
  const int32_t x = planned_ == kLeftToRight ? roundUp(travelEnd_) : roundDown(travelEnd_);
  if (next == kLeftToRight) {
    const int32_t target = pos(swath.dwNextPen, at.nextStart, kSide1) - ra;
    if (x <= target) return;
    const int32_t d = x - target;
    if (d >= kFastMove)
      postMove_ = {target, false, kFast};
    else if (d >= kShortMove)
      postMove_ = {target, false, kMedium};
    else if (x - kShortMove >= kLeftLimit)
      postMove_ = {x - kShortMove, false, kMedium};
  } else {
    const int32_t target = pos(swath.dwNextPen, at.nextEnd, kSide2) + ra;
    if (x >= target) return;
    const int32_t d = target - x;
    if (target <= kRightLimit && d >= kFastMove)
      postMove_ = {target, true, kFast};
    else if (target <= kRightLimit && d >= kShortMove)
      postMove_ = {target, true, kMedium};
    else if (x + kShortMove <= kRightLimit)
      postMove_ = {x + kShortMove, true, kMedium};
  }
}

int32_t CarriageA2::travelSwath(SpeedClass spans, int32_t& travelEnd) {
  const bool leftToRight = planned_ == kLeftToRight;
  const int32_t distance = std::abs(travelEnd_ - position_);
  const int32_t x = leftToRight ? roundUp(travelEnd_) : roundDown(travelEnd_);
  moveTo(x, leftToRight, spans);
  travelEnd = x;
  travelEnd_ = 0;
  planned_ = CarriagePlanner::kNoDirection;
  return distance;
}

PostMove CarriageA2::takePostMove(bool maintenanceDue) {
  PendingMove move = postMove_;
  postMove_ = {};
  PostMove out{kClassFlag[kMedium], move.target != 0 && move.right, 0, 0};
  if (move.target != 0 && maintenanceDue && position_ <= kColumnOrigin) move.target = 0;
  if (move.target == 0) return out;
  out.distance = std::abs(move.target - position_);
  if (maintenanceDue && !move.right && move.target > kLeftService) move.target = kLeftService;
  const int32_t x = move.right ? roundUp(move.target) : roundDown(move.target);
  moveTo(x, move.right, move.speed);
  out.classFlag = kClassFlag[move.speed];
  out.target = lo16(x / kStep);
  return out;
}

}  // namespace qv::formatter
