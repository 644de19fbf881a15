// A model's imaging core, loaded through the platform's module loader by its
// Windows name in the driver directory, as the rendering plug-in's loader
// would, and its exports. The core loads its formatter by name itself.
#pragma once

#include <memory>
#include <string>

#include "expected.h"
#include "imaging/ipc_block.h"
#include "models/model.h"
#include "platform/types.h"

namespace qv::qvprint {

// The core's exports, typed for family A's job record. A core built for
// family B's record takes the same calls with IPC_Block_B, which lacks the
// printer id: `familyRecord` says so, and CorePrintJob hands it that record.
struct CoreExports {
  BYTE (*createPrinter)(IPC_Block*) = nullptr;
  void (*destroyPrinter)(IPC_Block*) = nullptr;
  BYTE (*sendRgbImage)(IPC_Block*) = nullptr;
  BYTE (*endJob)(IPC_Block*) = nullptr;
  BYTE (*endPage)(IPC_Block*) = nullptr;
  BYTE (*createJob)(IPC_Block*) = nullptr;
  BYTE (*startPage)(IPC_Block*) = nullptr;
  bool familyRecord = false;
};

class CoreLibrary {
 public:
  // Loads the module at `path` ("<dir>/qv<m>core.dll", which the loader maps
  // to the deliverable "qv<m>core.so") and resolves every export above;
  // `record` is the job record the model's core takes.
  static Expected<std::unique_ptr<CoreLibrary>> load(const std::string& path, CoreRecord record);
  ~CoreLibrary();
  CoreLibrary(const CoreLibrary&) = delete;
  CoreLibrary& operator=(const CoreLibrary&) = delete;

  const CoreExports& exports() const { return exports_; }

 private:
  CoreLibrary() = default;
  HMODULE module_ = nullptr;
  CoreExports exports_;
};

// Where the deliverables and colour-data files are: $QV_DRIVER_DIR, else the
// driver directory of the build tree qvprint was built in.
std::string driverDirectory();

// The Windows name of a model's imaging core ("qvkdcore.dll") in the driver
// directory.
std::string corePathFor(const std::string& modelPrefix);

}  // namespace qv::qvprint
