// The interface of the test COM server that the scaffolding's host test
// loads as a library.
#pragma once

#include "platform/com.h"

namespace qv::drv::testing {

inline constexpr CLSID CLSID_TestPlugin = {0x5A1E0001, 0x0001, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x01}};
inline constexpr IID IID_ITestPlugin = {0x5A1E0002, 0x0001, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x02}};
inline constexpr IID IID_ITestDriver = {0x5A1E0003, 0x0001, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x03}};

struct ITestPlugin : IUnknown {
  virtual HRESULT PublishDriverInterface(IUnknown* driver) = 0;
  virtual HRESULT NotImplemented() = 0;

 protected:
  ~ITestPlugin() = default;
};

}  // namespace qv::drv::testing
