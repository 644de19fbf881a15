// Fuzz target of the simulated printer's reading of the host's stream: the
// bytes go in as a host would send them, split where the first byte says,
// with a control command between the halves.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "fuzz_check.h"
#include "printersim/host_stream.h"
#include "printersim/printer_state.h"

namespace {

class CountingOutput : public qv::printersim::JobOutput {
 public:
  void begin() override {
    QV_FUZZ_CHECK(!open_);
    open_ = true;
  }
  void data(std::span<const uint8_t> bytes) override {
    QV_FUZZ_CHECK(open_);
    bytes_ += bytes.size();
  }
  void end(bool) override {
    QV_FUZZ_CHECK(open_);
    open_ = false;
  }
  size_t bytes_ = 0;

 private:
  bool open_ = false;
};

constexpr const char* kCommands[] = {"paper-out", "load-paper", "jam",   "clear",  "cover-open", "cover-close",
                                     "cancel",    "failure",    "silent", "talk",  "abort"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::span<const uint8_t> all(data + 1, size - 1);
  const size_t split = all.empty() ? 0 : data[0] % (all.size() + 1);
  CountingOutput out;
  // kd's eject command: the stream may end a document in an eject buffer.
  static constexpr uint8_t kEject[] = {0x1B, 0x22, 0x80, 0x41, 0xA0, 0x00, 0x00, 0x83};
  qv::printersim::PrinterState printer({0x0C4D2A16, kEject}, out);
  size_t used = printer.take(all.first(split));
  QV_FUZZ_CHECK(used <= split);
  printer.control(kCommands[data[0] % std::size(kCommands)]);
  printer.control("load-paper");
  printer.control("cover-close");
  used += printer.take(all.subspan(split));
  QV_FUZZ_CHECK(out.bytes_ <= all.size());
  // Every reply the printer makes is a whole packet.
  const auto reply = printer.takeOutgoing();
  for (size_t at = 0; at < reply.size();) {
    QV_FUZZ_CHECK(reply[at] == 0xA5 && at + 3 <= reply.size());
    at += ((size_t{reply[at + 1]} << 8) | reply[at + 2]) + 3;
    QV_FUZZ_CHECK(at <= reply.size());
  }
  return 0;
}
