// The dialog manager's record of a dialog and its data longs.
#include "user32/dialog_info.h"

#include <cstring>

namespace qv::platform::win {
namespace {

bool hasLong(const Window& w, INT index) {
  if (!w.isDialog || index < 0 || static_cast<size_t>(index) + sizeof(LONG_PTR) > w.extra.size()) return false;
  return !touchesRecord(w, static_cast<size_t>(index), sizeof(LONG_PTR));
}

}  // namespace

DialogInfo* dialogInfo(const Window* w) {
  if (!w || !w->isDialog) return nullptr;
  return static_cast<DialogInfo*>(heldRecord(*w));
}

bool dialogEnded(const Window* w) {
  const DialogInfo* d = dialogInfo(w);
  return d && d->ended;
}

void giveDialogInfo(Window& w, WORD templateId, bool modal) {
  auto info = std::make_shared<DialogInfo>();
  info->templateId = templateId;
  info->modal = modal;
  // A window just made has no record to let go of.
  replaceControlRecord(w, std::move(info));
}

LONG_PTR dialogLong(const Window& w, INT index) {
  LONG_PTR v = 0;
  if (hasLong(w, index)) std::memcpy(&v, w.extra.data() + index, sizeof v);
  return v;
}

void setDialogLong(Window& w, INT index, LONG_PTR value) {
  if (hasLong(w, index)) std::memcpy(w.extra.data() + index, &value, sizeof value);
}

}  // namespace qv::platform::win
