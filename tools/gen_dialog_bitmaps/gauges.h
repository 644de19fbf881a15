// The ink gauge pictures of the cartridge page and the ink-low dialog: ten
// per ink group (index 0 empty .. 8 full, 9 no capacity known), numbered
// from a family's first gauge id.
#pragma once

#include <string>
#include <vector>

#include "platform/machine/dialog_resources.h"

namespace qv::tools {

struct NamedPicture {
  std::string name;  // the file name without ".bmp": "gauge_<id>"
  qv::platform::rc::Image image;
};

// Every gauge of both numberings: black, colour, photo (the photo group has
// no picture of its own for index 9).
std::vector<NamedPicture> gaugePictures();

}  // namespace qv::tools
