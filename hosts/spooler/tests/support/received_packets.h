// What a simulated printer received (its received.bin), cut as the printer
// cuts it: the host packets in order, each document as an empty entry in
// their place, and the documents' bytes; and the packets the monitor sends
// around a job.
#pragma once

#include <cstdint>
#include <vector>

namespace qv::spooler::testing {

struct Received {
  std::vector<std::vector<uint8_t>> packets;  // a document shows as an empty entry
  std::vector<uint8_t> document;
};

Received cutReceived(const std::vector<uint8_t>& bytes);

extern const std::vector<uint8_t> kStartCommand;  // A5 00 05 50 E0 83 00 01
extern const std::vector<uint8_t> kReportOn;      // A5 00 06 50 E0 73 01 01 10
extern const std::vector<uint8_t> kEndQuery;      // A5 00 06 50 05 01 00 01 00
extern const std::vector<uint8_t> kJobEndQuery;   // A5 00 08 50 05 02 00 00 00 00 01
extern const std::vector<uint8_t> kEndPacket;     // A5 00 06 40 E0 73 01 01 00
extern const std::vector<uint8_t> kPing;          // A5 00 08 50 03 04 01 02 03 04 5A

}  // namespace qv::spooler::testing
