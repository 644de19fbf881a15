#include "drvcommon/private_devmode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/lasterror.h"

namespace qv::drv {
namespace {

PrivateDevmode block(DWORD signature, DWORD version, DWORD validated, DWORD use, DWORD q, DWORD pq) {
  return {36, signature, version, validated, use, q, pq, 77, 0};
}

struct Outcome {
  HRESULT hr;
  PrivateDevmode out;
  DEVMODEW pub;
};

Outcome runDevMode(DWORD mode, const void* in, DWORD inBytes, SHORT docQuality, bool res600 = false) {
  BYTE out[36];
  std::memset(out, 0xEE, sizeof out);
  DEVMODEW pubIn{};
  pubIn.dmPrintQuality = docQuality;
  Outcome r{};
  DevmodeParams p{0, &pubIn, &r.pub, static_cast<const BYTE*>(in), inBytes, out, sizeof out};
  r.hr = DevMode(mode, &p, res600);
  std::memcpy(&r.out, out, sizeof out);
  return r;
}

TEST(PrivateDevmode, DefaultsAndSize) {
  const PrivateDevmode d = privateDevmodeDefaults();
  BYTE raw[36];
  std::memcpy(raw, &d, 36);
  EXPECT_EQ(std::memcmp(raw + 4, "QVRD", 4), 0);
  EXPECT_EQ(d.dwSize, 36u);
  EXPECT_EQ(d.dwVersion, 2u);
  EXPECT_EQ(d.dwValidated, 0u);
  EXPECT_EQ(d.dwUseQualityItem, 1u);
  EXPECT_EQ(d.dwQuality, 1u);
  EXPECT_EQ(d.dwPrintQuality, 2u);
  EXPECT_EQ(d.dwPrintQualityShown, 2u);

  DevmodeParams p;
  EXPECT_EQ(DevMode(OEMDM_SIZE, &p, false), 0);
  EXPECT_EQ(p.cbBufSize, 36u);
}

TEST(PrivateDevmode, MergeConvertsAndValidates) {
  const DWORD sig = kPrivateDevmodeSignature;
  struct Case {
    const char* name;
    PrivateDevmode in;
    DWORD validated, use, quality, printQuality;
    SHORT docQuality, dpi;
  };
  const Case cases[] = {
      {"our own", block(sig, 2, 0, 0, 2, 3), 1, 0, 2, 3, 0, 300},
      {"another driver's", block(0x12345678, 2, 1, 0, 0, 3), 1, 1, 1, 2, 0, 600},
      {"version 1", block(sig, 1, 1, 0, 0, 3), 1, 1, 1, 2, 0, 600},
      {"print quality 7", block(sig, 2, 1, 0, 9, 7), 1, 0, 1, 2, 0, 600},
      {"print quality 0", block(sig, 2, 1, 0, 0, 0), 1, 0, 0, 0, 0, 1200},
      {"document draft", block(sig, 2, 1, 0, 0, 0), 1, 0, 0, 0, DMRES_LOW, 300},
      {"document high", block(sig, 2, 1, 0, 0, 3), 1, 0, 0, 3, DMRES_HIGH, 1200},
      {"document medium", block(sig, 2, 1, 0, 0, 3), 1, 0, 0, 3, DMRES_MEDIUM, 600},
      {"document -9", block(sig, 2, 1, 0, 0, 3), 1, 0, 0, 3, -9, 600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome r = runDevMode(OEMDM_MERGE, &c.in, 36, c.docQuality);
    ASSERT_EQ(r.hr, 0);
    EXPECT_EQ(r.out.dwSize, 36u);
    EXPECT_EQ(r.out.dwSignature, kPrivateDevmodeSignature);
    EXPECT_EQ(r.out.dwVersion, 2u);
    EXPECT_EQ(r.out.dwValidated, c.validated);
    EXPECT_EQ(r.out.dwUseQualityItem, c.use);
    EXPECT_EQ(r.out.dwQuality, c.quality);
    EXPECT_EQ(r.out.dwPrintQuality, c.printQuality);
    EXPECT_EQ(r.out.dwPrintQualityShown, c.printQuality);
    EXPECT_EQ(r.pub.dmPrintQuality, c.dpi);
    EXPECT_EQ(r.pub.dmYResolution, c.dpi);
  }
  // The 600-dpi top quality.
  const PrivateDevmode best = block(sig, 2, 1, 0, 0, 0);
  EXPECT_EQ(runDevMode(OEMDM_MERGE, &best, 36, 0, true).pub.dmPrintQuality, 600);
  EXPECT_EQ(runDevMode(OEMDM_MERGE, &best, 36, DMRES_HIGH, true).pub.dmPrintQuality, 600);
}

TEST(PrivateDevmode, ConvertKeepsValidatedAndTheUiCopy) {
  const PrivateDevmode v1 = block(kPrivateDevmodeSignature, 1, 1, 0, 0, 3);
  Outcome r = runDevMode(OEMDM_CONVERT, &v1, 36, DMRES_LOW);
  ASSERT_EQ(r.hr, 0);
  EXPECT_EQ(r.out.dwValidated, 1u);
  EXPECT_EQ(r.out.dwPrintQuality, 2u);
  EXPECT_EQ(r.pub.dmPrintQuality, 300);

  const PrivateDevmode foreign = block(0, 2, 1, 0, 0, 3);
  r = runDevMode(OEMDM_CONVERT, &foreign, 36, 0);
  EXPECT_EQ(r.out.dwValidated, 0u);
  EXPECT_EQ(r.out.dwQualityShown, 0xEEEEEEEEu);  // not ours to set

  // A block shorter than ours is another driver's: defaults, no over-read.
  const std::vector<BYTE> shortBlock = {36, 0, 0, 0, 'Q', 'V'};
  r = runDevMode(OEMDM_MERGE, shortBlock.data(), static_cast<DWORD>(shortBlock.size()), 0);
  EXPECT_EQ(r.hr, 0);
  EXPECT_EQ(r.out.dwPrintQuality, 2u);
}

TEST(PrivateDevmode, RefusesMissingBlocks) {
  const PrivateDevmode in = privateDevmodeDefaults();
  BYTE out[36];
  BYTE small[20];
  DEVMODEW pub{};
  struct Case { const char* name; DWORD mode; DevmodeParams p; };
  const Case cases[] = {
      {"unknown mode", 5, {0, &pub, &pub, reinterpret_cast<const BYTE*>(&in), 36, out, 36}},
      {"default without output", OEMDM_DEFAULT, {0, &pub, &pub, nullptr, 0, nullptr, 0}},
      {"output too small", OEMDM_DEFAULT, {0, &pub, &pub, nullptr, 0, small, sizeof small}},
      {"merge without input", OEMDM_MERGE, {0, &pub, &pub, nullptr, 0, out, 36}},
      {"convert without public input", OEMDM_CONVERT, {0, nullptr, &pub, reinterpret_cast<const BYTE*>(&in), 36, out, 36}},
      {"merge without public output", OEMDM_MERGE, {0, &pub, nullptr, reinterpret_cast<const BYTE*>(&in), 36, out, 36}},
  };
  for (Case c : cases) {
    SCOPED_TRACE(c.name);
    SetLastError(0);
    EXPECT_NE(DevMode(c.mode, &c.p, false), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
  EXPECT_NE(DevMode(OEMDM_SIZE, nullptr, false), 0);
}

}  // namespace
}  // namespace qv::drv
