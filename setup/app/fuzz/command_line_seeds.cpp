// Seeds of the command line fuzz target: whole command lines as a starter
// writes them, with quoted and unquoted paths, both switch characters and
// a language number.
#include <string>
#include <string_view>

#include "seed_writer.h"

int main(int argc, char** argv) {
  qv::fuzz::SeedWriter seeds(argc, argv);
  seeds.write("silent_install", std::string_view("\"D:\\Setup.exe\" /S"));
  seeds.write("uninstall", std::string_view("D:\\Setup.exe -s -u"));
  seeds.write("quoted_destination", std::string_view("\"D:\\Setup.exe\" /S /A\"C:\\Printer-Drivers\" /L0x0407"));
  seeds.write("unquoted_destination", std::string_view("setup /AC:\\Printer-Drivers /R"));
  seeds.write("open_quote", std::string_view("\"D:\\Setup.exe /A\"C:\\x -D"));
  seeds.write("long", "\"D:\\Setup.exe\" /A" + std::string(20000, 'x'));
  return seeds.finish();
}
