// The preview as qvprint leaves it: one PNG per page of a finished command
// stream, each written as qvprint writes its other files, so an interrupted
// run leaves no partial picture.
#pragma once

#include <cstddef>
#include <string>

#include "expected.h"
#include "picture/preview.h"

namespace qv::qvprint {

// Decodes the stream and writes one picture per page; returns the page count.
Expected<size_t> writePreview(const picture::PreviewRequest& request);

}  // namespace qv::qvprint
