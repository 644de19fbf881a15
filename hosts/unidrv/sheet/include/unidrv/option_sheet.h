// The framework's half of a document or printer property sheet, without
// windows: it builds its own option items, lets the UI plug-in add and adjust
// items through CommonUIProp (count, then fill), and plays what a person does
// on the sheet as the item callbacks a real sheet makes, in its order. Every
// flag, selection and text an item gets is recorded with the call that made it.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/com.h"
#include "platform/devmode.h"
#include "platform/print_oem_ui.h"
#include "platform/property_sheet.h"
#include "platform/types.h"

namespace qv::unidrv {

enum class SheetKind { Document, Printer };

// The plug-in's CommonUIProp (mode OEMCUIP_DOCPROP or OEMCUIP_PRNPROP).
using CommonUIPropCall = std::function<HRESULT(DWORD mode, POEMCUIPPARAM param)>;

struct SheetSetup {
  SheetKind kind = SheetKind::Document;
  std::u16string printerName;
  HANDLE printer = nullptr;  // optional; the plug-in opens by name without it
  HMODULE pluginModule = nullptr;
  DEVMODEW* publicDevmode = nullptr;  // document sheet; may be null
  void* privateDevmode = nullptr;     // the plug-in's block behind it; may be null
  bool qualityBoxChecked = false;     // the quality item's check box at the start
};

// One item as the sheet shows it.
struct ItemView {
  size_t index = 0;
  BYTE dmPubId = 0;
  BYTE level = 0;
  DWORD flags = 0;
  bool filled = false;  // has a type (an item with only its size set is not)
  BYTE type = 0;
  std::u16string name;
  LONG selection = 0;              // not for edit boxes
  std::u16string text;             // edit boxes: the text
  std::vector<std::u16string> values;  // the type's value names
  std::optional<std::u16string> pushButton;  // EXTPUSH title
  std::optional<std::u16string> checkBox;    // EXTCHKBOX title
  bool fromPlugin = false;
};

// A change the sheet saw on an item: what, before and after, and which
// callback reason (or the person, kPersonReason) made it.
struct ItemChange {
  static constexpr int kPersonReason = -1;
  static constexpr int kBuildReason = -2;
  enum class What { Flags, Selection, Text, Name, ValueText };
  int reason = 0;
  size_t index = 0;
  BYTE dmPubId = 0;
  What what = What::Flags;
  size_t valueIndex = 0;  // ValueText
  std::u16string before;
  std::u16string after;
};

struct CallbackCall {
  WORD reason = 0;
  size_t item = 0;
  LONG action = 0;
  bool viaPushButton = false;
};

class OptionSheet {
 public:
  ~OptionSheet();
  OptionSheet(const OptionSheet&) = delete;
  OptionSheet& operator=(const OptionSheet&) = delete;

  // Builds the sheet: the framework's items (document sheet), the two
  // CommonUIProp calls and the page-active callback. Null with a message
  // when the plug-in refuses or asks for more items than a sheet holds.
  static std::unique_ptr<OptionSheet> open(const SheetSetup& setup, CommonUIPropCall call, std::string* error);

  size_t itemCount() const { return count_; }
  size_t pluginItemCount() const { return pluginCount_; }
  std::vector<ItemView> items() const;
  std::optional<size_t> indexOf(BYTE dmPubId) const;
  const OPTITEM& item(size_t index) const { return items_[index]; }

  // What a person does. Each returns the callback's action, or nothing with
  // a message when the item cannot take it (hidden, disabled, no such value).
  std::optional<LONG> focus(size_t index, std::string* error);
  std::optional<LONG> select(size_t index, LONG selection, std::string* error);
  std::optional<LONG> check(size_t index, bool checked, std::string* error);
  std::optional<LONG> push(size_t index, std::string* error);
  // Apply keeps the items' choices; revert puts the choices kept last (at
  // the sheet's opening, else at the last apply) back before it calls back.
  LONG apply();
  LONG revert();

  const std::vector<ItemChange>& changes() const { return changes_; }
  const std::vector<CallbackCall>& calls() const { return calls_; }
  // The plug-in's own items asked for by the first CommonUIProp call.
  static constexpr DWORD kMaxPluginItems = 64;

 private:
  struct Snapshot;
  struct FrameworkItems;
  explicit OptionSheet(const SheetSetup& setup);

  LONG callback(WORD reason, size_t item, LONG oldSel);
  std::vector<Snapshot> snapshot() const;
  void record(const std::vector<Snapshot>& before, int reason);
  void keepChoices();

  // What a person's choices change on an item: its selection, its check
  // box, and whether it is greyed or hidden.
  struct Choice {
    LONG selection = 0;
    DWORD flags = 0;
  };

  SheetSetup setup_;
  HANDLE heap_ = nullptr;
  OPTITEM* items_ = nullptr;
  size_t count_ = 0;
  size_t pluginCount_ = 0;
  std::unique_ptr<FrameworkItems> framework_;
  OEMCUIPPARAM param_{};
  std::optional<size_t> focused_;
  std::vector<ItemChange> changes_;
  std::vector<CallbackCall> calls_;
  std::vector<Choice> kept_;
};

// The text of a flag set: "COLLAPSE|CALLBACK", "-" for none.
std::string flagNames(DWORD flags);
std::string typeName(BYTE type);
const char* reasonName(int reason);

}  // namespace qv::unidrv
