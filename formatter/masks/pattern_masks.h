// The masks that follow the standard phase and apply rules and differ only in
// their pattern bytes. Over period successive passes the partition masks
// print every dot once; Dense3Mask prints every dot twice over its three.
#pragma once

#include "masks/pass_mask.h"

namespace qv::formatter {

class CheckerMask final : public StandardPatternMask {  // 0x55 0xAA
 public:
  CheckerMask();
};

class Diagonal3Mask final : public StandardPatternMask {  // 0x92 0x49 0x24
 public:
  Diagonal3Mask();
};

class Diagonal4Mask final : public StandardPatternMask {  // 0x88 0x44 0x22 0x11
 public:
  Diagonal4Mask();
};

class Diagonal6Mask final : public StandardPatternMask {  // 0x82 0x41 0x20 0x10 0x08 0x04
 public:
  Diagonal6Mask();
};

class Dense3Mask final : public StandardPatternMask {  // 0xB6 0x6D 0xDB: each bit in two patterns
 public:
  Dense3Mask();
};

}  // namespace qv::formatter
