// The display: its size, which every context and window sees.
#include <string_view>

#include "gdi32/gdi_objects.h"
#include "machine/switches.h"
#include "machine/test_hooks.h"

namespace qv::platform::gdi {
namespace {

constexpr INT kDefaultScreenWidth = 1024;
constexpr INT kDefaultScreenHeight = 768;
constexpr INT kMaxScreenSide = 16384;
constexpr std::string_view kScreenWidth = "screen_width";
constexpr std::string_view kScreenHeight = "screen_height";

// The screen is set on the machine so that a program a test starts sees it too.
INT screenSide(std::string_view name, INT fallback) {
  const int64_t v = switches::value(name);
  return v > 0 && v <= kMaxScreenSide ? static_cast<INT>(v) : fallback;
}

void setScreenSize(INT width, INT height) {
  switches::set(kScreenWidth, width > 0 ? width : 0);
  switches::set(kScreenHeight, height > 0 ? height : 0);
}

[[maybe_unused]] const bool screenSizeHooked = (hooks::testHooks().setScreenSize = &setScreenSize, true);

}  // namespace

SIZE screenSize() { return {screenSide(kScreenWidth, kDefaultScreenWidth), screenSide(kScreenHeight, kDefaultScreenHeight)}; }

}  // namespace qv::platform::gdi
