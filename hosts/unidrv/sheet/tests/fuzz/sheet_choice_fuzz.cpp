// Fuzz target of qvsheet's reader of a person's choices (one line).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "unidrv/sheet_choice.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  std::string error;
  auto choice = qv::unidrv::parseSheetChoice(line, &error);
  QV_FUZZ_CHECK(choice.has_value() != !error.empty());
  if (choice && choice->kind != qv::unidrv::SheetChoice::Kind::Apply &&
      choice->kind != qv::unidrv::SheetChoice::Kind::Revert) {
    QV_FUZZ_CHECK(choice->item >= 1);
  }
  return 0;
}
