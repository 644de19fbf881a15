// Every deliverable loads by its file name through the platform's loader,
// resolves its dependencies, and exports exactly the names its interface is
// described with.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <set>
#include <string>
#include <vector>

#include "decode/decoder.h"
#include "elf_exports.h"
#include "formatter/dvdatarec.h"
#include "imaging/ipc_block.h"
#include "models/model.h"
#include "platform/lasterror.h"
#include "platform/modules.h"

namespace {

// The described exports, by deliverable file (described_exports.txt).
std::map<std::string, std::set<std::string>> describedExports() {
  std::map<std::string, std::set<std::string>> exports;
  std::ifstream in(std::string(QV_SOURCE_DIR) + "/tests/smoke/described_exports.txt");
  EXPECT_TRUE(in) << "described_exports.txt cannot be read";
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    const size_t colon = line.find(':');
    EXPECT_NE(colon, std::string::npos) << line;
    if (colon == std::string::npos) continue;
    std::istringstream files(line.substr(0, colon)), names(line.substr(colon + 1));
    std::vector<std::string> named(std::istream_iterator<std::string>(names), {});
    for (std::string file; files >> file;) exports[file].insert(named.begin(), named.end());
  }
  return exports;
}

// The deliverables the build makes, from the model table.
std::set<std::string> deliverables() {
  std::set<std::string> all;
  for (const qv::ModelDescriptor& m : qv::allModels()) {
    const std::string prefix(m.prefix);
    for (const char* kind : {"fmt", "ui", "lmon"}) all.insert("qv" + prefix + kind + ".so");
    if (m.hasCore)
      for (const char* kind : {"core", "rend"}) all.insert("qv" + prefix + kind + ".so");
  }
  return all;
}

std::string driverPath(const std::string& file) { return std::string(QV_DRIVER_DIR) + "/" + file; }

TEST(Deliverables, ExportExactlyTheDescribedNames) {
  const auto described = describedExports();
  std::set<std::string> describedFiles;
  for (const auto& [file, names] : described) describedFiles.insert(file);
  EXPECT_EQ(deliverables(), describedFiles);
  for (const auto& [file, names] : described) {
    SCOPED_TRACE(file);
    auto symbols = qv::smoke::definedDynamicSymbols(driverPath(file));
    ASSERT_TRUE(symbols.has_value());
    EXPECT_EQ(*symbols, names);
  }
}

TEST(Deliverables, LoadWithTheirDependencies) {
  for (const auto& [file, names] : describedExports()) {
    SCOPED_TRACE(file);
    HMODULE h = LoadLibraryA(driverPath(file).c_str());
    ASSERT_NE(h, nullptr) << "error " << GetLastError();
    for (const auto& name : names) EXPECT_NE(GetProcAddress(h, name.c_str()), nullptr) << name;
    EXPECT_TRUE(FreeLibrary(h));
  }
}

// A family-B core hands IPCmark_frame to its formatter's product-return
// step, which there writes nothing; without a printer the call does nothing.
TEST(Deliverables, FamilyBCoreMarksAFrameThroughItsExports) {
  HMODULE h = LoadLibraryA(driverPath("qvrhcore.so").c_str());
  ASSERT_NE(h, nullptr) << "error " << GetLastError();
  using Call = BYTE (*)(IPC_Block_B*);
  using Destroy = void (*)(IPC_Block_B*);
  auto proc = [&](const char* name) { return reinterpret_cast<void (*)()>(GetProcAddress(h, name)); };
  auto create = reinterpret_cast<Call>(proc("IPCcreate_printer"));
  auto markFrame = reinterpret_cast<Call>(proc("IPCmark_frame"));
  auto destroy = reinterpret_cast<Destroy>(proc("IPCdestroy_printer"));
  ASSERT_TRUE(create && markFrame && destroy);
  IPC_Block_B block{};
  BYTE align[kAlignmentValueCount]{};
  char path[kColorDataPathBytes] = {};
  const std::string colourData = driverPath("qvrhclr1.dll");
  ASSERT_LT(colourData.size(), sizeof path);
  colourData.copy(path, colourData.size());
  DWORD written = 0;
  Output_Callback callback{[](void* context, const BYTE*, DWORD length) {
                             *static_cast<DWORD*>(context) += length;
                             return length;
                           },
                           &written};
  block.pAlignmentValues = align;
  block.pColorDataPath = path;
  block.pOutputCallback = &callback;
  EXPECT_EQ(markFrame(&block), 0);
  ASSERT_EQ(create(&block), 1);
  EXPECT_EQ(markFrame(&block), 1);
  EXPECT_EQ(written, 0u);
  destroy(&block);
  EXPECT_EQ(markFrame(&block), 0);
  EXPECT_TRUE(FreeLibrary(h));
}

TEST(Deliverables, CoreRefusesAMissingColourDataFileThroughItsExports) {
  HMODULE h = LoadLibraryA(driverPath("qvkdcore.so").c_str());
  ASSERT_NE(h, nullptr) << "error " << GetLastError();
  using Create = BYTE (*)(IPC_Block*);
  using Destroy = void (*)(IPC_Block*);
  auto create = reinterpret_cast<Create>(reinterpret_cast<void (*)()>(GetProcAddress(h, "IPCcreate_printer")));
  auto destroy = reinterpret_cast<Destroy>(reinterpret_cast<void (*)()>(GetProcAddress(h, "IPCdestroy_printer")));
  ASSERT_TRUE(create && destroy);
  IPC_Block block{};
  BYTE align[kAlignmentValueCount]{};
  char path[kColorDataPathBytes] = "/nonexistent/qvkdclr1.dll";
  block.pAlignmentValues = align;
  block.pColorDataPath = path;
  EXPECT_EQ(create(&block), 0);
  EXPECT_EQ(block.pPrinter, nullptr);
  EXPECT_EQ(block.pJob, nullptr);
  destroy(&block);
  EXPECT_TRUE(FreeLibrary(h));
}

// The family-B formatters print a page through their own exports: page
// header first, the end-of-document bytes last.
TEST(Deliverables, FamilyBFormattersPrintThroughTheirExports) {
  struct Case {
    const char* deliverable;
    BYTE quality, planes, verticalAdj;
    DWORD rowBytes;
    std::vector<BYTE> pageHeader;
  };
  const Case cases[] = {
      // 2400 across with paired lines
      {"qvrhfmt.so", 5, 4, 4, 320, {0x1B, 0x2A, 0x81, 0x00, 0x26}},
      {"qvrjfmt.so", 4, 4, 8, 160, {0x1B, 0x2A, 0x81, 0x00, 0x1C}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.deliverable);
    HMODULE h = LoadLibraryA(driverPath(c.deliverable).c_str());
    ASSERT_NE(h, nullptr) << "error " << GetLastError();
    auto proc = [&](const char* name) { return reinterpret_cast<void (*)()>(GetProcAddress(h, name)); };
    auto startDoc = reinterpret_cast<WORD (*)(DVDATAREC*)>(proc("FCStartDoc"));
    auto startPage = reinterpret_cast<WORD (*)(DVDATAREC*)>(proc("FCStartPage"));
    auto outputStrip =
        reinterpret_cast<WORD (*)(DVDATAREC*, const BYTE*, DWORD, DWORD, DWORD)>(proc("FCOutputStrip"));
    auto endPage = reinterpret_cast<void (*)(DVDATAREC*)>(proc("FCEndPage"));
    auto endDoc = reinterpret_cast<void (*)(DVDATAREC*)>(proc("FCEndDoc"));
    ASSERT_TRUE(startDoc && startPage && outputStrip && endPage && endDoc);

    std::vector<BYTE> stream;
    DVDATAREC r{};
    r.pfnOutput = [](void* context, const BYTE* data, DWORD length) -> DWORD {
      auto* out = static_cast<std::vector<BYTE>*>(context);
      out->insert(out->end(), data, data + length);
      return length;
    };
    r.pOutputContext = &stream;
    r.wSwathWidth = 320;
    r.bQuality = c.quality;
    r.bColorPlanes = c.planes;
    r.bBitsPerPixel = 1;
    r.bVerticalAdj = c.verticalAdj;
    r.bHorizontalAdj = 7;
    ASSERT_EQ(startDoc(&r) & 0xFF, 1);
    ASSERT_EQ(startPage(&r) & 0xFF, 1);
    std::vector<BYTE> line(7 * size_t{c.rowBytes}, 0x5A);
    for (DWORD y = 0; y < 40; ++y) EXPECT_EQ(outputStrip(&r, line.data(), y, 0, c.rowBytes) & 0xFF, 1);
    endPage(&r);
    endDoc(&r);
    const std::vector<BYTE> documentEnd = {0x1B, 0x2A, 0x82, 0x00, 0x00, 0x00, 0x00, 0xAC};
    ASSERT_GT(stream.size(), c.pageHeader.size() + documentEnd.size());
    EXPECT_TRUE(std::equal(c.pageHeader.begin(), c.pageHeader.end(), stream.begin()));
    EXPECT_TRUE(std::equal(documentEnd.begin(), documentEnd.end(), stream.end() - 8));
    EXPECT_TRUE(FreeLibrary(h));
  }
}

// The rt formatter, also under rn's name, prints a page through its exports:
// page header, then the document start with its resident program in the first
// flush, a print swath, and the end-of-document bytes last.
TEST(Deliverables, ColourAndBlackHeadFormatterPrintsThroughItsExports) {
  for (const char* name : {"qvrtfmt.so", "qvrnfmt.so"}) {
    SCOPED_TRACE(name);
    HMODULE h = LoadLibraryA(driverPath(name).c_str());
    ASSERT_NE(h, nullptr) << "error " << GetLastError();
    auto proc = [&](const char* n) { return reinterpret_cast<void (*)()>(GetProcAddress(h, n)); };
    auto startDoc = reinterpret_cast<WORD (*)(DVDATAREC*)>(proc("FCStartDoc"));
    auto startPage = reinterpret_cast<WORD (*)(DVDATAREC*)>(proc("FCStartPage"));
    auto outputStrip =
        reinterpret_cast<WORD (*)(DVDATAREC*, const BYTE*, DWORD, DWORD, DWORD)>(proc("FCOutputStrip"));
    auto endPage = reinterpret_cast<void (*)(DVDATAREC*)>(proc("FCEndPage"));
    auto endDoc = reinterpret_cast<void (*)(DVDATAREC*)>(proc("FCEndDoc"));
    ASSERT_TRUE(startDoc && startPage && outputStrip && endPage && endDoc);

    std::vector<BYTE> stream;
    DVDATAREC r{};
    r.pfnOutput = [](void* context, const BYTE* data, DWORD length) -> DWORD {
      auto* out = static_cast<std::vector<BYTE>*>(context);
      out->insert(out->end(), data, data + length);
      return length;
    };
    r.pOutputContext = &stream;
    r.wSwathWidth = 320;
    r.bQuality = 2;  // 600 dpi
    r.bColorPlanes = 4;
    r.bBitsPerPixel = 1;
    r.bVerticalAdj = 8;
    r.bHorizontalAdj = 7;
    r.bColorBidiAlign = r.bMonoBidiAlign = 10;
    ASSERT_EQ(startDoc(&r) & 0xFF, 1);
    ASSERT_EQ(startPage(&r) & 0xFF, 1);
    std::vector<BYTE> line(4 * 80, 0x5A);
    for (DWORD y = 0; y < 40; ++y) EXPECT_EQ(outputStrip(&r, line.data(), y, 0, 80) & 0xFF, 1);
    endPage(&r);
    endDoc(&r);
    const std::vector<BYTE> pageHeader = {0x1B, 0x2F, 0x81, 0x00, 0x20, 'K', 'E'};
    const std::vector<BYTE> documentStart = {0x1B, 0x2A, 0x80, 0x00, 0x00, 0x00, 0x00, 0xAA, 0x1B, 0x5F, 'r', 't'};
    const std::vector<BYTE> documentEnd = {0x1B, 0x2A, 0x82, 0x00, 0x00, 0x00, 0x00, 0xAC};
    ASSERT_GT(stream.size(), 32u + 63748u + documentEnd.size());
    EXPECT_TRUE(std::equal(pageHeader.begin(), pageHeader.end(), stream.begin()));
    EXPECT_TRUE(std::equal(documentStart.begin(), documentStart.end(), stream.begin() + 32));
    // The first swath's print-mode select follows the first flush.
    EXPECT_EQ(std::vector<BYTE>(stream.begin() + 32 + 63748, stream.begin() + 32 + 63756),
              (std::vector<BYTE>{0x1B, 0x21, 0, 0, 0, 0, 0, 0x21}));
    EXPECT_TRUE(std::equal(documentEnd.begin(), documentEnd.end(), stream.end() - 8));
    EXPECT_TRUE(FreeLibrary(h));
  }
}

// The rn core prints through the formatter it links under rn's name: a page
// through qvrncore.so's exports yields a stream that the decoder reads back
// as a finished document with dots on its page.
TEST(Deliverables, RnCorePrintsThroughItsFormatterIntoADecodableStream) {
  HMODULE h = LoadLibraryA(driverPath("qvrncore.so").c_str());
  ASSERT_NE(h, nullptr) << "error " << GetLastError();
  using Call = BYTE (*)(IPC_Block_B*);
  using Destroy = void (*)(IPC_Block_B*);
  auto proc = [&](const char* name) {
    return reinterpret_cast<Call>(reinterpret_cast<void (*)()>(GetProcAddress(h, name)));
  };
  const Call createPrinter = proc("IPCcreate_printer"), createJob = proc("IPCcreate_job"),
             startPage = proc("IPCstart_page"), sendImage = proc("IPCsend_rgb_image"), endPage = proc("IPCend_page"),
             endJob = proc("IPCend_job");
  auto destroy = reinterpret_cast<Destroy>(reinterpret_cast<void (*)()>(GetProcAddress(h, "IPCdestroy_printer")));
  ASSERT_TRUE(createPrinter && createJob && startPage && sendImage && endPage && endJob && destroy);

  std::vector<BYTE> stream;
  Output_Callback callback{[](void* context, const BYTE* data, DWORD length) {
                             auto* out = static_cast<std::vector<BYTE>*>(context);
                             out->insert(out->end(), data, data + length);
                             return length;
                           },
                           &stream};
  IPC_Block_B block{};
  BYTE align[kAlignmentValueCount]{7, 8, 10, 10, 10, 10, 0};
  char path[kColorDataPathBytes] = {};
  const std::string colourData = driverPath("qvrnclr1.dll");
  ASSERT_LT(colourData.size(), sizeof path);
  colourData.copy(path, colourData.size());
  block.pAlignmentValues = align;
  block.pColorDataPath = path;
  block.pOutputCallback = &callback;
  // Normal quality (600 dpi) CMYK on plain paper, a Letter page of 8 by 10
  // printable inches at 600 pixels per inch.
  constexpr DWORD kNormal = 2, kPlain = 1, kCmyk = 2, kRenderDpi = 600, kWidth = 480, kRows = 48;
  block.dwQuality = kNormal;
  block.dwMediaType = kPlain;
  block.dwInkset = kCmyk;
  block.dwPaperSize = 1;
  block.dwMediaSource = 1;
  block.dwRightMargin = 8 * kRenderDpi;
  block.dwBottomMargin = 10 * kRenderDpi;
  ASSERT_EQ(createPrinter(&block), 1);
  ASSERT_EQ(createJob(&block), 1);
  ASSERT_EQ(startPage(&block), 1);
  // A ramp from white to dark across, with a different colour on every row.
  std::vector<BYTE> pixels(size_t{kWidth} * kRows * 3);
  for (DWORD y = 0; y < kRows; ++y)
    for (DWORD x = 0; x < kWidth; ++x) {
      BYTE* p = pixels.data() + (size_t{y} * kWidth + x) * 3;
      p[0] = static_cast<BYTE>(255 - x / 2);
      p[1] = static_cast<BYTE>(255 - (x + 5 * y) % 256);
      p[2] = static_cast<BYTE>(255 - y * 4);
    }
  block.pBandData = pixels.data();
  block.dwBandHeight = kRows;
  block.dwBandLength = kWidth;
  block.dwBandRowBytes = kWidth * 3;
  EXPECT_EQ(sendImage(&block), 1);
  EXPECT_EQ(endPage(&block), 1);
  EXPECT_EQ(endJob(&block), 1);
  destroy(&block);
  EXPECT_TRUE(FreeLibrary(h));

  qv::decode::DecodeSettings settings;
  settings.model = &qv::model(qv::ModelId::rn);
  settings.resolutionCode = 1;  // 600 dpi
  const qv::decode::DecodeResult r = qv::decode::decodeStream(stream, settings);
  ASSERT_TRUE(r) << r.error.offset << ": " << r.error.message;
  EXPECT_TRUE(r.job.endedNormally);
  ASSERT_EQ(r.job.pages.size(), 1u);
  uint64_t dots = 0;
  for (const auto& plane : r.job.pages[0].planes) dots += plane.count();
  EXPECT_GT(dots, 0u);
  EXPECT_FALSE(r.job.pages[0].swaths.empty());
}

}  // namespace
