// The machine as sorted text lines: registry, drives, spooler, pending moves.
#include "platform/machine/machine_dump.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

#include "platform/machine/ascii.h"
#include "machine/machine.h"
#include "machine/machine_db.h"
#include "platform/file_ops.h"
#include "platform/lasterror.h"
#include "platform/machine/wide.h"
#include "platform/testing/switches.h"
#include "machine/wide_text.h"

namespace qv::platform::testing {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kDrivePrefix = "drive_";  // drive_c, drive_d ... under the machine root
constexpr uint64_t kFnvOffset = 1469598103934665603ull;
constexpr uint64_t kFnvPrime = 1099511628211ull;
// Spooler tables, each dumped row by row with every column.
constexpr const char* kSpoolerTables[] = {"ports", "printers", "printer_data", "drivers", "jobs"};

std::string utf8(const std::vector<uint8_t>& utf16Bytes) {
  return utf16ToUtf8(wide::fromBytes(utf16Bytes)).value_or("?");
}

std::string hexOf(const std::vector<uint8_t>& b) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (uint8_t c : b) {
    out += kDigits[c >> 4];
    out += kDigits[c & 0xF];
  }
  return out;
}

bool isTextType(int64_t type) { return type == 1 || type == 2 || type == 7; }

void dumpKey(db::Transaction& t, int64_t row, const std::string& path, std::vector<std::string>& lines) {
  lines.push_back("reg " + path);
  auto values = t.prepare("SELECT name, type, data FROM reg_values WHERE key = ?");
  values.bind(1, row);
  while (values.step()) {
    const int64_t type = values.integer(1);
    const std::vector<uint8_t> data = values.blob(2);
    lines.push_back("reg " + path + " : " + utf8(values.blob(0)) + " = " + std::to_string(type) + ":" +
                    (isTextType(type) ? "\"" + utf8(data) + "\"" : hexOf(data)));
  }
  auto keys = t.prepare("SELECT id, name FROM reg_keys WHERE parent = ? AND id <> ?");
  keys.bind(1, row).bind(2, row);
  std::vector<std::pair<int64_t, std::string>> children;
  while (keys.step()) children.emplace_back(keys.integer(0), utf8(keys.blob(1)));
  for (const auto& [child, name] : children) dumpKey(t, child, path + "\\" + name, lines);
}

void dumpRegistry(db::Transaction& t, std::vector<std::string>& lines) {
  auto keys = t.prepare("SELECT id, name FROM reg_keys WHERE parent = 0");
  std::vector<std::pair<int64_t, std::string>> roots;
  while (keys.step()) {
    const int64_t id = keys.integer(0);
    roots.emplace_back(id, id == 1 ? std::string("HKEY_LOCAL_MACHINE") : utf8(keys.blob(1)));
  }
  for (const auto& [row, name] : roots) dumpKey(t, row, name, lines);
}

void dumpSpooler(db::Transaction& t, std::vector<std::string>& lines) {
  for (const char* table : kSpoolerTables) {
    std::vector<std::string> columns;
    auto info = t.prepare(std::string("PRAGMA table_info(") + table + ")");
    while (info.step()) columns.push_back(info.text(1));
    std::string select = "SELECT ";
    for (size_t i = 0; i < columns.size(); ++i) select += (i ? ", quote(" : "quote(") + columns[i] + ")";
    auto rows = t.prepare(select + " FROM " + table);
    while (rows.step()) {
      std::string line = std::string("spool ") + table;
      for (size_t i = 0; i < columns.size(); ++i) line += " " + columns[i] + "=" + rows.text(static_cast<int>(i));
      lines.push_back(line);
    }
  }
}

std::string digestOf(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  uint64_t h = kFnvOffset;
  char buffer[4096];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    for (std::streamsize i = 0; i < in.gcount(); ++i) h = (h ^ static_cast<unsigned char>(buffer[i])) * kFnvPrime;
    if (!in) break;
  }
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
  return text;
}

bool skipped(const std::string& windowsPath, const DumpOptions& options) {
  for (const std::string& folder : options.skipFolders) {
    std::string f = folder;
    while (!f.empty() && (f.back() == '\\' || f.back() == '/')) f.pop_back();
    if (ascii::equalsIgnoreCase(windowsPath, f)) return true;
  }
  return false;
}

void dumpFolder(const fs::path& host, const std::string& windowsPath, const DumpOptions& options,
                std::vector<std::string>& lines) {
  std::error_code ec;
  for (fs::directory_iterator it(host, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path p = it->path();
    const std::string name = windowsPath + "\\" + p.filename().string();
    if (skipped(name, options)) continue;
    struct stat st{};
    if (::lstat(p.c_str(), &st) != 0) continue;
    if (S_ISLNK(st.st_mode)) {
      lines.push_back("file " + name + " -> " + fs::read_symlink(p, ec).string());
    } else if (S_ISDIR(st.st_mode)) {
      lines.push_back("file " + name + "\\");
      dumpFolder(p, name, options, lines);
    } else {
      lines.push_back("file " + name + " " + std::to_string(st.st_size) + " " + digestOf(p) +
                      ((st.st_mode & S_IWUSR) ? "" : " read-only"));
    }
  }
}

void dumpDrives(const DumpOptions& options, std::vector<std::string>& lines) {
  std::error_code ec;
  for (fs::directory_iterator it(machineRoot(), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() != kDrivePrefix.size() + 1 || name.compare(0, kDrivePrefix.size(), kDrivePrefix) != 0 ||
        !it->is_directory(ec))
      continue;
    const std::string drive = std::string(1, static_cast<char>(name.back() - 'a' + 'A')) + ":";
    dumpFolder(it->path(), drive, options, lines);
  }
}

}  // namespace

std::string dumpMachine(const DumpOptions& options) {
  std::vector<std::string> lines;
  db::transact(false, [&](db::Transaction& t) -> DWORD {
    dumpRegistry(t, lines);
    dumpSpooler(t, lines);
    return ERROR_SUCCESS;
  });
  dumpDrives(options, lines);
  for (const files::PendingMove& m : files::pendingMoves()) lines.push_back("pending " + m.from + " -> " + m.to);
  std::sort(lines.begin(), lines.end());
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

}  // namespace qv::platform::testing
