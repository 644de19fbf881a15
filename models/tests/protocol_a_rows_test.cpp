#include "models/protocol_a_row.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

// The protocol-A writer prints family A; the other models have no row.
TEST(ProtocolARows, FamilyAModelsHaveARowAndNoOtherDoes) {
  for (const ModelDescriptor& m : allModels()) {
    SCOPED_TRACE(m.prefix);
    const ProtocolARow* row = protocolARow(m.id);
    EXPECT_EQ(row != nullptr, m.isFamilyA());
    if (row) {
      EXPECT_EQ(row->model, m.id);
    }
  }
}

// Ids 1 and 3 are one printer; an id without a row prints as id 0. Each id's
// row is its own: they differ in carriage offset (-40, 56, 25).
TEST(ProtocolARows, PrinterIdsPickTheirRow) {
  const ProtocolARow& kf = *protocolARow(ModelId::kf);
  struct Case {
    uint8_t id;
    int32_t carriageOffset;
  };
  for (const Case& c : {Case{0, -40}, Case{1, 56}, Case{2, 25}, Case{3, 56}, Case{4, -40}, Case{255, -40}}) {
    SCOPED_TRACE(int{c.id});
    EXPECT_EQ(kf.forPrinterId(c.id).carriageOffset, c.carriageOffset);
  }
}

}  // namespace
}  // namespace qv
