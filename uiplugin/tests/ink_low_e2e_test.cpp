// The ink-low warning as a print job meets it: qvprint prints two pages on a
// kf printer whose black cartridge has 5 % left; the first page start warns
// (its dialog answered from the process's dialog script), the second does
// not, and the store keeps the warning.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "drvcommon/printer_store.h"
#include "models/model.h"
#include "platform/machine/test_machine.h"
#include "platform/machine/wide.h"
#include "unidrv/model_printer.h"

extern char** environ;

namespace {

std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A small page image: grey bars on white.
void writeImage(const std::string& path) {
  constexpr int kSide = 24;
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << kSide << " " << kSide << "\n255\n";
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      const char v = static_cast<char>(y < kSide / 2 ? 40 * (x % 4) : 255);
      out << v << v << v;
    }
}

// Runs a program with the given environment added; its exit status.
int run(const std::vector<std::string>& args, const std::vector<std::string>& env) {
  std::vector<std::string> envStore(env);
  for (char** e = environ; e && *e; ++e) envStore.emplace_back(*e);
  std::vector<char*> argv, envp;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (std::string& e : envStore) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, args[0].c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

DWORD stored(const char16_t* printer, const char16_t* name) {
  DWORD v = 99;
  return qv::drv::ReadPrinterValue(printer, nullptr, name, &v) ? v : 99;
}

TEST(InkLowE2e, TheFirstPageStartWarnsOnce) {
  qv::platform::ScopedMachine machine;
  ::setenv("QV_DRIVER_DIR", QV_DRIVER_DIR, 1);
  const qv::ModelDescriptor& kf = qv::model(qv::ModelId::kf);
  const std::u16string printer = qv::unidrv::defaultPrinterName(kf);
  std::string error;
  ASSERT_TRUE(qv::unidrv::ensureModelPrinter(kf, printer, QV_DRIVER_DIR, &error)) << error;
  const char16_t* name = printer.c_str();
  ASSERT_TRUE(qv::drv::WriteCartridgeTypes(name, nullptr, 3, 1));
  ASSERT_TRUE(qv::drv::WritePrinterValue(name, nullptr, u"LevelK", 389500000));
  ASSERT_TRUE(qv::drv::WritePrinterValue(name, nullptr, u"InkLowWarningMask", 0));
  ASSERT_TRUE(qv::drv::WriteAlignNeed(name, nullptr, 0));

  const std::string root = machine.root();
  writeImage(root + "/page1.ppm");
  writeImage(root + "/page2.ppm");
  {
    std::ofstream script(root + "/dialogs.txt");
    script << "260 press 1\n";
  }
  const int status = run({QV_QVPRINT, "--model", "kf", root + "/page1.ppm", root + "/page2.ppm", "-o", root + "/job.prn"},
                         {"QV_MACHINE=" + root, "QV_DRIVER_DIR=" QV_DRIVER_DIR, "QV_DIALOG_SCRIPT=" + root + "/dialogs.txt",
                          "QV_DIALOG_DIR=" + root + "/shown"});
  ASSERT_EQ(status, 0);

  EXPECT_EQ(stored(name, u"InkLowWarningMask"), 0x1u);
  EXPECT_EQ(stored(name, u"InkLowWarningPercent"), 5u);
  EXPECT_EQ(stored(name, u"InkLowWarningCart"), 1u);
  // One line per dialog that ended: pid, sequence, id, caption, result, picture, answerer.
  std::istringstream log(readText(root + "/shown/dialogs.log"));
  std::vector<std::vector<std::string>> lines;
  for (std::string line; std::getline(log, line);) {
    std::vector<std::string> fields;
    std::istringstream f(line);
    for (std::string field; std::getline(f, field, '\t');) fields.push_back(field);
    lines.push_back(fields);
  }
  ASSERT_EQ(lines.size(), 1u) << "one warning for the two pages";
  ASSERT_EQ(lines[0].size(), 7u);
  EXPECT_EQ(lines[0][2], "260");
  EXPECT_EQ(lines[0][3], qv::platform::utf16ToUtf8(printer).value_or("?"));
  EXPECT_EQ(lines[0][4], "1");
  EXPECT_EQ(readText(lines[0][5]).substr(1, 3), "PNG");
  EXPECT_EQ(lines[0][6], "script");
}

}  // namespace
