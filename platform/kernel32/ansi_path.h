// ANSI texts of the setup program's calls: Latin-1 bytes to and from UTF-16,
// and relative Windows paths made absolute from the current directory.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qv::platform::ansi {

std::u16string widen(std::string_view text);
// Characters above U+00FF become '?'.
std::string narrow(std::u16string_view text);

// "X:\..." as given; "\x" on the current drive; "X:" and "X:x" from that
// drive's root; anything else below the current directory. Nothing for an
// empty path or a UNC name.
std::optional<std::string> absolute(std::string_view path);
std::optional<std::string> hostPath(const char* path);

bool hasDrive(std::string_view path);
std::string programPath();
void setProgramPath(std::string path);

std::string currentDirectory();
void setCurrentDirectory(std::string path);

}  // namespace qv::platform::ansi
