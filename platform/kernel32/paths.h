// The process's paths as the ANSI calls take them: relative Windows paths
// made absolute from the current directory and drive, the program's own
// path, and the errors of the host's file system as Windows codes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/types.h"

namespace qv::platform {

// The host path a wide call's Windows path names; nothing for NULL, an empty
// path or one longer than the longest Windows path.
std::optional<std::string> hostPathOf(LPCWSTR path);

}  // namespace qv::platform

namespace qv::platform::ansi {

// "X:\..." as given; "\x" on the current drive; "X:" and "X:x" from that
// drive's root; anything else below the current directory. Nothing for an
// empty path or a UNC name.
std::optional<std::string> absolute(std::string_view path);
std::optional<std::string> hostPath(const char* path);
// An A call's path made absolute and in UTF-16, for its W form.
std::optional<std::u16string> widePath(const char* path);

bool hasDrive(std::string_view path);
std::string programPath();
void setProgramPath(std::string path);

std::string currentDirectory();
void setCurrentDirectory(std::string path);

// errno of a call on `host` as a Windows error code (ENOENT: a missing file
// when its folder is there, else a missing path).
DWORD errnoToError(int err, const std::string& host);
// SetLastError(e), FALSE.
BOOL fail(DWORD e);

}  // namespace qv::platform::ansi
