// The files a model's driver carries besides its modules, installed with it
// into the driver files directory: the colour data its core converts with
// and the maintenance command files its UI plug-in sends for cleaning,
// calibration and alignment.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "models/model.h"

namespace qv {

// The colour-data libraries' regions; a region may have no data of its own.
inline constexpr char kColourDataRegions[] = "0123";

// "qvkdclr0.dll" ... "qvkdcln4.out" ...: the names of every such file the
// model may carry (the colour data of every region).
std::vector<std::string> driverDataFiles(const ModelDescriptor& model);

// The data files of the model whose UI library this is ("qvkdui.dll", in
// any case): what installing its driver puts into the driver files
// directory. Empty for a library of no model.
std::vector<std::string> driverDataFilesOfUi(std::string_view uiModule);

}  // namespace qv
