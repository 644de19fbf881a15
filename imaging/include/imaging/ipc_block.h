// IPC_Block: the caller-owned job record passed to every imaging-core export,
// and Output_Callback, through which the printer's bytes leave.
//
// Field order and widths are the contract with the rendering plug-in. This
// 64-bit build keeps natural alignment, so pointer slots are 8 bytes wide and
// callers allocate sizeof(IPC_Block), never a literal size. Family B lacks
// dwPrinterId, bPageOption and bBorderless.
#pragma once

#include "platform/types.h"

extern "C" {

// (context, data, length) -> the spool write's result.
typedef DWORD (*OUTPUT_WRITE_FN)(void* context, const BYTE* data, DWORD length);

struct Output_Callback {
  OUTPUT_WRITE_FN pfnWrite;
  void* pContext;
};

// Print-head alignment bytes: Horizontal, Vertical, Color_Bidi, Mono_Bidi,
// LQColor_Bidi, LQMono_Bidi, black skew.
constexpr int kAlignmentValueCount = 7;
// Bytes of the caller's colour-data path buffer.
constexpr int kColorDataPathBytes = 260;

#define QV_IPC_BLOCK_HEAD                                                    \
  void* pPrinter;                                                            \
  void* pJob;                                                                \
  void* pBandImage;                                                          \
  const BYTE* pColorTable;                                                   \
  DWORD dwReserved;                                                          \
  HMODULE hColorData;                                                        \
  Output_Callback* pOutputCallback;                                          \
  const BYTE* pBandData;                                                     \
  DWORD dwBandHeight;   /* low 16 bits used */                               \
  DWORD dwBandLength;   /* low 16 bits used */                               \
  DWORD dwBandRowBytes; /* low 16 bits used */                               \
  DWORD dwBandX;                                                             \
  DWORD dwBandY;                                                             \
  DWORD dwQuality;                                                           \
  DWORD dwJobId;                                                             \
  DWORD dwPaperSize;                                                         \
  DWORD dwMediaType;                                                         \
  DWORD dwMediaSource;                                                       \
  DWORD dwInkset;                                                            \
  DWORD dwColorMode;                                                         \
  DWORD dwHalftone;                                                          \
  DWORD dwTopMargin;                                                         \
  DWORD dwLeftMargin;                                                        \
  DWORD dwRightMargin;                                                       \
  DWORD dwBottomMargin;                                                      \
  DWORD dwReserved2;                                                         \
  DWORD dwDocumentType;

#define QV_IPC_BLOCK_INK                                                     \
  DWORD dwInkCyan;                                                           \
  DWORD dwInkMagenta;                                                        \
  DWORD dwInkYellow;                                                         \
  DWORD dwInkBlack;                                                          \
  DWORD dwInkSixth; /* light magenta */                                      \
  DWORD dwInkFifth; /* light cyan */                                         \
  BYTE* pAlignmentValues; /* kAlignmentValueCount bytes */                   \
  char* pColorDataPath;   /* kColorDataPathBytes bytes */                    \
  DWORD dwAbortJob;                                                          \
  BYTE bEdgeDetect;

// Family A (kd, kf).
struct IPC_Block {
  QV_IPC_BLOCK_HEAD
  DWORD dwPrinterId;
  QV_IPC_BLOCK_INK
  BYTE bReserved[3];
  BYTE bPageOption;
  BYTE bBorderless;
  BYTE bReserved2[2];
};

// Family B (rh, rj, rn).
struct IPC_Block_B {
  QV_IPC_BLOCK_HEAD
  QV_IPC_BLOCK_INK
  BYTE bReserved[3];
};

#undef QV_IPC_BLOCK_HEAD
#undef QV_IPC_BLOCK_INK

}  // extern "C"
