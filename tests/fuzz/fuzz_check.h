// Checks inside fuzz targets: a broken property aborts with the condition,
// which libFuzzer (or the replay main under the sanitizers) reports as a
// crash and keeps the input that caused it.
#pragma once

#include <cstdio>
#include <cstdlib>

#define QV_FUZZ_CHECK(cond)                                                                  \
  do {                                                                                       \
    if (!(cond)) {                                                                           \
      std::fprintf(stderr, "%s:%d: fuzz check failed: %s\n", __FILE__, __LINE__, #cond);   \
      std::abort();                                                                          \
    }                                                                                        \
  } while (0)
