// The command writer as the swath planner sees it: the records in which a page
// and each finished swath are handed over, and the abstract writer that a
// formatter document owns for one document. Protocol writers derive from it.
#pragma once

#include <cstdint>

#include "formatter/dvdatarec.h"
#include "modes/pen.h"
#include "models/model.h"

namespace qv::formatter {

// Swath directions: 1 left to right, 2 right to left.
constexpr DWORD kLeftToRight = 1;
constexpr DWORD kRightToLeft = 2;

// The alignment record the document builds for CommandWriter::StartDoc:
// bytes 0..11 the alignment values, byte 12 the printer id.
constexpr int kAlignmentRecordBytes = 13;
constexpr int kAlignmentPrinterIdByte = 12;

// One page as the planner hands it to the writer. Family-B writers ignore the
// fields after the vertical offsets.
struct PageSetup {
  DWORD dwPageLength;        // page-length limit in output lines; 0 = no limit
  DWORD dwLineDots;          // row bytes × 8
  WORD wLeftMargin;          // 1/300 inch; the protocol-A writer scales it in place
  WORD wTopMargin;           // 1/300 inch
  BYTE bOne;                 // always 1
  DWORD dwPrintMode;         // print-mode code 10..20
  DWORD dwMediaSizeClass;    // 0..3
  DWORD dwMediaSourceClass;  // 0..3
  DWORD dwMediaTypeClass;    // 0..5
  DWORD dwResolutionCode;
  DWORD dwSwathBufferSize;   // bytes of one swath buffer
  DWORD dwPaperWidth;        // 1/300 inch
  WORD wColourPenVerticalOffset;
  WORD wSecondPenVerticalOffset;
  WORD wBorderless[4];       // top, bottom, left, right overspill, 1/300 inch
  BYTE bEdgeDetect;
  BYTE bJoinPages;           // bPageOption of the job record
  BYTE bBorderless;
};

constexpr int kSwathDotCounters = 6;
constexpr int kSwathPlanes = 3;  // colour planes of a protocol-B colour swath

// One finished swath. The data are wGroupCount groups of bGroupBytes bytes:
// one group is one dot column across the pen's nozzles, the first byte
// holding the first nozzles, most significant bit first. The planner hands the
// writer a copy, which the writer may rewrite (positions, advances, pointers).
struct SwathDescriptor {
  BYTE* pData;                // first group of the swath
  BYTE* pBuffer;              // start of the swath buffer
  WORD wResolution;           // dots per inch across
  WORD wGroupCount;
  WORD wStart;                // carriage units
  WORD wNextStart;            // of the swath written after this one
  WORD wNextEnd;
  WORD wEnd;
  DWORD dwDots[kSwathDotCounters];  // folded dot counters of this swath
  DWORD dwAdvanceAfter;       // paper units before the next swath
  DWORD dwDataLength;         // set by the writer
  DWORD dwAdvanceBefore;      // paper units since the previous swath
  BYTE bGroupBytes;
  BYTE bCompressible;
  DWORD dwPen;                // PenKind (pen.h)
  DWORD dwNextPen;
  DWORD dwDirection;          // kLeftToRight or kRightToLeft
  DWORD dwNextDirection;
  BYTE bEvenPass;             // 1 when the last row assembled was even
  const BYTE* pNozzleDots;    // dots per nozzle (208 entries), or null

  // Protocol B. Its data are rows of bRowBytes bytes, one row per dot column
  // across (every nozzle of one colour plane), left to right. pData is the
  // swath's first column; a colour swath holds its three planes one after
  // another, each (swathBytes + 2 × marginBytes) × 8 rows from the last.
  WORD wRows;                       // black: columns of the swath
  WORD wPlaneRows[kSwathPlanes];    // colour: columns of planes 0, 1, 2
  WORD wPlaneStart[kSwathPlanes];   // colour: each plane's first column, counted from pData's
  BYTE bRowBytes;                   // 20 colour, 80 black
};

// The writer of one document. Calling order: StartDoc; per page
// SetDensityCheck, StartPage, OutputSwath for each swath in print order,
// EndPage; then EndDoc. Park may be called on its own while a document is
// open. Every block of bytes leaves synchronously through the output function
// and context of the latest call that received them.
class CommandWriter {
 public:
  virtual ~CommandWriter() = default;
  // 0 always.
  virtual int32_t EndPage(void* context) = 0;
  // Writes the end-of-document command unless abort is 1; frees the buffers. 0 always.
  virtual int32_t EndDoc(void* context, BYTE abort) = 0;
  // 0 ok, −1 when a buffer cannot be had (protocol A then writes nothing,
  // protocol B still writes the page's commands).
  virtual int32_t StartPage(PageSetup& page, void* context, DV_OUTPUT_FN output, WORD lineBytes) = 0;
  // alignment: kAlignmentRecordBytes bytes (protocol B reads the first six).
  // 0 ok, −1 when a buffer cannot be had.
  virtual int32_t StartDoc(const BYTE* alignment, void* context, DV_OUTPUT_FN output, BYTE flag) = 0;
  virtual bool IsSwathTooDense(const SwathDescriptor& swath, DWORD a, DWORD b) = 0;
  virtual void SplitSwath(SwathDescriptor& swath, DWORD a, DWORD b) = 0;
  virtual void SetDensityCheck(BYTE enabled) = 0;
  virtual void SetBlackSkewPattern(DWORD pattern) = 0;
  virtual void SetBlackSkewAdjust(DWORD adjust) = 0;
  // swathBytes and marginBytes come from the page's resolution record and are
  // passed on to the density check and the split. 0 always.
  virtual int32_t OutputSwath(SwathDescriptor& swath, void* context, DWORD swathBytes, DWORD marginBytes) = 0;
  virtual void Park(void* /*context*/) {}
  virtual void Reserved(DWORD, DWORD) {}
};

// Makes the writer a document owns, from the global heap (globalNew); null
// when memory runs out. The document destroys it with globalDelete.
using CommandWriterFactory = CommandWriter* (*)(const ModelDescriptor& model);

// The protocol-A writer of models kd and kf; defined beside CommandWriterA.
CommandWriter* createCommandWriterA(const ModelDescriptor& model);
// The protocol-B writer of model rh; defined beside CommandWriterB.
CommandWriter* createCommandWriterB(const ModelDescriptor& model);
// The protocol-A writer of models rn and rt; defined beside CommandWriterA2.
CommandWriter* createCommandWriterA2(const ModelDescriptor& model);
// The protocol-B2 writer of model rj; defined beside CommandWriterB2.
CommandWriter* createCommandWriterB2(const ModelDescriptor& model);

}  // namespace qv::formatter
