#include "drvcommon/private_devmode.h"

#include <algorithm>
#include <cstring>

#include "platform/com.h"
#include "platform/lasterror.h"

namespace qv::drv {
namespace {


constexpr DWORD kDefaultUseQualityItem = 1;
constexpr DWORD kDefaultQuality = 1;
constexpr DWORD kDefaultPrintQuality = 2;
constexpr DWORD kQualityChoices = 3;       // dwQuality 0..2
constexpr DWORD kPrintQualityChoices = 4;  // dwPrintQuality 0..3
constexpr DWORD kPrintQualityDraft = 3;

constexpr SHORT kDpiDraft = 300;
constexpr SHORT kDpiNormal = 600;
constexpr SHORT kDpiBest = 1200;

void setHeader(PrivateDevmode& dm) {
  dm.dwSize = kPrivateDevmodeSize;
  dm.dwSignature = kPrivateDevmodeSignature;
  dm.dwVersion = kPrivateDevmodeVersion;
}

void setQualityDefaults(PrivateDevmode& dm) {
  dm.dwUseQualityItem = kDefaultUseQualityItem;
  dm.dwQuality = kDefaultQuality;
  dm.dwPrintQuality = kDefaultPrintQuality;
  dm.dwPrintQualityShown = kDefaultPrintQuality;
}

// dwQualityShown belongs to the UI plug-in: the defaults leave it alone.
void fillDefaults(PrivateDevmode& dm) {
  setHeader(dm);
  dm.dwValidated = 0;
  setQualityDefaults(dm);
}

HRESULT fail() {
  SetLastError(ERROR_INVALID_PARAMETER);
  return E_FAIL;
}

bool outputFits(const DevmodeParams& p) { return p.privateOut && p.privateOutBytes >= kPrivateDevmodeSize; }

void store(const PrivateDevmode& dm, DevmodeParams& p) { std::memcpy(p.privateOut, &dm, sizeof dm); }

}  // namespace

PrivateDevmode privateDevmodeDefaults() {
  PrivateDevmode dm{};
  fillDefaults(dm);
  return dm;
}

PrivateDevmode readPrivateDevmode(std::span<const BYTE> bytes) {
  PrivateDevmode dm{};
  std::memcpy(&dm, bytes.data(), std::min(bytes.size(), sizeof dm));
  return dm;
}

void convertPrivateDevmode(const PrivateDevmode& in, PrivateDevmode& out) {
  if (in.dwSignature != kPrivateDevmodeSignature) {
    fillDefaults(out);
  } else if (in.dwVersion == kPrivateDevmodeVersion1) {
    out.dwValidated = in.dwValidated;
    setQualityDefaults(out);
  } else {
    out.dwValidated = in.dwValidated;
    out.dwUseQualityItem = in.dwUseQualityItem;
    out.dwQuality = in.dwQuality;
    out.dwPrintQuality = in.dwPrintQuality;
    out.dwPrintQualityShown = in.dwPrintQuality;
  }
  setHeader(out);
}

void validatePrivateDevmode(PrivateDevmode& dm) {
  setHeader(dm);
  dm.dwValidated = 1;
  if (dm.dwQuality >= kQualityChoices) dm.dwQuality = kDefaultQuality;
  if (dm.dwPrintQuality >= kPrintQualityChoices) dm.dwPrintQuality = kDefaultPrintQuality;
  dm.dwPrintQualityShown = dm.dwPrintQuality;
}

BOOL adjustResolution(const DEVMODEW* in, DEVMODEW* out, const PrivateDevmode* priv,
                      bool res600) {
  if (!in || !out || !priv) return FALSE;
  const SHORT best = res600 ? kDpiNormal : kDpiBest;
  const SHORT q = in->dmPrintQuality;
  SHORT dpi;
  if (q == DMRES_HIGH)
    dpi = best;
  else if (q <= DMRES_MEDIUM)
    dpi = kDpiNormal;
  else if (q < 0)
    dpi = kDpiDraft;
  else if (priv->dwPrintQuality == kPrintQualityDraft)
    dpi = kDpiDraft;
  else if (priv->dwPrintQuality == 1 || priv->dwPrintQuality == 2)
    dpi = kDpiNormal;
  else
    dpi = best;
  out->dmPrintQuality = dpi;
  out->dmYResolution = dpi;
  return TRUE;
}

HRESULT DevMode(DWORD mode, DevmodeParams* params, bool res600) {
  if (!params) return fail();
  DevmodeParams& p = *params;
  switch (mode) {
    case OEMDM_SIZE:
      p.cbBufSize = kPrivateDevmodeSize;
      return S_OK;
    case OEMDM_DEFAULT: {
      if (!outputFits(p)) return fail();
      PrivateDevmode dm = readPrivateDevmode({p.privateOut, kPrivateDevmodeSize});
      fillDefaults(dm);
      store(dm, p);
      return S_OK;
    }
    case OEMDM_CONVERT:
    case OEMDM_MERGE: {
      if (!p.privateIn || !outputFits(p)) return fail();
      const PrivateDevmode in = readPrivateDevmode({p.privateIn, p.privateInBytes});
      PrivateDevmode out = readPrivateDevmode({p.privateOut, kPrivateDevmodeSize});
      convertPrivateDevmode(in, out);
      if (mode == OEMDM_CONVERT)
        p.cbBufSize = kPrivateDevmodeSize;
      else
        validatePrivateDevmode(out);
      store(out, p);
      return adjustResolution(p.publicIn, p.publicOut, &out, res600) ? S_OK : fail();
    }
    default:
      return fail();
  }
}

}  // namespace qv::drv
