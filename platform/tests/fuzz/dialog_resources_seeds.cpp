// Seeds of the dialog-resource fuzz target: one input per reader, each a
// sound example of its format (the first byte picks the reader).
#include <string>
#include <vector>

#include "rescomp/dialog_script.h"
#include "rescomp/resource_encoders.h"
#include "seed_writer.h"

namespace rc = qv::platform::rc;

namespace {

constexpr char kScript[] =
    "; a dialog of each control kind\n"
    "DIALOG 255 0 0 200 100 \"Out of \\\"Paper\\\"\"\n"
    "  OWNERDRAW 1094 \"\" 0 0 200 30\n"
    "  LTEXT -1 \"Load paper.\\nThen press Continue.\" 10 40 180 20\n"
    "  CTEXT -1 \"centred\" 10 60 80 10\n"
    "  CHECKBOX 1001 \"Remember\" 10 70 80 10 GROUP\n"
    "  RADIOBUTTON 1080 \"Yes\" 100 70 40 10 DISABLED\n"
    "  GROUPBOX -1 \"Group\" 5 65 190 20 HIDDEN\n"
    "  EDITTEXT 1002 \"\" 150 40 40 12 NUMBER\n"
    "  COMBOBOX 1003 \"\" 150 55 40 40\n"
    "  SCROLLBAR 1012 \"\" 190 40 9 12\n"
    "  DEFPUSHBUTTON 1 \"Continue >\" 60 80 60 14\n"
    "  PUSHBUTTON 2 \"Cancel Printing\" 130 80 60 14\n"
    "END\n"
    "DIALOG 252 0 0 100 50 \"Cancel Printing\"\n"
    "  PUSHBUTTON 2 \"Close\" 20 20 60 14\n"
    "END\n";

std::vector<uint8_t> tagged(uint8_t reader, std::vector<uint8_t> bytes) {
  bytes.insert(bytes.begin(), reader);
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  qv::fuzz::SeedWriter seeds(argc, argv);
  const std::string script = kScript;
  seeds.write("script", tagged(0, {script.begin(), script.end()}));
  auto dialogs = rc::parseDialogScript(script, nullptr);
  if (!dialogs) return 1;
  seeds.write("template", tagged(1, rc::encodeDialog(dialogs->front())));
  rc::Image img;
  img.width = 3;
  img.height = 2;
  img.pixels = {0xFF00FF00u, 0xFF0000C8u, 0xFFFFFFFFu, 0xFF000000u, 0xFF00FF00u, 0xFF123456u};
  const std::vector<uint8_t> dib = rc::encodeDib(img);
  seeds.write("dib", tagged(2, dib));
  std::vector<uint8_t> bmp = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0};
  bmp.insert(bmp.end(), dib.begin(), dib.end());
  seeds.write("bmp", tagged(3, bmp));
  const std::string responder =
      "255 type 1002 42\n255 press 2 # cancel\nclose\n252 wait 2000\n100 select 1003 1\n200 scroll 1012 up\n";
  seeds.write("responder", tagged(4, {responder.begin(), responder.end()}));
  return 0;
}
