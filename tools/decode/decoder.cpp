// Chooses the protocol reader of a model.
#include "decode/decoder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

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

DecodeResult decodeWindowPages(StreamWindow& stream, const DecodeSettings& settings, const PageSink& sink) {
  DecodeResult r;
  if (!settings.model) {
    r.error = {0, "no model given"};
    return r;
  }
  if (!sink) {
    r.error = {0, "no page receiver given"};
    return r;
  }
  for (const ReaderRow& row : kReaders) {
    if (row.protocol != settings.model->protocol) continue;
    r = row.make()->read(stream, settings, sink);
    // Bytes that could not be read were read as zeros: whatever the reader
    // made of them, the stream was not read.
    if (stream.readFault()) {
      r.ok = false;
      r.error = *stream.readFault();
    }
    return r;
  }
  r.error = {0, "no reader for the command protocol of model " + std::string(settings.model->prefix)};
  return r;
}

const char* machineEventName(MachineEventKind kind) {
  switch (kind) {
    case MachineEventKind::Service: return "service";
    case MachineEventKind::Wipe: return "wipe";
    case MachineEventKind::PaperPosition: return "paper position";
    case MachineEventKind::PaperAdvance: return "paper advance";
  }
  return "?";
}

std::string describeEvent(const MachineEvent& e) {
  std::string line = machineEventName(e.kind);
  if (e.kind == MachineEventKind::PaperPosition || e.kind == MachineEventKind::PaperAdvance)
    return line + " " + std::to_string(e.value);
  line += ":";
  const uint64_t pens[] = {e.spat[0] + e.spat[1] + e.spat[2], e.spat[3], e.spat[4] + e.spat[5] + e.spat[6]};
  const char* names[] = {"colour", "black", "photo"};
  bool any = false;
  for (size_t i = 0; i < 3; ++i) {
    if (!pens[i]) continue;
    line += std::string(" ") + names[i] + " " + std::to_string(pens[i]);
    any = true;
  }
  return any ? line : line + " no pen";
}

const char* inkName(Ink ink) {
  static constexpr const char* kNames[kInkCount] = {"cyan", "magenta", "yellow", "black", "light cyan",
                                                    "light magenta"};
  return kNames[static_cast<size_t>(ink)];
}

DecodeResult decodeStreamPages(std::span<const uint8_t> stream, const DecodeSettings& settings,
                               const PageSink& sink) {
  StreamWindow window(stream);
  return decodeWindowPages(window, settings, sink);
}

DecodeResult decodeFilePages(const std::string& path, const DecodeSettings& settings, const PageSink& sink) {
  DecodeResult r;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  const char* why = fd < 0 || ::fstat(fd, &st) != 0 ? std::strerror(errno)
                    : !S_ISREG(st.st_mode)             ? "not a file"
                                                       : nullptr;
  if (why) {
    r.error = {0, "cannot read " + path + ": " + why};
    if (fd >= 0) ::close(fd);
    return r;
  }
  StreamWindow window(fd, static_cast<size_t>(st.st_size));
  r = decodeWindowPages(window, settings, sink);
  ::close(fd);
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
