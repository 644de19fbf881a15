// The PNG reader on arbitrary bytes.
#include "fuzz/image_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qv::qvprint::fuzz::readAllRows(data, size, &qv::qvprint::openPng);
  return 0;
}
