// rescomp: packs files into a resource container.
//
//   rescomp OUTPUT NAME TYPE INPUT [NAME TYPE INPUT ...]
//
// NAME and TYPE are "#nnn" for a numeric id (1..65535) or a text name.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/resource_container.h"

namespace rc = qv::platform::rc;

namespace {

constexpr int kFirstTriple = 2;
constexpr int kTripleSize = 3;

int usage() {
  std::fprintf(stderr, "usage: rescomp OUTPUT NAME TYPE INPUT [NAME TYPE INPUT ...]\n");
  return 2;
}

bool readInput(const char* path, std::vector<uint8_t>& out) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  out.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  return !f.bad();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < kFirstTriple + kTripleSize || (argc - kFirstTriple) % kTripleSize != 0) return usage();
  const std::string output = argv[1];
  rc::ContainerWriter writer;
  for (int i = kFirstTriple; i < argc; i += kTripleSize) {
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
  std::string why;
  if (!writer.writeFile(output, &why)) {
    std::fprintf(stderr, "rescomp: %s: %s\n", output.c_str(), why.c_str());
    return 1;
  }
  return 0;
}
