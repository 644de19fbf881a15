// The alignment dialogs' pictures each model's UI library carries: the
// notices' pictures on the key colour with none of it inside the drawing,
// the rows of arrow marks without it, and no two pictures alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "platform/machine/dialog_resources.h"
#include "platform/modules.h"
#include "platform/machine/test_machine.h"
#include "platform/window.h"
#include "support/ui_library.h"

namespace qv::ui {
namespace {

constexpr uint32_t kKeyPixel = 0xFF00FF00u;  // pure green as the decoder gives it (R low)

struct Family {
  std::vector<std::string> prefixes;
  std::vector<WORD> keyed;    // drawn over the key colour
  std::vector<WORD> arrows;   // copied as they are
};

std::optional<platform::rc::Image> picture(HMODULE module, WORD id) {
  HRSRC r = FindResourceA(module, MAKEINTRESOURCEA(id), RT_BITMAP);
  if (!r) return std::nullopt;
  const auto* bytes = static_cast<const uint8_t*>(LockResource(LoadResource(module, r)));
  std::string why;
  return platform::rc::decodeDib({bytes, SizeofResource(module, r)}, &why);
}

bool isKey(uint32_t pixel) { return (pixel & 0x00FFFFFFu) == (kKeyPixel & 0x00FFFFFFu); }

// Key pixels reachable from the border are background; any other is a hole.
size_t keyHoles(const platform::rc::Image& image) {
  const int w = static_cast<int>(image.width), h = static_cast<int>(image.height);
  std::vector<bool> outside(image.pixels.size(), false);
  std::vector<int> stack;
  for (int x = 0; x < w; ++x) stack.insert(stack.end(), {x, (h - 1) * w + x});
  for (int y = 0; y < h; ++y) stack.insert(stack.end(), {y * w, y * w + w - 1});
  while (!stack.empty()) {
    const int i = stack.back();
    stack.pop_back();
    if (outside[i] || !isKey(image.pixels[i])) continue;
    outside[i] = true;
    const int x = i % w, y = i / w;
    if (x > 0) stack.push_back(i - 1);
    if (x + 1 < w) stack.push_back(i + 1);
    if (y > 0) stack.push_back(i - w);
    if (y + 1 < h) stack.push_back(i + w);
  }
  size_t holes = 0;
  for (size_t i = 0; i < image.pixels.size(); ++i) holes += isKey(image.pixels[i]) && !outside[i];
  return holes;
}

TEST(AlignmentPictures, KeyedNoticesArrowRowsAndAllDistinct) {
  platform::ScopedMachine machine;
  testing::useBuiltDrivers();
  const Family families[] = {
      {{"kd", "kf"}, {250, 258, 259, 270, 271}, {202, 204, 205, 206, 207, 208, 251}},
      {{"rh", "rj", "rn", "rt"}, {156, 164}, {103, 108, 109, 110, 111, 112, 157}},
  };
  for (const Family& f : families) {
    for (const std::string& prefix : f.prefixes) {
      SCOPED_TRACE(prefix);
      HMODULE module = LoadLibraryA(("qv" + prefix + "ui.dll").c_str());
      ASSERT_NE(module, nullptr);
      std::map<WORD, std::vector<uint32_t>> seen;
      for (WORD id : f.keyed) {
        SCOPED_TRACE(id);
        const auto image = picture(module, id);
        ASSERT_TRUE(image);
        EXPECT_TRUE(isKey(image->pixels.front())) << "drawn on the key colour";
        EXPECT_EQ(keyHoles(*image), 0u) << "no key colour inside the drawing";
        seen[id] = image->pixels;
      }
      for (WORD id : f.arrows) {
        SCOPED_TRACE(id);
        const auto image = picture(module, id);
        ASSERT_TRUE(image);
        EXPECT_TRUE(std::none_of(image->pixels.begin(), image->pixels.end(), isKey));
        seen[id] = image->pixels;
      }
      for (auto a = seen.begin(); a != seen.end(); ++a)
        for (auto b = std::next(a); b != seen.end(); ++b) EXPECT_NE(a->second, b->second) << a->first << " " << b->first;
      FreeLibrary(module);
    }
  }
}

}  // namespace
}  // namespace qv::ui
