// Seeds of the profile fuzz target: profiles as people write them, with the
// quoting, comments, blanks, repeats and line ends the reader must handle.
#include <string_view>

#include "seed_writer.h"

int main(int argc, char** argv) {
  qv::fuzz::SeedWriter seeds(argc, argv);
  seeds.write("trace", std::string_view("[MONCORE]\nEnable=1\nImageData=0\n\n[MONHBP]\nEnable=1\n"));
  seeds.write("quoted", std::string_view("[Paths]\nData=\"C:\\WINDOWS\\qv data\"\nName='one'\nOdd=\"half\n"));
  seeds.write("comments_blanks",
              std::string_view("; a comment\n  [ Spaced ]  \n  key  =  value with blanks  \n;k=v\n=no key\n"));
  seeds.write("repeats", std::string_view("[A]\nk=1\nk=2\nK=3\n[a]\nk=4\n[B]\nk=-12abc\n"));
  seeds.write("crlf_numbers", std::string_view("[Num]\r\nplus=+42\r\nminus=-7\r\nbig=4294967297\r\nnone=x\r\n"));
  seeds.write("no_newline", std::string_view("[Last]\nkey=tail"));
  seeds.write("unclosed", std::string_view("[open\nk=v\n[]\nempty=\n[x]y]\nz=1\n"));
  return seeds.finish();
}
