// An output appears under its name only when complete.
#include "output_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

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

// An old output is put aside whole, never written over: another name of
// the old file, or the file an old symbolic link names, keeps its bytes.
TEST(OutputFile, ReplacesAnOldOutputAndLeavesNothingBeside) {
  for (const bool symbolic : {false, true}) {
    SCOPED_TRACE(symbolic ? "symbolic link" : "second name");
    test::TempDir dir;
    const std::string path = dir.file("job.prn"), other = dir.file("kept.prn");
    std::ofstream(other) << "previous";
    if (symbolic)
      std::filesystem::create_symlink(other, path);
    else
      std::filesystem::create_hard_link(other, path);
    {
      auto out = OutputFile::create(path);
      ASSERT_TRUE(out) << out.error();
      ASSERT_TRUE((*out)->write("new", 3));
      ASSERT_TRUE((*out)->commit());
    }
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"job.prn", "kept.prn"}));
    EXPECT_FALSE(std::filesystem::is_symlink(path));
    EXPECT_EQ(contents(path), "new");
    EXPECT_EQ(contents(other), "previous");
  }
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

// A folder made at the output's name since it was opened is left where it
// is: the output is not moved over it.
TEST(OutputFile, AFolderMadeAtTheNameMeanwhileStaysAndTheCommitFails) {
  test::TempDir dir;
  const std::string path = dir.file("job.prn");
  auto out = OutputFile::create(path);
  ASSERT_TRUE(out) << out.error();
  ASSERT_TRUE((*out)->write("abc", 3));
  std::filesystem::create_directory(path);
  EXPECT_FALSE((*out)->commit());
  EXPECT_TRUE(std::filesystem::is_directory(path));
  EXPECT_TRUE(std::filesystem::exists((*out)->partialPath()));
}

// A file copied in follows what was written before it, whatever carries
// the bytes: the kernel into a regular file or a FIFO, or the buffer.
TEST(OutputFile, CopiesAFileInAfterItsWrites) {
  test::TempDir dir;
  std::string big(3 * 1024 * 1024 + 17, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 131 + i / 4096);
  const std::string source = dir.file("job.spl");
  std::ofstream(source, std::ios::binary) << big;

  const std::string path = dir.file("job.prn");
  auto out = OutputFile::create(path);
  ASSERT_TRUE(out) << out.error();
  ASSERT_TRUE((*out)->write("head", 4));
  ASSERT_TRUE((*out)->copyFrom(source));
  ASSERT_TRUE((*out)->copyFrom(dir.file("absent.spl"))) << "a job that wrote nothing has no file";
  ASSERT_TRUE((*out)->write("tail", 4));
  ASSERT_TRUE((*out)->commit());
  EXPECT_EQ((*out)->bytesWritten(), big.size() + 8);
  EXPECT_EQ(contents(path), "head" + big + "tail");

  // A FIFO is written in place, by a reader on the other side.
  const std::string fifo = dir.file("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string received;
  std::thread reader([&] { received = contents(fifo); });
  {
    auto piped = OutputFile::create(fifo);
    ASSERT_TRUE(piped) << piped.error();
    EXPECT_TRUE((*piped)->write("x", 1));
    EXPECT_TRUE((*piped)->copyFrom(source));
    EXPECT_TRUE((*piped)->commit());
  }
  reader.join();
  EXPECT_EQ(received, "x" + big);
}

// A spool file about to be removed becomes the output itself; where it
// cannot, the output is as it was and a copy follows.
TEST(OutputFile, LinksInAWholeFileOnlyWhenNothingIsWritten) {
  test::TempDir dir;
  const std::string source = dir.file("job.spl");
  std::ofstream(source, std::ios::binary) << "stream";
  ASSERT_EQ(::chmod(source.c_str(), 0600), 0);
  const std::string path = dir.file("job.prn");
  const std::string fresh = dir.file("fresh.prn");
  mode_t freshMode = 0;
  {
    auto made = OutputFile::create(fresh);
    ASSERT_TRUE(made) << made.error();
    ASSERT_TRUE((*made)->commit());
    struct stat st {};
    ASSERT_EQ(::stat(fresh.c_str(), &st), 0);
    freshMode = st.st_mode & 07777;
  }
  {
    auto out = OutputFile::create(path);
    ASSERT_TRUE(out) << out.error();
    ASSERT_TRUE((*out)->linkFrom(source));
    std::filesystem::remove(source);
    ASSERT_TRUE((*out)->commit());
    EXPECT_EQ((*out)->bytesWritten(), 6u);
  }
  EXPECT_EQ(contents(path), "stream");
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, freshMode) << "the mode of a new output, not the spool file's";
  EXPECT_EQ(st.st_nlink, 1u);

  std::ofstream(source, std::ios::binary) << "stream";
  for (const auto& [name, what] : std::vector<std::pair<std::string, std::string>>{
           {"written first", source}, {"no such file", dir.file("absent.spl")}, {"a directory", dir.path()}}) {
    SCOPED_TRACE(name);
    auto out = OutputFile::create(dir.file("other.prn"));
    ASSERT_TRUE(out) << out.error();
    if (name == "written first") {
      ASSERT_TRUE((*out)->write("head", 4));
    }
    EXPECT_FALSE((*out)->linkFrom(what));
    EXPECT_TRUE((*out)->failure().empty()) << (*out)->failure();
    ASSERT_TRUE((*out)->write("!", 1));
    ASSERT_TRUE((*out)->commit());
    EXPECT_EQ(contents(dir.file("other.prn")), name == "written first" ? "head!" : "!");
    std::filesystem::remove(dir.file("other.prn"));
  }
  EXPECT_EQ(contents(source), "stream") << "a refused source is left as it was";
  auto entries = dir.entries();
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(entries, (std::vector<std::string>{"fresh.prn", "job.prn", "job.spl"})) << "no link left behind";
}

TEST(OutputFile, ASourceThatCannotBeReadFailsTheOutput) {
  test::TempDir dir;
  {
    auto out = OutputFile::create(dir.file("job.prn"));
    ASSERT_TRUE(out) << out.error();
    EXPECT_FALSE((*out)->copyFrom(dir.path())) << "a directory is no spool file";
    EXPECT_NE((*out)->failure().find("cannot read " + dir.path()), std::string::npos) << (*out)->failure();
    EXPECT_FALSE((*out)->commit());
  }
  EXPECT_TRUE(dir.entries().empty());
}

}  // namespace
}  // namespace qv::qvprint
