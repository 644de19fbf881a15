// Ink bookkeeping after each page and the alignment values of a job.
#include <algorithm>
#include <cstdint>
#include <string>

#include "drvcommon/printer_store.h"
#include "drvcommon/spooler_info.h"
#include "drvcommon/store_lock.h"
#include "platform/lasterror.h"
#include "render_device.h"
#include "ui_profile_link.h"

namespace qv::render {
namespace {

enum { kH, kV, kColorBidi, kMonoBidi };

}  // namespace

BOOL buildAlignmentValues(DEVOBJ* devobj, RenderDevice& d, BYTE* alignment) {
  const RenderModule& m = *d.module;
  const HANDLE printer = devobj->hPrinter;
  if (drv::IsRemotePrinter(nullptr, printer)) {
    d.leftCartridge = drv::kCartNone;
    d.rightCartridge = drv::kCartNone;
    return TRUE;
  }
  UiProfileLink link(m);
  LONG values[drv::kMaxAlignValues] = {};
  DWORD left = 0;
  DWORD right = 0;
  if (!drv::ReadCartridgeTypes(nullptr, printer, &left, &right) ||
      !drv::ReadAlignValues(link, nullptr, printer, values)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  d.leftCartridge = left;
  d.rightCartridge = right;
  const DWORD c = mapInkset(m, left, right);
  auto v = [&](int n) { return static_cast<BYTE>(values[n - 1] & 0xFF); };
  switch (c) {
    case 1:
      alignment[kColorBidi] = v(1);
      break;
    case 2:
      alignment[kH] = v(1);
      alignment[kV] = v(2);
      alignment[kMonoBidi] = v(3);
      alignment[kColorBidi] = v(4);
      alignment[4] = v(5);
      alignment[5] = v(6);
      break;
    case 3:
      alignment[kH] = v(1);
      alignment[kV] = v(2);
      alignment[kMonoBidi] = v(3);
      alignment[kColorBidi] = v(4);
      break;
    default:
      alignment[kMonoBidi] = v(1);
      break;
  }
  alignmentMatch(c, alignment, values);
  return TRUE;
}

BOOL addPageInkUsage(DEVOBJ* devobj, RenderDevice& d, DWORD inkset, const DWORD* usage) {
  const drv::CartridgeRules& rules = drv::cartridgeRulesFor(*d.module->model);
  const HANDLE printer = devobj->hPrinter;
  // Other processes write the totals too: read, add and write as one.
  drv::PrinterStoreLock lock(nullptr, printer);
  if (!lock.held()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  LONG levels[drv::kMaxInkLevels] = {};
  if (!drv::ReadInkLevels(rules, nullptr, printer, levels)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const InkSlots s = slotsFor(rules, d.leftCartridge, d.rightCartridge);
  enum { kC, kM, kY, kK, kPhotoM, kPhotoC };
  int64_t totals[drv::kMaxInkLevels];
  for (DWORD i = 0; i < drv::kMaxInkLevels; ++i) totals[i] = levels[i];
  auto add = [&](int slot, DWORD counter) { totals[slot] += usage[counter]; };
  switch (inkset) {
    case 0:
      add(s.black, kK);
      break;
    case 1:
    case 2:
    case 3:
      add(s.cyan, kC);
      add(s.magenta, kM);
      add(s.yellow, kY);
      if (inkset == 2) add(s.black, kK);
      if (inkset == 3) {
        add(s.photoK, kK);
        add(s.photoC, kPhotoC);
        add(s.photoM, kPhotoM);
      }
      break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
  }
  // A long-used cartridge must never read as full: totals stop at the
  // largest value instead of wrapping.
  for (DWORD i = 0; i < drv::kMaxInkLevels; ++i)
    levels[i] = static_cast<LONG>(std::clamp<int64_t>(totals[i], 0, INT32_MAX));
  if (!drv::WriteInkLevels(rules, nullptr, printer, levels)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return TRUE;
}

}  // namespace qv::render
