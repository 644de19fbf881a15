// The machine's run/ folder: the sockets of named pipes and the lock files
// of named mutexes. Names become file names by escaping every byte outside
// [A-Za-z0-9._-] as %XX of its UTF-8 form; a name whose file name would be
// too long for a socket address gets a hash of it instead, so every name
// has a file.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qv::platform::run {

// The run/ folder (made 0700 when missing), or nothing when it cannot be made.
std::optional<std::string> folder();

// "<folder>/<prefix><escaped name or hash><suffix>", at most `maxBytes` long.
std::string path(const std::string& folder, std::string_view prefix, std::u16string_view name,
                 std::string_view suffix, size_t maxBytes);

}  // namespace qv::platform::run
