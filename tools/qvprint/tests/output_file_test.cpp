// An output appears under its name only when complete.
#include "output_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "support/temp_dir.h"

namespace qv::qvprint {
namespace {

std::string contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(OutputFile, AppearsOnlyWhenCommitted) {
  test::TempDir dir;
  const std::string path = dir.file("job.prn");
  {
    auto out = OutputFile::create(path);
    ASSERT_TRUE(out) << out.error();
    ASSERT_TRUE((*out)->write("abc", 3));
    ASSERT_TRUE((*out)->write("de", 2));
    // Until the commit only the partial file exists, beside the final name.
    ASSERT_EQ(dir.entries().size(), 1u);
    EXPECT_EQ(dir.entries()[0].rfind("job.prn.part-", 0), 0u);
    ASSERT_TRUE((*out)->commit());
    EXPECT_EQ((*out)->bytesWritten(), 5u);
  }
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"job.prn"});
  EXPECT_EQ(contents(path), "abcde");
}

TEST(OutputFile, AnUncommittedFileLeavesNothingAndKeepsAnOldOne) {
  test::TempDir dir;
  const std::string path = dir.file("job.prn");
  std::ofstream(path) << "previous";
  {
    auto out = OutputFile::create(path);
    ASSERT_TRUE(out) << out.error();
    ASSERT_TRUE((*out)->write("partial", 7));
  }
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"job.prn"});
  EXPECT_EQ(contents(path), "previous");
}

TEST(OutputFile, RefusesPlacesItCannotWrite) {
  test::TempDir dir;
  for (const auto& [path, want] : std::vector<std::pair<std::string, std::string>>{
           {dir.path(), "is a directory"},
           {dir.file("no/such/dir/job.prn"), "does not exist"},
           {"", "empty output file name"}}) {
    SCOPED_TRACE(path);
    auto out = OutputFile::create(path);
    ASSERT_FALSE(out);
    EXPECT_NE(out.error().find(want), std::string::npos) << out.error();
  }
  EXPECT_TRUE(dir.entries().empty());
}

TEST(OutputFile, AFailedRenameIsReportedAndLeavesNoFile) {
  test::TempDir dir;
  auto out = OutputFile::create(dir.file("job.prn"));
  ASSERT_TRUE(out) << out.error();
  ASSERT_TRUE((*out)->write("abc", 3));
  std::filesystem::remove((*out)->partialPath());
  Status s = (*out)->commit();
  ASSERT_FALSE(s);
  EXPECT_NE(s.error().find("cannot move"), std::string::npos) << s.error();
  EXPECT_TRUE(dir.entries().empty());
}

}  // namespace
}  // namespace qv::qvprint
