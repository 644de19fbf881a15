# Writes a C++ file that carries a resource container as the exported object
# the platform's module loader looks for (platform/resource_container.h).
#   cmake -DINPUT=<container> -DOUTPUT=<file.cpp> [-DSYMBOL=<name>] -P embed_container.cmake
if(NOT SYMBOL)
  set(SYMBOL qvResourceContainer)
endif()
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){24})" "\\1\n  " bytes "${bytes}")
file(WRITE ${OUTPUT}.tmp
"// Generated from ${INPUT}; do not edit.
#include <cstdint>

namespace {
alignas(16) const uint8_t kContainer[] = {
  ${bytes}
};
}  // namespace

struct QvEmbeddedContainer {
  const uint8_t* bytes;
  uint64_t size;
};
extern \"C\" __attribute__((visibility(\"default\"))) const QvEmbeddedContainer ${SYMBOL} = {kContainer, ${size}};
")
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
