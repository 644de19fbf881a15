// send_file_path_seeds FOLDER: paths a pipe client may name for a file
// send, each behind the byte that picks the client (even: the owner, odd:
// another user).
#include <cstdint>
#include <string>
#include <vector>

#include "seed_writer.h"

namespace {

std::vector<uint8_t> seed(uint8_t caller, const std::string& path) {
  std::vector<uint8_t> out(path.begin(), path.end());
  out.insert(out.begin(), caller);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  qv::fuzz::SeedWriter w(argc, argv);
  const std::string dir = "C:\\WINDOWS\\system32\\spool\\drivers\\w32x86\\3\\";
  w.write("inside", seed(0, dir + "ok.prn"));
  w.write("inside_other_user", seed(1, dir + "ok.prn"));
  w.write("private_other_user", seed(1, dir + "sub\\own.prn"));
  w.write("private_owner", seed(0, dir + "SUB\\OWN.PRN"));
  w.write("link_out", seed(0, dir + "out.prn"));
  w.write("folder_link", seed(0, dir + "up\\secret.txt"));
  w.write("link_inside", seed(0, dir + "again.prn"));
  w.write("dot_dot", seed(0, dir + "..\\..\\..\\..\\..\\..\\secret.txt"));
  w.write("forward_slashes", seed(0, "C:/WINDOWS/system32/spool/drivers/w32x86/3/ok.prn"));
  w.write("outside", seed(0, "C:\\secret.txt"));
  w.write("relative", seed(0, "ok.prn"));
  w.write("unc", seed(0, "\\\\server\\share\\ok.prn"));
  return w.finish();
}
