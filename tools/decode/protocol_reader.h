// A command protocol's reader of a whole stream. The decoder picks one per
// model; each protocol lives in its own files.
#pragma once

#include <memory>

#include "decode/decoder.h"
#include "stream_window.h"

namespace qv::decode {

class ProtocolReader {
 public:
  virtual ~ProtocolReader() = default;
  // Reads the stream as decodeStreamPages does; settings.model is set.
  virtual DecodeResult read(StreamWindow& stream, const DecodeSettings& settings, const PageSink& sink) = 0;
};

std::unique_ptr<ProtocolReader> makeProtocolAReader();
std::unique_ptr<ProtocolReader> makeProtocolA2Reader();
std::unique_ptr<ProtocolReader> makeProtocolBReader();
std::unique_ptr<ProtocolReader> makeProtocolB2Reader();

}  // namespace qv::decode
