// The rendering half of the driver framework: loads a model's rendering
// plug-in by name through its class factory, enables a device on a printer,
// and runs documents through the plug-in's DDI hooks and FilterGraphics into
// a spooler job's spool file. The host's own DDI functions record what
// reaches them, so a caller can see what the plug-in passed on.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ddi.h"

namespace qv::unidrv {

class SpoolWriter;

// The 29 DDI functions the framework offers a plug-in, in its table order.
inline constexpr ULONG kDdiCount = 29;
extern const ULONG kDdiIndexes[kDdiCount];
const char* ddiName(ULONG index);

// One page as 24-bit R, G, B pixels, rows top down; placed at the top left
// of the printable area, white elsewhere.
struct PageImage {
  LONG width = 0;
  LONG height = 0;
  std::vector<uint8_t> rgb;
  std::vector<DWORD> callbacks;  // command callbacks sent at the page's start, e.g. 257
};

// The device the framework enables: the printer, its devmode and the page
// geometry at the render resolution, as the application sees the page: in
// landscape (dmOrientation 2) the physical page is wider than high, and the
// host hands FilterGraphics the sheet's lines (the page turned a quarter
// clockwise: its left edge first, its bottom edge along the sheet's left).
struct DeviceSetup {
  std::u16string printer;
  std::vector<uint8_t> devmode;  // public devmode and its private bytes; empty: the printer's
  LONG dpi = 600;
  SIZEL physical{5100, 6600};    // the physical page in pixels and lines
  POINTL offset{0, 0};           // the printable area on it
  SIZEL printable{5100, 6600};
};

// The most memory one surface (a band) or one band of an application's rows
// may take; a page that needs more is refused at
// enable() or printPage() with a message naming this limit.
inline constexpr uint64_t kMaxSurfaceBytes = uint64_t{512} << 20;

// What the host's own functions saw: DDI calls by name, spool services,
// the waits of abort-buffer writes.
struct CallRecord {
  std::string name;
  DWORD value = 0;  // bytes written (by a run of spool writes), wait, command id or line count
};

class RenderHost {
 public:
  // "qvkdrend.dll" resolves as the module loader resolves names.
  static std::unique_ptr<RenderHost> load(const std::u16string& library, std::string* error);
  // The same road for a plug-in object already made (the host takes the
  // reference it is given): the driver interface, its version, its hooks.
  static std::unique_ptr<RenderHost> attach(IPrintOemUni* plugin, std::string* error);
  ~RenderHost();
  RenderHost(const RenderHost&) = delete;
  RenderHost& operator=(const RenderHost&) = delete;

  IPrintOemUni* plugin() const { return plugin_; }
  // The table EnableDriver filled.
  const DRVENABLEDATA& hooks() const { return hooks_; }

  // EnablePDEV on the printer; false with a message when the printer or the
  // plug-in refuses.
  bool enable(const DeviceSetup& setup, std::string* error);
  // A spooler job on the printer and DrvStartDoc; a refused start deletes
  // the job.
  // `jobMade` hears the spooler job's id as soon as the job exists, before
  // the plug-in's DrvStartDoc runs (which may take long: it asks the printer).
  bool startDoc(const std::u16string& document, std::string* error,
                const std::function<void(DWORD)>& jobMade = {});
  // DrvStartPage, then the page band by band as a banding framework draws
  // it: DrvStartBanding, and for each band the part of the page that falls
  // in it drawn through DrvBitBlt and DrvNextBand, which hands
  // FilterGraphics the band's scan lines top down. The surface is one band
  // of kBandRows rows, never the page; a landscape page's sheet lines are
  // its columns, so its bands are kBandRows columns wide.
  bool printPage(const PageImage& page, std::string* error);
  // The same for a page whose rows come from `rows(first, count, rgb)`,
  // which fills `count` rows of `width` pixels and answers false to stop
  // the page; each band's rows are asked for as the band is drawn. A
  // landscape page's rows are all asked for at its first band and played
  // back band by band from a record on disk.
  using RowSource = std::function<bool(LONG first, LONG count, uint8_t* rgb)>;
  static constexpr LONG kBandRows = 64;
  bool printPage(LONG width, LONG height, const RowSource& rows, const std::vector<DWORD>& callbacks,
                 std::string* error);
  // The same for a page whose rows the application lends where they lie:
  // `lend(first, count)` answers `count` rows of `width` pixels, packed,
  // which stay put and unchanged until it is asked again or the page ends,
  // or null to stop the page. Rows that fill a band are read in place, not
  // copied into the surface.
  using RowLender = std::function<const uint8_t*(LONG first, LONG count)>;
  bool printPage(LONG width, LONG height, const RowLender& lend, const std::vector<DWORD>& callbacks,
                 std::string* error);
  // DrvEndDoc; the job's spool file becomes readable once every block the
  // plug-in wrote is in it. The writes reach the file in blocks, on a thread
  // of the host's own: one that fails fails every later write and the end
  // of the document. A job left `queued` for a spooler has its
  // spool file made durable first, so the queued job survives a crash; one
  // its caller takes at once need not wait for the disk.
  bool endDoc(std::string* error, bool queued = true);
  // A new device for the same document: ResetPDEV(old, new),
  // DisablePDEV(old), DrvStartDoc on the new device.
  bool reset(std::string* error);
  // DisablePDEV of the live device, if any.
  void disable();

  DWORD jobId() const { return jobId_; }
  const std::vector<CallRecord>& calls() const { return calls_; }
  void clearCalls() { calls_.clear(); }

 private:
  struct Device;
  RenderHost() = default;
  std::unique_ptr<Device> makeDevice(std::string* error);
  PFN hooked(ULONG index) const;
  // False, with the message, for a page whose band would be too large.
  static bool rowsFit(LONG width, LONG height, std::string* error);
  bool startDocOn(Device& device, const std::u16string& document, std::string* error);
  void record(std::string name, DWORD value = 0) { calls_.push_back({std::move(name), value}); }
  // A run of spool writes is one record of their bytes: the thousands of
  // small writes of a page take no memory for as long as the host lives.
  void recordSpoolWrite(DWORD size);
  // Appends to the job's spool file through a buffer; false once a write failed.
  bool spool(const void* data, DWORD size);
  // The buffer to the spool writer, which gives back an empty one.
  bool handSpool();
  // DrvStartPage (the page's callbacks sent), then for each band `draw`
  // and DrvNextBand. `drawn` is the part of the page the drawing covers: the
  // band is made white only around it.
  bool printLandscapePage(LONG width, LONG height, const RowSource& rows, const std::vector<DWORD>& callbacks,
                          std::string* error);
  template <class Draw>
  bool drawAndSend(const std::vector<DWORD>& callbacks, SIZEL drawn, std::string* error, Draw draw);
  // Everything spooled so far in the file.
  bool flushSpool();
  // Why the spool file took no more, in words for the caller.
  std::string spoolFailure() const;
  // The job left the queue (deleted) since its document started.
  bool jobDeleted();
  static constexpr size_t kSpoolFlushBytes = size_t{1} << 20;

  // The host's own DDI functions and services reach the host through the
  // device's DEVOBJ.
  friend struct DdiAccess;

  HMODULE module_ = nullptr;
  IPrintOemUni* plugin_ = nullptr;
  IUnknown* driverUni_ = nullptr;
  DRVENABLEDATA hooks_{};
  DeviceSetup setup_;
  HANDLE printer_ = nullptr;
  std::vector<uint8_t> publicDm_;
  std::vector<uint8_t> privateDm_;
  std::unique_ptr<Device> device_;
  std::u16string document_;
  DWORD jobId_ = 0;
  bool inDoc_ = false;
  std::vector<uint8_t> spoolBuffer_;
  std::unique_ptr<SpoolWriter> spoolWriter_;  // the open document's
  std::vector<uint8_t> spareBits_;  // a disabled device's surface memory
  std::vector<uint8_t> rowBand_;    // an application's rows for one band
  bool spoolFailed_ = false;
  DWORD spoolError_ = 0;
  std::vector<CallRecord> calls_;
};

}  // namespace qv::unidrv
