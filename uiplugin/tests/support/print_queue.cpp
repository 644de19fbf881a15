#include "support/print_queue.h"

#include <algorithm>

#include "drvcommon/printer_store.h"
#include "platform/machine/spool_files.h"
#include "platform/spooler.h"
#include "platform/testing/switches.h"

namespace qv::ui::testing {

std::vector<QueuedJob> queuedJobs(const char16_t* printer) {
  std::vector<QueuedJob> out;
  HANDLE h = nullptr;
  std::u16string name(printer);
  if (!OpenPrinterW(name.data(), &h, nullptr)) return out;
  DWORD needed = 0, returned = 0;
  EnumJobsW(h, 0, 100, 2, nullptr, 0, &needed, &returned);
  std::vector<BYTE> buffer(std::max<DWORD>(needed, sizeof(JOB_INFO_2W)));
  if (EnumJobsW(h, 0, 100, 2, buffer.data(), static_cast<DWORD>(buffer.size()), &needed, &returned)) {
    const auto* jobs = reinterpret_cast<const JOB_INFO_2W*>(buffer.data());
    for (DWORD i = 0; i < returned; ++i) {
      QueuedJob j{jobs[i].JobId, jobs[i].pDocument ? jobs[i].pDocument : u"", jobs[i].Priority, jobs[i].Position,
                  jobs[i].pDevMode ? jobs[i].pDevMode->dmCopies : SHORT{0}, {}};
      j.bytes = qv::platform::spooler::readSpoolFile(j.id).value_or(Bytes{0xEE});
      out.push_back(std::move(j));
    }
  }
  ClosePrinter(h);
  std::stable_sort(out.begin(), out.end(), [](const QueuedJob& a, const QueuedJob& b) { return a.position < b.position; });
  return out;
}

DWORD storedValue(const char16_t* printer, std::u16string_view name) {
  const std::u16string n(name);
  DWORD v = 99;
  if (!drv::ReadPrinterBinary(printer, nullptr, n.c_str(), &v)) drv::ReadPrinterValue(printer, nullptr, n.c_str(), &v);
  return v;
}

Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

size_t occurrences(const Bytes& hay, const Bytes& needle) {
  size_t n = 0;
  for (auto it = hay.begin(); (it = std::search(it, hay.end(), needle.begin(), needle.end())) != hay.end(); ++it) ++n;
  return n;
}

}  // namespace qv::ui::testing
