#include "skin_limits.h"

#include <cstdint>
#include <cstdio>

#include "engine/log.h"
#include "engine/setup_globals.h"

namespace {

bool within(int64_t value, int64_t limit) { return value >= -limit && value <= limit; }

bool refuse(const char* section, const char* key, const char* value, const char* limit) {
  const SIZE screen = SkinScreenSize();
  GetLog().Write("[%s] %s = %s is past %s (screen %ldx%ld); ignored", section ? section : "", key ? key : "", value,
                 limit, static_cast<long>(screen.cx), static_cast<long>(screen.cy));
  return false;
}

}  // namespace

SIZE SkinScreenSize() { return {::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)}; }

bool SkinSizeFits(const char* section, const char* key, LONG cx, LONG cy) {
  const SIZE screen = SkinScreenSize();
  if (cx >= 0 && cy >= 0 && cx <= screen.cx && cy <= screen.cy) return true;
  char value[48];
  std::snprintf(value, sizeof value, "%ld,%ld", static_cast<long>(cx), static_cast<long>(cy));
  return refuse(section, key, value, "the screen's size");
}

bool SkinPointFits(const char* section, const char* key, LONG x, LONG y) {
  const SIZE screen = SkinScreenSize();
  if (within(x, screen.cx) && within(y, screen.cy)) return true;
  char value[48];
  std::snprintf(value, sizeof value, "%ld,%ld", static_cast<long>(x), static_cast<long>(y));
  return refuse(section, key, value, "the screen's size");
}

bool SkinRectFits(const char* section, const char* key, const RECT& r) {
  const SIZE screen = SkinScreenSize();
  // In 64 bits: the corners' difference of two 32-bit values may not fit 32.
  const int64_t width = int64_t{r.right} - r.left, height = int64_t{r.bottom} - r.top;
  if (within(r.left, screen.cx) && within(r.right, screen.cx) && within(r.top, screen.cy) &&
      within(r.bottom, screen.cy) && width >= 0 && height >= 0 && width <= screen.cx && height <= screen.cy)
    return true;
  char value[80];
  std::snprintf(value, sizeof value, "%ld,%ld,%ld,%ld", static_cast<long>(r.left), static_cast<long>(r.top),
                static_cast<long>(r.right), static_cast<long>(r.bottom));
  return refuse(section, key, value, "the screen's size");
}

bool SkinLengthFits(const char* section, const char* key, LONG length) {
  if (within(length, SkinScreenSize().cy)) return true;
  char value[24];
  std::snprintf(value, sizeof value, "%ld", static_cast<long>(length));
  return refuse(section, key, value, "the screen's height");
}

bool SkinCountFits(const char* section, const char* key, DWORD count, DWORD limit) {
  if (count <= limit) return true;
  char value[24], bound[48];
  std::snprintf(value, sizeof value, "%lu", static_cast<unsigned long>(count));
  std::snprintf(bound, sizeof bound, "the %lu a page can hold", static_cast<unsigned long>(limit));
  return refuse(section, key, value, bound);
}
