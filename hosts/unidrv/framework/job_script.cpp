#include "unidrv/job_script.h"

#include <algorithm>
#include <iterator>
#include <charconv>
#include <cstring>
#include <optional>

#include "platform/lasterror.h"
#include "platform/machine/shown_word.h"
#include "platform/machine/wide.h"

namespace qv::unidrv {
namespace {

constexpr SHORT kPortrait = 1;
constexpr SHORT kLandscape = 2;
constexpr SHORT kMonochrome = 1;
constexpr SHORT kColour = 2;
constexpr LONG kMaxDpi = 4800;

std::vector<std::string_view> words(std::string_view line) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    if (i >= line.size() || line[i] == '#') break;
    const size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
    out.push_back(line.substr(start, i - start));
  }
  return out;
}

template <class T>
std::optional<T> number(std::string_view text, T low, T high) {
  T value{};
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < low || value > high) return std::nullopt;
  return value;
}

std::optional<uint32_t> colour(std::string_view text) {
  if (text.size() != 6) return std::nullopt;
  uint32_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + 6, value, 16);
  if (ec != std::errc() || end != text.data() + 6) return std::nullopt;
  return value;
}

DEVMODEW defaultDevmode() {
  DEVMODEW dm{};
  dm.dmSize = sizeof(DEVMODEW);
  dm.dmOrientation = kPortrait;
  dm.dmPaperSize = 1;  // Letter
  dm.dmPrintQuality = 600;
  dm.dmColor = kColour;
  dm.dmMediaType = 1;
  return dm;
}

class Parser {
 public:
  Parser(JobScript& script, std::string* error) : s_(script), error_(error) {}

  bool line(size_t number, std::string_view text) {
    line_ = number;
    const std::vector<std::string_view> w = words(text);
    if (w.empty()) return true;
    const std::string_view cmd = w[0];
    if (cmd == "document") return document(text, w);
    if (cmd == "device") return device(w);
    if (cmd == "devmode") return devmode(w);
    if (cmd == "callback") return callback(w);
    if (cmd == "page") return page(w);
    if (cmd == "reset") {
      if (w.size() != 1) return bad("reset takes nothing");
      started_ = true;
      ScriptStep step;
      step.kind = ScriptStep::Kind::Reset;
      step.line = line_;
      s_.steps.push_back(std::move(step));
      return true;
    }
    return bad("unknown command '" + platform::shownWord(cmd) + "' (document, device, devmode, callback, page, reset)");
  }

  bool finish() {
    if (!pendingCallbacks_.empty()) return bad("callback with no page after it");
    return true;
  }

 private:
  bool bad(const std::string& message) {
    if (error_ != nullptr) *error_ = "line " + std::to_string(line_) + ": " + message;
    return false;
  }
  bool header(std::string_view cmd) {
    if (started_) return bad(std::string(cmd) + " after the first page or reset");
    return true;
  }

  bool document(std::string_view text, const std::vector<std::string_view>& w) {
    if (!header("document")) return false;
    if (w.size() < 2) return bad("document needs a name");
    const size_t from = static_cast<size_t>(w[1].data() - text.data());
    const size_t to = static_cast<size_t>(w.back().data() + w.back().size() - text.data());
    s_.document = std::string(text.substr(from, to - from));
    return true;
  }

  bool device(const std::vector<std::string_view>& w) {
    if (!header("device")) return false;
    if (w.size() != 8) return bad("device needs DPI PW PH OX OY W H");
    const auto dpi = number<LONG>(w[1], 1, kMaxDpi);
    if (!dpi) return bad("resolution '" + platform::shownWord(w[1]) + "' is not 1 to " + std::to_string(kMaxDpi));
    LONG v[6];
    for (int i = 0; i < 6; ++i) {
      const auto n = number<LONG>(w[2 + i], 0, kMaxScriptPageSide);
      if (!n) return bad("'" + platform::shownWord(w[2 + i]) + "' is not 0 to " + std::to_string(kMaxScriptPageSide));
      v[i] = *n;
    }
    if (v[4] == 0 || v[5] == 0) return bad("the printable area is empty");
    if (v[2] + v[4] > v[0] || v[3] + v[5] > v[1]) return bad("the printable area lies outside the physical page");
    if (uint64_t(v[4]) * uint64_t(v[5]) > kMaxScriptPagePixels)
      return bad("the printable area exceeds " + std::to_string(kMaxScriptPagePixels) + " pixels");
    s_.dpi = *dpi;
    s_.physical = {v[0], v[1]};
    s_.offset = {v[2], v[3]};
    s_.printable = {v[4], v[5]};
    return true;
  }

  bool devmode(const std::vector<std::string_view>& w) {
    if (!header("devmode")) return false;
    if (w.size() != 3) return bad("devmode needs FIELD VALUE");
    const std::string_view field = w[1], value = w[2];
    DEVMODEW& dm = s_.devmode;
    auto shortValue = [&](SHORT* out, SHORT low) {
      const auto n = number<SHORT>(value, low, 0x7FFF);
      if (!n) return bad(platform::shownWord(field) + " '" + platform::shownWord(value) + "' is not a number from " + std::to_string(low));
      *out = *n;
      return true;
    };
    if (field == "orientation") {
      if (value == "portrait") dm.dmOrientation = kPortrait;
      else if (value == "landscape") dm.dmOrientation = kLandscape;
      else return bad("orientation '" + platform::shownWord(value) + "' (choose portrait, landscape)");
      return true;
    }
    if (field == "color") {
      if (value == "mono") dm.dmColor = kMonochrome;
      else if (value == "colour") dm.dmColor = kColour;
      else return bad("color '" + platform::shownWord(value) + "' (choose mono, colour)");
      return true;
    }
    if (field == "quality") return shortValue(&dm.dmPrintQuality, -4);
    if (field == "source") return shortValue(&dm.dmDefaultSource, 0);
    if (field == "paper") return shortValue(&dm.dmPaperSize, 0);
    if (field == "media") {
      // The media types the driver's devmode knows: standard, transparency,
      // glossy and its own (sensed, iron-on, coated, card).
      static constexpr DWORD kKnownMedia[] = {1, 2, 3, 257, 258, 261, 262};
      const auto n = number<DWORD>(value, 0, 0xFFFFFFFF);
      if (!n || std::find(std::begin(kKnownMedia), std::end(kKnownMedia), *n) == std::end(kKnownMedia))
        return bad("media '" + platform::shownWord(value) + "' is not one the driver knows (1, 2, 3, 257, 258, 261, 262)");
      dm.dmMediaType = *n;
      return true;
    }
    return bad("unknown devmode field '" + platform::shownWord(field) + "' (orientation, quality, color, media, source, paper)");
  }

  bool callback(const std::vector<std::string_view>& w) {
    if (w.size() != 2) return bad("callback needs an ID");
    const auto id = number<DWORD>(w[1], 0, 0xFFFFFFFF);
    if (!id) return bad("callback id '" + platform::shownWord(w[1]) + "' is not a number");
    pendingCallbacks_.push_back(*id);
    return true;
  }

  bool page(const std::vector<std::string_view>& w) {
    started_ = true;
    if (w.size() < 3) return bad("page needs W H");
    ScriptStep step;
    step.line = line_;
    const auto width = number<LONG>(w[1], 1, kMaxScriptPageSide);
    const auto height = number<LONG>(w[2], 1, kMaxScriptPageSide);
    if (!width || !height)
      return bad("page size " + platform::shownWord(w[1]) + " x " + platform::shownWord(w[2]) + " is not 1 to " +
                 std::to_string(kMaxScriptPageSide) + " a side");
    if (uint64_t(*width) * uint64_t(*height) > kMaxScriptPagePixels)
      return bad("the page exceeds " + std::to_string(kMaxScriptPagePixels) + " pixels");
    step.width = *width;
    step.height = *height;
    size_t i = 3;
    if (i < w.size() && w[i] != "rect") {
      const auto rgb = colour(w[i]);
      if (!rgb) return bad("colour '" + platform::shownWord(w[i]) + "' is not RRGGBB");
      step.background = *rgb;
      ++i;
    }
    while (i < w.size()) {
      if (w[i] != "rect") return bad("'" + platform::shownWord(w[i]) + "' where rect was expected");
      if (i + 5 >= w.size()) return bad("rect needs X Y W H RRGGBB");
      if (step.rects.size() == kMaxScriptRects) return bad("more than " + std::to_string(kMaxScriptRects) + " rects");
      ScriptRect r;
      LONG* fields[] = {&r.x, &r.y, &r.width, &r.height};
      for (int k = 0; k < 4; ++k) {
        const auto n = number<LONG>(w[i + 1 + k], 0, kMaxScriptPageSide);
        if (!n) return bad("rect value '" + platform::shownWord(w[i + 1 + k]) + "' is not 0 to " +
                           std::to_string(kMaxScriptPageSide));
        *fields[k] = *n;
      }
      const auto rgb = colour(w[i + 5]);
      if (!rgb) return bad("colour '" + platform::shownWord(w[i + 5]) + "' is not RRGGBB");
      r.rgb = *rgb;
      step.rects.push_back(r);
      i += 6;
    }
    step.callbacks = std::move(pendingCallbacks_);
    pendingCallbacks_.clear();
    s_.steps.push_back(std::move(step));
    return true;
  }

  JobScript& s_;
  std::string* error_;
  size_t line_ = 0;
  bool started_ = false;
  std::vector<DWORD> pendingCallbacks_;
};

bool fail(std::string* error, std::string message) {
  if (error != nullptr) *error = std::move(message);
  return false;
}

}  // namespace

bool parseJobScript(std::string_view text, JobScript* script, std::string* error) {
  *script = JobScript{};
  script->devmode = defaultDevmode();
  Parser parser(*script, error);
  size_t number = 0;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    ++number;
    if (line.find('\0') != std::string_view::npos) {
      if (error != nullptr) *error = "line " + std::to_string(number) + ": a NUL byte";
      return false;
    }
    if (!parser.line(number, line)) return false;
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return parser.finish();
}

PageImage drawScriptPage(const ScriptStep& step) {
  PageImage p;
  p.width = step.width;
  p.height = step.height;
  p.callbacks = step.callbacks;
  p.rgb.resize(3u * size_t(step.width) * size_t(step.height));
  auto fill = [&](LONG x0, LONG y0, LONG x1, LONG y1, uint32_t rgb) {
    const uint8_t px[3] = {uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb)};
    for (LONG y = y0; y < y1; ++y)
      for (LONG x = x0; x < x1; ++x) std::memcpy(&p.rgb[3 * (size_t(y) * size_t(step.width) + size_t(x))], px, 3);
  };
  fill(0, 0, step.width, step.height, step.background);
  for (const ScriptRect& r : step.rects)
    fill(std::min(r.x, step.width), std::min(r.y, step.height), std::min(r.x + r.width, step.width),
         std::min(r.y + r.height, step.height), r.rgb);
  return p;
}

bool runJobScript(RenderHost& host, const std::u16string& printer, const JobScript& script, ScriptRun* run,
                  std::string* error) {
  *run = ScriptRun{};
  DeviceSetup setup;
  setup.printer = printer;
  setup.dpi = script.dpi;
  setup.physical = script.physical;
  setup.offset = script.offset;
  setup.printable = script.printable;
  setup.devmode.resize(sizeof(DEVMODEW));
  std::memcpy(setup.devmode.data(), &script.devmode, sizeof(DEVMODEW));
  if (!host.enable(setup, error)) return false;
  const std::u16string document = platform::utf8ToUtf16(script.document);
  std::string why;
  if (!host.startDoc(document, &why)) {
    // Last error 0 is how the plug-in says the document was cancelled at its
    // check before the document (a prompt answered Cancel, or with nobody
    // to answer it), not that anything failed.
    if (GetLastError() == ERROR_SUCCESS)
      return fail(error, "the document was cancelled at the printer's check before it (" + why + ")");
    return fail(error, "the document did not start: " + why);
  }
  run->jobId = host.jobId();
  for (const ScriptStep& step : script.steps) {
    const std::string where = "line " + std::to_string(step.line) + ": ";
    if (step.kind == ScriptStep::Kind::Reset) {
      if (!host.reset(&why)) {
        host.disable();
        return fail(error, where + "the reset failed: " + why);
      }
      ++run->resets;
      continue;
    }
    if (!host.printPage(drawScriptPage(step), &why)) {
      host.disable();
      return fail(error, where + "the page failed: " + why);
    }
    ++run->pages;
  }
  if (!host.endDoc(&why)) return fail(error, "the document did not end: " + why);
  return true;
}

}  // namespace qv::unidrv
