#include "protocol_a/maintenance_schedule.h"

#include <algorithm>
#include <iterator>

#include "modes/print_mode_config.h"
#include "protocol_a/protocol_a.h"

namespace qv::formatter {
namespace pa = protocol_a;

namespace {

// A document starts with these schedules: a service falls due when any
// channel of a pen has fired more than its limit since the last one.
constexpr MaintenanceSchedule::PenSchedule kColourSchedule{36096000, 608, 1};
constexpr MaintenanceSchedule::PenSchedule kBlackSchedule{9984000, 384, 1};
constexpr MaintenanceSchedule::PenSchedule kPhotoSchedule{36096000, 608, 1};

// Scheduled spit amounts of a page's services.
constexpr uint32_t kColourSpit = 608, kPhotoSpit = 608, kBlackSpit = 384;
constexpr uint32_t kSpitCount = 1;
// Page-start spits: the first page of a document primes the pens with more.
constexpr uint32_t kFirstPageColourStartSpit = 2400, kFirstPageBlackStartSpit = 768,
                   kFirstPagePhotoStartSpit = 2400, kFirstPageStartSpits = 2;
constexpr uint32_t kLaterPageColourStartSpit = 608, kLaterPageBlackStartSpit = 384,
                   kLaterPagePhotoStartSpit = 608, kLaterPageStartSpits = 1;
// Spit amounts on the wire are in units of 32 dots per nozzle; the dots a
// service fires per channel are half the spits times the nozzles spitting.
constexpr uint32_t kSpitUnit = 32;
constexpr uint32_t kColourGroupNozzles = 64, kBlackNozzles = 208;
// The counts cell: spit count in the high nibble over the fixed 0xF mark.
constexpr uint8_t kSpitCountMark = 0xF8;

// Dots a wipe fires per channel.
constexpr uint32_t kWipeColourDots = 2048, kWipeBlackDots = 6656, kWipePhotoDots = 2048;

enum Channel : uint8_t { kCyan = 1, kMagenta = 2, kYellow = 3, kBlack = 4, kPhoto1 = 5, kPhoto2 = 6, kPhoto3 = 7 };

}  // namespace

void MaintenanceSchedule::dotsFired(uint8_t channel, uint32_t count) { encoder_.unitLong(pa::kDotsFired, channel, count); }

void MaintenanceSchedule::clearDue() {
  servicePending_ = colourWipePending_ = blackWipePending_ = false;
  colourDistance_ = blackDistance_ = 0;
}

void MaintenanceSchedule::startPage(int32_t printModeCode, bool firstPage) {
  if (firstPage) {
    colourSchedule_ = kColourSchedule;
    blackSchedule_ = kBlackSchedule;
    photoSchedule_ = kPhotoSchedule;
    std::fill(std::begin(dotTotals_), std::end(dotTotals_), 0u);
    servicePending_ = colourWipePending_ = blackWipePending_ = false;
  }
  const bool photo = printModeCode == kModeSixColour || printModeCode == kModeSixColour2Bit;
  secondPen_ = photo ? kPenPhoto : kPenBlack;
  amounts_.colourSpit = kColourSpit;
  amounts_.spitCount = kSpitCount;
  amounts_.secondSpit = photo ? kPhotoSpit : kBlackSpit;
  if (firstPage) {
    amounts_.colourStartSpit = kFirstPageColourStartSpit;
    amounts_.secondStartSpit = photo ? kFirstPagePhotoStartSpit : kFirstPageBlackStartSpit;
    amounts_.startSpitCount = kFirstPageStartSpits;
    servicePending_ = true;
    serviceSequence();
  } else {
    amounts_.colourStartSpit = kLaterPageColourStartSpit;
    amounts_.secondStartSpit = photo ? kLaterPagePhotoStartSpit : kLaterPageBlackStartSpit;
    amounts_.startSpitCount = kLaterPageStartSpits;
    if (servicePending_) serviceSequence();
  }
  clearDue();
}

void MaintenanceSchedule::serviceSequence() {
  const ServiceAmounts& a = amounts_;
  if (a.colourSpit == 0 && a.secondSpit == 0) return;
  carriage_.approachService();
  const bool photo = secondPen_ == kPenPhoto;
  for (int i = 0; i < 3; ++i) dotTotals_[i] = 0;
  if (photo)
    for (int i = 4; i < 7; ++i) dotTotals_[i] = 0;
  else
    dotTotals_[3] = 0;
  const uint8_t counts = static_cast<uint8_t>((((a.spitCount | kSpitCountMark) * 16) & 0xFF) | a.startSpitCount);
  encoder_.unit(pa::kService, uint8_t(a.secondSpit / kSpitUnit), uint8_t(a.colourSpit / kSpitUnit),
                uint8_t(a.secondStartSpit / kSpitUnit), uint8_t(a.colourStartSpit / kSpitUnit), counts);
  carriage_.atService();
  const uint32_t colour = ((a.spitCount * a.colourSpit + a.startSpitCount * a.colourStartSpit) / 2) * kColourGroupNozzles;
  const uint32_t second = (a.spitCount * a.secondSpit + a.startSpitCount * a.secondStartSpit) / 2;
  for (uint8_t ch = kCyan; ch <= kYellow; ++ch) dotsFired(ch, colour);
  if (photo)
    for (uint8_t ch = kPhoto1; ch <= kPhoto3; ++ch) dotsFired(ch, second * kColourGroupNozzles);
  else
    dotsFired(kBlack, second * kBlackNozzles);
}

void MaintenanceSchedule::countDots(const SwathDescriptor& swath, bool special1200) {
  const DWORD* d = swath.dwDots;
  if (swath.dwPen == kPenColour) {
    for (int i = 0; i < 3; ++i) dotTotals_[i] += d[i];
    swathDots_ = d[0] + d[1] + d[2];
    dotsFired(kCyan, d[0]);
    dotsFired(kMagenta, d[1]);
    dotsFired(kYellow, d[2]);
    // The second head group's counters report on the photo channels.
    if (special1200) {
      dotsFired(kPhoto1, d[5]);
      dotsFired(kPhoto2, d[3]);
      dotsFired(kPhoto3, d[4]);
    }
  } else if (swath.dwPen == kPenPhoto) {
    for (int i = 0; i < 3; ++i) dotTotals_[4 + i] += d[i];
    swathDots_ = d[0] + d[1] + d[2];
    dotsFired(kPhoto1, d[2]);
    dotsFired(kPhoto2, d[0]);
    dotsFired(kPhoto3, d[1]);
  } else {
    dotTotals_[3] += d[0];
    swathDots_ = d[0];
    dotsFired(kBlack, d[0]);
  }
}

void MaintenanceSchedule::check(DWORD pen, int32_t printModeCode) {
  if (servicePending_) return;
  auto anyAbove = [&](int first, int count, uint32_t limit) {
    for (int i = first; i < first + count; ++i)
      if (dotTotals_[i] > limit) return true;
    return false;
  };
  auto schedule = [&](const PenSchedule& second) {
    servicePending_ = true;
    amounts_.secondSpit = second.spitAmount;
    amounts_.colourSpit = colourSchedule_.spitAmount;
    amounts_.spitCount = second.spitCount;
  };
  if (pen == kPenColour) {
    if (anyAbove(0, 3, colourSchedule_.dotLimit)) schedule(blackSchedule_);
  } else if (pen == kPenPhoto) {
    if (anyAbove(4, 3, photoSchedule_.dotLimit)) schedule(photoSchedule_);
  } else if (anyAbove(3, 1, blackSchedule_.dotLimit)) {
    schedule(blackSchedule_);
  }
  // A black-only page leaves the colour pen idle; CMY pages print black with it.
  if (printModeCode != kModeBlack && colourDistance_ > kColourWipeDistance) colourWipePending_ = true;
  if (printModeCode != kModeCmy && printModeCode != kModeCmy2Bit && blackDistance_ > kBlackWipeDistance)
    blackWipePending_ = true;
}

void MaintenanceSchedule::act(uint32_t serviceTotal, uint32_t pageLength) {
  if (servicePending_) {
    if (serviceTotal <= pageLength * 2 / 3) {
      serviceSequence();
      clearDue();
    }
    return;
  }
  const ProtocolAPrinterRow& k = carriage_.constants();
  if (colourWipePending_ && carriage_.position() >= k.rightService) {
    encoder_.unit(pa::kServiceAction, pa::kColourWipe[0], pa::kColourWipe[1], 0, 0, 0);
    for (uint8_t ch = kCyan; ch <= kYellow; ++ch) dotsFired(ch, kWipeColourDots);
    colourDistance_ = 0;
    colourWipePending_ = false;
  } else if (blackWipePending_ && carriage_.position() <= k.leftService) {
    encoder_.unit(pa::kServiceAction, pa::kBlackWipe[0], pa::kBlackWipe[1], 0, 0, 0);
    if (secondPen_ == kPenPhoto)
      for (uint8_t ch = kPhoto1; ch <= kPhoto3; ++ch) dotsFired(ch, kWipePhotoDots);
    else
      dotsFired(kBlack, kWipeBlackDots);
    blackDistance_ = 0;
    blackWipePending_ = false;
  }
}

void MaintenanceSchedule::addTravel(int32_t distance) {
  colourDistance_ = static_cast<uint16_t>(colourDistance_ + distance);
  blackDistance_ = static_cast<uint16_t>(blackDistance_ + distance);
}

}  // namespace qv::formatter
