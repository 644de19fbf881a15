// The rendering libraries through the framework host: a kd document into
// the spool file of a spooler job, the plug-in object's answers, the
// command callbacks and FilterGraphics on a live device.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <array>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "decode/decoder.h"
#include "drvcommon/cartridge.h"
#include "drvcommon/printer_store.h"
#include "drvcommon/private_devmode.h"
#include "drvcommon/spooler_info.h"
#include "imaging/ipc_block.h"
#include "platform/lasterror.h"
#include "platform/modules.h"
#include "platform/machine/spool_files.h"
#include "platform/spooler.h"
#include "platform/machine/test_machine.h"
#include "platform/testing/switches.h"
#include "support/render_machine.h"
#include "support/scripted_pipe_server.h"
#include "unidrv/render_host.h"
#include "models/model.h"

namespace qv::render {
namespace {

namespace sp = platform::spooler;
using unidrv::DeviceSetup;
using unidrv::PageImage;
using unidrv::RenderHost;

constexpr char16_t kPrinter[] = u"QV kd";

std::vector<uint8_t> readHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class RenderE2e : public ::testing::Test {
 protected:
  platform::ScopedMachine machine;
  std::unique_ptr<RenderHost> host;
  std::string error;

  virtual DWORD attributes() const { return PRINTER_ATTRIBUTE_LOCAL; }
  // The model's file-name prefix and the kinds in its cartridge slots.
  virtual std::string prefix() const { return "kd"; }
  virtual std::pair<DWORD, DWORD> cartridges() const { return {drv::kCartBlack, drv::kCartColour}; }

  std::u16string printer() const { return u"QV " + wide(prefix()); }
  static std::u16string wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

  void SetUp() override {
    ::setenv("QV_DRIVER_DIR", QV_DRIVER_DIR, 1);
    ASSERT_TRUE(sp::addPort(u"USB001"));
    const std::u16string name = printer();
    sp::PrinterSpec p;
    p.name = name;
    p.port = u"USB001";
    p.driver = name + u" Series";
    p.attributes = attributes();
    ASSERT_TRUE(sp::addPrinter(p));
    // Colour and black cartridges, their alignment values stored.
    ASSERT_TRUE(drv::WriteCartridgeTypes(name.c_str(), nullptr, cartridges().first, cartridges().second));
    const DWORD align[] = {9, 8, 7, 6};
    for (int i = 0; i < 4; ++i) {
      const std::u16string value = u"AlignCMYK_" + std::u16string(1, char16_t(u'0' + i));
      ASSERT_TRUE(drv::WritePrinterBinary(name.c_str(), nullptr, value.c_str(), align[i]));
    }
    testing::installColourData(machine, prefix());
    host = RenderHost::load(wide("qv" + prefix() + "rend.dll"), &error);
    ASSERT_NE(host, nullptr) << error;
  }

  DeviceSetup setup() const {
    return testing::letterDevice(printer(), {240, 48});
  }

  // A page of colour ramps whose middle rows are white.
  static PageImage page(int seed) {
    PageImage p;
    p.width = 240;
    p.height = 48;
    p.rgb.assign(240 * 48 * 3, 0xFF);
    for (int y = 0; y < 48; ++y) {
      if (y >= 16 && y < 32) continue;
      for (int x = 0; x < 240; ++x) {
        uint8_t* px = &p.rgb[(y * 240 + x) * 3];
        px[0] = static_cast<uint8_t>(x + seed);
        px[1] = static_cast<uint8_t>(255 - x);
        px[2] = static_cast<uint8_t>(y * 5);
      }
    }
    return p;
  }

  std::vector<uint8_t> printTwoPages(bool resetBetween) {
    EXPECT_TRUE(host->enable(setup(), &error)) << error;
    EXPECT_TRUE(host->startDoc(u"two pages", &error)) << error;
    EXPECT_TRUE(host->printPage(page(0), &error)) << error;
    if (resetBetween) {
      EXPECT_TRUE(host->reset(&error)) << error;
    }
    EXPECT_TRUE(host->printPage(page(40), &error)) << error;
    EXPECT_TRUE(host->endDoc(&error)) << error;
    auto bytes = sp::readSpoolFile(host->jobId());
    EXPECT_TRUE(bytes) << GetLastError();
    return bytes.value_or(std::vector<uint8_t>{});
  }

  std::vector<LONG> inkLevels() {
    std::vector<LONG> levels(drv::kMaxInkLevels, 0);
    EXPECT_TRUE(drv::ReadInkLevels(drv::cartridgeRulesFamilyA(), kPrinter, nullptr, levels.data()));
    return levels;
  }
};

bool endsWith(const std::vector<uint8_t>& bytes, size_t end, const std::vector<uint8_t>& tail) {
  return end >= tail.size() && end <= bytes.size() &&
         std::equal(tail.begin(), tail.end(), bytes.begin() + static_cast<ptrdiff_t>(end - tail.size()));
}


// The core's bytes, as its output callback hands them over.
DWORD appendBytes(void* context, const BYTE* data, DWORD length) {
  auto* out = static_cast<std::vector<uint8_t>*>(context);
  out->insert(out->end(), data, data + length);
  return length;
}

template <class Fn>
Fn exported(HMODULE module, const char* name) {
  return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

// The kd core driven without the plug-in: the record fields the plug-in
// sets for the fixture's device, the pages' non-white rows top down, in the
// plug-in's order of calls (an end_page before the first page included).
std::vector<uint8_t> coreStreamDirectly(const std::vector<PageImage>& pages, std::string* error) {
  using Call = BYTE (*)(IPC_Block*);
  HMODULE core = LoadLibraryW(u"qvkdcore.dll");
  HMODULE ui = LoadLibraryW(u"qvkdui.dll");
  std::vector<uint8_t> stream;
  if (core == nullptr || ui == nullptr) {
    *error = "cannot load the kd core or UI library";
  } else {
    auto createPrinter = exported<Call>(core, "IPCcreate_printer");
    auto destroyPrinter = exported<void (*)(IPC_Block*)>(core, "IPCdestroy_printer");
    auto send = exported<Call>(core, "IPCsend_rgb_image");
    auto endJob = exported<Call>(core, "IPCend_job");
    auto endPage = exported<Call>(core, "IPCend_page");
    auto createJob = exported<Call>(core, "IPCcreate_job");
    auto startPage = exported<Call>(core, "IPCstart_page");
    auto colourPath = exported<BOOL (*)(char*)>(ui, "GetColorDataDLLPath");
    std::array<BYTE, kAlignmentValueCount> alignment{9, 8, 0, 0, 7, 6, 0};
    std::array<char, kColorDataPathBytes> path{};
    Output_Callback callback{&appendBytes, &stream};
    IPC_Block b{};
    b.pAlignmentValues = alignment.data();
    b.pColorDataPath = path.data();
    b.pOutputCallback = &callback;
    b.dwPrinterId = 1;
    b.dwQuality = 2;
    b.dwInkset = 2;
    if (colourPath(path.data()) != 1 || createPrinter(&b) != 1 || createJob(&b) != 1) {
      *error = "the core refused the printer or the job";
    } else {
      for (const PageImage& page : pages) {
        endPage(&b);
        b.dwPaperSize = 29;
        b.dwMediaSource = 3;
        b.dwMediaType = 1;
        b.dwBandX = 0;
        b.dwBandY = 0;
        b.dwTopMargin = 75;
        b.dwLeftMargin = 75;
        b.dwBottomMargin = 48;
        b.dwRightMargin = 5100;
        if (startPage(&b) != 1) *error = "start_page refused";
        const auto width = static_cast<DWORD>(page.width);
        const DWORD rowBytes = width * 3;
        for (DWORD y = 0; y < static_cast<DWORD>(page.height); ++y) {
          BYTE* row = const_cast<BYTE*>(&page.rgb[size_t{y} * rowBytes]);
          b.dwBandY = y;
          if (std::all_of(row, row + rowBytes, [](BYTE v) { return v == 0xFF; })) continue;
          b.pBandData = row;
          b.dwColorMode = 0;
          b.dwBandHeight = 1;
          b.dwBandRowBytes = rowBytes;
          b.dwBandLength = width;
          if (send(&b) != 1) *error = "send refused at row " + std::to_string(y);
        }
      }
      endPage(&b);
      endJob(&b);
    }
    destroyPrinter(&b);
  }
  if (ui != nullptr) FreeLibrary(ui);
  if (core != nullptr) FreeLibrary(core);
  return stream;
}

TEST_F(RenderE2e, KdDocumentIsFramedByThePacketsAndTheEjectBuffer) {
  const std::vector<uint8_t> spool = printTwoPages(false);
  const std::vector<uint8_t> startA{0xA5, 0x00, 0x05, 0x40, 0xE0, 0x83, 0x00, 0x01};
  const std::vector<uint8_t> startB{0xA5, 0x00, 0x06, 0x40, 0x05, 0x00, 0x00, 0x00, 0x00};
  const std::vector<uint8_t> endPacket{0xA5, 0x00, 0x06, 0x40, 0x05, 0x01, 0x00, 0x00, 0x01};
  ASSERT_GT(spool.size(), 17u + 9u + 65536u);
  EXPECT_TRUE(std::equal(startA.begin(), startA.end(), spool.begin()));
  EXPECT_TRUE(std::equal(startB.begin(), startB.end(), spool.begin() + 8));
  const size_t ejectStart = spool.size() - 65536;
  EXPECT_TRUE(endsWith(spool, ejectStart, endPacket));
  EXPECT_TRUE(endsWith(spool, ejectStart - endPacket.size(), {0x1B, 0x2A, 0x82, 0x00, 0x00, 0x00, 0x00, 0xAC}))
      << "the core's stream ends the job before the end packet";
  const std::vector<uint8_t> ejectTail{0x1B, 0x22, 0x80, 0x41, 0xA0, 0x00, 0x00, 0x83};
  EXPECT_TRUE(endsWith(spool, spool.size(), ejectTail));
  EXPECT_TRUE(std::all_of(spool.begin() + static_cast<ptrdiff_t>(ejectStart), spool.end() - 8,
                          [](uint8_t b) { return b == 0; }));
  size_t waits = 0;
  for (const auto& c : host->calls()) {
    if (c.name == "DrvWriteAbortBuf") {
      ++waits;
      EXPECT_EQ(c.value, 2000u);
    }
  }
  EXPECT_EQ(waits, 1u);

  // Both pages' ink went to the black and plain colour totals only.
  const std::vector<LONG> levels = inkLevels();
  for (size_t i = 0; i < levels.size(); ++i) {
    const bool used = i == 0 || i == 3 || i == 6 || i == 9;
    if (used) {
      EXPECT_GT(levels[i], 0) << i;
    } else {
      EXPECT_EQ(levels[i], 0) << i;
    }
  }
}

TEST_F(RenderE2e, SpooledStreamIsTheCoresOwnAndDecodes) {
  const std::vector<uint8_t> spool = printTwoPages(false);
  constexpr size_t kStartPackets = 17, kEndPacket = 9, kEject = 65536;
  ASSERT_GT(spool.size(), kStartPackets + kEndPacket + kEject);
  const std::vector<uint8_t> stream(spool.begin() + kStartPackets, spool.end() - kEndPacket - kEject);

  std::string failure;
  const std::vector<uint8_t> direct = coreStreamDirectly({page(0), page(40)}, &failure);
  ASSERT_TRUE(failure.empty()) << failure;
  EXPECT_EQ(stream, direct) << "the plug-in hands the core's bytes on unchanged";

  decode::DecodeSettings settings;
  settings.model = &model(ModelId::kd);
  settings.printerId = 0;      // the plug-in's printer id 1 reaches the formatter as 0
  settings.resolutionCode = 1;  // normal quality on plain paper
  settings.leftMargin = 75 / 2;
  settings.topMargin = 75 / 2;
  const decode::DecodeResult decoded = decode::decodeStream(stream, settings);
  ASSERT_TRUE(decoded) << decoded.error.offset << ": " << decoded.error.message;
  EXPECT_TRUE(decoded.job.endedNormally);
  ASSERT_EQ(decoded.job.pages.size(), 2u);
  for (const decode::DecodedPage& p : decoded.job.pages) {
    ASSERT_FALSE(p.swaths.empty()) << "page " << p.index;
    uint64_t dots = 0;
    for (const decode::SwathRecord& s : p.swaths) {
      EXPECT_EQ(s.reportedDots, s.decodedDots) << "swath at " << s.offset;
      for (uint64_t d : s.decodedDots) dots += d;
    }
    EXPECT_GT(dots, 0u) << "page " << p.index;
  }
}

TEST_F(RenderE2e, ResetBetweenPagesGivesTheSameSpoolFile) {
  const std::vector<uint8_t> plain = printTwoPages(false);
  host.reset();
  host = RenderHost::load(u"qvkdrend.dll", &error);
  ASSERT_NE(host, nullptr) << error;
  const std::vector<uint8_t> reset = printTwoPages(true);
  EXPECT_EQ(plain, reset);
}

TEST_F(RenderE2e, DeviceDisabledInsideADocumentEndsTheCoreJob) {
  ASSERT_TRUE(host->enable(setup(), &error)) << error;
  ASSERT_TRUE(host->startDoc(u"left open", &error)) << error;
  ASSERT_TRUE(host->printPage(page(0), &error)) << error;
  host->disable();  // no DrvEndDoc: the sanitizer build sees nothing leak
  EXPECT_TRUE(host->enable(setup(), &error)) << error;
  EXPECT_TRUE(host->startDoc(u"next", &error)) << error;
  EXPECT_TRUE(host->endDoc(&error)) << error;
}

TEST_F(RenderE2e, ObjectAnswersByTheTable) {
  IPrintOemUni* plugin = host->plugin();
  struct Method {
    const char* name;
    HRESULT want;
  };
  for (const Method& m : {Method{"DisableDriver", S_OK}, Method{"FilterGraphics", S_OK},
                          Method{"PublishDriverInterface", S_FALSE}, Method{"", S_FALSE},
                          Method{"filtergraphics", S_FALSE}, Method{"TTYGetInfo", S_OK}}) {
    std::string name = m.name;
    EXPECT_EQ(plugin->GetImplementedMethod(name.data()), m.want) << m.name;
  }
  DWORD needed = 0;
  BYTE small[3] = {};
  EXPECT_EQ(plugin->GetInfo(OEMGI_GETSIGNATURE, small, sizeof small, &needed), E_FAIL);
  EXPECT_EQ(needed, 4u);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  DWORD signature = 0;
  EXPECT_EQ(plugin->GetInfo(OEMGI_GETSIGNATURE, &signature, 4, &needed), S_OK);
  EXPECT_EQ(std::memcmp(&signature, "QVRD", 4), 0);
  EXPECT_EQ(plugin->GetInfo(OEMGI_GETPUBLISHERINFO, &signature, 4, &needed), E_FAIL);
  EXPECT_EQ(needed, 8u);
  EXPECT_EQ(plugin->GetInfo(OEMGI_GETVERSION, &signature, 4, nullptr), E_FAIL);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

  const DRVENABLEDATA& hooks = host->hooks();
  EXPECT_EQ(hooks.iDriverVersion, 0x10000u);
  ASSERT_EQ(hooks.c, unidrv::kDdiCount);
  for (ULONG i = 0; i < hooks.c; ++i) EXPECT_EQ(hooks.pdrvfn[i].iFunc, unidrv::kDdiIndexes[i]) << i;
}

TEST_F(RenderE2e, PassThroughHooksReachTheHostAndAMissingOneAnswersZero) {
  ASSERT_TRUE(host->enable(setup(), &error)) << error;
  const DRVENABLEDATA& hooks = host->hooks();
  auto hook = [&](ULONG index) {
    for (ULONG i = 0; i < hooks.c; ++i)
      if (hooks.pdrvfn[i].iFunc == index) return hooks.pdrvfn[i].pfn;
    return PFN{};
  };
  // A surface of a device whose plug-in data the framework gave no
  // function for: a device object made here, with no saved functions.
  DEVOBJ bare{};
  bare.dwSize = sizeof bare;
  SURFOBJ surface{};
  surface.dhpdev = &bare;
  auto escape = reinterpret_cast<PFN_DrvEscape>(hook(INDEX_DrvEscape));
  EXPECT_EQ(escape(&surface, 7, 0, nullptr, 0, nullptr), 0u) << "no device record: no call";
  auto realize = reinterpret_cast<PFN_DrvRealizeBrush>(hook(INDEX_DrvRealizeBrush));
  EXPECT_EQ(realize(nullptr, &surface, nullptr, nullptr, nullptr, 0), TRUE);
}

std::string quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

struct CommandRun {
  int exitCode = -1;
  std::string output;
};

// qvunidrv on this test's machine, its output and errors together.
CommandRun qvunidrv(const platform::ScopedMachine& machine, const std::vector<std::string>& args) {
  std::string cmd = "QV_MACHINE=" + quoted(machine.root()) + " QV_DRIVER_DIR=" + quoted(QV_DRIVER_DIR) + " " +
                    quoted(QV_QVUNIDRV);
  for (const std::string& a : args) cmd += " " + quoted(a);
  cmd += " 2>&1";
  CommandRun run;
  FILE* p = popen(cmd.c_str(), "r");
  if (p == nullptr) return run;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;) run.output.append(buffer, n);
  const int status = pclose(p);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

TEST_F(RenderE2e, CommandRunsAScriptOnAPrinterItAddsAndNamesTheSpoolFile) {
  const std::string script = machine.root() + "/job.txt";
  {
    std::ofstream out(script);
    out << "document scripted\n"
           "device 600 5100 6600 75 75 240 48\n"
           "page 240 48 ffffff rect 0 0 120 16 ff0000 rect 120 32 120 16 00ffff\n"
           "reset\n"
           "page 240 48 808080\n";
  }
  const CommandRun run = qvunidrv(machine, {"--model", "kd", "--printer", "QV kd office", script});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const std::string head = "job ";
  ASSERT_EQ(run.output.rfind(head, 0), 0u) << run.output;
  const DWORD jobId = static_cast<DWORD>(std::stoul(run.output.substr(head.size())));
  const auto path = sp::spoolFilePath(jobId);
  ASSERT_TRUE(path);
  const std::vector<uint8_t> spool = readHostFile(*path);
  EXPECT_EQ(run.output, head + std::to_string(jobId) + " \"scripted\" on printer \"QV kd office\": 2 pages, 1 reset, " +
                            std::to_string(spool.size()) + " bytes in " + *path + "\n");
  {
    // The queue lists the job with its spooled bytes.
    std::u16string name = u"QV kd office";
    HANDLE h = nullptr;
    ASSERT_TRUE(OpenPrinterW(name.data(), &h, nullptr));
    DWORD needed = 0;
    GetJobW(h, jobId, 2, nullptr, 0, &needed);
    std::vector<uint8_t> info(std::max<DWORD>(needed, sizeof(JOB_INFO_2W)));
    EXPECT_TRUE(GetJobW(h, jobId, 2, info.data(), static_cast<DWORD>(info.size()), &needed));
    EXPECT_EQ(reinterpret_cast<const JOB_INFO_2W*>(info.data())->Size, spool.size());
    ClosePrinter(h);
  }
  const std::vector<uint8_t> start{0xA5, 0x00, 0x05, 0x40, 0xE0, 0x83, 0x00, 0x01,
                                   0xA5, 0x00, 0x06, 0x40, 0x05, 0x00, 0x00, 0x00, 0x00};
  ASSERT_GT(spool.size(), start.size() + 65536u);
  EXPECT_TRUE(std::equal(start.begin(), start.end(), spool.begin()));
  EXPECT_TRUE(endsWith(spool, spool.size(), {0x1B, 0x22, 0x80, 0x41, 0xA0, 0x00, 0x00, 0x83}));

  // The new printer's store was filled by the model's UI library: its
  // first cartridges, and the pages' ink booked on them.
  DWORD left = 0, right = 0;
  ASSERT_TRUE(drv::ReadCartridgeTypes(u"QV kd office", nullptr, &left, &right));
  EXPECT_EQ(std::make_pair(left, right), std::make_pair(DWORD{drv::kCartColour}, DWORD{drv::kCartBlack}));

  // A second run finds the printer and adds nothing.
  EXPECT_EQ(qvunidrv(machine, {"--model", "kd", "--printer", "QV kd office", script}).exitCode, 0);

  struct Bad {
    std::vector<std::string> args;
    int exitCode;
    std::string message;
  };
  {
    std::ofstream out(script);
    out << "page 2 2\ndevmode color mono\n";
  }
  const Bad bad[] = {
      {{"--model", "kd", script}, 1, "qvunidrv: " + script + ": line 2: devmode after the first page or reset\n"},
      {{"--model", "rt", script}, 2, "qvunidrv: model 'rt' has no rendering library\nTry 'qvunidrv --help'.\n"},
      {{"--model", "kd", "--printer", "QV kd", machine.root() + "/none.txt"}, 1,
       "qvunidrv: cannot read the script " + machine.root() + "/none.txt: No such file or directory\n"},
      {{"--model", "kd", machine.root()}, 1, "qvunidrv: cannot read the script " + machine.root() + ": Is a directory\n"},
      {{"--model", "kd", "--printer", "", script}, 2,
       "qvunidrv: option '--printer' needs a value\nTry 'qvunidrv --help'.\n"},
      // A device that never ends is refused at the limit, not read into memory for ever.
      {{"--model", "kd", "/dev/zero"}, 1, "qvunidrv: cannot read the script /dev/zero: larger than 64 MiB\n"},
  };
  for (const Bad& b : bad) {
    const CommandRun r = qvunidrv(machine, b.args);
    EXPECT_EQ(r.exitCode, b.exitCode);
    EXPECT_EQ(r.output, b.message);
  }
  {
    std::ofstream out(script);
    out << "devmode paper 999\npage 2 2\n";
  }
  const CommandRun paper = qvunidrv(machine, {"--model", "kd", "--printer", "QV kd office", script});
  EXPECT_EQ(paper.exitCode, 1);
  EXPECT_EQ(paper.output.rfind("qvunidrv: " + script + ": paper 999 is not a size model kd prints on (letter", 0), 0u)
      << paper.output;
  {
    std::ofstream out(script);
    out << "page 2 2\n";
  }
  const CommandRun other = qvunidrv(machine, {"--model", "rj", "--printer", "QV kd office", script});
  EXPECT_EQ(other.exitCode, 1);
  EXPECT_EQ(other.output, "qvunidrv: printer QV kd office is of driver QV kd Series, not QV rj Series\n");
}

// The id and status of every job of a printer, in queue order.
std::vector<std::pair<DWORD, DWORD>> jobStatuses(std::u16string name) {
  std::vector<std::pair<DWORD, DWORD>> jobs;
  HANDLE h = nullptr;
  if (!OpenPrinterW(name.data(), &h, nullptr)) return jobs;
  for (DWORD pos = 0;; ++pos) {
    DWORD needed = 0, returned = 0;
    EnumJobsW(h, pos, 1, 2, nullptr, 0, &needed, &returned);
    if (needed == 0) break;
    std::vector<uint8_t> buf(needed);
    if (!EnumJobsW(h, pos, 1, 2, buf.data(), needed, &needed, &returned) || returned != 1) break;
    const auto* job = reinterpret_cast<const JOB_INFO_2W*>(buf.data());
    jobs.emplace_back(job->JobId, job->Status);
  }
  ClosePrinter(h);
  return jobs;
}

// A document whose spool file the disk cannot take whole (it has room for
// all but the document's last byte), or cannot make durable, fails at its
// end with the reason and leaves no job a spooler would print: the job it
// started stays spooling until its writer's end gives it up.
TEST_F(RenderE2e, ADocumentTheDiskCannotKeepIsNeverQueued) {
  const std::string script = machine.root() + "/job.txt";
  {
    std::ofstream out(script);
    out << "document cut\npage 240 48 808080\n";
  }
  // The whole document once, for its size.
  const CommandRun whole = qvunidrv(machine, {"--model", "kd", "--printer", "QV kd office", script});
  ASSERT_EQ(whole.exitCode, 0) << whole.output;
  const DWORD wholeJob = static_cast<DWORD>(std::stoul(whole.output.substr(4)));
  const std::vector<uint8_t> wholeSpool = readHostFile(*sp::spoolFilePath(wholeJob));
  ASSERT_FALSE(wholeSpool.empty());
  struct Case {
    const char* name;
    std::optional<uint64_t> room;
    bool syncFails;
    const char* said;
  };
  const Case cases[] = {
      {"full disk", wholeSpool.size() - 1, false,
       "qvunidrv: the document did not end: the spool file could not be written (error 112: "
       "There is not enough space on the disk.)\n"},
      {"no sync", std::nullopt, true,
       "qvunidrv: the document did not end: the spool file could not be written (error 29: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sp::limitSpoolRoom(c.room);
    sp::failSpoolSyncs(c.syncFails);
    const CommandRun run = qvunidrv(machine, {"--model", "kd", "--printer", "QV kd office", script});
    sp::limitSpoolRoom(std::nullopt);
    sp::failSpoolSyncs(false);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.output.rfind(c.said, 0), 0u) << run.output;
  }
  const auto jobs = jobStatuses(u"QV kd office");
  ASSERT_EQ(jobs.size(), 3u) << "a document started no job, or its job was deleted";
  for (const auto& [id, status] : jobs) {
    if (id == wholeJob) continue;
    EXPECT_TRUE(status & JOB_STATUS_SPOOLING) << "job " << id << ", cut short, was queued to print";
  }
}

// A local printer that talks back: the start request goes to the monitor,
// and the job carries neither packets nor the eject buffer.
class BidiRenderE2e : public RenderE2e {
 protected:
  DWORD attributes() const override { return PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_ENABLE_BIDI; }
};

TEST_F(BidiRenderE2e, StartRequestGoesThroughThePipe) {
  using drv::testing::Bytes;
  // The pre-print status query gets an empty answer; the start request follows it.
  drv::testing::ScriptedPipeServer server(u"USB001", {drv::testing::pipeReply(1006), drv::testing::pipeReply(1006)});
  ASSERT_TRUE(server.listening());
  const std::vector<uint8_t> spool = printTwoPages(false);
  const auto requests = server.requests(2);
  ASSERT_EQ(requests.size(), 2u);
  const Bytes statusQuery{0xA5, 0x00, 0x05, 0x50, 0xE0, 0x81, 0x00, 0xFF};
  EXPECT_TRUE(endsWith(requests[0], requests[0].size(), statusQuery));
  const Bytes startRequest{0xA5, 0x00, 0x06, 0x50, 0x05, 0x00, 0x00, 0x00, 0x00};
  EXPECT_EQ(requests[1][0] | requests[1][1] << 8, 1003);
  EXPECT_TRUE(endsWith(requests[1], requests[1].size(), startRequest));
  ASSERT_GT(spool.size(), 8u);
  EXPECT_NE(spool[0], 0xA5) << "no start packets";
  EXPECT_TRUE(endsWith(spool, spool.size(), {0x1B, 0x2A, 0x82, 0x00, 0x00, 0x00, 0x00, 0xAC}))
      << "the core's stream ends the job";
}

TEST_F(BidiRenderE2e, WithoutAMonitorTheJobStillGetsItsStartPackets) {
  const std::vector<uint8_t> spool = printTwoPages(false);
  const std::vector<uint8_t> start{0xA5, 0x00, 0x05, 0x40, 0xE0, 0x83, 0x00, 0x01,
                                   0xA5, 0x00, 0x06, 0x40, 0x05, 0x00, 0x00, 0x00, 0x00};
  ASSERT_GT(spool.size(), start.size());
  EXPECT_TRUE(std::equal(start.begin(), start.end(), spool.begin()));
  EXPECT_TRUE(endsWith(spool, spool.size(), {0x1B, 0x2A, 0x82, 0x00, 0x00, 0x00, 0x00, 0xAC}));
}

// Family B through its own core: a local rj job closes with the eject
// buffer, whose last bytes are the model's eject command.
class FamilyBRenderE2e : public RenderE2e {
 protected:
  std::string prefix() const override { return "rj"; }
  std::pair<DWORD, DWORD> cartridges() const override { return {drv::kCartBlackHigh, drv::kCartColourHigh}; }
};

TEST_F(FamilyBRenderE2e, RjJobEndsWithTheEjectBuffer) {
  const std::vector<uint8_t> spool = printTwoPages(false);
  ASSERT_GT(spool.size(), 65536u);
  const std::vector<uint8_t> eject{0x1B, 0x2A, 0x07, 0x65};
  EXPECT_TRUE(endsWith(spool, spool.size(), eject));
  size_t waits = 0;
  for (const auto& c : host->calls()) waits += c.name == "DrvWriteAbortBuf" ? 1 : 0;
  EXPECT_EQ(waits, 1u);
}

}  // namespace
}  // namespace qv::render
