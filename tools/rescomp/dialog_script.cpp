// The dialog script: its lines, read into templates.
#include "rescomp/dialog_script.h"

#include <string>

#include "platform/machine/wide.h"

namespace qv::platform::rc {
namespace {

constexpr uint32_t kIconStaticStyle = 0x50000003;  // child, visible, SS_ICON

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

}  // namespace qv::platform::rc
