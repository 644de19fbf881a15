// qvprinter: the simulated printer on a port of the machine (QV_MACHINE).
//
//   qvprinter --model M --port NAME [--quality Q] [--media M] [--inkset I] [--paper P]
//             [--draw] [--keep-received] [--unplugged] [--trickle BYTES_PER_SECOND] [--at BYTES COMMAND]...
//             [--serve-user UID]
//   qvprinter --port NAME ctl COMMAND [ARGUMENT]
//
// It listens on the port's socket (platform/port_kinds.h) and writes each
// document under <machine>/printed/<port>/: job-N.prn, the print data as it
// came; with --draw, job-N-page-K.png, its pages drawn as qvprint's preview
// draws them (the job's settings, which the stream does not carry, are
// qvprint's options of the same names and defaults); job-N.log, a line for each
// service, wipe and paper move the stream commands; job-N.done, written last
// ("complete K pages", "cancelled", "undecodable: reason" or "failed: reason"
// when a file of the document could not be written whole); received.bin,
// every byte the host sent for the current job, packets and padding
// included, in order, but the document's print data, which job-N.prn holds:
// from the end of the previous document (the printer's start for the
// first) on. It holds one job however long the printer runs: the next
// document replaces it, and once the spooler's port says the job left its
// queue ("removed N") its bytes go, the file with them when nothing came
// after (--keep-received keeps every byte, the documents too, until the
// next document, for a look at what came). The job-N files stay. Every document
// is read through for its log and verdict; only --draw places its dots,
// which costs several times what the host spent making them.
// --unplugged starts it with its cable out: only its control socket
// listens until a "reconnect" (a USB printer plugged in later).
// It keeps what a printer keeps across power cycles (its attribute values:
// cartridges, whether it still asks for its host's values, alignment
// values, ink totals) in printer.state in its port's folder and starts from
// it; without one it is a fresh printer, and one it cannot read is said
// and left for a fresh printer's.
// Readiness: its pid in the port's ready file once it listens; one printer
// listens per port (a second refuses, naming the first's pid, exit 1). --at
// runs a printer command (paper-out ... abort below) when that many bytes of
// print data have come (disconnect and reconnect too); one it could never
// run is refused at the start. Both sockets serve only the printer's own
// user (the spooler's), or the one --serve-user names (a test's second
// user, so that a test of any user can be a stranger to it); one host at a
// time, the next taken once the first has gone, or once it sent nothing for
// 2 s of the machine's clock outside a document while the next waits.
// Control lines are read beside the data, each due within 2 s of real
// time of its connection, however fast the machine's clock runs.
//
// Control commands: paper-out, load-paper, jam, clear, cover-open,
// cover-close, cancel, failure, silent, talk, abort, disconnect, reconnect,
// trickle N (0: full speed), status, attributes (each "id=value", the values
// the host set among them). The spooler's port says "job N" before it
// starts job N's document and asks "verdict N" after its end: "none" when
// no document of it came, "pending" while it is drawn, else its .done line;
// "removed N" once job N left the queue.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "decode/decoder.h"
#include "decode/spool_file.h"
#include "models/model.h"
#include "models/ui_profile.h"
#include "platform/machine/clock.h"
#include "platform/machine/port_kinds.h"
#include "platform/machine/wide.h"
#include "picture/inksets.h"
#include "picture/job_settings.h"
#include "picture/page_geometry.h"
#include "picture/paper_sizes.h"
#include "picture/png_writer.h"
#include "picture/preview.h"
#include "printersim/control_line.h"
#include "printersim/printer_state.h"
#include "printersim/saved_state.h"

namespace {

namespace sim = qv::printersim;
namespace sp = qv::platform::spooler;

// The most taken from the host per read, and so per write of the copies:
// each read of a chunk the host filled wakes the host once.
constexpr size_t kReadChunk = 256 * 1024;
// What a trickling printer may take at once after a pause.
constexpr size_t kTrickleBurst = 4096;
constexpr int kLoopPollMs = 20;
// Control clients read at once; more wait to be accepted.
constexpr size_t kMaxControlClients = 8;
// How long `ctl` waits for the printer's answer.
constexpr int kControlReplyMs = 30000;
constexpr int kListenBacklog = 4;
// A host that has sent nothing for this long (the machine's clock), with no
// document under way, gives its place up to one waiting to connect: a
// client that connects and stays silent holds the printer from nobody.
constexpr int64_t kIdleHostMs = 2000;
// What the printer keeps across power cycles, in its port's folder.
constexpr const char* kStateFile = "printer.state";

std::atomic<bool> stopRequested{false};
void onSignal(int) { stopRequested = true; }

int listenOn(const std::string& path) {
  ::unlink(path.c_str());
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) return -1;
  std::memcpy(addr.sun_path, path.data(), path.size());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, kListenBacklog) != 0) {
    ::close(fd);
    return -1;
  }
  ::chmod(path.c_str(), 0600);
  return fd;
}

// Only the user the printer serves (its own, the spooler's) is served,
// whatever the folders and the socket's mode let through.
bool peerIsServed(int fd, uid_t served) {
  ucred cred{};
  socklen_t len = sizeof cred;
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == served;
}

// A file the printer writes a buffer at a time: the host's small writes
// cost a system call per buffer, and the room the machine leaves the
// printer's files is asked once per buffer. Each result is the reason when
// bytes could not be stored; a write shows it when it fills the buffer,
// else flush() does.
class BufferedFile {
 public:
  BufferedFile() = default;
  ~BufferedFile() { close(); }
  BufferedFile(const BufferedFile&) = delete;
  BufferedFile& operator=(const BufferedFile&) = delete;

  std::optional<std::string> open(const std::string& path, bool append) {
    close();
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC), 0666);
    if (fd_ < 0) return std::string(std::strerror(errno));
    return std::nullopt;
  }
  std::optional<std::string> write(const void* data, size_t size) {
    if (used_ + size > buffer_.size())
      if (auto why = flush()) return why;
    if (size >= buffer_.size()) return store(data, size);
    std::memcpy(buffer_.data() + used_, data, size);
    used_ += size;
    return std::nullopt;
  }
  std::optional<std::string> flush() {
    const size_t n = std::exchange(used_, 0);
    return n ? store(buffer_.data(), n) : std::nullopt;
  }
  // What is still buffered is written; a failure then is not told.
  void close() {
    if (fd_ < 0) return;
    flush();
    ::close(std::exchange(fd_, -1));
  }

 private:
  std::optional<std::string> store(const void* data, size_t size) {
    if (fd_ < 0) return std::string(std::strerror(EBADF));
    const size_t fits = sp::printedRoomFor(size);
    for (size_t done = 0; done < fits;) {
      const ssize_t n = ::write(fd_, static_cast<const char*>(data) + done, fits - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return std::string(n < 0 ? std::strerror(errno) : "write failed");
      done += static_cast<size_t>(n);
    }
    if (fits < size) return std::string(std::strerror(ENOSPC));
    return std::nullopt;
  }

  int fd_ = -1;
  std::vector<char> buffer_ = std::vector<char>(kReadChunk);
  size_t used_ = 0;
};

// The host's bytes of the current job (received.bin). A document's end
// marks where the next job's bytes begin; once the next document opens, or
// the ended one's job has left the queue, the log keeps only those. The
// mark falls after the bytes taken with the end unit, so what came with the
// end stays with the job it ends. After a failed write, said on standard
// error, the log takes nothing more, so it is never a stream with a hole.
//
// A document's print data is stored once, in its job-N.prn: the log leaves
// it out as the printer takes it, unless it keeps everything
// (--keep-received). Bytes the printer holds untaken go in as they came.
class ReceiveLog {
 public:
  ReceiveLog(std::string path, bool keepEverything) : path_(std::move(path)), keepEverything_(keepEverything) {
    opened_ = !out_.open(path_, false);
  }
  bool good() const { return opened_; }

  void write(const uint8_t* bytes, size_t count) {
    if (failed_ || !madeAgain()) return;
    if (const auto why = out_.write(bytes, count)) return fail(*why);
    written_ += count;
  }

  // The printer is about to take `bytes`: print data it finds among them
  // is told by leaveOut() and left out by writeTaken().
  void watch(std::span<const uint8_t> bytes) {
    watched_ = bytes;
    leftOut_.clear();
  }
  void leaveOut(std::span<const uint8_t> data) {
    if (keepEverything_ || data.empty() || data.data() < watched_.data() ||
        data.data() + data.size() > watched_.data() + watched_.size())
      return;
    const size_t at = static_cast<size_t>(data.data() - watched_.data());
    if (!leftOut_.empty() && leftOut_.back().second == at)
      leftOut_.back().second = at + data.size();
    else
      leftOut_.emplace_back(at, at + data.size());
  }
  // The watched bytes [from, to), less the print data among them.
  void writeTaken(size_t from, size_t to) {
    for (const auto& [cutFrom, cutTo] : leftOut_) {
      if (cutTo <= from) continue;
      if (cutFrom >= to) break;
      if (cutFrom > from) write(watched_.data() + from, cutFrom - from);
      from = std::max(from, cutTo);
    }
    if (to > from) write(watched_.data() + from, to - from);
    markSeenEnd();
  }
  void stopWatching() {
    watched_ = {};
    leftOut_.clear();
    markSeenEnd();
  }

  void documentEnded() {
    if (watched_.empty())
      nextJobFrom_ = written_;
    else
      endSeen_ = true;  // once the bytes taken with it are in
  }
  // What it took reaches the file.
  void flush() {
    if (failed_ || gone_) return;
    if (const auto why = out_.flush()) fail(*why);
  }
  void documentOpened() {
    // A document that ended in the bytes being taken: they go with this one.
    markSeenEnd();
    if (nextJobFrom_ && !failed_) keepNextJob();
    // The job has a log while it lasts, also when its document is all it sent.
    if (!failed_) madeAgain();
  }
  // The job of the document that ended last left the queue.
  void jobRemoved() {
    if (!nextJobFrom_ || failed_ || keepEverything_) return;
    keepNextJob();
    if (failed_ || written_ != 0) return;
    out_.close();
    ::unlink(path_.c_str());
    gone_ = true;
  }

 private:
  // The next job starts after what is written, once an end seen in the
  // bytes being taken has them all.
  void markSeenEnd() {
    if (std::exchange(endSeen_, false)) nextJobFrom_ = written_;
  }
  // The log made again after it went with its job; false once that failed.
  bool madeAgain() {
    if (!gone_) return true;
    if (const auto why = out_.open(path_, false)) {
      fail(*why);
      return false;
    }
    gone_ = false;
    return true;
  }

  // Drops the bytes before the mark.
  void keepNextJob() {
    const uint64_t from = *std::exchange(nextJobFrom_, std::nullopt);
    if (const auto why = out_.flush()) return fail(*why);
    out_.close();
    const std::string next = path_ + ".next";
    std::optional<std::string> why;
    uint64_t kept = 0;
    {
      std::ifstream in(path_, std::ios::binary);
      in.seekg(static_cast<std::streamoff>(from));
      BufferedFile copy;
      if (copy.open(next, false)) why = "cannot create " + next;
      std::vector<char> buf(kReadChunk);
      while (!why && in) {
        in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
        const size_t got = static_cast<size_t>(in.gcount());
        if (got) why = copy.write(buf.data(), got);
        kept += got;
      }
      if (!why) why = copy.flush();
    }
    if (!why && kept != written_ - from) why = "its tail could not be read back";
    if (!why && std::rename(next.c_str(), path_.c_str()) != 0) why = std::string(std::strerror(errno));
    if (const auto reopened = out_.open(path_, true); reopened && !why) why = "cannot reopen it: " + *reopened;
    if (why) {
      ::unlink(next.c_str());
      return fail(*why);
    }
    written_ = kept;
  }

  void fail(const std::string& why) {
    failed_ = true;
    std::fprintf(stderr, "qvprinter: cannot write received.bin, which takes nothing more: %s\n", why.c_str());
  }

  std::string path_;
  bool keepEverything_;
  BufferedFile out_;
  std::span<const uint8_t> watched_;
  std::vector<std::pair<size_t, size_t>> leftOut_;  // in watched_, in order
  bool endSeen_ = false;
  bool opened_ = false;
  bool gone_ = false;  // removed with its job; made again by the next byte
  uint64_t written_ = 0;
  std::optional<uint64_t> nextJobFrom_;
  bool failed_ = false;
};

// Documents into files; their pages are decoded on a thread of their own so
// that the printer keeps answering while it draws.
class FileJobOutput : public sim::JobOutput {
 public:
  FileJobOutput(std::string folder, const qv::picture::PreviewRequest& job, ReceiveLog& received, bool draw)
      : folder_(std::move(folder)), job_(job), received_(received), draw_(draw), worker_([this] { work(); }) {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder_, ec)) {
      unsigned n = 0;
      if (std::sscanf(e.path().filename().c_str(), "job-%u.prn", &n) == 1) next_ = std::max(next_, n + 1);
    }
  }
  ~FileJobOutput() override {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    cv_.notify_all();
    worker_.join();
  }

  // The spooler's job whose document opens next (0: none); the printer
  // answers for that job's latest document what became of it.
  void tagNext(uint32_t job) { tag_ = job; }
  bool awaitingDocumentOf(uint32_t job) const { return tag_ == job; }
  // "none" (no document of the job came), "pending" (being drawn), else
  // the document's verdict line.
  std::string verdictOf(uint32_t job) {
    const auto it = documentOfJob_.find(job);
    if (it == documentOfJob_.end()) return "none";
    std::lock_guard lock(mutex_);
    const auto verdict = verdicts_.find(it->second);
    return verdict == verdicts_.end() ? "pending" : verdict->second;
  }

  // Job `job` left the spooler's queue: its bytes leave the receive log
  // when they are the log's (its document is the latest).
  void jobRemoved(uint32_t job) {
    const auto it = documentOfJob_.find(job);
    if (it != documentOfJob_.end() && it->second == current_) received_.jobRemoved();
  }

  void begin() override {
    received_.documentOpened();
    current_ = next_++;
    failure_.clear();
    if (tag_) documentOfJob_[std::exchange(tag_, 0)] = current_;
    if (const auto why = out_.open(path(".prn"), false)) fail("cannot create " + path(".prn") + ": " + *why);
  }
  // Once a write fails the copy is no longer the document: the rest is
  // dropped and the document reported failed, never decoded as if whole.
  // Print data its copy took whole is left out of the receive log.
  void data(std::span<const uint8_t> bytes) override {
    if (!failure_.empty()) return;
    if (const auto why = out_.write(bytes.data(), bytes.size()))
      fail("cannot write " + path(".prn") + ": " + *why);
    else
      received_.leaveOut(bytes);
  }
  void end(bool complete) override {
    received_.documentEnded();
    if (failure_.empty())
      if (const auto why = out_.flush()) fail("cannot write " + path(".prn") + ": " + *why);
    out_.close();
    {
      std::lock_guard lock(mutex_);
      queue_.push_back({current_, complete, failure_});
    }
    cv_.notify_all();
  }

 private:
  struct Finished {
    unsigned job;
    bool complete;
    std::string failure;  // why the document's copy is not whole
  };

  void fail(const std::string& why) {
    failure_ = why;
    std::fprintf(stderr, "qvprinter: %s\n", why.c_str());
  }
  std::string path(const std::string& suffix, unsigned job = 0) const {
    return folder_ + "/job-" + std::to_string(job ? job : current_) + suffix;
  }

  void work() {
    for (;;) {
      Finished f;
      {
        std::unique_lock lock(mutex_);
        cv_.wait(lock, [&] { return done_ || !queue_.empty(); });
        if (queue_.empty()) return;
        f = queue_.front();
        queue_.pop_front();
      }
      finish(f);
    }
  }

  void finish(const Finished& f) {
    std::string verdict;
    if (!f.complete) {
      verdict = "cancelled";
    } else if (!f.failure.empty()) {
      verdict = "failed: " + f.failure;
    } else {
      size_t pages = 0;
      std::string failure;
      std::ofstream log(path(".log", f.job), std::ios::trunc);
      qv::decode::DecodeSettings settings = qv::picture::decodeSettingsFor(job_);
      settings.placeDots = draw_;
      settings.events = [&](const qv::decode::MachineEvent& e) { log << qv::decode::describeEvent(e) << "\n"; };
      // Read back from its file a piece at a time: the printer holds a
      // buffer and a page, never the job.
      const qv::decode::DecodeResult r =
          qv::decode::decodeFilePages(path(".prn", f.job), settings, [&](qv::decode::DecodedPage& page) {
            ++pages;
            if (!draw_) return true;
            const std::string png = path("-page-" + std::to_string(pages) + ".png", f.job);
            const qv::picture::Status written =
                qv::picture::writePngFile(qv::picture::drawPreview(page, job_.page), png);
            if (!written) failure = written.error();
            return static_cast<bool>(written);
          });
      log.close();
      const bool logged = static_cast<bool>(log);
      if (!logged) std::fprintf(stderr, "qvprinter: cannot write %s\n", path(".log", f.job).c_str());
      if (!failure.empty()) {
        verdict = "undecodable: " + failure;
      } else if (!r) {
        verdict = "undecodable: byte " + std::to_string(r.error.offset) + ": " + r.error.message;
      } else if (!logged) {
        verdict = "failed: cannot write " + path(".log", f.job);
      } else {
        verdict = "complete " + std::to_string(pages) + " pages";
      }
    }
    // The verdict is a line and stays out of the room a test leaves, so
    // that the host hears how the document ended; a verdict that cannot be
    // written whole is not put in place.
    const std::string done = path(".done", f.job);
    bool written = false;
    {
      std::ofstream out(done + ".tmp", std::ios::trunc);
      out << verdict << "\n";
      out.close();
      written = static_cast<bool>(out);
    }
    if (!written || std::rename((done + ".tmp").c_str(), done.c_str()) != 0) {
      std::fprintf(stderr, "qvprinter: cannot write %s (%s)\n", done.c_str(), verdict.c_str());
      ::unlink((done + ".tmp").c_str());
    }
    {
      // Told once its file is in place, so that whoever heard it finds the
      // file; kept apart from the file, so the host hears it even when the
      // file could not be written.
      std::lock_guard lock(mutex_);
      verdicts_[f.job] = verdict;
    }
  }

  std::string folder_;
  qv::picture::PreviewRequest job_;
  ReceiveLog& received_;
  bool draw_;
  uint32_t tag_ = 0;
  std::map<uint32_t, unsigned> documentOfJob_;
  std::map<unsigned, std::string> verdicts_;  // by document, under mutex_
  unsigned next_ = 1;
  unsigned current_ = 0;
  BufferedFile out_;
  std::string failure_;
  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<Finished> queue_;
  bool done_ = false;
  std::thread worker_;
};

struct Options {
  std::string model, port, paper, inkset;
  qv::picture::PreviewRequest job;
  uint32_t trickle = 0;
  bool draw = false;
  bool keepReceived = false;
  bool unplugged = false;
  std::vector<std::pair<uint64_t, std::string>> plans;
  std::vector<std::string> control;  // ctl COMMAND [ARGUMENT]
  uid_t servedUser = ::geteuid();
};

void usage(std::FILE* out = stderr) {
  std::fprintf(out,
               "usage: qvprinter --model M --port NAME [--quality draft|normal|presentation|best]\n"
               "                 [--media plain|coated|glossy|transparency|iron-on|card]\n"
               "                 [--inkset black|cmy|cmyk|cmykcm|seven] [--paper SIZE]\n"
               "                 [--draw] [--keep-received] [--unplugged] [--trickle BYTES_PER_SECOND] [--at BYTES COMMAND]...\n"
               "                 [--serve-user UID]\n"
               "       qvprinter --port NAME ctl COMMAND [ARGUMENT]\n");
  if (out != stdout) return;
  std::fprintf(out,
               "The simulated printer of model M on the machine's port NAME: it answers the host's\n"
               "status packets and writes each document into printed/<port>/ under the machine\n"
               "(job-N.prn, job-N.log, job-N.done, received.bin). It keeps what it was told\n"
               "(cartridges, alignment values, ink totals) in printed/<port>/printer.state.\n"
               "  --quality, --media, --inkset, --paper  the job's settings for drawing its pages\n"
               "  --draw             draws each page as job-N-page-K.png\n"
               "  --keep-received    keeps every byte the host sent in received.bin\n"
               "  --unplugged        starts with its cable out, until 'ctl reconnect'\n"
               "  --trickle N        takes at most N bytes a second\n"
               "  --at BYTES COMMAND runs COMMAND once that many bytes of print data came\n"
               "ctl commands for a running printer: paper-out, load-paper, jam, clear, cover-open,\n"
               "  cover-close, cancel, failure, silent, talk, abort, disconnect, reconnect,\n"
               "  trickle N, status, attributes, set ID VALUE, omit ID, include ID, cartridges LEFT RIGHT\n"
               "  --help            this text\n");
}

bool number(const char* s, uint64_t max, uint64_t* out) {
  char* end = nullptr;
  errno = 0;
  const unsigned long long v = std::strtoull(s, &end, 10);
  if (!*s || *end || errno || v > max || *s == '-') return false;
  *out = v;
  return true;
}

// One control exchange: a line in, a line out.
int runControl(const Options& o) {
  const auto path = sp::printerControlSocketPath(qv::platform::utf8ToUtf16(o.port));
  std::string line;
  for (const std::string& w : o.control) line += (line.empty() ? "" : " ") + w;
  const sim::ControlReply reply = path ? sim::exchangeControlLine(*path, line, kControlReplyMs) : sim::ControlReply{};
  switch (reply.kind) {
    case sim::ControlReply::Kind::NoPrinter:
      std::fprintf(stderr, "qvprinter: no printer listens on port %s\n", o.port.c_str());
      return 1;
    case sim::ControlReply::Kind::Broken:
      std::fprintf(stderr, "qvprinter: the printer on port %s gave no answer: %s\n", o.port.c_str(), reply.text.c_str());
      return 1;
    case sim::ControlReply::Kind::Answered: break;
  }
  std::printf("%s\n", reply.text.c_str());
  return reply.text.rfind("ok", 0) == 0 ? 0 : 1;
}

class PrinterHost {
 public:
  PrinterHost(const Options& o, sim::PrinterState& state, FileJobOutput& output, std::string socketPath,
              std::string controlPath, ReceiveLog& received)
      : state_(state), output_(output), socketPath_(std::move(socketPath)), controlPath_(std::move(controlPath)),
        received_(received),
        trickle_(o.trickle),
        servedUser_(o.servedUser),
        controls_([this](const std::string& line) { return command(line); }) {}

  // An unplugged printer takes only control lines until told to reconnect.
  bool listen(bool plugged) {
    if (plugged)
      listenFd_ = listenOn(socketPath_);
    else
      ::unlink(socketPath_.c_str());
    controlFd_ = listenOn(controlPath_);
    return (listenFd_ >= 0 || !plugged) && controlFd_ >= 0;
  }

  void run() {
    std::vector<pollfd> fds;
    while (!stopRequested) {
      // A new host is taken only once the one it follows has gone, so a
      // second connection never cuts a job off.
      fds = {{controls_.size() < kMaxControlClients ? controlFd_ : -1, POLLIN, 0},
             {connFd_ < 0 ? listenFd_ : -1, POLLIN, 0},
             {connFd_, 0, 0}};
      if (connFd_ >= 0) {
        // A trickling printer with nothing allowed yet waits for its allowance
        // instead of spinning on bytes it may not take.
        if (pending_.empty() && readBudget() > 0) fds[2].events |= POLLIN;
        if (!outgoing_.empty()) fds[2].events |= POLLOUT;
      }
      controls_.appendPollFds(fds);
      const int n = ::poll(fds.data(), fds.size(), kLoopPollMs);
      if (n < 0 && errno != EINTR) break;
      // Idle: what the log took reaches its file.
      if (n == 0) flushLog();
      if (fds[1].fd >= 0 && (fds[1].revents & POLLIN)) acceptConnection();
      if (idleWhileAnotherWaits()) dropConnection();
      if (connFd_ >= 0 && (fds[2].revents & (POLLIN | POLLHUP | POLLERR))) readConnection();
      process();
      flushOutgoing();
      // After the host's connection: a question about a job is asked after
      // its bytes were sent, so they are known to be here by then.
      if (n > 0) controls_.read(std::span(fds).subspan(3));
      if (fds[0].revents & POLLIN) acceptControl();
      controls_.dropLate(sim::ControlClients::clockMs());
      keepState();
    }
  }

  // What the printer keeps across power cycles goes to `path` whenever it
  // changed.
  void keepStateIn(std::string path, uint32_t productId) {
    statePath_ = std::move(path);
    productId_ = productId;
    savedChanges_ = state_.attributes().changes();
  }

 private:
  void acceptConnection() {
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) return;
    if (!peerIsServed(fd, servedUser_)) {
      ::close(fd);
      return;
    }
    connFd_ = fd;
    heardAt_ = qv::platform::clock::ticks();
  }

  bool idleWhileAnotherWaits() const {
    if (connFd_ < 0 || listenFd_ < 0 || !pending_.empty() || !outgoing_.empty() || state_.busyWithDocument() ||
        qv::platform::clock::ticks() - heardAt_ < kIdleHostMs)
      return false;
    pollfd waiting{listenFd_, POLLIN, 0};
    return ::poll(&waiting, 1, 0) == 1;
  }

  void dropConnection() {
    if (connFd_ < 0) return;
    logUntaken();
    ::close(connFd_);
    connFd_ = -1;
    state_.hostGone();
    pending_.clear();
    outgoing_.clear();
  }

  size_t readBudget() {
    if (!trickle_) return kReadChunk;
    const DWORD now = GetTickCount();
    if (!trickleStarted_) {
      trickleStarted_ = true;
      trickleTick_ = now;
      trickleAllowance_ = 0;
    }
    const uint64_t earned = uint64_t{static_cast<DWORD>(now - trickleTick_)} * trickle_ / 1000;
    if (earned) {
      trickleAllowance_ = std::min<uint64_t>(trickleAllowance_ + earned, kTrickleBurst);
      trickleTick_ = now;
    }
    return static_cast<size_t>(trickleAllowance_);
  }

  // True when it read something.
  bool readConnection() {
    const size_t budget = readBudget();
    if (budget == 0) return false;
    // The host's packets come a few kilobytes at a time: what is there is
    // taken up to a chunk, so that each chunk costs one write of each copy.
    readBuffer_.resize(std::min(budget, kReadChunk));
    size_t got = 0;
    bool gone = false;
    while (got < readBuffer_.size()) {
      const ssize_t n = ::recv(connFd_, readBuffer_.data() + got, readBuffer_.size() - got, 0);
      if (n > 0) {
        got += static_cast<size_t>(n);
        // A short read took all there was: the next read would only say so.
        if (got < readBuffer_.size()) break;
      } else {
        gone = n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
        break;
      }
    }
    if (got > 0) {
      heardAt_ = qv::platform::clock::ticks();
      // Logged once the printer took them, its documents' print data left out.
      pending_.insert(pending_.end(), readBuffer_.data(), readBuffer_.data() + got);
      unlogged_ += got;
      // Took all there was: the host waits for an answer or is done, and
      // whoever looks at the log then finds what it sent.
      tookAll_ = got < readBuffer_.size();
      if (trickle_) trickleAllowance_ -= got;
      // What came before the end is taken first; the next read sees the end again.
      return true;
    }
    if (gone) dropConnection();
    return false;
  }

  void process() {
    if (!pending_.empty()) {
      received_.watch(pending_);
      const size_t used = state_.take(pending_);
      const size_t loggedTo = pending_.size() - unlogged_;
      if (used > loggedTo) {
        received_.writeTaken(loggedTo, used);
        unlogged_ = pending_.size() - used;
      }
      received_.stopWatching();
      pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(used));
    }
    if (std::exchange(tookAll_, false)) flushLog();
    // A tag is given only once what came before it was taken (a printer
    // holding data, out of paper, gives it later, or never to a document
    // that opened meanwhile: that job then has no verdict).
    if (deferredTag_ && pending_.empty()) output_.tagNext(std::exchange(deferredTag_, 0));
    // A planned disconnect drops what the host sent beyond it, as a pulled
    // cable would.
    for (const std::string& c : state_.takeHostCommands()) command(c);
    std::vector<uint8_t> out = state_.takeOutgoing();
    if (connFd_ >= 0) outgoing_.insert(outgoing_.end(), out.begin(), out.end());
  }

  void flushOutgoing() {
    while (connFd_ >= 0 && !outgoing_.empty()) {
      const ssize_t n = ::send(connFd_, outgoing_.data(), outgoing_.size(), MSG_NOSIGNAL);
      if (n > 0) {
        outgoing_.erase(outgoing_.begin(), outgoing_.begin() + n);
      } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
        return;
      } else {
        dropConnection();
      }
    }
  }

  // Bytes the printer holds untaken go into the log as they came.
  void logUntaken() {
    if (unlogged_ == 0) return;
    received_.write(pending_.data() + pending_.size() - unlogged_, unlogged_);
    unlogged_ = 0;
  }
  void flushLog() {
    logUntaken();
    received_.flush();
  }

  void keepState() {
    const uint64_t changes = state_.attributes().changes();
    if (statePath_.empty() || changes == savedChanges_) return;
    savedChanges_ = changes;
    const std::string why = sim::saveStateFile(statePath_, state_.attributes(), productId_);
    // Said once, not at every change while the disk stays full.
    if (!why.empty() && !stateSaveFailed_)
      std::fprintf(stderr, "qvprinter: the printer's state is not kept: %s\n", why.c_str());
    stateSaveFailed_ = !why.empty();
  }

 public:
  void finish() { flushLog(); }

 private:
  std::string command(const std::string& line) {
    // Whoever asks sees the log whole up to here.
    flushLog();
    const size_t space = line.find(' ');
    const std::string verb = line.substr(0, space);
    const std::string arg = space == std::string::npos ? "" : line.substr(space + 1);
    if (verb == "status") return "ok " + state_.describe() + (listenFd_ < 0 ? " disconnected" : "");
    if (verb == "attributes") return "ok " + state_.describeAttributes();
    if (verb == "disconnect") {
      dropConnection();
      if (listenFd_ >= 0) ::close(listenFd_);
      listenFd_ = -1;
      ::unlink(socketPath_.c_str());
      return "ok";
    }
    if (verb == "reconnect") {
      if (listenFd_ < 0) listenFd_ = listenOn(socketPath_);
      return listenFd_ >= 0 ? "ok" : "error: cannot listen again";
    }
    if (verb == "job" || verb == "verdict" || verb == "removed") {
      uint64_t job = 0;
      if (!number(arg.c_str(), UINT32_MAX, &job) || job == 0) return "error: " + verb + " wants a job number, got '" + arg + "'";
      if (verb == "removed") {
        output_.jobRemoved(static_cast<uint32_t>(job));
        return "ok";
      }
      if (verb == "verdict") {
        // The job's document may still be in what the host sent and the
        // printer has not read.
        const std::string v = output_.verdictOf(static_cast<uint32_t>(job));
        if (v == "none" && (output_.awaitingDocumentOf(static_cast<uint32_t>(job)) || deferredTag_ == job) &&
            inputWaiting())
          return "ok pending";
        return "ok " + v;
      }
      // What the host sent before this belongs to earlier work: it is read
      // and taken first, so that the job's own first document takes the tag.
      // Only while the printer takes what it reads, so a printer holding
      // data does not read on without bound.
      while (connFd_ >= 0 && pending_.empty() && inputWaiting() && readConnection()) process();
      if (pending_.empty()) {
        output_.tagNext(static_cast<uint32_t>(job));
      } else {
        deferredTag_ = static_cast<uint32_t>(job);
      }
      return "ok";
    }
    if (verb == "trickle") {
      uint64_t v = 0;
      if (!number(arg.c_str(), UINT32_MAX, &v)) return "error: trickle wants bytes per second, got '" + arg + "'";
      trickle_ = static_cast<uint32_t>(v);
      trickleStarted_ = false;
      return "ok";
    }
    const std::string refused = state_.control(line);
    return refused.empty() ? "ok" : "error: " + refused;
  }

  // Bytes of the host not read yet: taken in, on the connection, or on one
  // not accepted yet.
  bool inputWaiting() const {
    int unread = 0;
    pollfd waiting{listenFd_, POLLIN, 0};
    return !pending_.empty() || (connFd_ >= 0 && ::ioctl(connFd_, FIONREAD, &unread) == 0 && unread > 0) ||
           (listenFd_ >= 0 && ::poll(&waiting, 1, 0) == 1);
  }

  void acceptControl() {
    const int fd = ::accept4(controlFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) return;
    if (!peerIsServed(fd, servedUser_)) {
      ::close(fd);
      return;
    }
    controls_.add(fd, sim::ControlClients::clockMs());
  }

  sim::PrinterState& state_;
  FileJobOutput& output_;
  std::string socketPath_, controlPath_;
  int listenFd_ = -1, controlFd_ = -1, connFd_ = -1;
  int64_t heardAt_ = 0;  // when the host last sent something (the machine's clock)
  std::vector<uint8_t> pending_, outgoing_, readBuffer_;
  size_t unlogged_ = 0;  // the last bytes of pending_, not in the log yet
  bool tookAll_ = false;  // the last read took all the host had sent
  ReceiveLog& received_;
  uint32_t deferredTag_ = 0;  // a job's tag waiting for earlier bytes to be taken
  uint32_t trickle_ = 0;
  uid_t servedUser_;
  bool trickleStarted_ = false;
  sim::ControlClients controls_;
  DWORD trickleTick_ = 0;
  uint64_t trickleAllowance_ = 0;
  std::string statePath_;
  uint32_t productId_ = 0;
  uint64_t savedChanges_ = 0;
  bool stateSaveFailed_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  Options o;
  // The job settings go by qvprint's names, which it passes on.
  const qv::picture::NamedSetting<qv::picture::QualityCode>* quality = nullptr;
  const qv::picture::NamedSetting<uint32_t>* media = nullptr;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
    uint64_t n = 0;
    if (a == "--help" && o.control.empty()) {
      usage(stdout);
      return 0;
    }
    if (a == "ctl") {
      for (++i; i < argc; ++i) o.control.push_back(argv[i]);
      if (o.control.empty()) break;
    } else if (a == "--model" && v) {
      o.model = argv[++i];
    } else if (a == "--port" && v) {
      o.port = argv[++i];
    } else if (a == "--quality" && v && (quality = qv::picture::findSetting(qv::picture::kQualities, v))) {
      o.job.quality = quality->value, ++i;
    } else if (a == "--media" && v && (media = qv::picture::findSetting(qv::picture::kMediaTypes, v))) {
      o.job.mediaType = media->value, ++i;
    } else if (a == "--inkset" && v) {
      o.inkset = argv[++i];
    } else if (a == "--paper" && v) {
      o.paper = argv[++i];
    } else if (a == "--draw") {
      o.draw = true;
    } else if (a == "--keep-received") {
      o.keepReceived = true;
    } else if (a == "--unplugged") {
      o.unplugged = true;
    } else if (a == "--trickle" && v && number(v, UINT32_MAX, &n)) {
      o.trickle = static_cast<uint32_t>(n), ++i;
    } else if (a == "--serve-user" && v && number(v, UINT32_MAX - 1, &n)) {
      o.servedUser = static_cast<uid_t>(n), ++i;
    } else if (a == "--at" && v && i + 2 < argc && number(v, UINT64_MAX, &n)) {
      o.plans.emplace_back(n, argv[i + 2]);
      i += 2;
    } else {
      std::fprintf(stderr, "qvprinter: bad or incomplete option '%s'\n", a.c_str());
      usage();
      return 2;
    }
  }
  if (o.port.empty()) {
    usage();
    return 2;
  }
  if (!o.control.empty()) return runControl(o);
  if (o.control.empty() && o.model.empty()) {
    usage();
    return 2;
  }
  const qv::ModelDescriptor* model = qv::findModel(o.model);
  if (!model) {
    std::fprintf(stderr, "qvprinter: unknown model '%s'\n", o.model.c_str());
    return 2;
  }
  for (const auto& [at, command] : o.plans) {
    if (const std::string why = sim::PrinterState::refusal(command); !why.empty()) {
      std::fprintf(stderr, "qvprinter: --at %llu %s: %s\n", static_cast<unsigned long long>(at), command.c_str(),
                   why.c_str());
      return 2;
    }
  }
  o.job.model = model;
  // Its status answers reach the rendering library before every page.
  o.job.answeringPrinter = true;
  if (!o.inkset.empty()) {
    uint32_t code = 0;
    while (code < 4 && qv::picture::inksetName(*model, code) != o.inkset) ++code;
    if (code == 4) {
      std::fprintf(stderr, "qvprinter: unknown inkset '%s' for model %s\n", o.inkset.c_str(), o.model.c_str());
      return 2;
    }
    o.job.inkset = code;
  }
  // The sheet the pages are drawn on, as qvprint's --paper names it.
  const qv::picture::PaperSize* paper = &qv::picture::letterPaper();
  if (!o.paper.empty() && (paper = qv::picture::findPaper(*model, o.paper)) == nullptr) {
    std::fprintf(stderr, "qvprinter: unknown paper '%s' for model %s\n", o.paper.c_str(), o.model.c_str());
    return 2;
  }
  o.job.page = qv::picture::sheetPage(qv::picture::renderDpi(*model, o.job.quality), paper->width, paper->height);

  const std::u16string port = qv::platform::utf8ToUtf16(o.port);
  const auto socketPath = sp::printerSocketPath(port);
  const auto controlPath = sp::printerControlSocketPath(port);
  const auto folder = sp::printedFolder(port);
  const auto ready = sp::printerReadyPath(port);
  if (!socketPath || !controlPath || !folder || !ready) {
    std::fprintf(stderr, "qvprinter: cannot make the machine's run/ or printed/ folders\n");
    return 1;
  }

  // A second printer on the port would take the host's connection from the first.
  if (DWORD holder = 0; !sp::claimHost(*ready, &holder)) {
    if (holder)
      std::fprintf(stderr, "qvprinter: port %s already has a printer (pid %u)\n", o.port.c_str(), holder);
    else
      std::fprintf(stderr, "qvprinter: cannot claim port %s (%s.lock)\n", o.port.c_str(), ready->c_str());
    return 1;
  }

  struct sigaction sa {};
  sa.sa_handler = onSignal;
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
  signal(SIGPIPE, SIG_IGN);

  ReceiveLog received(*folder + "/received.bin", o.keepReceived);
  if (!received.good()) {
    std::fprintf(stderr, "qvprinter: cannot write %s/received.bin\n", folder->c_str());
    return 1;
  }
  FileJobOutput output(*folder, o.job, received, o.draw);
  const uint32_t productId = qv::uiRules(model->id).deviceId;
  sim::PrinterState state({productId, qv::decode::ejectCommandOf(*model)}, output);
  // A printer that was set up stays set up: it starts from what it kept.
  const std::string statePath = *folder + "/" + kStateFile;
  if (const std::string why = sim::loadStateFile(statePath, productId, state.attributes()); !why.empty())
    std::fprintf(stderr, "qvprinter: starts as a fresh printer, its kept state unreadable: %s\n", why.c_str());
  for (auto& [at, command] : o.plans) state.planAt(at, command);
  PrinterHost host(o, state, output, *socketPath, *controlPath, received);
  host.keepStateIn(statePath, productId);
  if (!host.listen(!o.unplugged)) {
    std::fprintf(stderr, "qvprinter: cannot listen on %s\n", socketPath->c_str());
    return 1;
  }
  {
    std::ofstream out(*ready + ".tmp");
    out << getpid() << "\n";
  }
  std::rename((*ready + ".tmp").c_str(), ready->c_str());
  host.run();
  host.finish();
  ::unlink(socketPath->c_str());
  ::unlink(controlPath->c_str());
  ::unlink(ready->c_str());
  return 0;
}
