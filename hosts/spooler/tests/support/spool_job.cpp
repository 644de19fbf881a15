#include "support/spool_job.h"

#include <fstream>
#include <iterator>
#include <thread>

#include "platform/machine/spool_files.h"
#include "platform/spooler.h"

namespace qv::spooler::testing {

namespace sp = qv::platform::spooler;

Bytes readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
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

std::optional<DWORD> queueSpoolJob(const char16_t* printer, const Bytes& stream) {
  sp::JobSpec spec;
  spec.document = u"ramp";
  spec.status = JOB_STATUS_SPOOLING;
  const std::optional<DWORD> id = sp::addJob(printer, spec);
  if (!id || !sp::appendSpoolData(*id, stream.data(), stream.size()) || !sp::completeSpoolJob(*id)) return std::nullopt;
  return id;
}

}  // namespace qv::spooler::testing
