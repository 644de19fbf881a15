// What the end-to-end tests of the spooler host share: a small page to
// print, a job queued from a stream, and waiting on another process.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/types.h"

namespace qv::spooler::testing {

using Bytes = std::vector<uint8_t>;

Bytes readBytes(const std::string& path);

// Polls until done() holds; false once the limit has passed.
bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit);

// A colour ramp small enough to print fast, big enough to leave dots: a PPM
// in dir, its path returned.
std::string writeRampImage(const std::string& dir);

// A complete job of the stream on the printer, as the spooler would hold it.
std::optional<DWORD> queueSpoolJob(const char16_t* printer, const Bytes& stream);

// The jobs of the printer's queue, each with its status; none when the
// printer cannot be opened.
std::vector<std::pair<DWORD, DWORD>> jobsOf(std::u16string printer);

// What SQLite's integrity check says of the machine's store ("ok" when whole).
std::string machineIntegrity(const std::string& root);

}  // namespace qv::spooler::testing
