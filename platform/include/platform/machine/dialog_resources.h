// Dialog templates and bitmaps as resources: the template bytes that
// tools/rescomp stores (RT_DIALOG) and the device-independent bitmaps it
// stores (RT_BITMAP), and their decoders. The byte layouts are drawn in
// user32/dialog_resources.cpp beside the decoders; the dialog script and the
// encoders are the resource compiler's (tools/rescomp).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/machine/painting.h"

namespace qv::platform::rc {

inline constexpr uint16_t kBitmapType = 2;
inline constexpr uint16_t kDialogType = 5;

// Limits of a template; each is checked when a script or a template is read.
inline constexpr size_t kMaxControls = 255;
inline constexpr size_t kMaxTextUnits = 1024;
inline constexpr int kMaxDialogUnits = 4096;
inline constexpr size_t kMaxClassUnits = 256;
// Limits of a bitmap: a resource becomes a bitmap of gdi32.
inline constexpr uint32_t kMaxBitmapSide = gdi::kMaxBitmapSide;

enum class ControlKind : uint8_t {
  pushButton,
  defPushButton,
  checkBox,
  radioButton,
  groupBox,
  ownerDrawn,
  leftText,
  centredText,
  edit,
  comboBox,
  scrollBar,  // vertical
  custom,     // a class and styles of its own (CONTROL, ICON)
};
inline constexpr uint8_t kControlKinds = 12;
// A dialog's style when its script gives none: a captioned pop-up.
inline constexpr uint32_t kDefaultDialogStyle = 0x80C80080;

// Flags of a control beyond its kind.
inline constexpr uint8_t kControlDisabled = 0x01;
inline constexpr uint8_t kControlHidden = 0x02;
inline constexpr uint8_t kControlGroup = 0x04;
inline constexpr uint8_t kControlNumber = 0x08;
inline constexpr uint8_t kControlFlagMask = 0x0F;

// What a template's bytes start with.
inline constexpr uint8_t kTemplateMagic[4] = {'Q', 'V', 'D', 'L'};
inline constexpr uint16_t kTemplateVersion = 2;

struct ControlTemplate {
  int32_t id = 0;
  ControlKind kind = ControlKind::leftText;
  uint8_t flags = 0;
  std::u16string text;
  int16_t x = 0, y = 0, cx = 0, cy = 0;  // dialog units
  // Custom controls only: the class and the styles, kept exactly.
  std::u16string className;
  uint32_t style = 0;
  uint32_t exStyle = 0;
};

struct DialogTemplate {
  uint16_t id = 0;  // the resource name; not part of the bytes
  uint32_t style = kDefaultDialogStyle;
  uint32_t exStyle = 0;
  std::u16string caption;
  int16_t x = 0, y = 0, cx = 0, cy = 0;  // dialog units
  std::vector<ControlTemplate> controls;
};

// The template in `bytes`; nothing (and *why) when they break the layout or a limit.
[[nodiscard]] std::optional<DialogTemplate> decodeDialog(std::span<const uint8_t> bytes, std::string* why);

// An image of 32-bit pixels, top row first; each pixel holds red, green,
// blue and alpha in its bytes from the lowest (RGBA in memory).
struct Image {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint32_t> pixels;
};

// A device-independent bitmap as stored in a resource: BITMAPINFOHEADER and
// its pixels (24 or 32 bits, uncompressed, rows bottom-up or top-down).
[[nodiscard]] std::optional<Image> decodeDib(std::span<const uint8_t> bytes, std::string* why);

}  // namespace qv::platform::rc
