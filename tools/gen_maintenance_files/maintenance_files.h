// The maintenance command files of a model: each name the UI plug-in sends,
// made as a stream of the model's own protocol by its formatter.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "decode/decoder.h"
#include "models/model.h"

namespace qv::maintenance {

enum class FileKind : uint8_t { Cleaning, Calibration, Alignment };

struct MaintenanceFile {
  const char* name;  // after the model's prefix
  FileKind kind;
  uint8_t combination;  // cleaning and alignment: the cartridge combination 0..3
};

const std::vector<MaintenanceFile>& maintenanceFiles();

// The alignment page's geometry, shared with whoever reads the page back.
struct AlignLayout {
  static constexpr uint32_t kTopLine = 60;        // first mark row's first line
  static constexpr uint32_t kRowPitch = 150;      // lines from one position's row to the next
  static constexpr uint32_t kMarkLines = 60;      // height of a mark
  static constexpr uint32_t kLeftPixel = 60;      // first mark's column
  static constexpr uint32_t kMarkPitch = 90;      // pixels from one value's mark to the next
  static constexpr uint32_t kMarkPixels = 40;
};

// The job the files are made as: normal quality on plain Letter paper, the
// simulated printer's default, so that it draws them where they print.
decode::DecodeSettings fileSettings(const ModelDescriptor& model);

// The whole stream of one file; empty when the formatter refused it.
std::vector<uint8_t> makeFile(const ModelDescriptor& model, const MaintenanceFile& file);

}  // namespace qv::maintenance
