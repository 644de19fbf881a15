// Reads the defined dynamic symbols of an ELF64 shared library.
#pragma once

#include <optional>
#include <set>
#include <string>

namespace qv::smoke {

// Names of the global, defined function and object symbols in .dynsym;
// nothing when the file cannot be read or is not ELF64.
std::optional<std::set<std::string>> definedDynamicSymbols(const std::string& path);

}  // namespace qv::smoke
