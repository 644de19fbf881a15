// The protocol-A printers' own geometry.
#include "protocol_a_printer.h"

namespace qv::decode {
namespace {

struct GeometryRow {
  ModelId model;
  PrinterGeometry id0;
  PrinterGeometry id1;
  PrinterGeometry id2;
};

//                                 carriage top  column  black  colour trim  K1  K2  K3  paper start
constexpr PrinterGeometry kId0{-40, 5, 10140, 3024, 3024, -4, 15, 12, 12, {443, 460, 445, 460}};
constexpr PrinterGeometry kId2{25, 5, 10140, 3024, 3024, -4, 15, 12, 12, {443, 460, 445, 460}};
constexpr PrinterGeometry kKfId1{56, 36, 12077, 4240, 4240, 5, 16, 10, 8, {417, 430, 430, 437}};
// Model kd's printer of id 1 feeds its sheets to another start.
constexpr PrinterGeometry kKdId1{56, 36, 12077, 4240, 4240, 5, 16, 10, 8, {417, 422, 422, 432}};

constexpr GeometryRow kRows[] = {
    {ModelId::kd, kId0, kKdId1, kId2},
    {ModelId::kf, kId0, kKfId1, kId2},
};

}  // namespace

const PrinterGeometry* printerGeometry(ModelId model, PrinterBuild build) {
  for (const GeometryRow& row : kRows)
    if (row.model == model)
      return build == PrinterBuild::Id1 ? &row.id1 : build == PrinterBuild::Id2 ? &row.id2 : &row.id0;
  return nullptr;
}

PaperStartRow paperStartRow(int32_t mediaSizeClass, int32_t mediaTypeClass) {
  if (mediaSizeClass == 2) return PaperStartRow::SizeClass2;
  if (mediaSizeClass == 1) return PaperStartRow::SizeClass1;
  if (mediaTypeClass == 2 || mediaTypeClass == 3 || mediaTypeClass == 5) return PaperStartRow::TypeClass235;
  return PaperStartRow::Standard;
}

}  // namespace qv::decode
