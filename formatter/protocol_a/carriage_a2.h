// The carriage of the rn/rt printers as their protocol-A writer moves it:
// the span it occupies after each move, the travel of each swath and the
// pre-move toward the next one. Carriage units throughout; a command position
// is 16 units.
#pragma once

#include <cstdint>

#include "protocol_a/carriage_planner.h"
#include "protocol_a/unit_encoder.h"

namespace qv::formatter {

class CarriageA2 {
 public:
  static constexpr int32_t kHome = 5844;
  static constexpr int32_t kLeftService = 6466;
  static constexpr int32_t kLeftLimit = 7890;
  static constexpr int32_t kColumnOrigin = 10948;
  static constexpr int32_t kRightLimit = 33806;
  static constexpr int32_t kBlackPenOffset = 1748;
  static constexpr int32_t kColourPenOffset = 1748;
  static constexpr int32_t kFastMove = 6720;
  static constexpr int32_t kShortMove = 3488;  // R1
  static constexpr int32_t kMinimumMove = 512;  // R2
  static constexpr int32_t kStep = 16;
  static constexpr int32_t kRamp = 720, kRampKindOne = 1744;

  explicit CarriageA2(UnitEncoder& encoder) : encoder_(encoder) {}

  // Alignment and ramp kind of the page.
  void startPage(int32_t resolutionCode, uint8_t colourBidi, uint8_t monoBidi, uint8_t horizontalAdj);
  void setSwathPen(DWORD pen) { pen_ = pen; }

  static uint8_t classFlag(SpeedClass speed);
  static int32_t roundUp(int32_t v);
  static int32_t roundDown(int32_t v);

  int32_t position() const { return position_; }
  // Carriage home (the unit, and the carriage there).
  void home();
  // The carriage is where a service or the start of a document leaves it.
  void placeAt(int32_t x) { position_ = spanLow_ = spanHigh_ = x; }
  // A carriage-move unit to the target rounded toward the move.
  void move(int32_t target, bool right, SpeedClass speed);
  // Before a service: a long way off the station, go there at full speed.
  void approachService();
  // End of a page: back toward the station when far enough to be worth it.
  void returnToService();

  // Column to carriage position; side 1 left to right, 2 right to left.
  int32_t pos(DWORD pen, int32_t column, int side) const;

  void planTravel(const SwathDescriptor& swath, const SwathPositions& at);
  DWORD chooseNextDirection(const SwathDescriptor& swath, const SwathPositions& at) const;
  // maintenanceDue: a service or a wipe waits at the left station.
  void extendTravel(const SwathDescriptor& swath, const SwathPositions& at, DWORD next, bool maintenanceDue);
  void planPostMove(const SwathDescriptor& swath, const SwathPositions& at, DWORD next);
  bool plannedLeftToRight() const { return planned_ == kLeftToRight; }
  // Travels the swath with the class's spans; returns the distance and leaves
  // the rounded travel end in travelEnd.
  int32_t travelSwath(SpeedClass spans, int32_t& travelEnd);
  PostMove takePostMove(bool maintenanceDue);

 private:
  struct PendingMove {
    int32_t target = 0;  // 0 = none
    bool right = false;
    SpeedClass speed = kNoClass;
  };

  void moveTo(int32_t x, bool right, SpeedClass speed);
  int32_t ramp() const;

  UnitEncoder& encoder_;
  int32_t resolution_ = 0;
  uint8_t colourBidi_ = 0, monoBidi_ = 0, horizontalAdj_ = 0;
  DWORD pen_ = kPenBlack;
  int32_t position_ = kHome, spanLow_ = kHome, spanHigh_ = kHome;
  int32_t travelEnd_ = 0;
  DWORD planned_ = CarriagePlanner::kNoDirection;
  PendingMove postMove_{};
};

}  // namespace qv::formatter
