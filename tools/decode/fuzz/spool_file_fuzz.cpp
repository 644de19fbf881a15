// Fuzz target of the spool-file frame reader and the decode command's road
// through it: the first byte picks the model (its eject command), the rest
// is the spool file; the stream inside a sound frame is decoded as the
// command decodes it.
#include <cstddef>
#include <cstdint>
#include <span>

#include "decode/spool_file.h"
#include "fuzz_check.h"
#include "models/model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const auto models = qv::allModels();
  const qv::ModelDescriptor& model = models[data[0] % models.size()];
  const std::span<const uint8_t> spool(data + 1, size - 1);
  const qv::decode::SpoolSplit s = qv::decode::splitSpoolFile(spool, qv::decode::ejectCommandOf(model));
  if (!s) {
    QV_FUZZ_CHECK(!s.error.message.empty());
    QV_FUZZ_CHECK(s.error.offset <= spool.size());
    return 0;
  }
  const qv::decode::SpoolFraming& f = s.framing;
  QV_FUZZ_CHECK(f.streamBegin <= f.streamEnd && f.streamEnd <= spool.size());
  QV_FUZZ_CHECK(f.streamBegin == (f.startPackets ? 17u : 0u));
  QV_FUZZ_CHECK(spool.size() - f.streamEnd ==
                (f.endPacket ? 9u : 0u) + (f.ejectBuffer ? qv::decode::kEjectBufferBytes : 0u));
  qv::decode::DecodeSettings settings;
  settings.model = &model;
  const std::span<const uint8_t> stream = spool.subspan(f.streamBegin, f.streamEnd - f.streamBegin);
  const qv::decode::DecodeResult r =
      qv::decode::decodeStreamPages(stream, settings, [](qv::decode::DecodedPage&) { return true; });
  if (!r) {
    QV_FUZZ_CHECK(!r.error.message.empty());
    QV_FUZZ_CHECK(r.error.offset <= stream.size());
  }
  return 0;
}
