#include "elf_exports.h"

#include <elf.h>

#include <cstring>
#include <fstream>
#include <vector>

namespace qv::smoke {

std::optional<std::set<std::string>> definedDynamicSymbols(const std::string& path) {
  // Read in one call: a sanitizer build's modules are tens of megabytes, too
  // many to take a character at a time.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return std::nullopt;
  std::vector<char> file(static_cast<size_t>(in.tellg()));
  if (!in.seekg(0).read(file.data(), static_cast<std::streamsize>(file.size()))) return std::nullopt;
  auto fits = [&](uint64_t off, uint64_t len) { return off <= file.size() && len <= file.size() - off; };
  if (!fits(0, sizeof(Elf64_Ehdr))) return std::nullopt;
  Elf64_Ehdr eh;
  std::memcpy(&eh, file.data(), sizeof eh);
  if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64) return std::nullopt;
  if (!fits(eh.e_shoff, uint64_t{eh.e_shnum} * sizeof(Elf64_Shdr))) return std::nullopt;
  std::vector<Elf64_Shdr> sh(eh.e_shnum);
  std::memcpy(sh.data(), file.data() + eh.e_shoff, sh.size() * sizeof(Elf64_Shdr));
  std::set<std::string> names;
  for (const auto& s : sh) {
    if (s.sh_type != SHT_DYNSYM || s.sh_link >= sh.size()) continue;
    const auto& str = sh[s.sh_link];
    if (!fits(s.sh_offset, s.sh_size) || !fits(str.sh_offset, str.sh_size)) return std::nullopt;
    for (uint64_t off = 0; off + sizeof(Elf64_Sym) <= s.sh_size; off += sizeof(Elf64_Sym)) {
      Elf64_Sym sym;
      std::memcpy(&sym, file.data() + s.sh_offset + off, sizeof sym);
      const int bind = ELF64_ST_BIND(sym.st_info), type = ELF64_ST_TYPE(sym.st_info);
      if (sym.st_shndx == SHN_UNDEF || bind != STB_GLOBAL || (type != STT_FUNC && type != STT_OBJECT)) continue;
      if (sym.st_name >= str.sh_size) return std::nullopt;
      const char* name = file.data() + str.sh_offset + sym.st_name;
      names.emplace(name, strnlen(name, str.sh_size - sym.st_name));
    }
  }
  return names;
}

}  // namespace qv::smoke
