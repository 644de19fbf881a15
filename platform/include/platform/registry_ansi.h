// The registry's ANSI calls sit beside their wide twins in
// platform/registry.h; this name stays for the modules that include it.
#pragma once

#include "platform/registry.h"
