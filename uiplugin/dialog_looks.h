// What each status and instruction dialog shows: its resource, its header
// strings and its picture, as one table over both families (the ids come
// from the model's UiResourceIds), and the switches the dialogs decide by.
#pragma once

#include <cstdint>

#include "models/ui_tables.h"
#include "platform/gdi.h"
#include "platform/window.h"
#include "uiplugin/status_dialogs.h"
#include "uiplugin/ui_module.h"

namespace qv::ui {

struct DialogLook {
  uint16_t UiResourceIds::*dialog;
  INT headerControl;
  UINT title;     // the paper-out dialog's depends on the model: titleOf
  UINT subtitle;  // 0: none
  INT pictureControl;                // 0: none
  uint16_t UiResourceIds::*picture;  // null: none
  bool setsCancelling = false;       // the job is being deleted while it shows
  bool continueHides = false;        // Continue hides it for a while instead of ending it
  bool clearsHeaderText = false;
};

const DialogLook& statusLook(StatusDialog which);
const DialogLook& instructionLook(InstructionDialog which);

// The dialog's resource id in this model; 0 when the model does not carry it.
WORD dialogIdOf(const UiModule& ui, const DialogLook& look);
UINT titleOf(const UiModelProfile& profile, const DialogLook& look);

// Raises a dialog to the front; one without an owner also stays on top, at
// a fixed place, so a job's dialogs are not lost behind other windows.
void bringForward(HWND dialog);

// A feature switch as the model answers it: by its number where the model
// decides by feature numbers, else as the build fixes it.
bool decides(const UiModelProfile& profile, Feature feature);

// Draws a dialog's owner-drawn item: its header band or its picture. FALSE
// for an item that is neither.
BOOL drawLookItem(const UiModule& ui, const DialogLook& look, UINT title, DRAWITEMSTRUCT* item);

}  // namespace qv::ui
