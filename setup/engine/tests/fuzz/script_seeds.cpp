// Seeds of the script file fuzz target: a data file with tokens and
// variants, comments of both kinds, odd quoting, a registry text file, and a
// main file with a second file after a NUL.
#include <string>
#include <string_view>

#include "seed_writer.h"

int main(int argc, char** argv) {
  qv::fuzz::SeedWriter seeds(argc, argv);
  seeds.write("data_file", std::string_view("// product data\r\n[PROGRAM_INFO]\r\nMFG = %MFG%\r\nMDL = \"Q 100\"\r\n"
                                            "[OPTION]\r\nUSB_ONLY = 0x1\r\n[OPTION.EN]\r\nUSB_ONLY = 0\r\n"
                                            "[STRINGS]\r\n%MFG% = \"Quorvin\"\r\n%LOOP% = a%LOOP%\r\n"));
  seeds.write("comments", std::string_view("[S]\r\nA = 1 /* across\r\nlines */ 2\r\nB = \"x // kept\" // gone\r\n"
                                           "C = 3 /* never closed\r\n"));
  seeds.write("syntax", std::string_view("lost = 0\n[ \"Quoted\" ]\na=b=c\n=v\nLONE\n[Quoted]\na=2\n[T] x=1\n"));
  seeds.write("controls", std::string_view("[Dlg]\nSIZE = 10,20\nRECT = 1,,2,3,4\nRGB = 255,128,0x1ff\nBAD = ,\n"));
  seeds.write("registry_text", std::string_view("[HKEY_CURRENT_USER\\Software\\Q]\r\n\"Name\"=\"C:\\new\"\r\n"
                                                "\"Count\"=dword:0000001a\r\n\"Bin\"=hex:\r\n\"Odd\"=multi:1\r\n"
                                                "[Software\\Plain]\r\n\"A\"=\"a\"\r\n"));
  std::string pair = "[STRINGS]\r\n%P% = Main\r\n[S]\r\nA = %P%\r\n";
  pair += '\0';
  pair += "[STRINGS]\r\n%P% = \"Second\"\r\n";
  seeds.write("second_file", pair);
  seeds.write("long_line", "[S]\r\nA = 1\r\nB = " + std::string(4100, 'x') + "\r\n");
  return seeds.finish();
}
