// Fuzz target of the framework command's job-script reader.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "unidrv/job_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  qv::unidrv::JobScript script;
  std::string error;
  const bool parsed = qv::unidrv::parseJobScript(text, &script, &error);
  QV_FUZZ_CHECK(parsed == error.empty());
  if (!parsed) {
    QV_FUZZ_CHECK(error.rfind("line ", 0) == 0);
    return 0;
  }
  QV_FUZZ_CHECK(script.offset.x + script.printable.cx <= script.physical.cx);
  QV_FUZZ_CHECK(script.offset.y + script.printable.cy <= script.physical.cy);
  for (const auto& step : script.steps) {
    if (step.kind != qv::unidrv::ScriptStep::Kind::Page) continue;
    QV_FUZZ_CHECK(step.width >= 1 && step.width <= qv::unidrv::kMaxScriptPageSide);
    QV_FUZZ_CHECK(step.height >= 1 && step.height <= qv::unidrv::kMaxScriptPageSide);
    // Drawing is what a run does with a parsed page; small ones are drawn
    // here so the rectangles' clipping is exercised without huge pages.
    if (uint64_t(step.width) * uint64_t(step.height) <= 65536) {
      const qv::unidrv::PageImage page = qv::unidrv::drawScriptPage(step);
      QV_FUZZ_CHECK(page.rgb.size() == 3u * size_t(step.width) * size_t(step.height));
    }
  }
  return 0;
}
