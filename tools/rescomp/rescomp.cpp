// rescomp: packs files into a resource container.
//
//   rescomp OUTPUT (NAME TYPE INPUT | --strings FILE | --dialogs FILE | --bitmap ID FILE) ...
//
// A dialogs file is a dialog script (rescomp/dialog_script.h); each of
// its dialogs becomes an RT_DIALOG resource named by its id. A bitmap is an
// uncompressed 24- or 32-bit .bmp file, stored as the RT_BITMAP resource
// ID (#nnn or a name) without its file header.
// NAME and TYPE are "#nnn" for a numeric id (1..65535) or a text name.
// A strings file (UTF-8) gives the module's string table, one string a line:
// a decimal id 0..65535, one blank or tab, and the text, in which \n, \t
// and \\ stand for a line feed, a tab and a backslash. Empty lines and lines
// starting with ';' are skipped.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "rescomp/dialog_script.h"
#include "rescomp/resource_encoders.h"
#include "platform/machine/resource_container.h"
#include "platform/machine/wide.h"

namespace rc = qv::platform::rc;

namespace {

constexpr int kFirstTriple = 2;
constexpr int kTripleSize = 3;

int usage() {
  std::fprintf(stderr, "usage: rescomp OUTPUT (NAME TYPE INPUT | --strings FILE | --dialogs FILE | --bitmap ID FILE) ...\n");
  return 2;
}

constexpr size_t kMaxStringUnits = 0xFFFF;

// Reads a strings file into `out`; false with a message naming the line.
bool readStrings(const char* path, std::map<uint16_t, std::u16string>& out) {
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    std::fprintf(stderr, "rescomp: cannot read %s\n", path);
    return false;
  }
  std::string line;
  for (int number = 1; std::getline(f, line); ++number) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == ';') continue;
    size_t i = 0;
    unsigned long id = 0;
    while (i < line.size() && line[i] >= '0' && line[i] <= '9' && id <= 0xFFFF) id = id * 10 + (line[i++] - '0');
    if (i == 0 || id > 0xFFFF || i >= line.size() || (line[i] != ' ' && line[i] != '\t')) {
      std::fprintf(stderr, "rescomp: %s:%d: expected an id 0..65535, a blank and the text\n", path, number);
      return false;
    }
    std::string text;
    for (size_t k = i + 1; k < line.size(); ++k) {
      if (line[k] != '\\' || k + 1 == line.size()) {
        text.push_back(line[k]);
        continue;
      }
      const char e = line[++k];
      if (e == 'n') text.push_back('\n');
      else if (e == 't') text.push_back('\t');
      else if (e == '\\') text.push_back('\\');
      else {
        std::fprintf(stderr, "rescomp: %s:%d: unknown escape \\%c\n", path, number, e);
        return false;
      }
    }
    std::u16string wide = qv::platform::utf8ToUtf16(text);
    if (wide.empty() || wide.size() > kMaxStringUnits) {
      std::fprintf(stderr, "rescomp: %s:%d: string %lu is empty or too long\n", path, number, id);
      return false;
    }
    if (!out.emplace(static_cast<uint16_t>(id), std::move(wide)).second) {
      std::fprintf(stderr, "rescomp: %s:%d: string %lu is given twice\n", path, number, id);
      return false;
    }
  }
  return true;
}

bool readInput(const char* path, std::vector<uint8_t>& out) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  out.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  return !f.bad();
}

bool addDialogs(const char* path, rc::ContainerWriter& writer) {
  std::vector<uint8_t> bytes;
  if (!readInput(path, bytes)) {
    std::fprintf(stderr, "rescomp: cannot read %s\n", path);
    return false;
  }
  std::string why;
  auto dialogs = rc::parseDialogScript(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), &why);
  if (!dialogs) {
    std::fprintf(stderr, "rescomp: %s: %s\n", path, why.c_str());
    return false;
  }
  for (const rc::DialogTemplate& d : *dialogs)
    writer.add(rc::ResourceKey::number(rc::kDialogType), rc::ResourceKey::number(d.id), rc::encodeDialog(d));
  return true;
}

bool addBitmap(const char* nameArg, const char* path, rc::ContainerWriter& writer) {
  auto name = rc::parseResourceKey(nameArg);
  if (!name) {
    std::fprintf(stderr, "rescomp: bitmap name \"%s\" is neither #1..#65535 nor a name\n", nameArg);
    return false;
  }
  std::vector<uint8_t> bytes;
  if (!readInput(path, bytes)) {
    std::fprintf(stderr, "rescomp: cannot read %s\n", path);
    return false;
  }
  std::string why;
  auto dib = rc::dibOfBmpFile(bytes, &why);
  if (!dib) {
    std::fprintf(stderr, "rescomp: %s: %s\n", path, why.c_str());
    return false;
  }
  writer.add(rc::ResourceKey::number(rc::kBitmapType), std::move(*name), std::vector<uint8_t>(dib->begin(), dib->end()));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < kFirstTriple + 2) return usage();
  const std::string output = argv[1];
  rc::ContainerWriter writer;
  std::map<uint16_t, std::u16string> strings;
  for (int i = kFirstTriple; i < argc; i += kTripleSize) {
    if (std::string(argv[i]) == "--strings") {
      if (i + 1 >= argc || !readStrings(argv[i + 1], strings)) return i + 1 >= argc ? usage() : 1;
      i -= 1;  // a pair, not a triple
      continue;
    }
    if (std::string(argv[i]) == "--dialogs") {
      if (i + 1 >= argc) return usage();
      if (!addDialogs(argv[i + 1], writer)) return 1;
      i -= 1;
      continue;
    }
    if (std::string(argv[i]) == "--bitmap") {
      if (i + 2 >= argc) return usage();
      if (!addBitmap(argv[i + 1], argv[i + 2], writer)) return 1;
      continue;
    }
    if (i + kTripleSize > argc) return usage();
    const char* nameArg = argv[i];
    const char* typeArg = argv[i + 1];
    const char* input = argv[i + 2];
    auto name = rc::parseResourceKey(nameArg);
    auto type = rc::parseResourceKey(typeArg);
    if (!name) {
      std::fprintf(stderr, "rescomp: resource name \"%s\" is neither #1..#65535 nor a name\n", nameArg);
      return 1;
    }
    if (!type) {
      std::fprintf(stderr, "rescomp: resource type \"%s\" is neither #1..#65535 nor a name\n", typeArg);
      return 1;
    }
    std::vector<uint8_t> data;
    if (!readInput(input, data)) {
      std::fprintf(stderr, "rescomp: cannot read %s\n", input);
      return 1;
    }
    if (data.size() > rc::kMaxContainerBytes) {
      std::fprintf(stderr, "rescomp: %s has %zu bytes, more than a container holds\n", input, data.size());
      return 1;
    }
    writer.add(std::move(*type), std::move(*name), std::move(data));
  }
  rc::addStringTable(writer, strings);
  std::string why;
  if (!writer.writeFile(output, &why)) {
    std::fprintf(stderr, "rescomp: %s: %s\n", output.c_str(), why.c_str());
    return 1;
  }
  return 0;
}
