// What the spooler's calls and its administration share of the machine's
// printer tables: their limits, how a name is looked up, and what a job
// leaves in the side tables.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "machine/machine_db.h"
#include "platform/types.h"

namespace qv::platform::spooler {

inline constexpr size_t kMaxPrinterNameChars = 260;
inline constexpr size_t kMaxValueNameChars = 260;
inline constexpr size_t kMaxDataBytes = 1u << 20;
// The one environment whose drivers the spooler keeps.
inline constexpr std::u16string_view kEnvironment = u"Windows NT x86";

// Names are found without regard to case: the folded name is the row's key.
std::vector<uint8_t> key(std::u16string_view name);
std::optional<int64_t> printerId(db::Transaction& t, std::u16string_view name);
// A job's status text, queue rank and devmode, gone with the job.
void forgetJobRows(db::Transaction& t, DWORD jobId);

}  // namespace qv::platform::spooler
