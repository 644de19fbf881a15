// Seeds of the profile writer fuzz target: profiles in the ANSI code page,
// and as UTF-8 and UTF-16LE behind their marks, with characters only one of
// them holds, repeated names in other cases, blank lines between sections
// and line ends of every kind.
#include <string>
#include <string_view>

#include "seed_writer.h"

namespace {

std::string utf16(std::u16string_view text) {
  std::string bytes = "\xFF\xFE";
  for (char16_t c : text) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  qv::fuzz::SeedWriter seeds(argc, argv);
  seeds.write("ansi", std::string_view("[A]\r\nx=1\r\nw=\x80\xE9\r\n\r\n[B]\r\nz=3\r\n"));
  seeds.write("ansi_repeats", std::string_view("[s]\nK=1\nk=2\n[S]\nk=3\n; k=4\n[t]\n"));
  seeds.write("ansi_nul_in_line", std::string_view("[a]\nK=1\n[S]\nk=3\n\x7f\0; k=4\n[t]\n", 28));
  seeds.write("utf8_mark", std::string_view("\xEF\xBB\xBF[S]\r\nk=3\r\nw=\xE2\x82\xAC\r\n"));
  seeds.write("utf16", utf16(u"[A]\r\nx=1\r\nw=\u20AC\u0416\r\n\r\n[B]\r\nz=3\r\n"));
  seeds.write("utf16_names_outside_ansi", utf16(u"[\u0416]\r\n\u0436=1\r\n[?]\r\n?=2\r\n"));
  seeds.write("utf16_no_newline_odd_byte", utf16(u"[Last]\nkey=tail") + "\x41");
  seeds.write("utf16_lone_surrogate", utf16(u"[A]\r\nbad=\xD800x\r\ngood=1\r\n"));
  seeds.write("empty", std::string_view(""));
  return seeds.finish();
}
