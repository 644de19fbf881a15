// The private devmode block that the UI and rendering plug-ins share behind
// the public devmode, and Unidrv's DevMode calls on it. Blocks come from
// documents and other drivers, so every field is checked before use.
//
// Layout (36 bytes, little-endian 32-bit fields):
//   0 dwSize  4 dwSignature "QVRD"  8 dwVersion  12 dwValidated
//   16 dwUseQualityItem  20 dwQuality  24 dwPrintQuality
//   28 dwQualityShown  32 dwPrintQualityShown
#pragma once

#include <cstdint>
#include <span>

#include "platform/devmode.h"
#include "platform/types.h"

namespace qv::drv {

struct PrivateDevmode {
  DWORD dwSize;
  DWORD dwSignature;
  DWORD dwVersion;
  DWORD dwValidated;
  DWORD dwUseQualityItem;
  DWORD dwQuality;
  DWORD dwPrintQuality;
  DWORD dwQualityShown;
  DWORD dwPrintQualityShown;
};
static_assert(sizeof(PrivateDevmode) == 36);

inline constexpr DWORD kPrivateDevmodeSize = sizeof(PrivateDevmode);
// "QVRD" as the four bytes stored, read as a little-endian number.
inline constexpr DWORD kPrivateDevmodeSignature = 'Q' | 'V' << 8 | 'R' << 16 | DWORD{'D'} << 24;
inline constexpr DWORD kPrivateDevmodeVersion = 2;
inline constexpr DWORD kPrivateDevmodeVersion1 = 1;

inline constexpr DWORD OEMDM_SIZE = 1;
inline constexpr DWORD OEMDM_DEFAULT = 2;
inline constexpr DWORD OEMDM_CONVERT = 3;
inline constexpr DWORD OEMDM_MERGE = 4;

// The parameters of a DevMode call as the framework hands them over; the
// blocks are caller memory, any of which may be missing. The private blocks
// come with their sizes, so a short block of another driver is never read past.
struct DevmodeParams {
  DWORD cbBufSize = 0;  // set by the size and convert calls
  const DEVMODEW* publicIn = nullptr;
  DEVMODEW* publicOut = nullptr;
  const BYTE* privateIn = nullptr;
  DWORD privateInBytes = 0;
  BYTE* privateOut = nullptr;
  DWORD privateOutBytes = 0;
};

PrivateDevmode privateDevmodeDefaults();
// Reads a block of any size: bytes past its end read as 0, so a short
// block never matches the signature and converts to the defaults.
PrivateDevmode readPrivateDevmode(std::span<const BYTE> bytes);
void convertPrivateDevmode(const PrivateDevmode& in, PrivateDevmode& out);
void validatePrivateDevmode(PrivateDevmode& dm);
// 0 when a block is missing.
BOOL adjustResolution(const DEVMODEW* in, DEVMODEW* out, const PrivateDevmode* priv,
                      bool res600);

// S_OK, or E_FAIL with ERROR_INVALID_PARAMETER. res600: the model supports
// the 600-dpi top quality (FEATURE_RES_600).
HRESULT DevMode(DWORD mode, DevmodeParams* params, bool res600);

}  // namespace qv::drv
