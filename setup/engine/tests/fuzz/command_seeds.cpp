// Seeds of the command file fuzz target: command lines of every shape, a
// section naming itself, registry sections with odd values and filters,
// copy and delete sections with quoted and missing pieces.
#include <string>
#include <string_view>

#include "seed_writer.h"

int main(int argc, char** argv) {
  qv::fuzz::SeedWriter seeds(argc, argv);
  seeds.write("lines", std::string_view("CT_SET_SETUP_TYPE = reinst\r\nct_set_inst_type\r\nCT_X = a,,b , c,d\r\n"
                                        "= only\r\nCT_CHECK_ITEM = CT_COMMAND = LOOP, PAGE\r\n"));
  seeds.write("self", std::string_view("[LOOP]\r\nCT_COMMAND = LOOP\r\n[OTHER]\r\nCT_FIND_LOCAL_PRINTER = "
                                       "CT_COMMAND = OTHER, CT_COMMAND = LOOP\r\n"));
  seeds.write("registry", std::string_view("[ADD]\r\nROOTKEY = hkcu\r\nKEYNAME = Software\\Q\\\r\n"
                                           "VALUE = REG_SZ, Path, C:\\A,B\r\nVALUE = REG_DWORD, N, 0x10\r\n"
                                           "VALUE = ,,, \r\nVALUE\r\nDELETE_KEY = 1\r\nSUPPORTED_OS = WINXP, ,\r\n"
                                           "[TOP]\r\nKEYNAME = Software\r\nDELETE_KEY = 0x1\r\n"));
  seeds.write("files", std::string_view("[COPY]\r\nFILE = \"D:\\Setup.dat\", C:\\Q\\a\\b.dat, 0\r\n"
                                        "DIRECTORY = D:\\, C:\\Q\\all, 1, 0\r\nFILE = ,\r\nFILE\r\n"
                                        "[DEL]\r\nFILE = C:\\Q\\a\\b.dat\r\nDIRECTORY = C:\\Q\r\nFILE =\r\n"));
  seeds.write("long_line", "[S]\r\nCT_SET_INST_TYPE = " + std::string(17000, 'x') + "\r\n");
  return seeds.finish();
}
