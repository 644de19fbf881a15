#include "support/received_packets.h"

#include "printersim/host_stream.h"

namespace qv::spooler::testing {

const std::vector<uint8_t> kStartCommand{0xA5, 0x00, 0x05, 0x50, 0xE0, 0x83, 0x00, 0x01};
const std::vector<uint8_t> kReportOn{0xA5, 0x00, 0x06, 0x50, 0xE0, 0x73, 0x01, 0x01, 0x10};
const std::vector<uint8_t> kEndQuery{0xA5, 0x00, 0x06, 0x50, 0x05, 0x01, 0x00, 0x01, 0x00};
const std::vector<uint8_t> kJobEndQuery{0xA5, 0x00, 0x08, 0x50, 0x05, 0x02, 0x00, 0x00, 0x00, 0x00, 0x01};
const std::vector<uint8_t> kEndPacket{0xA5, 0x00, 0x06, 0x40, 0xE0, 0x73, 0x01, 0x01, 0x00};
const std::vector<uint8_t> kPing{0xA5, 0x00, 0x08, 0x50, 0x03, 0x04, 0x01, 0x02, 0x03, 0x04, 0x5A};

Received cutReceived(const std::vector<uint8_t>& bytes) {
  struct Sink : qv::printersim::HostStreamSink {
    Received r;
    void onPacket(std::span<const uint8_t> p) override { r.packets.emplace_back(p.begin(), p.end()); }
    void onPrintData(std::span<const uint8_t> d, bool opens) override {
      if (opens) r.packets.emplace_back();
      r.document.insert(r.document.end(), d.begin(), d.end());
    }
    void onDocumentEnd() override {}
    void onDiscarded(size_t) override { r.packets.push_back({0xEE}); }
    void onPadding(size_t) override {}
  } sink;
  qv::printersim::HostStream stream(sink);
  stream.feed(bytes);
  return sink.r;
}

}  // namespace qv::spooler::testing
