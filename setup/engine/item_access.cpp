// The registration of the application's install items.
#include "engine/item_access.h"

#include <atomic>

namespace {
std::atomic<CItemAccess*> registered{nullptr};
}

void SetItemAccess(CItemAccess* items) { registered = items; }
CItemAccess* GetItemAccess() { return registered; }
