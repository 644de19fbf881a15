// Loads a UI plug-in library as the framework does: by name through the
// module loader, its class factory, the IPrintOemUI object, and the
// framework's driver interface published to it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/print_oem_ui.h"
#include "platform/types.h"
#include "unidrv/device_sheet.h"
#include "unidrv/option_sheet.h"

namespace qv::unidrv {

class UiPluginHost {
 public:
  ~UiPluginHost();
  UiPluginHost(const UiPluginHost&) = delete;
  UiPluginHost& operator=(const UiPluginHost&) = delete;

  // Null with a message naming the step that failed.
  static std::unique_ptr<UiPluginHost> load(const std::u16string& library, std::string* error);

  IPrintOemUI& plugin() const { return *plugin_; }
  HMODULE module() const { return module_; }

  CommonUIPropCall commonUIProp() const;
  DevicePropertySheetsCall devicePropertySheets() const;
  // The plug-in's default private devmode (DevMode size, then defaults);
  // empty when it refuses.
  std::vector<BYTE> defaultPrivateDevmode(DEVMODEW* publicDevmode, HANDLE printer) const;

 private:
  UiPluginHost() = default;

  HMODULE module_ = nullptr;
  IPrintOemUI* plugin_ = nullptr;
  IUnknown* driver_ = nullptr;
};

}  // namespace qv::unidrv
