// Counters a test sets on the machine, so that every process of the machine
// (a program the test starts, and what that program starts) sees them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qv::platform::switches {

// 0 when never set or when the machine cannot be read.
int64_t value(std::string_view name);
// false when the machine cannot be written.
bool set(std::string_view name, int64_t value);
// In one transaction: adds one to `calls` (unless empty) and takes one from
// `name` when it is above 0. Returns the value `name` had before.
int64_t countDown(std::string_view name, std::string_view calls = {});

// Whether a switch was ever set on the machine at `root`.
bool everSet(const std::string& root);

// The disk of the machine at `root` is full (a test said so): no file of it
// takes another byte, the machine's store included. Told by a file of its
// own, since the store cannot be written while it holds.
bool diskFull(const std::string& root);
// false when the mark cannot be made or removed.
bool fillDisk(bool full);

}  // namespace qv::platform::switches
