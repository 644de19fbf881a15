// Dialog scripts, template bytes and device-independent bitmaps.
//
// Template bytes (little-endian):
//   offset  size  field
//   0       4     magic "QVDL"
//   4       2     version, 2
//   6       2     control count n (at most kMaxControls)
//   8       8     x, y, width, height: signed 16-bit dialog units
//   16      4     style
//   20      4     extended style
//   24      2     caption length L in UTF-16 units (at most kMaxTextUnits)
//   26      2L    caption
//   then n controls, each:
//   +0      4     id, signed 32-bit
//   +4      1     kind (ControlKind)
//   +5      1     flags (kControl*)
//   +6      8     x, y, width, height
//   +14     2     text length T
//   +16     2T    text
//   custom controls go on:
//           2     class length C (1..kMaxClassUnits), 2C class
//           4     style, 4 extended style
//   nothing after the last control.
//
// DIB (as BITMAPINFOHEADER):
//   0 size (40 or more)  4 width  8 height (negative: top-down)  12 planes (1)
//   14 bits per pixel (24, 32)  16 compression (0)  20 image size ...  then
//   header size bytes on, the rows, each padded to 4 bytes; pixels B, G, R (, X).
#include "platform/machine/dialog_resources.h"

#include <cstring>
#include <string>

#include "platform/machine/wide.h"

namespace qv::platform::rc {
namespace {

constexpr uint8_t kMagic[4] = {'Q', 'V', 'D', 'L'};
constexpr uint16_t kVersion = 2;
constexpr size_t kDialogHeaderBytes = 26;
constexpr size_t kMaxClassUnits = 256;
constexpr uint32_t kIconStaticStyle = 0x50000003;  // child, visible, SS_ICON
constexpr size_t kControlHeaderBytes = 16;

struct KindName {
  const char* name;
  ControlKind kind;
};
constexpr KindName kKinds[] = {
    {"PUSHBUTTON", ControlKind::pushButton}, {"DEFPUSHBUTTON", ControlKind::defPushButton},
    {"CHECKBOX", ControlKind::checkBox},     {"RADIOBUTTON", ControlKind::radioButton},
    {"GROUPBOX", ControlKind::groupBox},     {"OWNERDRAW", ControlKind::ownerDrawn},
    {"LTEXT", ControlKind::leftText},        {"CTEXT", ControlKind::centredText},
    {"EDITTEXT", ControlKind::edit},         {"COMBOBOX", ControlKind::comboBox},
    {"SCROLLBAR", ControlKind::scrollBar},
};
struct FlagName {
  const char* name;
  uint8_t flag;
};
constexpr FlagName kFlags[] = {
    {"DISABLED", kControlDisabled}, {"HIDDEN", kControlHidden}, {"GROUP", kControlGroup}, {"NUMBER", kControlNumber}};

// A DIB's BITMAPINFOHEADER.
constexpr uint32_t kInfoHeaderBytes = 40;

void put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
  put16(out, static_cast<uint16_t>(v));
  put16(out, static_cast<uint16_t>(v >> 16));
}
void putText(std::vector<uint8_t>& out, const std::u16string& s) {
  put16(out, static_cast<uint16_t>(s.size()));
  for (char16_t c : s) put16(out, c);
}

struct Reader {
  std::span<const uint8_t> bytes;
  size_t at = 0;
  bool has(size_t n) const { return n <= bytes.size() - at; }
  uint16_t u16() {
    const uint16_t v = static_cast<uint16_t>(bytes[at] | (bytes[at + 1] << 8));
    at += 2;
    return v;
  }
  uint32_t u32() {
    const uint32_t lo = u16();
    return lo | (static_cast<uint32_t>(u16()) << 16);
  }
};

bool fail(std::string* why, std::string message) {
  if (why) *why = std::move(message);
  return false;
}

// One line of a script split into words; quoted words keep their text.
struct Word {
  std::string text;
  bool quoted = false;
};

bool splitLine(std::string_view line, std::vector<Word>& words, std::string* problem) {
  size_t i = 0;
  while (i < line.size()) {
    if (line[i] == ' ' || line[i] == '\t') {
      ++i;
      continue;
    }
    Word w;
    if (line[i] == '"') {
      w.quoted = true;
      ++i;
      bool closed = false;
      while (i < line.size()) {
        const char c = line[i++];
        if (c == '"') {
          closed = true;
          break;
        }
        if (c != '\\') {
          w.text.push_back(c);
          continue;
        }
        if (i >= line.size()) break;
        const char e = line[i++];
        if (e == 'n') w.text.push_back('\n');
        else if (e == '"' || e == '\\') w.text.push_back(e);
        else {
          *problem = std::string("unknown escape \\") + e;
          return false;
        }
      }
      if (!closed) {
        *problem = "a quoted text is not closed";
        return false;
      }
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t') w.text.push_back(line[i++]);
    }
    words.push_back(std::move(w));
  }
  return true;
}

bool number(const Word& w, long low, long high, long* out) {
  if (w.quoted || w.text.empty() || w.text.size() > 7) return false;
  size_t i = 0;
  const bool negative = w.text[0] == '-';
  if (negative) i = 1;
  if (i == w.text.size()) return false;
  long v = 0;
  for (; i < w.text.size(); ++i) {
    if (w.text[i] < '0' || w.text[i] > '9') return false;
    v = v * 10 + (w.text[i] - '0');
  }
  if (negative) v = -v;
  if (v < low || v > high) return false;
  *out = v;
  return true;
}

bool hexNumber(const Word& w, uint32_t* out) {
  if (w.quoted || w.text.size() < 3 || w.text.size() > 10 || w.text[0] != '0' || (w.text[1] != 'x' && w.text[1] != 'X'))
    return false;
  uint32_t v = 0;
  for (size_t i = 2; i < w.text.size(); ++i) {
    const char c = w.text[i];
    const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (d < 0) return false;
    v = (v << 4) | static_cast<uint32_t>(d);
  }
  *out = v;
  return true;
}

// "STYLE 0x..." and "EXSTYLE 0x..." pairs from words[first] on.
bool stylePairs(const std::vector<Word>& words, size_t first, uint32_t* style, uint32_t* exStyle, std::string* problem) {
  for (size_t k = first; k < words.size(); k += 2) {
    const bool isStyle = words[k].text == "STYLE" && style, isEx = words[k].text == "EXSTYLE";
    if (words[k].quoted || (!isStyle && !isEx) || k + 1 >= words.size()) {
      *problem = "expected STYLE or EXSTYLE and a hex number, found '" + words[k].text + "'";
      return false;
    }
    if (!hexNumber(words[k + 1], isStyle ? style : exStyle)) {
      *problem = "'" + words[k + 1].text + "' is not a hex number 0x0..0xFFFFFFFF";
      return false;
    }
  }
  return true;
}

bool wideText(const Word& w, std::u16string* out, std::string* problem) {
  if (!w.quoted) {
    *problem = "expected a quoted text, found '" + w.text + "'";
    return false;
  }
  *out = utf8ToUtf16(w.text);
  if (out->size() > kMaxTextUnits) {
    *problem = "a text of " + std::to_string(out->size()) + " units exceeds " + std::to_string(kMaxTextUnits);
    return false;
  }
  return true;
}

// x, y, width, height from words[first..first + 3].
bool rectangle(const std::vector<Word>& words, size_t first, int16_t* out, std::string* problem) {
  for (size_t k = 0; k < 4; ++k) {
    long v = 0;
    if (!number(words[first + k], 0, kMaxDialogUnits, &v)) {
      *problem = "'" + words[first + k].text + "' is not a position 0.." + std::to_string(kMaxDialogUnits);
      return false;
    }
    out[k] = static_cast<int16_t>(v);
  }
  return true;
}

bool parseCustom(const std::vector<Word>& words, ControlTemplate* c, std::string* problem) {
  const bool icon = words[0].text == "ICON";
  const size_t rectAt = icon ? 3 : 5;
  if (words.size() < rectAt + 4) {
    *problem = icon ? "ICON needs an id, a quoted icon name and x y width height"
                    : "CONTROL needs an id, a quoted text, a quoted class, a hex style and x y width height";
    return false;
  }
  long id = 0;
  if (!number(words[1], -1, 65535, &id)) {
    *problem = "'" + words[1].text + "' is not a control id -1..65535";
    return false;
  }
  c->id = static_cast<int32_t>(id);
  c->kind = ControlKind::custom;
  if (!wideText(words[2], &c->text, problem)) return false;
  if (icon) {
    c->className = u"Static";
    c->style = kIconStaticStyle;
  } else {
    if (!wideText(words[3], &c->className, problem)) return false;
    if (c->className.empty() || c->className.size() > kMaxClassUnits) {
      *problem = "a class name must have 1.." + std::to_string(kMaxClassUnits) + " characters";
      return false;
    }
    if (!hexNumber(words[4], &c->style)) {
      *problem = "'" + words[4].text + "' is not a hex style";
      return false;
    }
  }
  int16_t r[4];
  if (!rectangle(words, rectAt, r, problem)) return false;
  c->x = r[0], c->y = r[1], c->cx = r[2], c->cy = r[3];
  return stylePairs(words, rectAt + 4, nullptr, &c->exStyle, problem);
}

bool parseControl(const std::vector<Word>& words, ControlTemplate* c, std::string* problem) {
  if (!words[0].quoted && (words[0].text == "CONTROL" || words[0].text == "ICON")) return parseCustom(words, c, problem);
  const KindName* kind = nullptr;
  for (const KindName& k : kKinds)
    if (words[0].text == k.name) kind = &k;
  if (!kind || words[0].quoted) {
    *problem = "unknown control kind '" + words[0].text + "'";
    return false;
  }
  if (words.size() < 7) {
    *problem = std::string(kind->name) + " needs an id, a quoted text and x y width height";
    return false;
  }
  long id = 0;
  if (!number(words[1], -1, 65535, &id)) {
    *problem = "'" + words[1].text + "' is not a control id -1..65535";
    return false;
  }
  c->id = static_cast<int32_t>(id);
  c->kind = kind->kind;
  if (!wideText(words[2], &c->text, problem)) return false;
  int16_t r[4];
  if (!rectangle(words, 3, r, problem)) return false;
  c->x = r[0], c->y = r[1], c->cx = r[2], c->cy = r[3];
  for (size_t k = 7; k < words.size(); ++k) {
    const FlagName* flag = nullptr;
    for (const FlagName& f : kFlags)
      if (words[k].text == f.name) flag = &f;
    if (!flag || words[k].quoted) {
      *problem = "unknown control flag '" + words[k].text + "'";
      return false;
    }
    c->flags |= flag->flag;
  }
  return true;
}

}  // namespace

std::optional<std::vector<DialogTemplate>> parseDialogScript(std::string_view text, std::string* why) {
  std::vector<DialogTemplate> dialogs;
  bool inDialog = false;
  size_t start = 0;
  for (int lineNumber = 1; start <= text.size(); ++lineNumber) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::vector<Word> words;
    std::string problem;
    auto bad = [&](const std::string& p) {
      fail(why, "line " + std::to_string(lineNumber) + ": " + p);
      return std::nullopt;
    };
    if (!splitLine(line, words, &problem)) return bad(problem);
    if (words.empty() || (!words[0].quoted && words[0].text[0] == ';')) {
      if (end == text.size()) break;
      continue;
    }
    const std::string& head = words[0].text;
    if (!inDialog) {
      if (head != "DIALOG" || words[0].quoted) return bad("expected DIALOG, found '" + head + "'");
      if (words.size() < 7) return bad("DIALOG needs an id, x y width height and a quoted caption");
      long id = 0;
      if (!number(words[1], 1, 65535, &id)) return bad("'" + words[1].text + "' is not a dialog id 1..65535");
      for (const DialogTemplate& d : dialogs)
        if (d.id == id) return bad("dialog " + std::to_string(id) + " is given twice");
      DialogTemplate d;
      d.id = static_cast<uint16_t>(id);
      int16_t r[4];
      if (!rectangle(words, 2, r, &problem)) return bad(problem);
      d.x = r[0], d.y = r[1], d.cx = r[2], d.cy = r[3];
      if (!wideText(words[6], &d.caption, &problem)) return bad(problem);
      if (!stylePairs(words, 7, &d.style, &d.exStyle, &problem)) return bad(problem);
      dialogs.push_back(std::move(d));
      inDialog = true;
    } else if (head == "END" && !words[0].quoted) {
      if (words.size() != 1) return bad("END stands alone");
      inDialog = false;
    } else {
      DialogTemplate& d = dialogs.back();
      if (d.controls.size() == kMaxControls) return bad("more than " + std::to_string(kMaxControls) + " controls");
      ControlTemplate c;
      if (!parseControl(words, &c, &problem)) return bad(problem);
      d.controls.push_back(std::move(c));
    }
    if (end == text.size()) break;
  }
  if (inDialog) {
    fail(why, "dialog " + std::to_string(dialogs.back().id) + " has no END");
    return std::nullopt;
  }
  return dialogs;
}

std::vector<uint8_t> encodeDialog(const DialogTemplate& d) {
  std::vector<uint8_t> out(kMagic, kMagic + 4);
  put16(out, kVersion);
  put16(out, static_cast<uint16_t>(d.controls.size()));
  for (int16_t v : {d.x, d.y, d.cx, d.cy}) put16(out, static_cast<uint16_t>(v));
  put32(out, d.style);
  put32(out, d.exStyle);
  putText(out, d.caption);
  for (const ControlTemplate& c : d.controls) {
    put32(out, static_cast<uint32_t>(c.id));
    out.push_back(static_cast<uint8_t>(c.kind));
    out.push_back(c.flags);
    for (int16_t v : {c.x, c.y, c.cx, c.cy}) put16(out, static_cast<uint16_t>(v));
    putText(out, c.text);
    if (c.kind != ControlKind::custom) continue;
    putText(out, c.className);
    put32(out, c.style);
    put32(out, c.exStyle);
  }
  return out;
}

std::optional<DialogTemplate> decodeDialog(std::span<const uint8_t> bytes, std::string* why) {
  Reader r{bytes};
  auto text = [&](std::u16string* out, const char* what) {
    if (!r.has(2)) return fail(why, std::string(what) + ": length cut short");
    const size_t n = r.u16();
    if (n > kMaxTextUnits)
      return fail(why, std::string(what) + ": length " + std::to_string(n) + " exceeds " + std::to_string(kMaxTextUnits));
    if (!r.has(2 * n)) return fail(why, std::string(what) + ": " + std::to_string(n) + " units cut short");
    out->resize(n);
    for (size_t k = 0; k < n; ++k) (*out)[k] = static_cast<char16_t>(r.u16());
    return true;
  };
  auto positions = [&](int16_t* out, const char* what) {
    for (int k = 0; k < 4; ++k) {
      out[k] = static_cast<int16_t>(r.u16());
      if (out[k] < 0 || out[k] > kMaxDialogUnits)
        return fail(why, std::string(what) + ": position " + std::to_string(out[k]) + " outside 0.." +
                             std::to_string(kMaxDialogUnits));
    }
    return true;
  };
  if (!r.has(kDialogHeaderBytes - 2) || std::memcmp(bytes.data(), kMagic, 4) != 0) {
    fail(why, "not a dialog template");
    return std::nullopt;
  }
  r.at = 4;
  if (const uint16_t v = r.u16(); v != kVersion) {
    fail(why, "template version " + std::to_string(v) + " is not " + std::to_string(kVersion));
    return std::nullopt;
  }
  const size_t count = r.u16();
  if (count > kMaxControls) {
    fail(why, std::to_string(count) + " controls exceed " + std::to_string(kMaxControls));
    return std::nullopt;
  }
  DialogTemplate d;
  int16_t p[4];
  if (!positions(p, "dialog")) return std::nullopt;
  d.style = r.u32();
  d.exStyle = r.u32();
  if (!text(&d.caption, "caption")) return std::nullopt;
  d.x = p[0], d.y = p[1], d.cx = p[2], d.cy = p[3];
  for (size_t k = 0; k < count; ++k) {
    if (!r.has(kControlHeaderBytes - 2)) {
      fail(why, "control " + std::to_string(k) + " cut short");
      return std::nullopt;
    }
    ControlTemplate c;
    c.id = static_cast<int32_t>(r.u32());
    const uint8_t kind = r.bytes[r.at++];
    c.flags = r.bytes[r.at++];
    if (kind >= kControlKinds || (c.flags & ~kControlFlagMask) || c.id < -1 || c.id > 65535) {
      fail(why, "control " + std::to_string(k) + ": kind " + std::to_string(kind) + ", flags " +
                    std::to_string(c.flags) + " or id " + std::to_string(c.id) + " is not valid");
      return std::nullopt;
    }
    c.kind = static_cast<ControlKind>(kind);
    if (!positions(p, "control") || !text(&c.text, "control text")) return std::nullopt;
    c.x = p[0], c.y = p[1], c.cx = p[2], c.cy = p[3];
    if (c.kind == ControlKind::custom) {
      if (!text(&c.className, "control class")) return std::nullopt;
      if (c.className.empty() || c.className.size() > kMaxClassUnits) {
        fail(why, "control " + std::to_string(k) + ": class of " + std::to_string(c.className.size()) + " units");
        return std::nullopt;
      }
      if (!r.has(8)) {
        fail(why, "control " + std::to_string(k) + ": styles cut short");
        return std::nullopt;
      }
      c.style = r.u32();
      c.exStyle = r.u32();
    }
    d.controls.push_back(std::move(c));
  }
  if (r.at != bytes.size()) {
    fail(why, std::to_string(bytes.size() - r.at) + " bytes after the last control");
    return std::nullopt;
  }
  return d;
}

std::optional<Image> decodeDib(std::span<const uint8_t> bytes, std::string* why) {
  Reader r{bytes};
  if (!r.has(40)) {
    fail(why, "a bitmap of " + std::to_string(bytes.size()) + " bytes has no 40-byte header");
    return std::nullopt;
  }
  const uint32_t headerSize = r.u32();
  const int32_t width = static_cast<int32_t>(r.u32());
  const int32_t height = static_cast<int32_t>(r.u32());
  const uint16_t planes = r.u16();
  const uint16_t bits = r.u16();
  const uint32_t compression = r.u32();
  if (headerSize < 40 || headerSize > bytes.size()) {
    fail(why, "bitmap header size " + std::to_string(headerSize) + " is not valid");
    return std::nullopt;
  }
  if (planes != 1 || (bits != 24 && bits != 32) || compression != 0) {
    fail(why, "bitmap of " + std::to_string(planes) + " planes, " + std::to_string(bits) + " bits, compression " +
                  std::to_string(compression) + ": only uncompressed 24 and 32 bits are read");
    return std::nullopt;
  }
  const int64_t h = height < 0 ? -static_cast<int64_t>(height) : height;
  if (width <= 0 || h == 0 || width > static_cast<int64_t>(kMaxBitmapSide) || h > kMaxBitmapSide) {
    fail(why, "bitmap of " + std::to_string(width) + " x " + std::to_string(height) + " pixels outside 1.." +
                  std::to_string(kMaxBitmapSide));
    return std::nullopt;
  }
  const uint64_t stride = ((static_cast<uint64_t>(width) * bits + 31) / 32) * 4;
  const uint64_t need = headerSize + stride * static_cast<uint64_t>(h);
  if (need > bytes.size()) {
    fail(why, "bitmap pixels need " + std::to_string(need) + " bytes, have " + std::to_string(bytes.size()));
    return std::nullopt;
  }
  Image img;
  img.width = static_cast<uint32_t>(width);
  img.height = static_cast<uint32_t>(h);
  img.pixels.resize(static_cast<size_t>(img.width) * img.height);
  const size_t step = bits / 8;
  for (uint32_t y = 0; y < img.height; ++y) {
    const uint32_t row = height < 0 ? y : img.height - 1 - y;
    const uint8_t* p = bytes.data() + headerSize + stride * row;
    for (uint32_t x = 0; x < img.width; ++x, p += step)
      img.pixels[static_cast<size_t>(y) * img.width + x] =
          p[2] | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[0]) << 16) | 0xFF000000u;
  }
  return img;
}

std::optional<std::span<const uint8_t>> dibOfBmpFile(std::span<const uint8_t> bytes, std::string* why) {
  constexpr size_t kFileHeaderBytes = 14;
  if (bytes.size() < kFileHeaderBytes || bytes[0] != 'B' || bytes[1] != 'M') {
    fail(why, "not a BMP file");
    return std::nullopt;
  }
  const uint32_t offset = bytes[10] | (bytes[11] << 8) | (bytes[12] << 16) | (static_cast<uint32_t>(bytes[13]) << 24);
  std::span<const uint8_t> dib = bytes.subspan(kFileHeaderBytes);
  std::string inner;
  auto img = decodeDib(dib, &inner);
  if (!img) {
    fail(why, inner);
    return std::nullopt;
  }
  const uint32_t headerSize = dib[0] | (dib[1] << 8) | (dib[2] << 16) | (static_cast<uint32_t>(dib[3]) << 24);
  if (offset != kFileHeaderBytes + headerSize) {
    fail(why, "pixel offset " + std::to_string(offset) + " does not follow the " + std::to_string(headerSize) +
                  "-byte header (colour masks and palettes are not read)");
    return std::nullopt;
  }
  return dib;
}

std::vector<uint8_t> encodeDib(const Image& img) {
  const uint32_t stride = ((img.width * 24 + 31) / 32) * 4;
  std::vector<uint8_t> out;
  put32(out, 40);
  put32(out, img.width);
  put32(out, img.height);
  put16(out, 1);
  put16(out, 24);
  put32(out, 0);
  put32(out, stride * img.height);
  for (int k = 0; k < 4; ++k) put32(out, 0);
  out.resize(40 + static_cast<size_t>(stride) * img.height, 0);
  for (uint32_t y = 0; y < img.height; ++y) {
    uint8_t* p = out.data() + 40 + static_cast<size_t>(stride) * (img.height - 1 - y);
    for (uint32_t x = 0; x < img.width; ++x, p += 3) {
      const uint32_t v = img.pixels[static_cast<size_t>(y) * img.width + x];
      p[0] = static_cast<uint8_t>(v >> 16);
      p[1] = static_cast<uint8_t>(v >> 8);
      p[2] = static_cast<uint8_t>(v);
    }
  }
  return out;
}

std::vector<uint8_t> encodeBmpFile(const Image& image) {
  constexpr uint32_t kFileHeaderBytes = 14;
  const std::vector<uint8_t> dib = encodeDib(image);
  std::vector<uint8_t> out{'B', 'M'};
  put32(out, kFileHeaderBytes + static_cast<uint32_t>(dib.size()));
  put32(out, 0);
  put32(out, kFileHeaderBytes + kInfoHeaderBytes);
  out.insert(out.end(), dib.begin(), dib.end());
  return out;
}

}  // namespace qv::platform::rc
