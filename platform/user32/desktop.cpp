// The desktops of the process, one for each machine it has used.
#include "user32/desktop.h"

#include <string>

#include "machine/machine.h"
#include "user32/window_table.h"

namespace qv::platform::win {
namespace {

// Under the window table's lock. Never destroyed: a machine that ends with
// the program may still end its desktop after static objects went.
struct Desktops {
  std::map<std::string, std::unique_ptr<Desktop>> byRoot;
  // The choice of machine the last lookup saw; every choice is a new string.
  const std::string* seenRoot = nullptr;
  Desktop* seen = nullptr;
};

Desktops& desktops() {
  static Desktops* d = new Desktops;
  return *d;
}

}  // namespace

Desktop& desktop() {
  Desktops& all = desktops();
  const std::string* root = chosenMachineRoot();
  if (!root) root = &machineRoot();
  if (root == all.seenRoot && all.seen) return *all.seen;
  std::unique_ptr<Desktop>& d = all.byRoot[*root];
  if (!d) d = std::make_unique<Desktop>();
  all.seenRoot = root;
  all.seen = d.get();
  return *d;
}

InputState& threadInput() {
  auto& input = desktop().input;
  const std::shared_ptr<ThreadQueue> q = currentQueue();
  if (auto it = input.find(q); it != input.end()) return it->second;
  std::erase_if(input, [](const auto& e) { return e.first.expired(); });
  return input[q];
}

void dropDesktop() {
  Desktops& all = desktops();
  const std::string* root = chosenMachineRoot();
  if (!root) return;
  all.byRoot.erase(*root);
  all.seenRoot = nullptr;
  all.seen = nullptr;
}

}  // namespace qv::platform::win
