// Seeds of the setup data file fuzz target: a data file whose items name
// INF files of the item type's class, of another class and of none, an item
// of its own installer, and INF files of odd shape.
#include <string>
#include <string_view>

#include "seed_writer.h"

namespace {

const std::string kHead =
    "[INSTALLER_FILE_INFO]\r\nCOMMAND_FILE = .\\cmd.cmd\r\nCONFIGURE_FILE = "
    ".\\cfg.ssi\r\n"
    "[PROGRAM_INFO]\r\nMFG = Quorvin\r\nMDL = %MODEL%\r\nVIDPID = "
    "VID_2F1A&PID_0107\r\n"
    "PROGRAM_NAME = Fuzz Installer\r\n[STRINGS]\r\n%MODEL% = \"KD Series\"\r\n"
    "[ITEM_TYPE_INFO]\r\nPRINTER_TYPE\r\n[PRINTER_TYPE]\r\nCLASS = "
    "Printer\r\nINSTALLER = $SRC_DIR$\\inst.exe\r\n"
    "INST_PARAM = /IN \"$INF$\" /C \"$DEST_INF$\"\r\nUNINST_PARAM = /UN "
    "\"$SRC_INF$\"\r\n"
    "REINST_PARAM = /RE \"$SRC_INF$\" $LANG_ABBR$\r\n";

std::string withFiles(const std::string& data, const std::string& first, const std::string& second) {
  std::string s = data;
  s += '\0';
  s += first;
  s += '\0';
  s += second;
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  qv::fuzz::SeedWriter seeds(argc, argv);
  const std::string items = kHead +
                            "[ITEM_INFO]\r\nPRINTER_A\r\nPRINTER_B\r\nTOOL\r\n"
                            "[PRINTER_A]\r\nDISPLAY_NAME = Printer A\r\nINF_FILE = "
                            "$SRC_DIR$\\a.inf\r\nDRIVER_NAME = Quorvin KD Series\r\n"
                            "PRINTER_NAME = Quorvin KD\r\nDEFAULT_PRINTER = "
                            "1\r\nDEFAULT_INST_TYPE = CHK\r\nINDEX = 2\r\n"
                            "[PRINTER_B]\r\nDISPLAY_NAME = Printer B\r\nINF_FILE = "
                            "D:\\b.inf\r\nDRIVER_NAME = \"Quorvin RH\"\r\n"
                            "DEFAULT_INST_TYPE = DEVCHK\r\nDEVICE_STRING = RH\r\n"
                            "[TOOL]\r\nDISPLAY_NAME = Tool\r\nINST_CMD = "
                            "$SRC_DIR$\\inst.exe\r\nINST_PARAM = /S\r\nINST_PARAM2 = /Q\r\n"
                            "COPY_FILE = A, ,B\r\nREG_WAIT_INT_DATA = 7\r\nITEM_LANG = "
                            "TOOL_LANG\r\n[TOOL_LANG]\r\n0X0409 = 0x0407\r\n";
  seeds.write("printer_items", withFiles(items, "[Version]\r\nSignature=\"$Windows NT$\"\r\nClass=Printer\r\n",
                                         "[version]\r\nclass = printer ; comment\r\n"));
  seeds.write("odd_inf", withFiles(items, "[Version]\r\nClass=" + std::string(300, 'P') + "\r\n",
                                   "[Version\r\nClass\r\n=Printer\r\n[Version]\r\nClass=\"\"\r\n"));
  seeds.write("no_inf", items);
  seeds.write("bare", std::string_view("[ITEM_INFO]\r\nX\r\nX\r\n\r\n[X]\r\nINF_FILE = a.inf\r\n"));
  seeds.write("empty", std::string_view());
  return seeds.finish();
}
