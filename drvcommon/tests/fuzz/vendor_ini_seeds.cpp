// vendor_ini_seeds FOLDER: vendor ini files and options files as vendors
// ship them (ANSI and UTF-16), for the vendor ini fuzz target.
#include <cstdint>
#include <string>
#include <vector>

#include "seed_writer.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes seed(const std::string& vendor, const std::string& options) {
  Bytes out(vendor.begin(), vendor.end());
  out.push_back(0xFF);
  out.insert(out.end(), options.begin(), options.end());
  return out;
}

// UTF-16 with its byte-order mark, as some vendors save their files.
std::string utf16(const std::string& ascii) {
  std::string out = "\xFF\xFE";
  for (char c : ascii) {
    out.push_back(c);
    out.push_back('\0');
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  qv::fuzz::SeedWriter w(argc, argv);
  const std::string vendor =
      "[OEMFiles]\r\nOEMDriverName=Daltrop QV Inkjet\r\nCART_BLK=Black\r\nORDER_URL=http://example.invalid/\r\n"
      "[Strings.0409]\r\nCART_STD=Colour\r\nCART_PHO=Photo\r\n[Strings.0009]\r\nCART_PHO=Foto\r\n";
  const std::string options = "[Options]\r\nPostInstallDialogs=1\r\nDefaultPrinter=yes\r\n";
  w.write("vendor_and_options", seed(vendor, options));
  w.write("vendor_names_its_options",
          seed("[OEMFiles]\nOEMDriverName=Daltrop QV Inkjet\nPLC=C:\\WINDOWS\\fuzz.ini\n", options));
  w.write("other_driver", seed("[OEMFiles]\nOEMDriverName=Another Driver\nCART_BLK=Wrong\n", ""));
  w.write("utf16_vendor", seed(utf16("[OEMFiles]\r\nOEMDriverName=Daltrop QV Inkjet\r\nCART_BLK=Schwarz\r\n"), ""));
  w.write("long_value", seed("[OEMFiles]\nOEMDriverName=Daltrop QV Inkjet\nCART_BLK=" + std::string(700, 'x') + "\n",
                             "[Options]\nPostInstallDialogs=" + std::string(300, '1') + "\n"));
  return w.finish();
}
