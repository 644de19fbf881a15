// Where qvprint's command stream goes, run as a person runs it: standard
// output, a FIFO, a regular file; what it refuses to write over; what it
// checks before the first page; what an interrupted or failed job leaves.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "platform/machine/spool_files.h"
#include "platform/spooler.h"
#include "platform/machine/test_machine.h"
#include "picture/png_writer.h"
#include "qvprint_app.h"
#include "support/temp_dir.h"

extern char** environ;

namespace qv::qvprint {
namespace {

namespace fs = std::filesystem;

using test::fileBytes;

std::string fileText(const std::string& path) {
  const std::vector<uint8_t> b = fileBytes(path);
  return {b.begin(), b.end()};
}

picture::RgbImage gradient(uint32_t w, uint32_t h) {
  picture::RgbImage img;
  img.width = w;
  img.height = h;
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x)
      img.pixels.insert(img.pixels.end(), {static_cast<uint8_t>(x * 255 / w), static_cast<uint8_t>(y * 255 / h), 90});
  return img;
}

// The qvprint program in a child process, its standard output and error in
// files; standard output opened with `outFlags` (append keeps what is there);
// started by `launcher` (a program and its arguments, qvprint's path and
// arguments after them) when one is given.
class Child {
 public:
  Child(const std::vector<std::string>& args, const std::string& outPath, const std::string& errPath,
        const std::string& machineRoot, int outFlags = O_WRONLY | O_CREAT | O_TRUNC,
        const std::vector<std::string>& launcher = {}) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(), outFlags, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
      if (std::string(*e).rfind("QV_MACHINE=", 0) != 0) env.emplace_back(*e);
    env.push_back("QV_MACHINE=" + machineRoot);
    std::vector<char*> argv, envp;
    for (const std::string& a : launcher) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(const_cast<char*>(QV_QVPRINT_EXE));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    spawned_ = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Child() {
    if (spawned_ && !waited_) {
      ::kill(pid_, SIGKILL);
      wait();
    }
  }
  bool spawned() const { return spawned_; }
  pid_t pid() const { return pid_; }
  // The raw wait status.
  int wait() {
    int status = 0;
    if (spawned_ && !waited_ && ::waitpid(pid_, &status, 0) == pid_) {
      waited_ = true;
      status_ = status;
    }
    return status_;
  }
  int exitCode() {
    const int status = wait();
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  bool spawned_ = false, waited_ = false;
  int status_ = -1;
};

class QvprintOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    image = dir.file("a.png");
    ASSERT_TRUE(picture::writePngFile(gradient(64, 48), image));
  }
  int run(std::vector<std::string> args) {
    out.str("");
    err.str("");
    return runQvprint(args, out, err);
  }
  // Runs the program; its standard output goes to `stdoutPath` unless another
  // target is given, its standard error to `stderrPath`, both outside `dir`.
  int runChild(const std::vector<std::string>& args, const std::string& outTarget = {},
               int outFlags = O_WRONLY | O_CREAT | O_TRUNC, const std::vector<std::string>& launcher = {}) {
    Child child(args, outTarget.empty() ? stdoutPath : outTarget, stderrPath, machine.root(), outFlags, launcher);
    EXPECT_TRUE(child.spawned());
    return child.exitCode();
  }
  std::vector<std::string> job(std::vector<std::string> tail) {
    std::vector<std::string> a{"--model", "kd", "--quality", "draft", image};
    a.insert(a.end(), tail.begin(), tail.end());
    return a;
  }

  platform::ScopedMachine machine;
  test::TempDir dir, side;
  const std::string stdoutPath = side.file("stdout"), stderrPath = side.file("stderr");
  std::string image;
  std::ostringstream out, err;
};

TEST_F(QvprintOutput, StandardOutputAndAFifoGetTheSameStreamAsAFile) {
  ASSERT_EQ(run(job({"-o", dir.file("job.prn")})), kExitOk) << err.str();
  const std::vector<uint8_t> reference = fileBytes(dir.file("job.prn"));
  ASSERT_GT(reference.size(), 100u);

  // Standard output carries the stream and nothing else; the summary goes to standard error.
  ASSERT_EQ(runChild(job({"-o", "-"})), kExitOk) << fileText(stderrPath);
  EXPECT_TRUE(fileBytes(stdoutPath) == reference);
  EXPECT_NE(fileText(stderrPath).find("bytes of spool file to standard output"), std::string::npos)
      << fileText(stderrPath);

  // A FIFO is written in place, its reader gets every byte, and it stays a FIFO.
  const std::string fifo = dir.file("printer.fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::vector<uint8_t> received;
  std::thread reader([&] {
    std::ifstream in(fifo, std::ios::binary);
    received.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  });
  const int code = run(job({"-o", fifo}));
  reader.join();
  ASSERT_EQ(code, kExitOk) << err.str();
  EXPECT_TRUE(received == reference);
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"a.png", "job.prn", "printer.fifo"}));

  // With a preview, a stream that cannot be read back is drawn from a copy, which goes away after.
  ASSERT_EQ(runChild(job({"-o", "-", "--preview", dir.file("page.png")})), kExitOk) << fileText(stderrPath);
  EXPECT_TRUE(fileBytes(stdoutPath) == reference);
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"a.png", "job.prn", "page.png", "printer.fifo"}));
}

// A name of the file standard output is open on (/dev/stdout is one, a
// link to /proc/self/fd/1) is standard output: written in place, the link
// never replaced, the summary on standard error.
TEST_F(QvprintOutput, ANameOfStandardOutputIsStandardOutput) {
  ASSERT_EQ(run(job({"-o", dir.file("job.prn")})), kExitOk) << err.str();
  const std::vector<uint8_t> reference = fileBytes(dir.file("job.prn"));
  fs::remove(dir.file("job.prn"));
  ASSERT_EQ(::symlink("/proc/self/fd/1", dir.file("stdout").c_str()), 0);
  ASSERT_EQ(runChild(job({"-o", dir.file("stdout")})), kExitOk) << fileText(stderrPath);
  EXPECT_TRUE(fs::is_symlink(dir.file("stdout")));
  EXPECT_TRUE(fileBytes(stdoutPath) == reference);
  EXPECT_NE(fileText(stderrPath).find("bytes of spool file in " + dir.file("stdout")), std::string::npos)
      << fileText(stderrPath);
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"a.png", "stdout"}));
  EXPECT_EQ(side.entries(), (std::vector<std::string>{"stderr", "stdout"}));
}

// The output and the preview are judged by the file they reach, not by
// their spelling: a link or another path to an image is still the image.
TEST_F(QvprintOutput, RefusesToWriteOverAnImage) {
  ASSERT_EQ(::symlink(image.c_str(), dir.file("soft.png").c_str()), 0);
  ASSERT_EQ(::link(image.c_str(), dir.file("hard.png").c_str()), 0);
  const std::vector<uint8_t> original = fileBytes(image);
  struct Case {
    const char* name;
    std::vector<std::string> tail;
  };
  const Case cases[] = {
      {"output is the image", {"-o", image}},
      {"output by another spelling", {"-o", dir.path() + "/./a.png"}},
      {"output through a symbolic link", {"-o", dir.file("soft.png")}},
      {"output through a hard link", {"-o", dir.file("hard.png")}},
      {"preview through a symbolic link", {"-o", dir.file("job.prn"), "--preview", dir.file("soft.png")}},
      {"preview through a hard link", {"-o", dir.file("job.prn"), "--preview", dir.file("hard.png")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(run(job(c.tail)), kExitFailed);
    EXPECT_NE(err.str().find("refusing to overwrite it"), std::string::npos) << err.str();
    EXPECT_TRUE(fileBytes(image) == original);
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"a.png", "hard.png", "soft.png"}));
  }
  // Standard output opened on the image (without truncating it).
  EXPECT_EQ(runChild(job({"-o", "-"}), image, O_WRONLY | O_APPEND), kExitFailed);
  EXPECT_NE(fileText(stderrPath).find("standard output: the output is the image"), std::string::npos)
      << fileText(stderrPath);
  EXPECT_TRUE(fileBytes(image) == original);
}

// A preview page that would land on the output, whether that file is there
// yet or not, is refused before the first page: the job is not lost under a
// picture, and an old output stays.
TEST_F(QvprintOutput, RefusesAPreviewPageOverTheOutput) {
  ASSERT_EQ(::mkdir(dir.file("sub").c_str(), 0755), 0);
  ASSERT_EQ(::symlink(dir.path().c_str(), side.file("again").c_str()), 0);
  struct Case {
    const char* name;
    std::vector<std::string> tail;
    bool oldOutput;  // the output is there from an earlier run
  };
  const Case cases[] = {
      {"second page over a new output", {image, "-o", dir.file("p-2.png"), "--preview", dir.file("p.png")}, false},
      {"second page over an old output", {image, "-o", dir.file("p-2.png"), "--preview", dir.file("p.png")}, true},
      {"new output by another spelling",
       {image, "-o", dir.path() + "/sub/../p-2.png", "--preview", side.file("again") + "/p.png"}, false},
      {"first page over a new output by another spelling",
       {"-o", dir.file("p.png"), "--preview", dir.path() + "/./p.png"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.oldOutput) std::ofstream(dir.file("p-2.png")) << "old job";
    EXPECT_EQ(run(job(c.tail)), kExitFailed);
    EXPECT_NE(err.str().find("the preview would overwrite the output"), std::string::npos) << err.str();
    if (c.oldOutput) {
      EXPECT_EQ(fileText(dir.file("p-2.png")), "old job");
      fs::remove(dir.file("p-2.png"));
    }
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"a.png", "sub"}));
  }
}

// Text, colour profiles and the like, each up to 2 GiB a chunk, are of no
// use to a print: they are passed over, not held, so a page with a chunk
// larger than all the memory qvprint may have prints. The file is sparse.
TEST_F(QvprintOutput, PassesOverLargeChunksAPrintHasNoUseFor) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer's shadow needs an address space without a limit";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  GTEST_SKIP() << "the address sanitizer's shadow needs an address space without a limit";
#endif
#endif
  constexpr uint32_t kChunkBytes = 512u << 20;
  // Some 200 MiB of address space print a page; the chunk needs more.
  const std::vector<std::string> limited{"/bin/sh", "-c", "ulimit -v 327680 && exec \"$0\" \"$@\""};
  const std::vector<uint8_t> png = fileBytes(image);
  constexpr size_t kAfterHeader = 8 + 25;  // the signature and the header chunk
  for (const char* type : {"tEXt", "iCCP"}) {
    SCOPED_TRACE(type);
    const std::string big = dir.file("big.png");
    {
      std::ofstream f(big, std::ios::binary);
      f.write(reinterpret_cast<const char*>(png.data()), kAfterHeader);
      const uint8_t head[] = {kChunkBytes >> 24, 0, 0, 0, uint8_t(type[0]), uint8_t(type[1]), uint8_t(type[2]),
                              uint8_t(type[3])};
      f.write(reinterpret_cast<const char*>(head), sizeof head);
      f.seekp(static_cast<std::streamoff>(kAfterHeader + sizeof head + kChunkBytes + 4));  // a hole, then a CRC
      f.write(reinterpret_cast<const char*>(png.data() + kAfterHeader),
              static_cast<std::streamsize>(png.size() - kAfterHeader));
    }
    ASSERT_EQ(runChild({"--model", "kd", "--quality", "draft", big, "-o", dir.file("job.prn")}, {},
                       O_WRONLY | O_CREAT | O_TRUNC, limited),
              kExitOk)
        << fileText(stderrPath);
    EXPECT_TRUE(fs::exists(dir.file("job.prn")));
    fs::remove(big);
    fs::remove(dir.file("job.prn"));
  }
}

// Whatever can be known wrong is found before the first page: nothing
// reaches standard output, and no file appears.
TEST_F(QvprintOutput, ChecksEveryImageAndThePreviewFolderBeforeTheFirstPage) {
  std::ofstream(dir.file("junk.png")) << "not an image";
  std::ofstream(dir.file("short.ppm")) << "P6 4000 3000 255\n";
  std::vector<uint8_t> png = fileBytes(image);
  png.resize(png.size() - 30);  // into the image data: the header is sound
  std::ofstream(dir.file("cut.png"), std::ios::binary)
      .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  struct Case {
    const char* name;
    std::vector<std::string> tail;
    std::string want;
  };
  const Case cases[] = {
      {"last image is no image", {image, dir.file("junk.png")}, dir.file("junk.png") + ": not a PNG or PPM"},
      {"last image is missing", {image, dir.file("none.png")}, dir.file("none.png") + ": cannot read image: no such file"},
      {"last image is shorter than its header says", {image, dir.file("short.ppm")},
       dir.file("short.ppm") + ": truncated PPM: 0 bytes of pixel data, 36000000 expected"},
      {"last image is a PNG cut short", {image, dir.file("cut.png")}, dir.file("cut.png") + ": truncated PNG: chunk"},
      {"preview folder is missing", {"--preview", dir.file("no/page.png")}, "directory " + dir.file("no") + " does not exist"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string& target : {std::string("-"), dir.file("job.prn")}) {
      std::vector<std::string> args = job(c.tail);
      args.insert(args.end(), {"-o", target});
      EXPECT_EQ(runChild(args), kExitFailed);
      EXPECT_NE(fileText(stderrPath).find(c.want), std::string::npos) << fileText(stderrPath);
      EXPECT_TRUE(fileBytes(stdoutPath).empty());
      EXPECT_EQ(dir.entries(), (std::vector<std::string>{"a.png", "cut.png", "junk.png", "short.ppm"}));
    }
  }
}

// A page that fails part way (its image data damaged, its chunks whole, so
// only decoding finds it) fails the job: exit 1, the image named, no file.
TEST_F(QvprintOutput, AJobThatFailsPartWayLeavesNoFile) {
  std::vector<uint8_t> damaged = fileBytes(image);
  damaged[damaged.size() - 40] ^= 0x5A;  // inside the image data
  std::ofstream(dir.file("cut.png"), std::ios::binary)
      .write(reinterpret_cast<const char*>(damaged.data()), static_cast<std::streamsize>(damaged.size()));
  EXPECT_EQ(run(job({dir.file("cut.png"), "-o", dir.file("job.prn")})), kExitFailed);
  EXPECT_EQ(err.str().rfind("qvprint: " + dir.file("cut.png") + ": ", 0), 0u) << err.str();
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"a.png", "cut.png"}));
}

// The jobs queued on the model's printer of the test's machine.
DWORD jobsQueued() {
  std::u16string printer = u"QV kd";
  HANDLE h = nullptr;
  if (!OpenPrinterW(printer.data(), &h, nullptr)) return 0;
  DWORD needed = 0, returned = 0;
  EnumJobsW(h, 0, 100, 2, nullptr, 0, &needed, &returned);
  std::vector<uint8_t> jobs(needed + sizeof(JOB_INFO_2W));
  if (!EnumJobsW(h, 0, 100, 2, jobs.data(), static_cast<DWORD>(jobs.size()), &needed, &returned)) returned = 0;
  ClosePrinter(h);
  return returned;
}

// A device that takes no bytes fails the job on either road with one
// message naming it, and leaves no job queued and no file behind.
TEST_F(QvprintOutput, AFullDeviceFailsTheJobOnceOnEitherRoad) {
  const std::string full = "/dev/full";
  if (!fs::exists(full)) GTEST_SKIP() << "this system has no " << full;
  for (const bool direct : {false, true}) {
    SCOPED_TRACE(direct ? "direct" : "the framework's road");
    std::vector<std::string> args = job({"-o", full});
    if (direct) args.push_back("--direct");
    EXPECT_EQ(run(args), kExitFailed);
    const std::string e = err.str();
    EXPECT_EQ(std::count(e.begin(), e.end(), '\n'), 1) << e;
    EXPECT_NE(e.find(full), std::string::npos) << e;
    EXPECT_EQ(jobsQueued(), 0u);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"a.png"});
  }
}

// SIGTERM (as SIGINT) in the middle of a job removes the partial file and
// the job with its spool file, and the process still ends by the signal.
TEST_F(QvprintOutput, AnInterruptedJobLeavesNoPartialFileAndNoJob) {
  std::vector<std::string> args{"--model", "kd"};
  for (int page = 0; page < 40; ++page) args.push_back(image);
  args.insert(args.end(), {"-o", dir.file("job.prn")});
  Child child(args, stdoutPath, stderrPath, machine.root());
  ASSERT_TRUE(child.spawned());
  auto partialExists = [&] {
    for (const std::string& e : dir.entries())
      if (e.rfind("job.prn.part-", 0) == 0) return true;
    return false;
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // Interrupted once its spool file holds bytes: well inside the job.
  const std::optional<std::string> spool = qv::platform::spooler::spoolFilePath(1);
  ASSERT_TRUE(spool);
  auto spooling = [&] {
    std::error_code ec;
    return jobsQueued() == 1 && std::filesystem::file_size(*spool, ec) > 0 && !ec;
  };
  while ((!partialExists() || !spooling()) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(partialExists()) << fileText(stderrPath);
  ASSERT_TRUE(spooling()) << fileText(stderrPath);
  ASSERT_EQ(::kill(child.pid(), SIGTERM), 0);
  const int status = child.wait();
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "status " << status;
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"a.png"});
  EXPECT_EQ(jobsQueued(), 0u) << "the interrupted job stayed queued";
  EXPECT_FALSE(std::filesystem::exists(*spool)) << *spool;
}

TEST_F(QvprintOutput, ShowsProgressOnlyWhenAskedFor) {
  const std::vector<std::string> args = job({image, "-o", dir.file("job.prn")});
  ASSERT_EQ(runQvprint(args, out, err, RunContext{true}), kExitOk) << err.str();
  for (const char* want : {"\rqvprint: page 1 of 2, 0%", "page 1 of 2, 49%", "page 2 of 2, 100%"})
    EXPECT_NE(err.str().find(want), std::string::npos) << want;
  EXPECT_EQ(err.str().back(), '\r');  // the line is cleared at the end
  ASSERT_EQ(run(args), kExitOk);
  EXPECT_EQ(err.str(), "");
}

}  // namespace
}  // namespace qv::qvprint
