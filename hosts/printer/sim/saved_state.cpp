#include "printersim/saved_state.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

namespace qv::printersim {
namespace {

constexpr std::string_view kHeader = "qvprinter state 1";
constexpr std::string_view kProduct = "product ";
constexpr std::string_view kEnd = "end";
constexpr uint16_t kProductIdAttribute = 19;

bool decimal(std::string_view word, uint64_t max, uint64_t* out) {
  uint64_t v = 0;
  const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), v);
  if (word.empty() || ec != std::errc() || end != word.data() + word.size() || v > max) return false;
  *out = v;
  return true;
}

}  // namespace

std::string savedStateText(const PrinterAttributes& attributes, uint32_t productId) {
  std::string s(kHeader);
  s += "\n" + std::string(kProduct) + std::to_string(productId) + "\n";
  for (const auto& [id, value] : attributes.numbers())
    if (id != kProductIdAttribute) s += std::to_string(id) + " " + std::to_string(value) + "\n";
  s += std::string(kEnd) + "\n";
  return s;
}

std::string restoreSavedState(std::string_view text, uint32_t productId, PrinterAttributes& attributes) {
  if (text.size() > kMaxSavedStateBytes)
    return "it holds " + std::to_string(text.size()) + " bytes, more than the " +
           std::to_string(kMaxSavedStateBytes) + " of a printer's state";
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const size_t eol = text.find('\n');
    if (eol == std::string_view::npos) return "it is cut short (its last line has no end)";
    lines.push_back(text.substr(0, eol));
    text.remove_prefix(eol + 1);
  }
  if (lines.empty() || lines[0] != kHeader) return "it does not start with \"" + std::string(kHeader) + "\"";
  if (lines.back() != kEnd) return "it is cut short (no \"end\" line)";
  uint64_t product = 0;
  if (lines.size() < 3 || !lines[1].starts_with(kProduct) ||
      !decimal(lines[1].substr(kProduct.size()), UINT32_MAX, &product))
    return "its second line does not name the product";
  if (product != productId)
    return "it is the state of product " + std::to_string(product) + ", not of this printer's " +
           std::to_string(productId);
  std::map<uint16_t, uint32_t> values;
  for (size_t i = 2; i + 1 < lines.size(); ++i) {
    const std::string_view line = lines[i];
    const size_t space = line.find(' ');
    uint64_t id = 0, value = 0;
    if (space == std::string_view::npos || !decimal(line.substr(0, space), UINT16_MAX, &id) ||
        !decimal(line.substr(space + 1), UINT32_MAX, &value))
      return "line " + std::to_string(i + 1) + " is not an attribute id and a value";
    if (id == kProductIdAttribute || !attributes.known(static_cast<uint16_t>(id)))
      return "line " + std::to_string(i + 1) + " names attribute " + std::to_string(id) + ", which is not kept";
    if (!attributes.fits(static_cast<uint16_t>(id), static_cast<uint32_t>(value)))
      return "line " + std::to_string(i + 1) + ": " + std::to_string(value) + " does not fit attribute " +
             std::to_string(id);
    values[static_cast<uint16_t>(id)] = static_cast<uint32_t>(value);
  }
  for (const auto& [id, value] : values) attributes.setNumber(id, value);
  return {};
}

std::string saveStateFile(const std::string& path, const PrinterAttributes& attributes, uint32_t productId) {
  const std::string text = savedStateText(attributes, productId);
  const std::string temp = path + ".tmp";
  std::FILE* f = std::fopen(temp.c_str(), "wb");
  if (!f) return "cannot create " + temp + ": " + std::strerror(errno);
  const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  const int writeErrno = errno;
  const bool closed = std::fclose(f) == 0;
  if (!written || !closed) {
    const std::string why = std::strerror(written ? errno : writeErrno);
    std::remove(temp.c_str());
    return "cannot write " + temp + ": " + why;
  }
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    const std::string why = std::strerror(errno);
    std::remove(temp.c_str());
    return "cannot rename " + temp + " to " + path + ": " + why;
  }
  return {};
}

std::string loadStateFile(const std::string& path, uint32_t productId, PrinterAttributes& attributes) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return errno == ENOENT ? std::string() : "cannot read " + path + ": " + std::strerror(errno);
  std::string text;
  char buffer[4096];
  size_t n = 0;
  // One byte past the limit is enough to refuse it.
  while (text.size() <= kMaxSavedStateBytes && (n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
    text.append(buffer, n);
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) return "cannot read " + path;
  const std::string why = restoreSavedState(text, productId, attributes);
  return why.empty() ? why : path + ": " + why;
}

}  // namespace qv::printersim
