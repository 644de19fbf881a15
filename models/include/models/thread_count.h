// How many threads a page's stages share out among themselves. One means
// every stage runs on the caller's thread, one after another, as the stages
// are written; more lets them run side by side. The bytes are the same.
#pragma once

namespace qv {

// The environment variable that sets the count (tests compare one with many).
inline constexpr const char* kThreadsVariable = "QV_THREADS";
// A count above this is taken as this: the stages have no use for more.
inline constexpr unsigned kMaxThreads = 64;

// How a value of that variable reads: a whole number of at least 1 (capped
// at kMaxThreads); anything else, or no value, leaves `processors` (at least 1).
unsigned threadCountFor(const char* value, unsigned processors);

// The process's count, read from the environment at every call: a page
// takes it once, when it starts.
unsigned threadCount();

}  // namespace qv
