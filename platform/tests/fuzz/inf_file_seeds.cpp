// Seeds of the INF fuzz target: INFs as drivers ship them, with quoting,
// comments, repeated sections, and the bytes a broken one holds (a NUL in
// the [Version] section, an unterminated line, an empty key).
#include <string_view>

#include "seed_writer.h"

using namespace std::string_view_literals;

int main(int argc, char** argv) {
  qv::fuzz::SeedWriter seeds(argc, argv);
  seeds.write("printer", "; a printer driver\r\n[Version]\r\nSignature=\"$Windows NT$\"\r\nClass = Printer ; the class\r\n"
                         "CatalogFile=qvkd.cat\r\nDriverVer=12/01/2005,1.0.0.1\r\n[Manufacturer]\r\nCatalogFile=no\r\n"sv);
  seeds.write("nul_in_version", "[Version]\r\nSignature=$Chicago$\r\nCatalogFile=qvkd.cat\0tail\r\nClass=Printer\r\n"sv);
  seeds.write("nul_key", "[Version]\n\0=x\nProvider=\"Quorvin\"\n"sv);
  seeds.write("two_version_sections", "[version]\nClass=Net\n[Strings]\nk=v\n[VERSION]\nClass=Printer\nSignature"sv);
  seeds.write("old_style", "[Version]\nClass=Printer\n;CatalogFile=commented\n=\n\"q;uoted\"=\"a;b\"\n"sv);
  seeds.write("empty", ""sv);
  return seeds.finish();
}
