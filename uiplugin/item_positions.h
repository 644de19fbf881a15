// Where each item of one sheet sits, found in that sheet's own array. The
// framework hands every callback the array it shows; positions learnt from
// an earlier sheet would index another array, so they are found each time
// and only within the count the callback gives.
#pragma once

#include <array>
#include <cstddef>

#include "platform/property_sheet.h"

namespace qv::ui {

class ItemPositions {
 public:
  ItemPositions(OPTITEM* items, size_t count);

  // The item with this DMPubID, or null when the sheet has none.
  OPTITEM* find(BYTE dmPubId) const;

 private:
  static constexpr int kAbsent = -1;
  OPTITEM* items_;
  std::array<int, 256> at_;
};

}  // namespace qv::ui
