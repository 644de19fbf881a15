#include "item_positions.h"

namespace qv::ui {

ItemPositions::ItemPositions(OPTITEM* items, size_t count) : items_(items) {
  at_.fill(kAbsent);
  if (items == nullptr) return;
  // The first item of an id wins, as a lookup by position would find it.
  for (size_t i = 0; i < count; ++i) {
    const BYTE id = items[i].DMPubID;
    if (id != DMPUB_NONE && at_[id] == kAbsent) at_[id] = static_cast<int>(i);
  }
}

OPTITEM* ItemPositions::find(BYTE dmPubId) const {
  return dmPubId == DMPUB_NONE || at_[dmPubId] == kAbsent ? nullptr : &items_[at_[dmPubId]];
}

}  // namespace qv::ui
