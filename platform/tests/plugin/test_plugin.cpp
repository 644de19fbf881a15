// A minimal shared object for the module loader's tests. It calls into the
// C library, so it links a library whose exports are not its own.
#include <cstddef>
#include <cstring>

extern "C" int qvTestPluginAnswer() { return 42; }
extern "C" size_t qvTestPluginLength(const char* s) { return std::strlen(s); }
