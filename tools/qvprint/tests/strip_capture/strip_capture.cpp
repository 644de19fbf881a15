// Preloaded into the road's processes by the end-to-end tests: stands in
// front of the formatter exports that the imaging core calls, hands every
// call to the model's real formatter unchanged, and appends what the core
// handed over to the file named by QV_STRIP_CAPTURE (layout in
// strip_capture.h). Without that variable it only passes calls on.
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "formatter/fc_functions.h"
#include "strip_capture.h"
#include "tests/support/line_stride.h"

namespace {

// The formatter the core loaded with it sits in the core's own scope, not
// the global one: found by its file name among the loaded objects.
void* formatterModule() {
  static void* module = [] {
    std::string found;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* out) {
          const std::string name = info->dlpi_name ? info->dlpi_name : "";
          if (name.size() > 6 && name.compare(name.size() - 6, 6, "fmt.so") == 0) {
            *static_cast<std::string*>(out) = name;
            return 1;
          }
          return 0;
        },
        &found);
    return found.empty() ? nullptr : dlopen(found.c_str(), RTLD_NOW | RTLD_NOLOAD);
  }();
  return module;
}

template <class Fn>
Fn real(const char* name) {
  void* module = formatterModule();
  void* symbol = module ? dlsym(module, name) : nullptr;
  if (symbol == nullptr) {
    static const char kMessage[] = "strip capture: no formatter export to pass the call on to\n";
    (void)!write(2, kMessage, sizeof kMessage - 1);
    std::abort();
  }
  return reinterpret_cast<Fn>(symbol);
}

struct Layout {
  uint32_t stride = 0, rows = 0;
};
Layout layout;

// Bytes of a row: the swath width at the quality's dot multiplier.
uint32_t strideOf(const DVDATAREC& r) {
  return (uint32_t{r.wSwathWidth} + 7) / 8 * qv::formatter::testing::multiplierOf(r.bQuality);
}

// FCStartPage has put the page's print-mode code into wRasterType.
uint32_t rowsOf(const DVDATAREC& r) {
  return static_cast<uint32_t>(qv::decode::testing::rasterLineInks(r.wRasterType).size());
}

void append(const std::vector<uint8_t>& record) {
  const char* path = std::getenv("QV_STRIP_CAPTURE");
  if (path == nullptr || *path == '\0') return;
  const int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return;
  (void)!write(fd, record.data(), record.size());
  close(fd);
}

void put(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

}  // namespace

#define QV_EXPORT extern "C" __attribute__((visibility("default")))

QV_EXPORT WORD FCStartPage(DVDATAREC* r) {
  const WORD result = real<WORD (*)(DVDATAREC*)>("FCStartPage")(r);
  if ((result & 0xFF) == 0) return result;
  layout = {strideOf(*r), rowsOf(*r)};
  std::vector<uint8_t> out{'P'};
  put(out, r->wRasterType);
  put(out, layout.stride);
  put(out, r->dwBottomRasterLineNumber);
  put(out, r->bMediaType);
  append(out);
  return result;
}

QV_EXPORT WORD FCOutputStrip(DVDATAREC* r, const BYTE* line, DWORD y, DWORD first, DWORD end) {
  std::vector<uint8_t> out{'S'};
  put(out, y);
  put(out, first);
  put(out, end);
  const size_t bytes = size_t{layout.stride} * layout.rows;
  if (line != nullptr)
    out.insert(out.end(), line, line + bytes);
  else
    out.resize(out.size() + bytes, 0);
  append(out);
  return real<WORD (*)(DVDATAREC*, const BYTE*, DWORD, DWORD, DWORD)>("FCOutputStrip")(r, line, y, first, end);
}
