// Chooses the protocol reader of a model.
#include "decode/decoder.h"

#include <array>

#include "protocol_reader.h"

namespace qv::decode {
namespace {

struct ReaderRow {
  Protocol protocol;
  std::unique_ptr<ProtocolReader> (*make)();
};

// Further protocols join this table as their readers are written.
constexpr std::array<ReaderRow, 4> kReaders{{
    {Protocol::A, makeProtocolAReader},
    {Protocol::A2, makeProtocolA2Reader},
    {Protocol::B, makeProtocolBReader},
    {Protocol::B2, makeProtocolB2Reader},
}};

}  // namespace

const char* inkName(Ink ink) {
  static constexpr const char* kNames[kInkCount] = {"cyan", "magenta", "yellow", "black", "light cyan",
                                                    "light magenta"};
  return kNames[static_cast<size_t>(ink)];
}

DecodeResult decodeStreamPages(std::span<const uint8_t> stream, const DecodeSettings& settings,
                               const PageSink& sink) {
  DecodeResult r;
  if (!settings.model) {
    r.error = {0, "no model given"};
    return r;
  }
  if (!sink) {
    r.error = {0, "no page receiver given"};
    return r;
  }
  for (const ReaderRow& row : kReaders)
    if (row.protocol == settings.model->protocol) return row.make()->read(stream, settings, sink);
  r.error = {0, "no reader for the command protocol of model " + std::string(settings.model->prefix)};
  return r;
}

DecodeResult decodeStream(std::span<const uint8_t> stream, const DecodeSettings& settings) {
  std::vector<DecodedPage> pages;
  DecodeResult r = decodeStreamPages(stream, settings, [&](DecodedPage& page) {
    pages.push_back(std::move(page));
    return true;
  });
  r.job.pages = std::move(pages);
  return r;
}

}  // namespace qv::decode
