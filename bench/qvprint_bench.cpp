// qvprint end to end against the imaging core alone, on the same full-page
// image and settings (plain paper; model kd at Normal in CMYK, model rh at
// Normal and at Best in its seven inks), in one run.
//
// The inputs are made at start-up in a temporary folder: a 5100 x 6600
// photo-like picture (a Letter sheet at 600 dpi, every row inked) as an
// 8-bit PPM, a 16-bit PPM (twice the file for the same page) and a PNG.
//
// A shared machine's speed swings by up to twice over tens of seconds, so no
// ratio divides one case's time by another's taken earlier: each case that
// is measured against the core prints the core's page of its model and
// quality in this process in turn with its own runs (core, it, core, it,
// ..., as many of each), and "x_core" is the median of the pairs' ratios,
// "x_core_min" its fastest run over the fastest core page, with each side's
// times beside them ("core_ms", "core_min_ms", "<it>_min_ms"). A busy
// machine only slows runs down, so of the two "x_core_min" holds steadier.
//
//   BM_CoreOnly/<model>_<quality>
//                  the page's scan lines, made beforehand and held in
//                  memory, through the core deliverable's exports into a
//                  counting callback: the floor qvprint cannot go below on
//                  that model and quality
//   BM_Qvprint/<model>_<road>_<input>[_<paper>[_<quality>]]
//                  the qvprint program in a child process, from the file to
//                  a job file with -o: "direct" the core's exports
//                  (--direct), "road" the default road (framework host,
//                  rendering library, spool job, the spool file copied to
//                  -o). "x_core" its wall time over the core's on the model
//                  and quality, on Letter (the targets: 1.10 for PPM, 1.20
//                  for PNG, on kd and rh), "x_direct" the road's "x_core"
//                  over the direct run's of the same input, and
//                  "peak_rss_MB" the whole process's resident high-water
//                  mark (the target: 64 MB on a Letter page at 600 dpi and
//                  a Legal page at 1200 dpi where a model prints it);
//                  "cpu_s" its processor time, every thread, and
//                  "cpu_x_core" the median pair's ratio of that to the
//                  core's processor time, for a machine too busy for the
//                  wall times to compare. A Legal case has no core page.
//
//   BM_QvprintCores/<model>_<input>[_<quality>]
//                  what every core brings: each run a triple, taken in
//                  turn, of the core's page in this process pinned to one
//                  core (its own threads on that core too), qvprint's
//                  default road (-o a file) pinned to that core, and
//                  qvprint on every core. "pinned_x_core" the median
//                  triple's pinned qvprint over the pinned core (the
//                  target: 1.05), "cores_x_pinned" the median triple's
//                  every-core qvprint over the pinned one (the target:
//                  0.45), each run's times beside them ("core_ms",
//                  "pinned_ms", "cores_ms", medians), "cores" the cores
//                  this process may use and "peak_rss_MB" the every-core
//                  run's resident high-water mark (the target: 64 MB)
//
//   BM_ReadImage/<input>
//                  the input's rows read and decoded on one thread, as
//                  qvprint's reading thread reads them: "x_core" its wall
//                  time over the kd Normal core's, below 1 when the reading
//                  keeps up with the core
//
// A case whose model qvprint does not print is skipped with its message.
//
//   BM_SpoolerAndPrinter20Pages
//                  a 20-page kd job printed by qvprint (no -o) through a
//                  qvspooler and a qvprinter started beforehand as processes
//                  of their own: each one's peak RSS ("spooler_peak_rss_MB",
//                  "printer_peak_rss_MB"; the target: 64 MB each) and
//                  processor time per page over the core's processor time
//                  on a kd Normal page, printed before each run
//                  ("spooler_cpu_x_core", "printer_cpu_x_core", the median
//                  run's; the target: 0.1; "core_cpu_ms" the core's page),
//                  the printer as it runs by default (its verdict, no
//                  pictures drawn). Each host's
//                  processor time (user and system, every thread) is read
//                  from /proc over the job alone, from qvprint's start to
//                  the printer's verdict, its start and end left out. A
//                  run's figure swings with what the kernel pays for fresh
//                  page-cache pages, so each iteration prints the job
//                  kRuns times on fresh hosts and the counters are the
//                  median run's; "..._max" the highest.
//                  "printer_written_MB_per_page": what the printer wrote
//                  per page (its files and its answers), which does not
//                  swing
//
//   BM_PrinterReadsAPage/<held|from_file>
//                  what the printer spends on its verdict of one kd page
//                  (every unit read and checked, no dot placed), on the
//                  core's command stream held in memory, or read back from
//                  a file a piece at a time as the printer reads its
//                  job-N.prn: its processor time per page over the core's
//                  ("cpu_x_core", the median pair's; "core_cpu_ms"), the
//                  printer's share of the 0.1 above without the sockets and
//                  copies
//
//   BM_OnePageAsAPersonPrintsIt
//                  one kd page as a person prints it: qvprint without -o,
//                  which starts the spooler and the drawing printer, waits
//                  for the printer's verdict and stops them. "wall_s" its
//                  wall time, "cpu_s" the processor time of qvprint and the
//                  hosts it started, and "wall_beyond_cpu_s" the first less
//                  the second (the target: at most 1 s on an idle machine;
//                  a busy one stretches the wall time, not the processor's)
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core_library.h"
#include "decode/decoder.h"
#include "core_print_job.h"
#include "image_reader.h"
#include "page_canvas.h"
#include "platform/machine/port_kinds.h"
#include "platform/machine/test_machine.h"
#include "models/model.h"
#include "picture/inksets.h"
#include "picture/job_settings.h"
#include "picture/page_geometry.h"
#include "picture/png_writer.h"
#include "picture/preview.h"
#include "bench_pairs.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace qv::qvprint;
using qv::bench::Clock;
using qv::bench::Pairs;
using qv::bench::Times;

constexpr uint32_t kWidth = 5100, kHeight = 6600;

uint32_t hash(uint32_t a, uint32_t b) {
  uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 13;
  return h;
}

// Smooth colour fields with grain: nothing is white, so every line goes to the core.
void pictureRow(uint32_t y, std::vector<uint16_t>& row) {
  for (uint32_t x = 0; x < kWidth; ++x) {
    const double u = double(x) / kWidth, v = double(y) / kHeight;
    const double du = u - 0.5, dv = v - 0.5, shade = 1.0 - 0.9 * (du * du + dv * dv);
    const int grain = static_cast<int>(hash(x, y) % 25) - 12;
    const double c[3] = {128 + 110 * std::sin(5.1 * u + 2.3 * v) * shade,
                         120 + 100 * std::cos(3.7 * u - 4.1 * v + 0.7) * shade,
                         110 + 120 * std::sin(15.4 * u * v + 1.3) * shade};
    for (int k = 0; k < 3; ++k)
      row[3 * x + k] = static_cast<uint16_t>(std::clamp(static_cast<int>(c[k] * 257) + grain * 257, 0, 65535));
  }
}

struct Inputs {
  std::string dir, ppm8, ppm16, png;
  std::vector<std::vector<uint8_t>> lines;  // the page's scan lines, as qvprint sends them
};

bool writePng(const std::string& path) {
  qv::picture::RgbImage image{kWidth, kHeight, std::vector<uint8_t>(size_t{kWidth} * kHeight * 3)};
  std::vector<uint16_t> row(size_t{kWidth} * 3);
  for (uint32_t y = 0; y < kHeight; ++y) {
    pictureRow(y, row);
    uint8_t* out = image.pixels.data() + size_t{y} * kWidth * 3;
    for (size_t i = 0; i < row.size(); ++i) out[i] = static_cast<uint8_t>(row[i] >> 8);
  }
  return static_cast<bool>(qv::picture::writePngFile(image, path));
}

bool writePpms(const std::string& ppm8, const std::string& ppm16) {
  std::FILE* a = std::fopen(ppm8.c_str(), "wb");
  std::FILE* b = std::fopen(ppm16.c_str(), "wb");
  if (!a || !b) return false;
  std::fprintf(a, "P6\n%u %u\n255\n", kWidth, kHeight);
  std::fprintf(b, "P6\n%u %u\n65535\n", kWidth, kHeight);
  std::vector<uint16_t> row(size_t{kWidth} * 3);
  std::vector<uint8_t> narrow(row.size()), wide(row.size() * 2);
  for (uint32_t y = 0; y < kHeight; ++y) {
    pictureRow(y, row);
    for (size_t i = 0; i < row.size(); ++i) {
      narrow[i] = static_cast<uint8_t>(row[i] >> 8);
      wide[2 * i] = static_cast<uint8_t>(row[i] >> 8);
      wide[2 * i + 1] = static_cast<uint8_t>(row[i]);
    }
    std::fwrite(narrow.data(), 1, narrow.size(), a);
    std::fwrite(wide.data(), 1, wide.size(), b);
  }
  return std::fclose(a) == 0 && std::fclose(b) == 0;
}

const qv::picture::PageGeometry kPage = qv::picture::letterPage(600);

Inputs& inputs() {
  static Inputs in = [] {
    Inputs i;
    i.dir = (fs::temp_directory_path() / ("qvprint-bench-" + std::to_string(::getpid()))).string();
    fs::create_directories(i.dir);
    i.ppm8 = i.dir + "/page8.ppm";
    i.ppm16 = i.dir + "/page16.ppm";
    i.png = i.dir + "/page.png";
    if (!writePpms(i.ppm8, i.ppm16) || !writePng(i.png)) std::abort();
    auto source = openImageFile(i.ppm8);
    if (!source) std::abort();
    PageCanvas canvas(**source, kPage.printableWidth, kPage.printableHeight);
    i.lines.resize(canvas.height(), std::vector<uint8_t>(size_t{canvas.width()} * 3));
    for (uint32_t y = 0; y < canvas.height(); ++y)
      if (!canvas.render(y, i.lines[y].data())) std::abort();
    return i;
  }();
  return in;
}

struct Cleanup {
  ~Cleanup() {
    std::error_code ec;
    fs::remove_all(fs::temp_directory_path() / ("qvprint-bench-" + std::to_string(::getpid())), ec);
  }
} gCleanup;

DWORD countBytes(void* context, const BYTE*, DWORD length) {
  *static_cast<uint64_t*>(context) += length;
  return length;
}

DWORD keepBytes(void* context, const BYTE* data, DWORD length) {
  auto& kept = *static_cast<std::vector<uint8_t>*>(context);
  kept.insert(kept.end(), data, data + length);
  return length;
}

// A page on the core alone, by qvprint's names of its settings.
struct CoreCase {
  const char* model;
  const char* quality;
  const char* inkset;
};
const CoreCase kKdNormal{"kd", "normal", "cmyk"};

// What the case's settings come to for the core, as qvprint makes them.
struct CoreSetup {
  JobSettings settings;
  qv::picture::PageGeometry page;
};

std::optional<CoreSetup> coreSetup(const CoreCase& c, std::string* error) {
  const qv::ModelDescriptor* model = qv::findModel(c.model);
  const auto* quality = qv::picture::findSetting(qv::picture::kQualities, c.quality);
  uint32_t inkset = 0;
  while (model && inkset < 4 && qv::picture::inksetName(*model, inkset) != c.inkset) ++inkset;
  if (!model || !quality || inkset == 4) {
    *error = "no model " + std::string(c.model) + " with quality " + c.quality + " and inkset " + c.inkset;
    return std::nullopt;
  }
  return CoreSetup{{quality->value, 1, inkset, driverDirectory() + "/qv" + std::string(model->prefix) + "clr1.dll"},
                   qv::picture::letterPage(qv::picture::renderDpi(*model, quality->value))};
}

// The page's scan lines through the core's exports into `write`; false when the core refused it.
bool printPage(const CoreExports& core, const CoreSetup& setup, const std::vector<std::vector<uint8_t>>& lines,
               OUTPUT_WRITE_FN write, void* context) {
  CorePrintJob job(core, write, context);
  bool ok = job.startDoc(setup.settings) && job.startPage(setup.page);
  for (const std::vector<uint8_t>& line : lines)
    ok = ok && job.sendScanLine(line.data(), static_cast<uint32_t>(line.size()));
  return ok && job.endDoc();
}

// The scan lines of the picture on `page`, as qvprint scales it.
bool makeLines(const Inputs& in, const qv::picture::PageGeometry& page, std::vector<std::vector<uint8_t>>* lines) {
  auto source = openImageFile(in.ppm8);
  if (!source) return false;
  PageCanvas canvas(**source, page.printableWidth, page.printableHeight);
  lines->assign(canvas.height(), std::vector<uint8_t>(size_t{canvas.width()} * 3));
  for (uint32_t y = 0; y < canvas.height(); ++y)
    if (!canvas.render(y, (*lines)[y].data())) return false;
  return true;
}

// The page's scan lines for the core: the held ones, or another page's (a
// finer grid), made once and held for the rest of the run; nothing when they
// cannot be made.
const std::vector<std::vector<uint8_t>>* linesFor(const qv::picture::PageGeometry& page) {
  Inputs& in = inputs();
  if (page.printableWidth == kPage.printableWidth && page.printableHeight == kPage.printableHeight) return &in.lines;
  static std::map<std::pair<uint32_t, uint32_t>, std::vector<std::vector<uint8_t>>> made;
  const auto size = std::make_pair(page.printableWidth, page.printableHeight);
  auto it = made.find(size);
  if (it == made.end()) {
    std::vector<std::vector<uint8_t>> lines;
    if (!makeLines(in, page, &lines)) return nullptr;
    it = made.emplace(size, std::move(lines)).first;
  }
  return &it->second;
}

// The model's core deliverable, or nothing with the benchmark skipped saying why.
std::unique_ptr<CoreLibrary> loadCore(benchmark::State& state, const std::string& model) {
  auto core = CoreLibrary::load(corePathFor(model), qv::findModel(model)->coreRecord);
  if (core) return std::move(*core);
  state.SkipWithError(core.error().c_str());
  return nullptr;
}

// Wall and processor time of one run of something measured.

// A Letter page of a model and quality on the core alone, in this process,
// ready to be printed again and again: the floor qvprint cannot go below.
class CorePage {
 public:
  // Nothing, with the benchmark skipped saying why, when the page cannot be printed.
  static std::unique_ptr<CorePage> open(benchmark::State& state, const CoreCase& c) {
    std::string error;
    std::optional<CoreSetup> setup = coreSetup(c, &error);
    if (!setup) {
      state.SkipWithError(error.c_str());
      return nullptr;
    }
    std::unique_ptr<CoreLibrary> core = loadCore(state, c.model);
    if (!core) return nullptr;
    const std::vector<std::vector<uint8_t>>* lines = linesFor(setup->page);
    if (!lines) {
      state.SkipWithError("cannot make the page's scan lines");
      return nullptr;
    }
    return std::unique_ptr<CorePage>(new CorePage(std::move(*setup), std::move(core), *lines));
  }

  // One page into a counting callback, timed; nothing, with the benchmark
  // skipped, when the core refused it.
  std::optional<Times> print(benchmark::State& state, uint64_t* bytes) const {
    return print(state, &countBytes, bytes);
  }
  // A pair's core page, outside the measured case's own timing.
  std::optional<Times> printBeside(benchmark::State& state, uint64_t* bytes) const {
    state.PauseTiming();
    const std::optional<Times> t = print(state, bytes);
    state.ResumeTiming();
    return t;
  }
  // The same into `write`.
  std::optional<Times> print(benchmark::State& state, OUTPUT_WRITE_FN write, void* context) const {
    const Clock clock;
    const bool ok = printPage(core_->exports(), setup_, lines_, write, context);
    const Times t = clock.elapsed();
    if (ok) return t;
    state.SkipWithError("the core refused the page");
    return std::nullopt;
  }

 private:
  CorePage(CoreSetup setup, std::unique_ptr<CoreLibrary> core, const std::vector<std::vector<uint8_t>>& lines)
      : setup_(std::move(setup)), core_(std::move(core)), lines_(lines) {}
  CoreSetup setup_;
  std::unique_ptr<CoreLibrary> core_;
  const std::vector<std::vector<uint8_t>>& lines_;
};


void BM_CoreOnly(benchmark::State& state, CoreCase c) {
  qv::platform::ScopedMachine machine;
  const std::unique_ptr<CorePage> page = CorePage::open(state, c);
  if (!page) return;
  uint64_t bytes = 0;
  double cpuSeconds = 0;
  for (auto _ : state) {
    const std::optional<Times> t = page->print(state, &bytes);
    if (!t) return;
    cpuSeconds += t->cpu;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["cpu_ms_per_page"] = 1000.0 * cpuSeconds / n;
  state.counters["out_bytes"] = double(bytes) / n;
}

void BM_PrinterReadsAPage(benchmark::State& state, bool fromFile) {
  Inputs& in = inputs();
  qv::platform::ScopedMachine machine;
  const std::unique_ptr<CorePage> page = CorePage::open(state, kKdNormal);
  if (!page) return;
  std::vector<uint8_t> stream;
  if (!page->print(state, &keepBytes, &stream)) return;
  // The settings the printer decodes a qvprint job of these options with.
  qv::picture::PreviewRequest request;
  request.model = &qv::model(qv::ModelId::kd);
  request.page = kPage;
  qv::decode::DecodeSettings decode = qv::picture::decodeSettingsFor(request);
  decode.placeDots = false;
  const std::string file = in.dir + "/page.prn";
  if (fromFile) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(stream.data()), static_cast<std::streamsize>(stream.size()));
    if (!out.flush()) {
      state.SkipWithError(("cannot write " + file).c_str());
      return;
    }
  }
  Pairs pairs;
  uint64_t coreBytes = 0;
  for (auto _ : state) {
    const std::optional<Times> core = page->printBeside(state, &coreBytes);
    if (!core) return;
    const Clock clock;
    size_t pages = 0;
    const qv::decode::PageSink count = [&](qv::decode::DecodedPage&) {
      ++pages;
      return true;
    };
    const qv::decode::DecodeResult r = fromFile ? qv::decode::decodeFilePages(file, decode, count)
                                                : qv::decode::decodeStreamPages(stream, decode, count);
    const double cpu = clock.elapsed().cpu;
    if (!r || pages != 1) {
      state.SkipWithError(("the printer could not read the page: " + r.error.message).c_str());
      return;
    }
    pairs.add(*core, Times{0, cpu});
  }
  state.counters["cpu_ms_per_page"] = 1000.0 * Pairs::mean(pairs.it, &Times::cpu);
  state.counters["cpu_x_core"] = pairs.ratio(&Times::cpu);
  state.counters["core_cpu_ms"] = 1000.0 * Pairs::mean(pairs.core, &Times::cpu);
  state.counters["stream_bytes"] = double(stream.size());
}

// The application's reading side alone: every row of the input read and
// decoded on one thread, as qvprint's reading thread does, against the kd
// Normal core's wall time ("x_core"): under 1 it keeps up with the core.
void BM_ReadImage(benchmark::State& state, std::string Inputs::*file) {
  Inputs& in = inputs();
  qv::platform::ScopedMachine machine;
  const std::unique_ptr<CorePage> page = CorePage::open(state, kKdNormal);
  if (!page) return;
  std::vector<uint8_t> row;
  Pairs pairs;
  uint64_t coreBytes = 0;
  for (auto _ : state) {
    const std::optional<Times> core = page->printBeside(state, &coreBytes);
    if (!core) return;
    const Clock clock;
    auto source = openImageFile(in.*file);
    if (!source) {
      state.SkipWithError(source.error().c_str());
      return;
    }
    row.resize(size_t{(*source)->width()} * 3);
    for (uint32_t y = 0; y < (*source)->height(); ++y)
      if (Status s = (*source)->readRow(row.data()); !s) {
        state.SkipWithError(s.error().c_str());
        return;
      }
    pairs.add(*core, Times{clock.elapsed().wall, 0});
  }
  pairs.wallCounters(state, "read");
}

// One qvprint run in a child process: its wall time, exit status and peak RSS.
//
// The peak comes from /usr/bin/time, which forks qvprint from its own small
// process: a child spawned straight from this one would inherit this
// process's high-water mark (the held scan lines) across its exec.
struct ChildRun {
  double seconds = 0;
  double cpuSeconds = -1;  // user and system, every thread
  int status = -1;
  long maxRssKb = -1;
};

constexpr const char* kTimeProgram = "/usr/bin/time";

struct Case {
  const char* model;
  bool direct;
  std::string Inputs::*file;
  const char* paper;
  const char* quality;
  const char* inkset = "cmyk";  // an ink set the model's cartridges take
};

ChildRun runQvprintProcess(const Case& c, const std::string& image, const std::string& output,
                           const std::string& machineRoot, const std::string& rssFile, const std::string& errFile) {
  const bool withTime = ::access(kTimeProgram, X_OK) == 0;
  std::vector<std::string> args;
  if (withTime) args = {kTimeProgram, "-f", "%M %U %S", "-o", rssFile};
  args.insert(args.end(),
              {QV_QVPRINT_EXE, "--model", c.model, "--quality", c.quality, "--media", "plain", "--inkset", c.inkset});
  // The direct road prints Letter only, and says so.
  if (c.direct)
    args.emplace_back("--direct");
  else
    args.insert(args.end(), {"--paper", c.paper});
  args.insert(args.end(), {image, "-o", output});
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (std::string(*e).rfind("QV_MACHINE=", 0) != 0) env.emplace_back(*e);
  env.push_back("QV_MACHINE=" + machineRoot);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ChildRun r;
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0 || ::waitpid(pid, &r.status, 0) != pid) return r;
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (withTime) {
    std::ifstream in(rssFile);
    double user = 0, system = 0;
    if (in >> r.maxRssKb >> user >> system) r.cpuSeconds = user + system;
  }
  return r;
}

// The direct road's "x_core", by model, paper, quality and input, for the road's "x_direct".
std::map<std::string, double> gDirectXCore;

double found(const std::map<std::string, double>& m, const std::string& key) {
  const auto it = m.find(key);
  return it == m.end() ? 0.0 : it->second;
}

std::string firstLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

void BM_Qvprint(benchmark::State& state, Case c) {
  Inputs& in = inputs();
  qv::platform::ScopedMachine machine;
  const std::string output = in.dir + "/job.prn", errors = in.dir + "/qvprint.err";
  const std::string image = in.*c.file;
  // The core alone is timed on Letter only.
  const bool letter = std::string(c.paper) == "letter";
  std::unique_ptr<CorePage> page;
  if (letter && !(page = CorePage::open(state, CoreCase{c.model, c.quality, c.inkset}))) return;
  // One run first, untimed: the printer is added to the machine on first use.
  const ChildRun first = runQvprintProcess(c, image, output, machine.root(), in.dir + "/rss.txt", errors);
  if (!WIFEXITED(first.status) || WEXITSTATUS(first.status) != 0) {
    state.SkipWithError(("qvprint failed: " + firstLine(errors)).c_str());
    return;
  }
  Pairs pairs;
  uint64_t coreBytes = 0;
  long peakKb = first.maxRssKb;
  for (auto _ : state) {
    const std::optional<Times> core = page ? page->printBeside(state, &coreBytes) : Times{};
    if (!core) return;
    const ChildRun r = runQvprintProcess(c, image, output, machine.root(), in.dir + "/rss.txt", errors);
    if (!WIFEXITED(r.status) || WEXITSTATUS(r.status) != 0) {
      state.SkipWithError(("qvprint failed: " + firstLine(errors)).c_str());
      return;
    }
    pairs.add(*core, Times{r.seconds, r.cpuSeconds});
    peakKb = std::max(peakKb, r.maxRssKb);
    state.SetIterationTime(r.seconds);
  }
  if (peakKb >= 0) state.counters["peak_rss_MB"] = double(peakKb) / 1024.0;
  state.counters["input_MB"] = double(fs::file_size(image)) / (1024.0 * 1024.0);
  // Processor time is stretched by a busy machine too, if less: it is read
  // beside the wall time, by pairs alike.
  if (first.cpuSeconds >= 0) state.counters["cpu_s"] = Pairs::mean(pairs.it, &Times::cpu);
  if (page) {
    pairs.wallCounters(state, "qvprint");
    if (first.cpuSeconds >= 0) state.counters["cpu_x_core"] = pairs.ratio(&Times::cpu);
    // The road against the direct run of the same input, through the core
    // each was paired with: two runs of cases apart saw different machines.
    const std::string key = std::string(c.model) + c.paper + c.quality + image;
    const double xCore = pairs.ratio(&Times::wall);
    if (c.direct)
      gDirectXCore[key] = xCore;
    else if (const double direct = found(gDirectXCore, key); direct > 0)
      state.counters["x_direct"] = xCore / direct;
  }
  state.counters["out_bytes"] = double(fs::file_size(output));
}

// The calling thread held to one of the cores it may use, and what threads
// and children it starts after; the cores it had come back at the end.
class PinnedToOneCore {
 public:
  PinnedToOneCore() {
    CPU_ZERO(&saved_);
    if (::sched_getaffinity(0, sizeof saved_, &saved_) != 0) return;
    int last = -1;
    for (int c = 0; c < CPU_SETSIZE; ++c)
      if (CPU_ISSET(c, &saved_)) last = c;
    if (last < 0) return;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(last, &one);
    pinned_ = ::sched_setaffinity(0, sizeof one, &one) == 0;
  }
  ~PinnedToOneCore() {
    if (pinned_) ::sched_setaffinity(0, sizeof saved_, &saved_);
  }
  PinnedToOneCore(const PinnedToOneCore&) = delete;
  PinnedToOneCore& operator=(const PinnedToOneCore&) = delete;
  bool pinned() const { return pinned_; }

 private:
  cpu_set_t saved_;
  bool pinned_ = false;
};

int coresAvailable() {
  cpu_set_t set;
  CPU_ZERO(&set);
  return ::sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 0;
}

void BM_QvprintCores(benchmark::State& state, Case c) {
  Inputs& in = inputs();
  qv::platform::ScopedMachine machine;
  const std::string output = in.dir + "/job.prn", errors = in.dir + "/qvprint.err";
  const std::string image = in.*c.file;
  const std::unique_ptr<CorePage> page = CorePage::open(state, CoreCase{c.model, c.quality, c.inkset});
  if (!page) return;
  auto qvprint = [&](ChildRun* r) {
    *r = runQvprintProcess(c, image, output, machine.root(), in.dir + "/rss.txt", errors);
    if (WIFEXITED(r->status) && WEXITSTATUS(r->status) == 0) return true;
    state.SkipWithError(("qvprint failed: " + firstLine(errors)).c_str());
    return false;
  };
  // One run first, untimed: the printer is added to the machine on first use.
  ChildRun first;
  if (!qvprint(&first)) return;
  std::vector<double> core, pinned, cores, pinnedXCore, coresXPinned;
  long peakKb = -1;
  uint64_t bytes = 0;
  for (auto _ : state) {
    ChildRun alone, all;
    {
      const PinnedToOneCore pin;
      if (!pin.pinned()) {
        state.SkipWithError("cannot hold this process to one core");
        return;
      }
      const std::optional<Times> t = page->print(state, &bytes);
      if (!t || !qvprint(&alone)) return;
      core.push_back(t->wall);
    }
    if (!qvprint(&all)) return;
    pinned.push_back(alone.seconds);
    cores.push_back(all.seconds);
    pinnedXCore.push_back(alone.seconds / core.back());
    coresXPinned.push_back(all.seconds / alone.seconds);
    peakKb = std::max(peakKb, all.maxRssKb);
    state.SetIterationTime(all.seconds);
  }
  using qv::bench::median;
  state.counters["pinned_x_core"] = median(pinnedXCore);
  state.counters["cores_x_pinned"] = median(coresXPinned);
  state.counters["core_ms"] = 1000.0 * median(core);
  state.counters["pinned_ms"] = 1000.0 * median(pinned);
  state.counters["cores_ms"] = 1000.0 * median(cores);
  state.counters["cores"] = coresAvailable();
  if (peakKb >= 0) state.counters["peak_rss_MB"] = double(peakKb) / 1024.0;
}

// A program started under /usr/bin/time, which reports its peak RSS and CPU
// when it ends.
struct TimedProcess {
  pid_t timePid = -1;
  std::string report;
};

std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> p;
  for (std::string& s : strings) p.push_back(s.data());
  p.push_back(nullptr);
  return p;
}

std::vector<std::string> environmentFor(const std::string& machineRoot) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (std::string(*e).rfind("QV_MACHINE=", 0) != 0) env.emplace_back(*e);
  env.push_back("QV_MACHINE=" + machineRoot);
  return env;
}

pid_t spawnQuiet(std::vector<std::string> args, const std::string& machineRoot, const std::string& errFile) {
  std::vector<std::string> env = environmentFor(machineRoot);
  std::vector<char*> argv = pointers(args), envp = pointers(env);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return spawned == 0 ? pid : -1;
}

TimedProcess startTimed(const std::string& program, std::vector<std::string> args, const std::string& machineRoot,
                        const std::string& report, const std::string& errFile) {
  std::vector<std::string> all{kTimeProgram, "-f", "%M %U %S", "-o", report, program};
  all.insert(all.end(), args.begin(), args.end());
  return {spawnQuiet(all, machineRoot, errFile), report};
}

// The pid a host wrote into its ready file, once it has.
pid_t readyPid(const std::string& file, std::chrono::seconds deadline) {
  const auto until = std::chrono::steady_clock::now() + deadline;
  while (std::chrono::steady_clock::now() < until) {
    std::ifstream in(file);
    long pid = 0;
    if (in >> pid && pid > 0) return static_cast<pid_t>(pid);
    ::usleep(20000);
  }
  return -1;
}

struct HostFigures {
  long maxRssKb = -1;
  double cpuSeconds = -1;
};

// A process's processor time so far, every thread, from /proc; -1 when it
// cannot be read.
double processCpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  std::getline(in, stat);
  // The command's name, in parentheses, may hold spaces: count from after it.
  const size_t close = stat.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(stat.substr(close + 2));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  // Fields 3 (state) to 13, then utime and stime.
  for (int i = 3; i <= 13 && fields >> field; ++i) {
  }
  if (!(fields >> utime >> stime)) return -1;
  return double(utime + stime) / double(::sysconf(_SC_CLK_TCK));
}

// What a process has written so far (write calls of every kind, files and
// sockets alike), from /proc; -1 when it cannot be read.
double processWrittenBytes(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/io");
  std::string key;
  unsigned long long value = 0;
  while (in >> key >> value)
    if (key == "wchar:") return double(value);
  return -1;
}

HostFigures stopTimed(const TimedProcess& p, pid_t host) {
  if (host > 0) ::kill(host, SIGTERM);
  int status = 0;
  if (p.timePid > 0) ::waitpid(p.timePid, &status, 0);
  HostFigures f;
  std::ifstream in(p.report);
  double user = 0, system = 0;
  if (in >> f.maxRssKb >> user >> system) f.cpuSeconds = user + system;
  return f;
}

void BM_SpoolerAndPrinter20Pages(benchmark::State& state) {
  constexpr int kPages = 20;
  Inputs& in = inputs();
  qv::platform::ScopedMachine machine;
  const std::string root = machine.root(), errors = in.dir + "/hosts.err";
  if (::access(kTimeProgram, X_OK) != 0) {
    state.SkipWithError("no /usr/bin/time to measure the hosts with");
    return;
  }
  // The printer is added to the machine on first use; the hosts then find
  // it and its port.
  const std::string warmOutput = in.dir + "/warm.prn";
  const Case warm{"kd", false, &Inputs::ppm8, "letter", "normal"};
  const ChildRun first = runQvprintProcess(warm, in.ppm8, warmOutput, root, in.dir + "/rss.txt", errors);
  if (!WIFEXITED(first.status) || WEXITSTATUS(first.status) != 0) {
    state.SkipWithError(("qvprint failed: " + firstLine(errors)).c_str());
    return;
  }
  const std::string bin = fs::path(QV_QVPRINT_EXE).parent_path().string();
  const std::optional<std::string> printerReady = qv::platform::spooler::printerReadyPath(u"USB001");
  const std::optional<std::string> spoolerReady = qv::platform::spooler::spoolerReadyPath();
  const std::optional<std::string> printed = qv::platform::spooler::printedFolder(u"USB001");
  if (!printerReady || !spoolerReady || !printed) {
    state.SkipWithError("no run/ or printed/ folder on the machine");
    return;
  }
  const std::unique_ptr<CorePage> page = CorePage::open(state, kKdNormal);
  if (!page) return;
  uint64_t coreBytes = 0;
  constexpr int kRuns = 3;
  for (auto _ : state) {
    std::vector<double> printerCpu, spoolerCpu, printerWritten;
    Pairs spoolerPairs, printerPairs;
    long printerKb = 0, spoolerKb = 0;
    for (int run = 0; run < kRuns; ++run) {
      // A core page before each run, the job's pages measured against it.
      const std::optional<Times> core = page->printBeside(state, &coreBytes);
      if (!core) return;
      // Each run's job is job 1 of an empty folder.
      std::error_code ec;
      for (const auto& e : fs::directory_iterator(*printed, ec)) fs::remove_all(e.path(), ec);
      const TimedProcess printer =
          startTimed(bin + "/qvprinter",
                     {"--model", "kd", "--quality", "normal", "--media", "plain", "--inkset", "cmyk", "--paper",
                      "letter", "--port", "USB001"},
                     root, in.dir + "/printer.time", errors);
      const pid_t printerPid = readyPid(*printerReady, std::chrono::seconds(60));
      const TimedProcess spooler = startTimed(bin + "/qvspooler", {}, root, in.dir + "/spooler.time", errors);
      const pid_t spoolerPid = readyPid(*spoolerReady, std::chrono::seconds(60));
      int status = -1;
      double printerStart = -1, spoolerStart = -1, printerEnd = -1, spoolerEnd = -1;
      double printerWrittenStart = -1, printerWrittenEnd = -1;
      if (printerPid > 0 && spoolerPid > 0) {
        std::vector<std::string> args{QV_QVPRINT_EXE, "--model", "kd", "--quality", "normal", "--inkset", "cmyk"};
        for (int i = 0; i < kPages; ++i) args.push_back(in.ppm8);
        printerStart = processCpuSeconds(printerPid);
        printerWrittenStart = processWrittenBytes(printerPid);
        spoolerStart = processCpuSeconds(spoolerPid);
        const pid_t qvprint = spawnQuiet(args, root, errors);
        if (qvprint > 0) ::waitpid(qvprint, &status, 0);
        spoolerEnd = processCpuSeconds(spoolerPid);
        // The printer reads the job through for its verdict after it has
        // taken it; its ".done" file comes last.
        const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(10);
        while (std::chrono::steady_clock::now() < until && !fs::exists(*printed + "/job-1.done", ec)) ::usleep(50000);
        printerEnd = processCpuSeconds(printerPid);
        printerWrittenEnd = processWrittenBytes(printerPid);
      }
      const HostFigures s = stopTimed(spooler, spoolerPid);
      const HostFigures p = stopTimed(printer, printerPid);
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || s.maxRssKb < 0 || p.maxRssKb < 0 || printerStart < 0 ||
          spoolerStart < 0 || printerEnd < 0 || spoolerEnd < 0) {
        state.SkipWithError(("the 20-page job did not print: " + firstLine(errors)).c_str());
        return;
      }
      printerKb = std::max(printerKb, p.maxRssKb);
      spoolerKb = std::max(spoolerKb, s.maxRssKb);
      printerCpu.push_back((printerEnd - printerStart) / kPages);
      spoolerCpu.push_back((spoolerEnd - spoolerStart) / kPages);
      printerPairs.add(*core, Times{0, printerCpu.back()});
      spoolerPairs.add(*core, Times{0, spoolerCpu.back()});
      if (printerWrittenStart >= 0 && printerWrittenEnd >= 0)
        printerWritten.push_back((printerWrittenEnd - printerWrittenStart) / kPages);
    }
    std::sort(printerCpu.begin(), printerCpu.end());
    std::sort(spoolerCpu.begin(), spoolerCpu.end());
    const double printerPage = printerCpu[kRuns / 2], spoolerPage = spoolerCpu[kRuns / 2];
    state.counters["spooler_peak_rss_MB"] = double(spoolerKb) / 1024.0;
    state.counters["printer_peak_rss_MB"] = double(printerKb) / 1024.0;
    state.counters["spooler_cpu_ms_per_page"] = 1000.0 * spoolerPage;
    state.counters["printer_cpu_ms_per_page"] = 1000.0 * printerPage;
    state.counters["spooler_cpu_ms_per_page_max"] = 1000.0 * spoolerCpu.back();
    state.counters["printer_cpu_ms_per_page_max"] = 1000.0 * printerCpu.back();
    // What the printer writes per page: the stream's copies, its log and answers.
    if (!printerWritten.empty())
      state.counters["printer_written_MB_per_page"] =
          *std::max_element(printerWritten.begin(), printerWritten.end()) / (1024.0 * 1024.0);
    state.counters["spooler_cpu_x_core"] = spoolerPairs.ratio(&Times::cpu);
    state.counters["printer_cpu_x_core"] = printerPairs.ratio(&Times::cpu);
    state.counters["core_cpu_ms"] = 1000.0 * Pairs::mean(spoolerPairs.core, &Times::cpu);
  }
}

void BM_OnePageAsAPersonPrintsIt(benchmark::State& state) {
  Inputs& in = inputs();
  qv::platform::ScopedMachine machine;
  const std::string root = machine.root(), errors = in.dir + "/one-page.err", report = in.dir + "/one-page.time";
  if (::access(kTimeProgram, X_OK) != 0) {
    state.SkipWithError("no /usr/bin/time to measure qvprint with");
    return;
  }
  const std::vector<std::string> args{kTimeProgram, "-f", "%e %U %S", "-o", report, QV_QVPRINT_EXE,
                                      "--model", "kd", "--quality", "normal", "--inkset", "cmyk", in.ppm8};
  // Once untimed: the printer is added to the machine, and the first-print
  // prompt, which nobody answers here, comes, on first use.
  auto run = [&](double* wall, double* cpu) {
    const pid_t pid = spawnQuiet(args, root, errors);
    int status = -1;
    if (pid <= 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
      return false;
    std::ifstream times(report);
    double user = 0, system = 0;
    if (!(times >> *wall >> user >> system)) return false;
    *cpu = user + system;
    return true;
  };
  double wall = 0, cpu = 0, walls = 0, cpus = 0;
  if (!run(&wall, &cpu)) {
    state.SkipWithError(("qvprint failed: " + firstLine(errors)).c_str());
    return;
  }
  for (auto _ : state) {
    if (!run(&wall, &cpu)) {
      state.SkipWithError(("qvprint failed: " + firstLine(errors)).c_str());
      return;
    }
    walls += wall;
    cpus += cpu;
    state.SetIterationTime(wall);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["wall_s"] = walls / n;
  state.counters["cpu_s"] = cpus / n;
  state.counters["wall_beyond_cpu_s"] = (walls - cpus) / n;
}

#define QV_CORE_CASE(name, ...) \
  BENCHMARK_CAPTURE(BM_CoreOnly, name, CoreCase{__VA_ARGS__})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)
QV_CORE_CASE(kd_normal, "kd", "normal", "cmyk");
QV_CORE_CASE(rh_normal, "rh", "normal", "seven");
QV_CORE_CASE(rh_best, "rh", "best", "seven");
BENCHMARK_CAPTURE(BM_ReadImage, ppm8, &Inputs::ppm8)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(BM_ReadImage, png, &Inputs::png)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(BM_PrinterReadsAPage, held, false)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK_CAPTURE(BM_PrinterReadsAPage, from_file, true)->Unit(benchmark::kMillisecond)->Iterations(10);
// Seven pairs on a Normal page, whose median a few runs the machine slowed
// cannot move; three on a Best page, some ten seconds a pair. A Legal case
// has no core page: three runs. Each road comes after the direct run of the
// same input, which it is measured against.
#define QV_QVPRINT_CASE(name, pairs, ...)                 \
  BENCHMARK_CAPTURE(BM_Qvprint, name, Case{__VA_ARGS__}) \
      ->Unit(benchmark::kMillisecond)                    \
      ->UseManualTime()                                  \
      ->Iterations(pairs)
QV_QVPRINT_CASE(kd_direct_ppm8, 7, "kd", true, &Inputs::ppm8, "letter", "normal");
QV_QVPRINT_CASE(kd_road_ppm8, 7, "kd", false, &Inputs::ppm8, "letter", "normal");
QV_QVPRINT_CASE(kd_direct_ppm16, 7, "kd", true, &Inputs::ppm16, "letter", "normal");
QV_QVPRINT_CASE(kd_road_ppm16, 7, "kd", false, &Inputs::ppm16, "letter", "normal");
QV_QVPRINT_CASE(kd_direct_png, 7, "kd", true, &Inputs::png, "letter", "normal");
QV_QVPRINT_CASE(kd_road_png, 7, "kd", false, &Inputs::png, "letter", "normal");
QV_QVPRINT_CASE(kd_road_ppm8_legal, 3, "kd", false, &Inputs::ppm8, "legal", "normal");
QV_QVPRINT_CASE(rh_direct_ppm8, 7, "rh", true, &Inputs::ppm8, "letter", "normal", "seven");
QV_QVPRINT_CASE(rh_road_ppm8, 7, "rh", false, &Inputs::ppm8, "letter", "normal", "seven");
QV_QVPRINT_CASE(rh_direct_png, 7, "rh", true, &Inputs::png, "letter", "normal", "seven");
QV_QVPRINT_CASE(rh_road_png, 7, "rh", false, &Inputs::png, "letter", "normal", "seven");
QV_QVPRINT_CASE(rh_direct_ppm8_best, 3, "rh", true, &Inputs::ppm8, "letter", "best", "seven");
QV_QVPRINT_CASE(rh_road_ppm8_best, 3, "rh", false, &Inputs::ppm8, "letter", "best", "seven");
QV_QVPRINT_CASE(rh_direct_png_best, 3, "rh", true, &Inputs::png, "letter", "best", "seven");
QV_QVPRINT_CASE(rh_road_png_best, 3, "rh", false, &Inputs::png, "letter", "best", "seven");
QV_QVPRINT_CASE(rh_road_ppm8_legal_best, 3, "rh", false, &Inputs::ppm8, "legal", "best", "seven");
// Five triples on a Normal page, three on a Best one.
#define QV_CORES_CASE(name, runs, ...)                         \
  BENCHMARK_CAPTURE(BM_QvprintCores, name, Case{__VA_ARGS__}) \
      ->Unit(benchmark::kMillisecond)                         \
      ->UseManualTime()                                       \
      ->Iterations(runs)
QV_CORES_CASE(kd_ppm8, 5, "kd", false, &Inputs::ppm8, "letter", "normal");
QV_CORES_CASE(kd_png, 5, "kd", false, &Inputs::png, "letter", "normal");
QV_CORES_CASE(rh_ppm8_best, 3, "rh", false, &Inputs::ppm8, "letter", "best", "seven");
BENCHMARK(BM_SpoolerAndPrinter20Pages)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_OnePageAsAPersonPrintsIt)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace
