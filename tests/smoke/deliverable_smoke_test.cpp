// Every deliverable loads by its file name, resolves its dependencies, and
// exports exactly the names of its export list.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "elf_exports.h"
#include "imaging/ipc_block.h"

namespace {

std::set<std::string> exportList(const std::string& relative) {
  std::ifstream in(std::string(QV_SOURCE_DIR) + "/" + relative);
  std::set<std::string> names;
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line[0] != '#') names.insert(line);
  return names;
}

struct Deliverable {
  std::string file;
  std::string exports;
};

std::vector<Deliverable> deliverables() {
  std::vector<Deliverable> all;
  for (const char* m : {"kd", "kf", "rh", "rj", "rn", "rt"}) {
    all.push_back({std::string("qv") + m + "fmt.so", "formatter/deliverable/fmt.exports"});
    if (std::string(m) != "rt") all.push_back({std::string("qv") + m + "core.so", "imaging/deliverable/core.exports"});
  }
  return all;
}

std::string driverPath(const std::string& file) { return std::string(QV_DRIVER_DIR) + "/" + file; }

TEST(Deliverables, ExportExactlyTheirList) {
  for (const auto& d : deliverables()) {
    SCOPED_TRACE(d.file);
    auto symbols = qv::smoke::definedDynamicSymbols(driverPath(d.file));
    ASSERT_TRUE(symbols.has_value());
    EXPECT_EQ(*symbols, exportList(d.exports));
  }
}

TEST(Deliverables, LoadWithTheirDependencies) {
  for (const auto& d : deliverables()) {
    SCOPED_TRACE(d.file);
    void* h = dlopen(driverPath(d.file).c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(h, nullptr) << dlerror();
    for (const auto& name : exportList(d.exports)) EXPECT_NE(dlsym(h, name.c_str()), nullptr) << name;
    dlclose(h);
  }
}

TEST(Deliverables, CoreRefusesAMissingColourDataFileThroughItsExports) {
  void* h = dlopen(driverPath("qvkdcore.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(h, nullptr) << dlerror();
  using Create = BYTE (*)(IPC_Block*);
  using Destroy = void (*)(IPC_Block*);
  auto create = reinterpret_cast<Create>(dlsym(h, "IPCcreate_printer"));
  auto destroy = reinterpret_cast<Destroy>(dlsym(h, "IPCdestroy_printer"));
  ASSERT_TRUE(create && destroy);
  IPC_Block block{};
  BYTE align[kAlignmentValueCount]{};
  char path[kColorDataPathBytes] = "/nonexistent/qvkdclr1.dll";
  block.pAlignmentValues = align;
  block.pColorDataPath = path;
  EXPECT_EQ(create(&block), 0);
  EXPECT_EQ(block.pPrinter, nullptr);
  EXPECT_EQ(block.pJob, nullptr);
  destroy(&block);
  dlclose(h);
}

}  // namespace
