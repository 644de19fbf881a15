#include "support/spool_job.h"

#include <fstream>
#include <iterator>
#include <thread>

#include <sqlite3.h>

#include "platform/machine/spool_files.h"
#include "platform/spooler.h"

namespace qv::spooler::testing {

namespace sp = qv::platform::spooler;

// Read at once: pages run to megabytes, and a byte at a time is slow
// unoptimised. What has no size up front (a pipe) is read as it comes.
Bytes readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : -1;
  if (size < 0) {
    std::ifstream again(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(again), {});
  }
  Bytes b(static_cast<size_t>(size));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(b.data()), size);
  b.resize(static_cast<size_t>(in.gcount()));
  return b;
}

bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

std::string writeRampImage(const std::string& dir) {
  const std::string path = dir + "/ramp.ppm";
  std::ofstream out(path, std::ios::binary);
  constexpr int kWidth = 48, kHeight = 32;
  out << "P6\n" << kWidth << " " << kHeight << "\n255\n";
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) out << char(x * 5) << char(y * 7) << char(255 - x * 5);
  return path;
}

std::vector<std::pair<DWORD, DWORD>> jobsOf(std::u16string printer) {
  std::vector<std::pair<DWORD, DWORD>> out;
  HANDLE h = nullptr;
  if (!OpenPrinterW(printer.data(), &h, nullptr)) return out;
  DWORD needed = 0, returned = 0;
  EnumJobsW(h, 0, 100, 2, nullptr, 0, &needed, &returned);
  std::vector<uint8_t> b(needed + sizeof(JOB_INFO_2W));
  if (EnumJobsW(h, 0, 100, 2, b.data(), static_cast<DWORD>(b.size()), &needed, &returned))
    for (DWORD i = 0; i < returned; ++i) {
      const auto& j = reinterpret_cast<const JOB_INFO_2W*>(b.data())[i];
      out.emplace_back(j.JobId, j.Status);
    }
  ClosePrinter(h);
  return out;
}

std::optional<DWORD> queueSpoolJob(const char16_t* printer, const Bytes& stream) {
  sp::JobSpec spec;
  spec.document = u"ramp";
  spec.status = JOB_STATUS_SPOOLING;
  const std::optional<DWORD> id = sp::addJob(printer, spec);
  if (!id || !sp::appendSpoolData(*id, stream.data(), stream.size()) || !sp::completeSpoolJob(*id)) return std::nullopt;
  return id;
}

std::string machineIntegrity(const std::string& root) {
  sqlite3* db = nullptr;
  std::string result;
  if (sqlite3_open_v2((root + "/machine.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_exec(
        db, "PRAGMA integrity_check",
        [](void* out, int, char** values, char**) {
          *static_cast<std::string*>(out) += values[0] ? values[0] : "";
          return 0;
        },
        &result, nullptr);
  }
  sqlite3_close(db);
  return result;
}

}  // namespace qv::spooler::testing
