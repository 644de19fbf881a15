// Once a page has started and its first band is through, the rows of the
// page allocate nothing: not in the colour conversion, the halftoning, the
// raster, nor in the real formatter behind it (its global-heap blocks are
// counted too, since GlobalAlloc takes its bookkeeping from operator new).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "formatter/formatter_api.h"
#include "platform/heap.h"
#include "support/color_test_support.h"
#include "support/core_harness.h"

namespace {

// Allocations made while armed. Tests run on one thread; the counter only
// counts, it never changes what is allocated.
bool gArmed = false;
unsigned long gAllocations = 0;

void* countedAllocation(std::size_t bytes) {
  if (gArmed) ++gAllocations;
  void* p = std::malloc(bytes == 0 ? 1 : bytes);
  if (!p) throw std::bad_alloc();
  return p;
}

void* countedAlignedAllocation(std::size_t bytes, std::align_val_t align) {
  if (gArmed) ++gAllocations;
  const std::size_t a = static_cast<std::size_t>(align);
  void* p = std::aligned_alloc(a, (std::max<std::size_t>(bytes, 1) + a - 1) / a * a);
  if (!p) throw std::bad_alloc();
  return p;
}

}  // namespace

void* operator new(std::size_t bytes) { return countedAllocation(bytes); }
void* operator new[](std::size_t bytes) { return countedAllocation(bytes); }
void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept {
  try {
    return countedAllocation(bytes);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t bytes, const std::nothrow_t& tag) noexcept { return operator new(bytes, tag); }
void* operator new(std::size_t bytes, std::align_val_t align) { return countedAlignedAllocation(bytes, align); }
void* operator new[](std::size_t bytes, std::align_val_t align) { return countedAlignedAllocation(bytes, align); }
void* operator new(std::size_t bytes, std::align_val_t align, const std::nothrow_t&) noexcept {
  try {
    return countedAlignedAllocation(bytes, align);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t bytes, std::align_val_t align, const std::nothrow_t& tag) noexcept {
  return operator new(bytes, align, tag);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace qv::testing {
namespace {

class Armed {
 public:
  Armed() {
    gAllocations = 0;
    gArmed = true;
  }
  ~Armed() { gArmed = false; }
  unsigned long count() const { return gAllocations; }
};

// A formatter that takes every line and keeps nothing.
DWORD gNullLines = 0;
WORD acceptDoc(DVDATAREC*) { return 1; }
WORD acceptPage(DVDATAREC*) { return 1; }
WORD countStrip(DVDATAREC*, const BYTE*, DWORD, DWORD, DWORD) {
  ++gNullLines;
  return 1;
}
void endPageNothing(DVDATAREC*) {}
void noInk(DVDATAREC*, DWORD* usage) { std::fill(usage, usage + kInkUsageCounters, DWORD{0}); }
void endDocNothing(DVDATAREC*) {}
const FormatterApi kNullFormatter{&acceptDoc, &acceptPage, &countStrip, &endPageNothing, &noInk, &endDocNothing};

struct Written {
  unsigned long bytes = 0;
};
DWORD countWrite(void* context, const BYTE*, DWORD length) {
  static_cast<Written*>(context)->bytes += length;
  return length;
}

// A photo-like scan line with dots in every plane: gradients, grain and a
// black stroke, different on every row.
void fillRow(std::vector<BYTE>& row, DWORD width, DWORD y) {
  for (DWORD x = 0; x < width; ++x) {
    const DWORD grain = (x * 2654435761u ^ y * 40503u) >> 27;
    row[3 * x] = BYTE((x * 255 / width + grain) & 0xFF);
    row[3 * x + 1] = BYTE((y * 7 + x / 16 + grain) & 0xFF);
    row[3 * x + 2] = BYTE((255 - x * 200 / width + y) & 0xFF);
    if ((x + y) % 97 < 3) row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = 0;
  }
}

TEST(NoRowAllocation, HookSeesTheGlobalHeap) {
  unsigned long counted = 0;
  {
    Armed armed;
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 64);
    counted = armed.count();
    GlobalFree(h);
  }
  EXPECT_GE(counted, 1u);
}

struct Page_Case {
  const char* name;
  DWORD quality;
  DWORD inkset;
  DWORD media;
  bool realFormatter;
};

const Page_Case kCases[] = {
    {"black normal plain, null formatter", kQualityNormal, kInkBlack, kMediaPlain, false},
    {"CMYK normal plain, null formatter", kQualityNormal, kInkCMYK, kMediaPlain, false},
    {"black draft plain, real formatter", kQualityDraft, kInkBlack, kMediaPlain, true},
    {"CMY draft plain, real formatter", kQualityDraft, kInkCMY, kMediaPlain, true},
    {"CMYK normal plain, real formatter", kQualityNormal, kInkCMYK, kMediaPlain, true},
    {"CMYKcm presentation plain, real formatter", kQualityPresentation, kInkCMYKcm, kMediaPlain, true},
    {"CMYK best plain, real formatter", kQualityBest, kInkCMYK, kMediaPlain, true},
    {"CMYKcm best glossy, real formatter", kQualityBest, kInkCMYKcm, kMediaGlossy, true},
};

// Enough rows for the formatter to finish and write several swaths.
constexpr DWORD kRows = 400;

TEST(NoRowAllocation, RowsAfterTheFirstBandAllocateNothing) {
  for (const Page_Case& c : kCases) {
    SCOPED_TRACE(c.name);
    CoreHarness<FamilyA> h;
    const std::string path = imaging::testing::Color_Data_Path("kd", 1);
    ASSERT_LT(path.size(), h.path.size());
    h.path.fill(0);
    std::memcpy(h.path.data(), path.data(), path.size());
    h.core.formatter = c.realFormatter ? &formatter::formatterFor(ModelId::kd) : &kNullFormatter;
    Written written;
    h.callback = {&countWrite, &written};
    h.b.dwQuality = c.quality;
    h.b.dwInkset = c.inkset;
    ASSERT_EQ(h.createPrinter(), 1);
    ASSERT_EQ(h.createJob(), 1);
    const DWORD dpi = c.quality == kQualityDraft ? 300 : 600;
    h.setPage(dpi);
    h.b.dwMediaType = c.media;
    ASSERT_EQ(h.startPage(), 1);

    const DWORD width = 8 * dpi;
    std::vector<BYTE> row(size_t{width} * 3);
    h.b.dwBandHeight = 1;
    h.b.dwBandLength = width;
    h.b.dwBandRowBytes = width * 3;
    h.b.pBandData = row.data();
    fillRow(row, width, 0);
    ASSERT_EQ(h.sendImage(), 1);

    gNullLines = 0;
    const unsigned long bytesBefore = written.bytes;
    unsigned long allocations = 0;
    BYTE result = 1;
    {
      Armed armed;
      for (DWORD y = 1; y < kRows && result == 1; ++y) {
        fillRow(row, width, y);
        h.b.dwBandY = y;
        result = h.sendImage();
      }
      allocations = armed.count();
    }
    EXPECT_EQ(result, 1);
    EXPECT_EQ(allocations, 0u);
    // The rows did reach the formatter: lines at the null one, swaths
    // written by the real one.
    if (c.realFormatter)
      EXPECT_GT(written.bytes, bytesBefore);
    else
      EXPECT_GE(gNullLines, kRows - 1);
    EXPECT_EQ(h.endPage(), 1);
    EXPECT_EQ(h.endJob(), 1);
  }
}

}  // namespace
}  // namespace qv::testing
