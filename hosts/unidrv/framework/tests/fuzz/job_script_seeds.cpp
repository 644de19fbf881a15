// job_script_seeds FOLDER: scripts of every command for the job-script reader.
#include <string_view>
#include <utility>

#include "seed_writer.h"

int main(int argc, char** argv) {
  qv::fuzz::SeedWriter w(argc, argv);
  const std::pair<const char*, std::string_view> seeds[] = {
      {"two_pages", "# two pages\ndocument two pages\npage 8 4\npage 8 4 ff0000 rect 1 1 2 2 00ff00\n"},
      {"device", "device 300 2550 3300 75 75 2400 3075\ndevmode orientation landscape\npage 10 10\n"},
      {"devmode", "devmode quality -4\ndevmode color mono\ndevmode media 258\ndevmode source 4\ndevmode paper 9\n"
                  "page 2 2 000000\n"},
      {"banner", "callback 257\npage 4 4 808080\ncallback 257\npage 4 4 808080\n"},
      {"reset", "page 3 3 123456\r\nreset\r\npage 3 3 abcdef rect 0 0 9 9 000000\r\n"},
      {"bad_line", "page 2 2\nfrobnicate 1\n"},
  };
  for (const auto& [name, text] : seeds) w.write(name, text);
  return w.finish();
}
