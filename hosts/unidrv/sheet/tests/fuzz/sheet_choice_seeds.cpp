// sheet_choice_seeds FOLDER: one line of each choice for the choice reader.
#include <string_view>
#include <utility>

#include "seed_writer.h"

int main(int argc, char** argv) {
  qv::fuzz::SeedWriter w(argc, argv);
  const std::pair<const char*, std::string_view> seeds[] = {
      {"select", "select 12 1"}, {"check", "check 15 off"}, {"push", "push 101"},
      {"focus", "focus 4"},      {"apply", "apply"},        {"revert", " revert\r"},
  };
  for (const auto& [name, line] : seeds) w.write(name, line);
  return w.finish();
}
