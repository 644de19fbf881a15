// The colour-table resource ("CTABLEBLOCK") of a colour-data library, and the
// choice of the two tables a page converts with.
//
// Layout (every integer u32 little-endian, read byte by byte, no alignment):
//
//   offset          size   field
//   0               4      H        bytes of the index block that follows
//   4               4      D        key dimensions, must be kColorTableKeyCount
//   8               4*D    dim[0..D-1]
//   8+4D            4*N    offset[i] of table i, relative to byte 4+H
//   8+4D+4N         4*N    length[i] of table i in bytes
//   4+H             ...    table data
//
//   N = dim[0]*...*dim[4]; entry of keys (k0..k4) = ((((k0*d1+k1)*d2+k2)*d3+k3)*d4+k4).
//
// Keys: k0 inkset, k1 media type, k2 colour class, k3 quality class, k4 table
// number. Tables: 256 bytes of grey curve, or P planes of 17^3 grid bytes.
//
// The resource comes from a file outside our control: every count, offset and
// length is checked against the resource's size before anything is read.
#pragma once

#include <cstddef>

#include "job/core_enums.h"
#include "models/model.h"
#include "platform/types.h"

namespace qv::imaging {

constexpr DWORD kColorTableKeyCount = 5;
// Largest entry count a resource may declare; real files hold a few hundred.
constexpr DWORD kMaxColorTableEntries = 1u << 20;
constexpr DWORD kGreyTableBytes = 256;
constexpr DWORD kLutGridPoints = 17;
constexpr DWORD kLutPlaneBytes = kLutGridPoints * kLutGridPoints * kLutGridPoints;  // 4913

// A table the caller placed itself comes without its size; it is then
// bounded only by what its own index block declares.
constexpr DWORD kColorTableSizeUnknown = 0xFFFFFFFFu;

// The locked resource and its size in bytes (SizeofResource).
struct Color_Table_Resource {
  const BYTE* data = nullptr;
  DWORD size = 0;
};

// Results of Find_Color_Table.
enum : DWORD {
  kColorTableFound = 0,
  kColorTableWrongDimensionCount = 1,  // D differs from the caller's key count
  kColorTableKeyOutOfRange = 2,        // a key negative or not below its dimension
  kColorTableMalformed = 3,            // the index block does not fit the resource
};

// Looks up the entry of `keys` (count of them). Outputs are written only when
// the result is kColorTableFound; the offset is relative to byte 4 + H. A
// found entry's table is checked to lie within the resource.
DWORD Find_Color_Table(const Color_Table_Resource& block, DWORD* offset, DWORD* length,
                       const LONG* keys, DWORD count);

// The table of `keys` inside the resource, or nullptr (with the reason in
// *result) when it is missing, out of bounds or shorter than `needed` bytes.
const BYTE* Locate_Color_Table(const Color_Table_Resource& block, const LONG (&keys)[kColorTableKeyCount],
                               DWORD needed, DWORD* result = nullptr);

// Bytes of one table for inkset key k0 under the model's rules; 0 when the
// key has no table.
DWORD Color_Table_Bytes(const ModelDescriptor& model, LONG inksetKey);

// What a page converts with: the keys of both tables and which one the
// engine reads.
struct Color_Table_Selection {
  bool valid = false;  // false: the inkset has no table key (nothing to look up)
  LONG keys[2][kColorTableKeyCount] = {};
  int slot = 0;        // 0 or 1: the table the engine reads
};

// Keys of a page's two tables: inkset and media from the page, colour class
// from the band's colour mode at the first band, quality class by the
// model's rules, table number 0 and 1.
Color_Table_Selection Select_Color_Tables(const ModelDescriptor& model, DWORD colourMode, DWORD inkset,
                                          DWORD mediaType, DWORD quality, DWORD documentType);

// Quality class key k3 under the model's rules (may be out of range, which
// then finds no table).
LONG Color_Quality_Class(const ModelDescriptor& model, DWORD inkset, DWORD mediaType, DWORD quality,
                         DWORD documentType);

}  // namespace qv::imaging
