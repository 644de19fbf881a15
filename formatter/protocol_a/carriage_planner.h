// Where the protocol-A carriage is and where it goes: the span it occupies
// after each move (it coasts past its target), the travel of each swath with
// its acceleration ramps, the turnaround toward the next swath, the pre-move
// after a swath, and the carriage-move units those plans write. Carriage units
// throughout (4800 per inch; a command position is 32 units).
#pragma once

#include <cstdint>

#include "command_writer.h"
#include "modes/print_mode_config.h"
#include "protocol_a/protocol_a_model.h"
#include "protocol_a/unit_encoder.h"

namespace qv::formatter {

enum SpeedClass : uint8_t { kFast = 0, kMedium = 1, kSlow = 2, kNoClass = 3 };

// Swath positions in carriage units, signed: a negative left offset must not
// wrap before the arithmetic is done.
struct SwathPositions {
  int32_t start, end, nextStart, nextEnd;
};

// Maintenance that waits for the carriage at one of the service positions.
struct ServiceStops {
  bool service = false;     // a service sequence is due
  bool colourWipe = false;  // at or beyond the right service position
  bool blackWipe = false;   // at or below the left service position
  bool wantsRight() const { return service || colourWipe; }
  bool wantsLeft() const { return service || blackWipe; }
};

// The movement half of the advance-and-move unit.
struct PostMove {
  uint8_t classFlag;      // speed flag of the move; the medium flag without a move
  bool plannedRight;      // the planned move went right, cancelled or not
  uint16_t target;        // rounded target / 32; 0 without a move
  int32_t distance;       // carriage units moved
};

class CarriagePlanner {
 public:
  // 6 = no direction planned.
  static constexpr DWORD kNoDirection = 6;
  static constexpr int32_t kLeftLimitMargin = 100;
  // A pre-move shorter than this is lengthened to it (left to right) or made
  // room for (right to left).
  static constexpr int32_t kMinimumPreMove = 1024;
  // Ramps at ramp kind 0 and at ramp kind 1 for a black or photo swath.
  static constexpr int32_t kRamp = 960, kRampKindOne = 1600;
  // The shortest move at the medium speed class for a black or photo swath.
  static constexpr int32_t kShortMove = 3200;
  // A pre-move of at most this distance is not worth making.
  static constexpr int32_t kMoveThreshold = 100;
  static constexpr int32_t kParkBackoff = 300;

  explicit CarriagePlanner(UnitEncoder& encoder) : encoder_(encoder) {}

  // The printer's constants; the carriage is at home.
  void startDocument(const ProtocolAPrinterRow& k, bool altStepsPrinter);
  // What pos() needs of the page: its resolution code (the ramp kind), its
  // borderless left extent and the alignment values.
  void startPage(int32_t resolutionCode, int32_t borderlessLeft, uint8_t colourBidi, uint8_t monoBidi,
                 uint8_t horizontalAdj);
  // The pen of the swath about to print: ramps and short moves depend on it.
  void setSwathPen(DWORD pen) { swathPen_ = pen; }

  // The flag a speed class gives a move unit.
  static uint8_t classFlag(SpeedClass speed);

  int32_t position() const { return position_; }
  int32_t rightLimit() const { return rightLimit_; }
  int32_t columnOrigin() const { return columnOrigin_; }
  const ProtocolAPrinterRow& constants() const { return *k_; }

  void home();
  void move(int32_t target, bool right, SpeedClass speed);
  // Back to the left service position before paper moves at the end of a page.
  void returnToService();
  // The service sequence starts near the left service position ...
  void approachService();
  // ... and leaves the carriage exactly there.
  void atService();

  // Column to carriage position; side 1 left to right, 2 right to left.
  int32_t pos(DWORD pen, int32_t column, int side) const;

  // Plans the swath's travel: from the span's near end, moves the carriage to
  // the travel start (writing carriage moves) and keeps the travel end.
  void planTravel(const SwathDescriptor& swath, const SwathPositions& at);
  DWORD chooseNextDirection(const SwathDescriptor& swath, const SwathPositions& at) const;
  // Stretches the travel toward a pending service position or the next swath.
  void extendTravel(const SwathDescriptor& swath, const SwathPositions& at, DWORD next, ServiceStops stops);
  void planPostMove(const SwathDescriptor& swath, const SwathPositions& at, DWORD next);
  bool plannedLeftToRight() const { return plannedDirection_ == kLeftToRight; }
  // Carries the carriage over the swath's travel with the given spans; returns
  // the distance travelled and leaves the rounded travel end in travelEnd.
  int32_t travelSwath(SpeedClass spans, int32_t& travelEnd);
  // Makes the planned pre-move, adjusted for pending service; without a plan
  // or when cancelled nothing moves.
  PostMove takePostMove(ServiceStops stops);

 private:
  struct PendingMove {
    int32_t target = 0;  // 0 = none
    bool right = false;
    SpeedClass speed = kNoClass;
  };

  void moveTo(int32_t x, bool right, SpeedClass speed);
  int32_t rampDistance() const;
  int32_t shortMoveDistance() const;
  bool rampKindOne() const;
  bool swathIsColour() const { return swathPen_ == kPenColour; }

  UnitEncoder& encoder_;
  const ProtocolAPrinterRow* k_ = nullptr;
  bool altStepsPrinter_ = false;
  int32_t rightLimit_ = 0, columnOrigin_ = 0, leftLimit_ = 0;

  int32_t resolution_ = kRes600;
  int32_t borderlessLeft_ = 0;
  uint8_t colourBidi_ = 0, monoBidi_ = 0, horizontalAdj_ = 0;
  DWORD swathPen_ = kPenBlack;

  int32_t position_ = kHomePosition;
  int32_t spanLow_ = kHomePosition, spanHigh_ = kHomePosition;
  int32_t travelEnd_ = 0;
  DWORD plannedDirection_ = kNoDirection;
  PendingMove postMove_{};
};

// Ramp kind 1 (longer ramps, carriage return before the eject) belongs to
// resolution codes 1, 2, 4 and 9.
bool isRampKindOne(int32_t resolutionCode);

}  // namespace qv::formatter
