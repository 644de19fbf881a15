#include "support/monitor_hosts.h"

#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "drvcommon/printer_store.h"
#include "platform/machine/port_kinds.h"
#include "platform/machine/spool_files.h"
#include "platform/spooler.h"
#include "platform/machine/spooler_admin.h"
#include "platform/machine/wide.h"
#include "support/spool_job.h"

namespace qv::lmon::testing {
namespace {

namespace sp = qv::platform::spooler;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr char16_t kDriver[] = u"QV driver";
constexpr char16_t kJobBidi[] = u"JobBidi";

std::vector<std::string> split(const std::string& line, char by) {
  std::vector<std::string> out;
  std::string part;
  std::istringstream s(line);
  while (std::getline(s, part, by)) out.push_back(part);
  return out;
}

}  // namespace

Bytes readBytes(const std::string& path) { return qv::spooler::testing::readBytes(path); }

bool eventually(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  return qv::spooler::testing::waitFor(done, limit);
}

bool inOrder(const Bytes& bytes, const std::vector<Bytes>& pieces) {
  auto at = bytes.begin();
  for (const Bytes& p : pieces) {
    at = std::search(at, bytes.end(), p.begin(), p.end());
    if (at == bytes.end()) return false;
    at += static_cast<std::ptrdiff_t>(p.size());
  }
  return true;
}

MonitorHosts::MonitorHosts(std::string model, std::string printerModel, DWORD attributes)
    : model_(std::move(model)), printerModel_(printerModel.empty() ? model_ : std::move(printerModel)) {
  if (const char* d = std::getenv("QV_DRIVER_DIR")) previousDriverDir_ = d;
  ::setenv("QV_DRIVER_DIR", QV_DRIVER_DIR, 1);
  sp::DriverSpec driver;
  driver.name = kDriver;
  driver.uiModule = qv::platform::utf8ToUtf16("qv" + model_ + "ui.dll");
  driver.monitorModule = qv::platform::utf8ToUtf16("qv" + model_ + "lmon.dll");
  EXPECT_TRUE(sp::addDriver(driver));
  EXPECT_TRUE(sp::addPort(kPort));
  sp::PrinterSpec printer;
  printer.name = kPrinter;
  printer.port = kPort;
  printer.driver = kDriver;
  printer.attributes = attributes;
  EXPECT_TRUE(sp::addPrinter(printer));
  // Family B talks to the printer only when the job asks for it.
  EXPECT_TRUE(qv::drv::WritePrinterBinary(kPrinter, nullptr, kJobBidi, 1));
}

MonitorHosts::~MonitorHosts() {
  if (previousDriverDir_.empty())
    ::unsetenv("QV_DRIVER_DIR");
  else
    ::setenv("QV_DRIVER_DIR", previousDriverDir_.c_str(), 1);
}

const Bytes& MonitorHosts::stream() {
  static std::map<std::string, Bytes> made;
  Bytes& s = made[printerModel_];
  if (s.empty()) {
    const std::string img = qv::spooler::testing::writeRampImage(root());
    const std::string out = root() + "/job.prn";
    ChildProcess qvprint(QV_QVPRINT, {"--direct", "--model", printerModel_, "--quality", "draft", img, "-o", out}, root());
    EXPECT_EQ(qvprint.wait(120s), 0);
    s = readBytes(out);
  }
  return s;
}

DWORD MonitorHosts::queueJob() {
  const std::optional<DWORD> id = qv::spooler::testing::queueSpoolJob(kPrinter, stream());
  EXPECT_TRUE(id);
  return id.value_or(0);
}

void MonitorHosts::setClockSpeed(unsigned speed) { clockSpeed_ = speed; }

std::unique_ptr<ChildProcess> MonitorHosts::startPrinter(const std::vector<std::string>& extra) {
  // The tests look at the printed pages, and at what came past each job.
  std::vector<std::string> args{"--model", printerModel_, "--port", "USB001", "--quality", "draft", "--draw",
                                "--keep-received"};
  args.insert(args.end(), extra.begin(), extra.end());
  auto p = std::make_unique<ChildProcess>(QV_QVPRINTER, args, root(), std::vector<std::string>{clockEnvironment()});
  const std::string ready = *sp::printerReadyPath(kPort);
  EXPECT_TRUE(eventually([&] { return fs::exists(ready); })) << "qvprinter never became ready";
  return p;
}

std::unique_ptr<ChildProcess> MonitorHosts::startSpooler(const std::string& script, const std::vector<std::string>& extra) {
  const std::string scriptPath = root() + "/dialogs.script";
  std::ofstream(scriptPath) << script;
  std::vector<std::string> args{"--trace", tracePath()};
  args.insert(args.end(), extra.begin(), extra.end());
  return std::make_unique<ChildProcess>(QV_QVSPOOLER, args, root(),
                                        std::vector<std::string>{clockEnvironment(), "QV_DIALOG_SCRIPT=" + scriptPath});
}

bool MonitorHosts::waitSpoolerReady() {
  return eventually([] { return fs::exists(*sp::spoolerReadyPath()); });
}

int MonitorHosts::terminate(ChildProcess& p) {
  ::kill(p.pid(), SIGTERM);
  return p.wait(60s);
}

std::string MonitorHosts::control(const std::string& command) {
  ChildProcess ctl(QV_QVPRINTER, {"--port", "USB001", "ctl", command}, root());
  const std::string line = ctl.readLine(10s).value_or("");
  EXPECT_EQ(ctl.wait(10s), 0) << command << ": " << line;
  return line;
}

std::vector<EndedDialog> MonitorHosts::endedDialogs() const {
  std::vector<EndedDialog> out;
  std::ifstream in(root() + "/dialogs/dialogs.log");
  for (std::string line; std::getline(in, line);) {
    const std::vector<std::string> f = split(line, '\t');
    if (f.size() < 6) continue;
    out.push_back({static_cast<unsigned>(std::stoul(f[2])), f[3], std::stol(f[4]), f[5]});
  }
  return out;
}

bool MonitorHosts::showing(unsigned dialogId) const {
  const std::string suffix = "-" + std::to_string(dialogId) + ".png";
  size_t pictures = 0;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(root() + "/dialogs", ec)) {
    const std::string name = e.path().filename().string();
    if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) ++pictures;
  }
  const std::vector<EndedDialog> ended = endedDialogs();
  return pictures > static_cast<size_t>(std::count_if(ended.begin(), ended.end(),
                                                      [&](const EndedDialog& d) { return d.id == dialogId; }));
}

std::vector<std::string> MonitorHosts::portCalls() const {
  std::vector<std::string> lines;
  std::ifstream in(tracePath());
  for (std::string l; std::getline(in, l);)
    if (l.rfind("spooler:", 0) != 0) lines.push_back(l);
  return lines;
}

Bytes MonitorHosts::printedJob(int n) const { return readBytes(printedFolder() + "/job-" + std::to_string(n) + ".prn"); }

std::string MonitorHosts::verdict(int n) const {
  const Bytes b = readBytes(printedFolder() + "/job-" + std::to_string(n) + ".done");
  return std::string(b.begin(), b.end());
}

bool MonitorHosts::finished(int n) const {
  return fs::exists(printedFolder() + "/job-" + std::to_string(n) + ".done");
}

Bytes MonitorHosts::received() const { return readBytes(printedFolder() + "/received.bin"); }

uint32_t MonitorHosts::jobsQueued() {
  std::u16string name = kPrinter;
  HANDLE h = nullptr;
  if (!OpenPrinterW(name.data(), &h, nullptr)) return 0;
  DWORD needed = 0, returned = 0;
  EnumJobsW(h, 0, 100, 2, nullptr, 0, &needed, &returned);
  std::vector<uint8_t> b(needed + sizeof(JOB_INFO_2W));
  EnumJobsW(h, 0, 100, 2, b.data(), static_cast<DWORD>(b.size()), &needed, &returned);
  ClosePrinter(h);
  return returned;
}

std::string MonitorHosts::tracePath() const { return root() + "/trace.txt"; }

std::string MonitorHosts::printedFolder() const { return *sp::printedFolder(kPort); }

}  // namespace qv::lmon::testing
