// ui_names_seeds FOLDER: stored names for the UI plug-in's fuzz target,
// each behind its check-selecting byte.
#include <string>
#include <vector>

#include "seed_writer.h"

namespace {

std::vector<uint8_t> seed(uint8_t kind, std::u16string_view text, bool terminated) {
  std::vector<uint8_t> out{kind};
  for (char16_t c : text) out.insert(out.end(), {static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8)});
  if (terminated) out.insert(out.end(), {0, 0});
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  qv::fuzz::SeedWriter w(argc, argv);
  w.write("oem_inf", seed(0, u"oem12.inf", true));
  w.write("oem_inf_unterminated", seed(0, u"OEM3.INF", false));
  w.write("oem_inf_climbing", seed(0, u"..\\system32\\oem1.inf", true));
  w.write("store_of_driver", seed(1, u"DriverA|DriverA USB001", true));
  w.write("store_of_longer_driver", seed(1, u"DriverA|DriverA Photo USB001", true));
  w.write("store_network_port", seed(1, u"DriverA|DriverA //host/share", false));
  return 0;
}
