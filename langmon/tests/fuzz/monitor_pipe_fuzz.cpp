// Pipe requests come from any process of the machine's users. Whatever the
// bytes, the parser stays within them and every reply stays within the
// room the client announced; the printer's packets are classified within
// their slot.
#include <cstddef>
#include <cstdint>
#include <span>

#include "drvcommon/pipe_client.h"
#include "fuzz_check.h"
#include "langmon/classify_status.h"
#include "langmon/pipe_request.h"

namespace lm = qv::lmon;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  const lm::PipeRequest r = lm::parsePipeRequest(bytes);
  if (size < lm::kCodeBytes) QV_FUZZ_CHECK(r.error == lm::RequestError::tooShort);
  if (!r.data.empty()) {
    QV_FUZZ_CHECK(r.data.data() >= data && r.data.data() + r.data.size() <= data + size);
  }
  QV_FUZZ_CHECK(r.printer.size() <= lm::kPipeNameChars);
  QV_FUZZ_CHECK(r.path.size() <= lm::kMaxPathChars);
  if (r.code == qv::drv::PIPE_TRANSACT && r.error == lm::RequestError::none) {
    QV_FUZZ_CHECK(r.data.size() >= 5 && r.data[0] == 0xA5);
    const auto reply = lm::packetReply(qv::drv::PIPE_OK_DATA, r.data, r.room);
    QV_FUZZ_CHECK(reply.size() >= lm::kCodeBytes);
    QV_FUZZ_CHECK(reply.size() <= std::max<size_t>(lm::kCodeBytes, lm::clampRoom(r.room)));
  }
  (void)lm::ClassifyStatus(bytes, {true, false});
  return 0;
}
