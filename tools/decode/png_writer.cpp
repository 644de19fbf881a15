// Writes a decoded page as a PNG, drawn by the page renderer.
#include "decode/decoder.h"
#include "decode/page_render.h"
#include "picture/png_writer.h"

namespace qv::decode {

bool writePagePng(const DecodedPage& page, const std::string& path, std::string* error) {
  const picture::Status written = picture::writePngFile(renderPage(page, ownFrame(page)), path);
  if (!written && error) *error = written.error();
  return static_cast<bool>(written);
}

}  // namespace qv::decode
