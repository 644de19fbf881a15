// The printheads' maintenance as the protocol-A printer expects the host to
// schedule it: the dots each ink channel fired (reported to the printer and
// totalled), the service at the station when a pen's total passes its limit
// (spits of a scheduled amount plus the page-start spits), and the colour and
// black wipes that fall due after so much carriage travel.
#pragma once

#include <cstdint>

#include "protocol_a/carriage_planner.h"
#include "command_writer.h"
#include "protocol_a/unit_encoder.h"

namespace qv::formatter {

class MaintenanceSchedule {
 public:
  // A pen's schedule: above the dot limit a service is due, spitting amount
  // (dots per nozzle / 32 on the wire) count times.
  struct PenSchedule {
    uint32_t dotLimit, spitAmount, spitCount;
  };
  // The amounts of the next service unit. Every service spits the scheduled
  // amounts spitCount times and the page-start amounts startSpitCount times;
  // the first page of a document primes the pens with larger start amounts.
  struct ServiceAmounts {
    uint32_t colourSpit = 0;       // colour pen, scheduled
    uint32_t secondSpit = 0;       // black or photo pen, scheduled
    uint32_t colourStartSpit = 0;  // colour pen, at page start
    uint32_t secondStartSpit = 0;  // black or photo pen, at page start
    uint32_t startSpitCount = 0;
    uint32_t spitCount = 0;
  };

  static constexpr uint16_t kColourWipeDistance = 8000, kBlackWipeDistance = 6000;

  MaintenanceSchedule(UnitEncoder& encoder, CarriagePlanner& carriage) : encoder_(encoder), carriage_(carriage) {}

  // A page starts: the first page of a document resets the schedule and
  // services at once; a later page services only when a service is pending.
  // Wipes and carriage distances start afresh.
  void startPage(int32_t printModeCode, bool firstPage);
  // Reports a swath's dots per channel and adds them to the totals (resolution
  // code 10 reports the colour pen's second head group too).
  void countDots(const SwathDescriptor& swath, bool special1200);
  // After a swath of the pen: is a service or a wipe due? Skipped while a
  // service is pending.
  void check(DWORD pen, int32_t printModeCode);
  // Does what is due where the carriage is: a service while the page has room
  // for it (serviceTotal at most two thirds of pageLength), else a wipe at its
  // service position.
  void act(uint32_t serviceTotal, uint32_t pageLength);
  // Carriage travel counts toward the wipes.
  void addTravel(int32_t distance);

  ServiceStops stops() const { return {servicePending_, colourWipePending_, blackWipePending_}; }
  bool servicePending() const { return servicePending_; }
  uint32_t swathDots() const { return swathDots_; }
  const ServiceAmounts& amounts() const { return amounts_; }

 private:
  void serviceSequence();
  void dotsFired(uint8_t channel, uint32_t count);
  void clearDue();

  UnitEncoder& encoder_;
  CarriagePlanner& carriage_;
  PenSchedule colourSchedule_{}, blackSchedule_{}, photoSchedule_{};
  // Channels 1..3 colour, 4 black, 5..7 photo.
  uint32_t dotTotals_[7] = {};
  ServiceAmounts amounts_{};
  DWORD secondPen_ = kPenBlack;
  uint16_t colourDistance_ = 0, blackDistance_ = 0;
  bool servicePending_ = false, colourWipePending_ = false, blackWipePending_ = false;
  uint32_t swathDots_ = 0;
};

}  // namespace qv::formatter
