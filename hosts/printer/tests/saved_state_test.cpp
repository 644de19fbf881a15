// What a simulated printer keeps across power cycles: its values come back
// whole, and a state file that is not a whole state of this printer is
// refused, naming why, with the printer left as it was.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "printersim/printer_attributes.h"
#include "printersim/saved_state.h"

namespace qv::printersim {
namespace {

constexpr uint32_t kProduct = 0x01020304;

TEST(SavedState, ValuesComeBackWhole) {
  PrinterAttributes set(kProduct);
  ASSERT_TRUE(set.setNumber(20, 0));
  ASSERT_TRUE(set.setNumber(1024, 123456));
  ASSERT_TRUE(set.setNumber(0x0302, 7));  // one value under two ids
  set.insertCartridges(0x31, 0x51);

  PrinterAttributes fresh(kProduct);
  ASSERT_EQ(restoreSavedState(savedStateText(set, kProduct), kProduct, fresh), "");
  EXPECT_EQ(fresh.numbers(), set.numbers());
  EXPECT_EQ(fresh.describe(), set.describe());
}

struct BadState {
  const char* name;
  std::string text;
  const char* why;  // a part of the reason
};

std::string whole() { return savedStateText(PrinterAttributes(kProduct), kProduct); }

TEST(SavedState, AStateThatIsNotWholeLeavesTheFreshPrinter) {
  const std::string w = whole();
  const BadState cases[] = {
      {"empty", "", "does not start"},
      {"another file", "hello\n", "does not start"},
      {"cut in a line", w.substr(0, w.size() - 7), "cut short"},
      {"cut at a line's end", w.substr(0, w.rfind("end\n")), "cut short"},
      {"another product", "qvprinter state 1\nproduct 7\n20 0\nend\n", "product 7"},
      {"no product", "qvprinter state 1\n20 0\nend\n", "product"},
      {"an id it does not keep", "qvprinter state 1\nproduct 16909060\n9999 1\nend\n", "attribute 9999"},
      {"its product id", "qvprinter state 1\nproduct 16909060\n19 5\nend\n", "attribute 19"},
      {"a value too large", "qvprinter state 1\nproduct 16909060\n20 256\nend\n", "does not fit"},
      {"not a number", "qvprinter state 1\nproduct 16909060\n20 zero\nend\n", "line 3"},
      {"a negative number", "qvprinter state 1\nproduct 16909060\n20 -1\nend\n", "line 3"},
      {"too large a file", "qvprinter state 1\n" + std::string(kMaxSavedStateBytes, '\n'), "more than"},
  };
  for (const BadState& c : cases) {
    SCOPED_TRACE(c.name);
    PrinterAttributes a(kProduct);
    const std::string before = a.describe();
    const std::string why = restoreSavedState(c.text, kProduct, a);
    EXPECT_NE(why.find(c.why), std::string::npos) << why;
    EXPECT_EQ(a.describe(), before) << "a refused state changed the printer";
  }
}

TEST(SavedState, TheFileIsReplacedWholeAndAMissingOneIsAFreshPrinter) {
  const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "saved_state_test";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "printer.state").string();

  PrinterAttributes a(kProduct);
  EXPECT_EQ(loadStateFile(path, kProduct, a), "") << "no file is a fresh printer, not a fault";
  ASSERT_TRUE(a.setNumber(20, 0));
  ASSERT_EQ(saveStateFile(path, a, kProduct), "");
  EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
  PrinterAttributes b(kProduct);
  EXPECT_EQ(loadStateFile(path, kProduct, b), "");
  EXPECT_EQ(b.numbers(), a.numbers());

  std::ofstream(path, std::ios::trunc) << "qvprinter state 1\nprod";
  PrinterAttributes c(kProduct);
  const std::string why = loadStateFile(path, kProduct, c);
  EXPECT_NE(why.find(path), std::string::npos) << why;
  EXPECT_EQ(c.describe(), PrinterAttributes(kProduct).describe());
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace qv::printersim
