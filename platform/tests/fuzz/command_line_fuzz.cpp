// Parameters of the programs the setup program starts come from its script
// files. The input is a command line: splitting must not fail, and the
// arguments it gives, quoted again by the Windows rules and split once
// more, must come back unchanged.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "platform/shell_execute.h"

namespace {

// The inverse of the splitting rules: quotes around every argument,
// backslashes doubled before a quote or the closing quote.
std::string quote(const std::string& arg) {
  std::string out = "\"";
  size_t slashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++slashes;
      continue;
    }
    out.append(c == '"' ? slashes * 2 + 1 : slashes, '\\');
    slashes = 0;
    out += c;
  }
  out.append(slashes * 2, '\\');
  return out + "\"";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> args = qv::platform::shell::splitCommandLine(line);
  std::string again;
  for (const std::string& a : args) {
    QV_FUZZ_CHECK(a.size() <= line.size());
    again += (again.empty() ? "" : " ") + quote(a);
  }
  QV_FUZZ_CHECK(qv::platform::shell::splitCommandLine(again) == args);
  return 0;
}
