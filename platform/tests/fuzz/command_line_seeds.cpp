// Seeds of the command line fuzz target: the parameters setup scripts give
// the programs they start, with quotes, backslashes and blanks.
#include <string_view>

#include "seed_writer.h"

int main(int argc, char** argv) {
  qv::fuzz::SeedWriter seeds(argc, argv);
  seeds.write("uninstaller", std::string_view("/P\"C:\\Program Files\\Quorvin\" /I0x1f2e"));
  seeds.write("switches", std::string_view("  /S   /U\t/R "));
  seeds.write("backslashes", std::string_view("a\\\\\"b c\" d\\\"e C:\\dir\\ \"x\\\\\""));
  seeds.write("doubled_quotes", std::string_view("\"a \"\"b\"\" c\" \"\" end"));
  seeds.write("unclosed", std::string_view("\"open quote \\"));
  return seeds.finish();
}
