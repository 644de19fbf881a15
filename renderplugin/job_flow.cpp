// One framework document as one imaging-core job: the start, page and end
// hooks, FilterGraphics per scan line, and the packets around the core's
// bytes in the spool file.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "drvcommon/bidi_session.h"
#include "drvcommon/printer_store.h"
#include "drvcommon/private_devmode.h"
#include "drvcommon/spooler_info.h"
#include "platform/lasterror.h"
#include "platform/spooler.h"
#include "render_device.h"

namespace qv::render {
namespace {

constexpr DWORD kFeatureRes600 = 5;
constexpr DWORD kFeatureSecondTray = 6;
constexpr DWORD kFeatureMediaSense = 7;

constexpr BYTE kStartPacketA[] = {0xA5, 0x00, 0x05, 0x40, 0xE0, 0x83, 0x00, 0x01};
constexpr BYTE kStartPacketB[] = {0xA5, 0x00, 0x06, 0x40, 0x05, 0x00, 0x00, 0x00, 0x00};
constexpr BYTE kEndPacket[] = {0xA5, 0x00, 0x06, 0x40, 0x05, 0x01, 0x00, 0x00, 0x01};
constexpr BYTE kClassStartRequest = 0x50;
constexpr BYTE kCommandStart = 0x05;
constexpr DWORD kNoPipeServer = 1013;
constexpr DWORD kEjectBufferBytes = 65536;
constexpr DWORD kEjectWaitMs = 2000;
constexpr DWORD kCommandScratchBytes = 260;

constexpr DWORD kPaperClassBanner = 257;
constexpr DWORD kPaperClassOther = 258;
constexpr DWORD kMediaMirrored = 258;
constexpr DWORD kMediaSensed = 257;

// The core's bytes go to the framework's spool write, while the device object lives.
DWORD spoolWrite(void* context, const BYTE* data, DWORD length) {
  auto* devobj = static_cast<DEVOBJ*>(context);
  if (devobj == nullptr || devobj->dwSize == 0 || data == nullptr || length == 0 || devobj->pDrvProcs == nullptr)
    return 0;
  return devobj->pDrvProcs->DrvWriteSpoolBuf(devobj, const_cast<BYTE*>(data), length);
}

void writePacket(DEVOBJ* devobj, const BYTE* bytes, DWORD length) { spoolWrite(devobj, bytes, length); }

DWORD mapPaperSize(DWORD paperClass) {
  if (paperClass == kPaperClassBanner) return 33;
  if (paperClass == kPaperClassOther) return 32;
  return 29;
}
DWORD mapMediaType(DWORD media) {
  switch (media) {
    case 2: return 4;
    case 3: return 3;
    case 258: return 5;
    case 261: return 2;
    case 262: return 6;
    default: return 1;
  }
}
DWORD mapPaperSource(SHORT source) {
  switch (source) {
    case 2: return 4;
    case 4: return 2;
    case 7: return 1;
    default: return 3;
  }
}

drv::PrivateDevmode privateOf(const DEVOBJ* devobj) {
  if (devobj->pOEMDM == nullptr) return drv::privateDevmodeDefaults();
  return drv::readPrivateDevmode({static_cast<const BYTE*>(devobj->pOEMDM), drv::kPrivateDevmodeSize});
}

DWORD jobInkset(const RenderModule& m, const RenderDevice& d, const DEVOBJ* devobj) {
  const DWORD inkset = mapInkset(m, d.leftCartridge, d.rightCartridge);
  const bool mono = devobj->pPublicDM != nullptr && devobj->pPublicDM->dmColor == 1;
  if (m.rules.familyRecord) return mono ? 0 : inkset;
  return inkset == 2 && mono ? 0 : inkset;
}

LPWSTR noName() { return nullptr; }

bool bidi(const RenderModule& m, HANDLE printer) {
  return m.rules.featureSwitches ? drv::IsBidiEnabled(nullptr, printer) != 0 : drv::IsBidiUsable(nullptr, printer) != 0;
}
bool remoteOrNetwork(HANDLE printer) { return drv::IsRemoteOrNetworkPrinter(nullptr, printer) != 0; }

// The end of the document's bytes: the end packet and the eject buffer, in
// the order the printer's protocol wants.
void writeEjectBuffer(const RenderModule& m, DEVOBJ* devobj) {
  std::vector<BYTE> buffer;
  try {
    buffer.assign(kEjectBufferBytes, 0);
  } catch (const std::bad_alloc&) {
    return;
  }
  BYTE command[kCommandScratchBytes] = {};
  DWORD length = m.ui.ejectPageCmd != nullptr ? m.ui.ejectPageCmd(command) : 0;
  length = std::min(length, kCommandScratchBytes);
  std::memcpy(buffer.data() + kEjectBufferBytes - length, command, length);
  if (devobj->pDrvProcs != nullptr && devobj->pDrvProcs->DrvWriteAbortBuf != nullptr)
    devobj->pDrvProcs->DrvWriteAbortBuf(devobj, buffer.data(), kEjectBufferBytes, kEjectWaitMs);
}

// False only when no monitor answers the pipe at all.
bool sendStartRequest(const RenderModule& m, HANDLE printer) {
  drv::BidiSession session(m.handle);
  session.InitFromHandle(printer);
  drv::BidiPacket request;
  drv::BidiPacket reply;
  // No sub-signature: its count byte 00, then three bytes 00.
  const BYTE zeros[4] = {};
  const BYTE noSignature[] = {0x00};
  request.BuildHeader(kClassStartRequest, kCommandStart, noSignature);
  request.AppendBytes(zeros, sizeof zeros);
  DWORD result = 0;
  session.Transact(request, reply, &result);
  return result != kNoPipeServer;
}

template <class Block>
Block* recordOf(RenderDevice& d) {
  return static_cast<Block*>(d.record);
}

// Creates the callback and the record with its two buffers.
template <class Block>
bool makeJobRecord(RenderDevice& d, DEVOBJ* devobj) {
  if (d.output == nullptr) {
    d.output = new (std::nothrow) Output_Callback{};
    if (d.output == nullptr) return false;
    d.output->pfnWrite = &spoolWrite;
    d.output->pContext = devobj;
  }
  if (d.record != nullptr) return true;
  auto* b = static_cast<Block*>(std::calloc(1, sizeof(Block)));
  auto* alignment = static_cast<BYTE*>(std::calloc(1, kAlignmentValueCount));
  auto* path = static_cast<char*>(std::calloc(1, kColorDataPathBytes));
  if (b == nullptr || alignment == nullptr || path == nullptr) {
    std::free(b);
    std::free(alignment);
    std::free(path);
    return false;
  }
  b->pAlignmentValues = alignment;
  b->pColorDataPath = path;
  d.record = b;
  return true;
}

template <class Block>
BOOL startDoc(RenderModule& m, RenderDevice& d, DEVOBJ* devobj, SURFOBJ* surface, LPWSTR document, DWORD jobId) {
  d.surface = surface;
  d.jobId = jobId;
  if (!makeJobRecord<Block>(d, devobj)) {
    SetLastError(ERROR_OUTOFMEMORY);
    return FALSE;
  }
  Block* b = recordOf<Block>(d);
  const HANDLE printer = devobj->hPrinter;
  if (b->pPrinter == nullptr) {
    if (m.rules.featureSwitches) {
      DWORD cancelled = 0;
      drv::ReadPrinterValue(nullptr, printer, u"CommNotAvailCanceled", &cancelled);
      if (bidi(m, printer) && cancelled == 1 && !remoteOrNetwork(printer)) {
        drv::WritePrinterValue(nullptr, printer, u"CommNotAvailCanceled", 0);
        SetLastError(0);
        deleteJob(printer, jobId);
        return FALSE;
      }
    }
    if (PrePrintCheck(devobj, d) != TRUE) return FALSE;
    if (m.rules.featureSwitches) {
      DWORD state = 0;
      drv::ReadPrinterValue(nullptr, printer, u"PrinterState", &state);
      if (bidi(m, printer) && state == 1 && !remoteOrNetwork(printer)) {
        drv::WritePrinterValue(nullptr, printer, u"PrinterState", 0);
        return FALSE;
      }
    }
    if constexpr (requires { b->dwPrinterId; }) b->dwPrinterId = 1;
    const DEVMODEW* dm = devobj->pPublicDM;
    if (dm != nullptr && dm->dmDefaultSource == 4 && m.ui.popupManualDialog != nullptr &&
        m.ui.popupManualDialog(noName(), printer) == 2) {
      deleteJob(printer, jobId);
      return FALSE;
    }
    if (m.ui.getColorDataDllPath == nullptr || m.ui.getColorDataDllPath(b->pColorDataPath) != 1) return FALSE;
    if (buildAlignmentValues(devobj, d, b->pAlignmentValues) != 1) return FALSE;
    b->pOutputCallback = d.output;
    b->dwQuality = mapPrintQuality(m, devobj);
    if (b->dwQuality == 1 && !m.rules.familyRecord) b->dwHalftone = 2;
    b->dwInkset = jobInkset(m, d, devobj);
    // Start packets: the bidirectional conversation carries the start
    // request itself; every other printer gets them in the job, and so does
    // one whose monitor is not there to take the request.
    const bool viaPipe = m.rules.featureSwitches
                             ? feature(m, kFeatureBidi) && !drv::IsRemotePrinter(nullptr, printer) &&
                                   bidi(m, printer) && !remoteOrNetwork(printer)
                             : !drv::IsRemotePrinter(nullptr, printer) && bidi(m, printer);
    if (!viaPipe || !sendStartRequest(m, printer)) {
      writePacket(devobj, kStartPacketA, sizeof kStartPacketA);
      writePacket(devobj, kStartPacketB, sizeof kStartPacketB);
    }
    if (callCore(m.core.createPrinter, b) != 1) return FALSE;
  }
  const int slot = hookSlot(INDEX_DrvStartDoc);
  auto saved = reinterpret_cast<PFN_DrvStartDoc>(d.saved[slot]);
  return saved == nullptr ? FALSE : saved(surface, document, jobId);
}

template <class Block>
BOOL startPage(RenderModule& m, RenderDevice& d, DEVOBJ* devobj, SURFOBJ* surface) {
  const int slot = hookSlot(INDEX_DrvStartPage);
  auto saved = reinterpret_cast<PFN_DrvStartPage>(d.saved[slot]);
  if (saved == nullptr) return FALSE;
  const BOOL started = saved(surface);
  if (started != TRUE) return started;
  d.lineLimit += d.pageLength;
  Block* b = recordOf<Block>(d);
  if (b == nullptr) return TRUE;  // no document: only the framework's page
  if (b->dwPaperSize != 0 && d.paperClass == kPaperClassBanner) return TRUE;
  DEVMODEW* dm = devobj->pPublicDM;
  const SHORT source = dm != nullptr ? dm->dmDefaultSource : SHORT{0};
  const DWORD media = dm != nullptr ? dm->dmMediaType : 0;
  b->dwPaperSize = mapPaperSize(d.paperClass);
  b->dwMediaSource = mapPaperSource(source);
  const HANDLE printer = devobj->hPrinter;
  if (m.rules.featureSwitches && feature(m, kFeatureBidi)) {
    DWORD tray = 0;
    const bool isBidi = bidi(m, printer);
    if (feature(m, kFeatureSecondTray) && isBidi) {
      if (dm != nullptr && source != 1 && source != 2) {
        drv::ReadPrinterValue(nullptr, printer, u"InputTray", &tray);
        dm->dmDefaultSource = tray == 2 ? 2 : 1;
        b->dwMediaSource = mapPaperSource(dm->dmDefaultSource);
      }
      drv::WritePrinterValue(nullptr, printer, u"InputTray", tray);
    }
    b->dwMediaType = 1;
    if (isBidi && feature(m, kFeatureMediaSense) && media == kMediaSensed) {
      DWORD sensed = 0;
      if (!(feature(m, kFeatureSecondTray) && tray != 1))
        drv::ReadPrinterValue(nullptr, printer, u"MediaSensed", &sensed);
      b->dwMediaType = sensed + 1;
    } else {
      b->dwMediaType = mapMediaType(media);
    }
  } else if (m.rules.senseTrayOnce) {
    const bool usable = bidi(m, printer);
    if (m.trayValue == 0 && usable && dm != nullptr && source != 1 && source != 2) {
      drv::ReadPrinterValue(nullptr, printer, u"InputTray", &m.trayValue);
      dm->dmDefaultSource = m.trayValue == 2 ? 2 : 1;
      b->dwMediaSource = mapPaperSource(dm->dmDefaultSource);
      drv::WritePrinterValue(nullptr, printer, u"InputTray", m.trayValue);
    }
    b->dwMediaType = 1;
    if (usable && media == kMediaSensed) {
      DWORD sensed = 0;
      if (m.trayValue == 1) drv::ReadPrinterValue(nullptr, printer, u"MediaSensed", &sensed);
      b->dwMediaType = m.trayValue == 1 ? sensed + 1 : 1;
    } else {
      b->dwMediaType = mapMediaType(media);
    }
    if (b->dwQuality == 2 && dm != nullptr && dm->dmDefaultSource == 1 && usable &&
        (b->dwMediaType == 2 || b->dwMediaType == 3))
      b->dwQuality = 3;
  } else {
    b->dwMediaType = mapMediaType(media);
  }
  if (m.rules.featureSwitches && b->dwQuality == 2 && feature(m, kFeatureMediaSense) && bidi(m, printer) &&
      b->dwMediaType == 3)
    b->dwQuality = 3;
  b->dwInkset = jobInkset(m, d, devobj);
  b->dwBandX = 0;
  b->dwBandY = 0;
  const bool landscape = dm != nullptr && dm->dmOrientation == 2;
  if (landscape) {
    b->dwTopMargin = static_cast<DWORD>(d.offsetX);
    b->dwLeftMargin = static_cast<DWORD>(d.offsetY);
    b->dwBottomMargin = static_cast<DWORD>(d.printableWidth);
    b->dwRightMargin = static_cast<DWORD>(d.physicalHeight);
  } else {
    b->dwTopMargin = static_cast<DWORD>(d.offsetY);
    b->dwLeftMargin = static_cast<DWORD>(d.offsetX);
    b->dwBottomMargin = static_cast<DWORD>(d.printableHeight);
    b->dwRightMargin = static_cast<DWORD>(d.physicalWidth);
  }
  if (b->dwJobId == 0 && callCore(m.core.createJob, b) != 1) return FALSE;
  if (callCore(m.core.endPage, b) == 1) addPageInkUsage(devobj, d, b->dwInkset, &b->dwInkCyan);
  if (m.ui.inkLowWarningDialog != nullptr && !drv::IsNetworkPort(nullptr, printer)) {
    std::u16string name;
    if (auto info = drv::GetPrinterInfo2(nullptr, printer); info && info->pPrinterName != nullptr)
      name = info->pPrinterName;
    m.ui.inkLowWarningDialog(name.data());
  }
  return callCore(m.core.startPage, b);
}

template <class Block>
BOOL endDoc(RenderModule& m, RenderDevice& d, DEVOBJ* devobj, SURFOBJ* surface, ULONG flags) {
  Block* b = recordOf<Block>(d);
  const HANDLE printer = devobj->hPrinter;
  if (b != nullptr) {
    const bool bidiBook = m.rules.featureSwitches ? feature(m, kFeatureBidi) && bidi(m, printer) : bidi(m, printer);
    if (callCore(m.core.endPage, b) == 1 && !bidiBook) addPageInkUsage(devobj, d, b->dwInkset, &b->dwInkCyan);
    callCore(m.core.endJob, b);
    callCoreDestroy(m.core.destroyPrinter, b);
    freeJobRecord(d);
    std::free(d.mirror);
    d.mirror = nullptr;
    d.mirrorCapacity = 0;
    delete d.output;
    d.output = nullptr;
    const bool isBidi = bidi(m, printer);
    const bool endPacket =
        drv::IsRemotePrinter(nullptr, printer) || (!isBidi && !drv::IsNetworkPort(nullptr, printer));
    if (!m.rules.featureSwitches || feature(m, kFeatureBidi)) {
      if (endPacket) writePacket(devobj, kEndPacket, sizeof kEndPacket);
      if (!isBidi) writeEjectBuffer(m, devobj);
    } else {
      writeEjectBuffer(m, devobj);
      writePacket(devobj, kEndPacket, sizeof kEndPacket);
    }
  }
  const int slot = hookSlot(INDEX_DrvEndDoc);
  auto saved = reinterpret_cast<PFN_DrvEndDoc>(d.saved[slot]);
  return saved == nullptr ? FALSE : saved(surface, flags);
}

bool allBlank(const BYTE* line, DWORD bytes, BYTE blank) {
  for (DWORD i = 0; i < bytes; ++i)
    if (line[i] != blank) return false;
  return true;
}

template <class Block>
HRESULT filter(RenderModule& m, RenderDevice& d, DEVOBJ* devobj, BYTE* line, DWORD bytes) {
  Block* b = recordOf<Block>(d);
  if (b == nullptr) return S_FALSE;  // no job to take the line
  if (b->dwBandY >= d.lineLimit) return S_OK;
  const ULONG format = d.surface != nullptr ? d.surface->iBitmapFormat : BMF_24BPP;
  const BYTE blank = format == BMF_1BPP ? 0x00 : 0xFF;
  if (bytes == 0 || line == nullptr || allBlank(line, bytes, blank)) {
    ++b->dwBandY;
    return S_FALSE;
  }
  HRESULT result = S_OK;
  if (format == BMF_24BPP) {
    b->dwColorMode = d.bandFlag;
    b->dwBandHeight = 1;
    b->dwBandRowBytes = bytes;
    b->dwBandLength = bytes / 3;
    const BYTE* data = line;
    const DEVMODEW* dm = devobj->pPublicDM;
    if (dm != nullptr && dm->dmMediaType == kMediaMirrored) {
      if (bytes > d.mirrorCapacity) {
        auto* grown = static_cast<BYTE*>(std::malloc(bytes));
        if (grown == nullptr) {
          SetLastError(ERROR_OUTOFMEMORY);
          return S_FALSE;
        }
        std::free(d.mirror);
        d.mirror = grown;
        d.mirrorCapacity = bytes;
      }
      const DWORD pixels = bytes / 3;
      for (DWORD i = 0; i < pixels; ++i) std::memcpy(d.mirror + 3 * (pixels - 1 - i), line + 3 * i, 3);
      data = d.mirror;
    }
    b->pBandData = data;
    if (callCore(m.core.sendRgbImage, b) != 1) result = S_FALSE;
  }
  ++b->dwBandY;
  return result;
}

}  // namespace

DWORD mapPrintQuality(const RenderModule& m, const DEVOBJ* devobj) {
  const SHORT dpi = devobj->pPublicDM != nullptr ? devobj->pPublicDM->dmPrintQuality : SHORT{0};
  if (dpi == -4) return 4;
  if (dpi == -3) return 2;
  if (dpi == -1 || dpi == -2) return 1;
  if (dpi < -4) return 2;
  if (dpi <= 300) return 1;
  if (dpi >= 1200) return 4;
  const drv::PrivateDevmode p = privateOf(devobj);
  switch (m.rules.highQuality) {
    case HighQualityRule::FeatureRes600: {
      const DWORD best = feature(m, kFeatureRes600) ? 4 : 3;
      if (p.dwUseQualityItem != 0) return p.dwQuality != 0 ? 2 : best;
      return p.dwPrintQuality == 0 ? best : p.dwPrintQuality == 1 ? 3 : 2;
    }
    case HighQualityRule::ItemZeroIsPresentation:
      if (p.dwUseQualityItem != 0) return p.dwQuality == 0 ? 3 : 2;
      return p.dwPrintQuality <= 1 ? 3 : 2;
    case HighQualityRule::ItemSetIsNormalElseBest:
      if (p.dwUseQualityItem != 0) return p.dwQuality != 0 ? 2 : 4;
      return p.dwPrintQuality == 0 ? 4 : p.dwPrintQuality == 1 ? 3 : 2;
  }
  return 2;
}

DWORD mapInkset(const RenderModule& m, DWORD left, DWORD right) {
  const DWORD c = drv::GetCartridgeCombination(drv::cartridgeRulesFor(*m.model), left, right);
  return c >= 1 && c <= 3 ? c : 0;
}

BOOL renderStartDoc(DEVOBJ* devobj, SURFOBJ* surface, LPWSTR document, DWORD jobId) {
  RenderDevice* d = deviceOf(devobj);
  if (d == nullptr) return FALSE;
  RenderModule& m = *d->module;
  return m.rules.familyRecord ? startDoc<IPC_Block_B>(m, *d, devobj, surface, document, jobId)
                              : startDoc<IPC_Block>(m, *d, devobj, surface, document, jobId);
}

BOOL renderStartPage(DEVOBJ* devobj, SURFOBJ* surface) {
  RenderDevice* d = deviceOf(devobj);
  if (d == nullptr) return FALSE;
  RenderModule& m = *d->module;
  return m.rules.familyRecord ? startPage<IPC_Block_B>(m, *d, devobj, surface)
                              : startPage<IPC_Block>(m, *d, devobj, surface);
}

BOOL renderEndDoc(DEVOBJ* devobj, SURFOBJ* surface, ULONG flags) {
  RenderDevice* d = deviceOf(devobj);
  if (d == nullptr) return FALSE;
  RenderModule& m = *d->module;
  return m.rules.familyRecord ? endDoc<IPC_Block_B>(m, *d, devobj, surface, flags)
                              : endDoc<IPC_Block>(m, *d, devobj, surface, flags);
}

HRESULT filterGraphics(DEVOBJ* devobj, BYTE* line, DWORD bytes) {
  RenderDevice* d = deviceOf(devobj);
  if (d == nullptr) return S_FALSE;
  RenderModule& m = *d->module;
  return m.rules.familyRecord ? filter<IPC_Block_B>(m, *d, devobj, line, bytes)
                              : filter<IPC_Block>(m, *d, devobj, line, bytes);
}

void commandCallback(DEVOBJ* devobj, DWORD id) {
  RenderDevice* d = deviceOf(devobj);
  if (d == nullptr) return;
  const RenderRules& rules = d->module->rules;
  auto set = [&](auto apply) {
    if (d->record == nullptr) return;
    if (rules.familyRecord)
      apply(*static_cast<IPC_Block_B*>(d->record));
    else
      apply(*static_cast<IPC_Block*>(d->record));
  };
  switch (id) {
    case 70:
    case 71:
      d->bandFlag = id == 71 ? 1 : 0;
      set([&](auto& b) { b.dwDocumentType = id == 71 ? 1 : 0; });
      break;
    case kPaperClassBanner:
    case kPaperClassOther:
      d->paperClass = id;
      break;
    case 259:
      if (rules.passesPrinterId && d->record != nullptr) static_cast<IPC_Block*>(d->record)->bBorderless = 1;
      break;
    case 3000:
    case 3001:
    case 3002:
    case 3003:
      set([&](auto& b) { b.dwMediaSource = id - 2999; });
      break;
    default:
      break;
  }
}

}  // namespace qv::render
