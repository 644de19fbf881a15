// The spooler's ANSI enumerations sit beside their wide twins in
// platform/spooler.h; this name stays for the modules that include it.
#pragma once

#include "platform/spooler.h"
