// The dialog host's message boxes: answered by the innermost script of the
// process, else by the environment's script, else by a person at the
// terminal; with none of these a box fails at once rather than wait.
#include "platform/dialogs.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>

#include "platform/wide.h"

namespace qv::platform::dialogs {

struct ScriptedAnswers::State {
  std::vector<INT> answers;
  size_t next = 0;
  std::function<void(const ShownBox&)> unexpected;
  std::vector<ShownBox> shown;
};

namespace {

struct Host {
  std::mutex mutex;
  std::vector<std::shared_ptr<ScriptedAnswers::State>> scripts;  // innermost last
  bool environmentRead = false;
  std::optional<ScriptedAnswers::State> environment;
  std::string recordPath;
};

Host& host() {
  static Host h;
  return h;
}

struct Button {
  INT id;
  const char* label;
  char key;
};

// The buttons of each button set, in the order they are shown.
std::vector<Button> buttonsOf(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OK: return {{IDOK, "OK", 'o'}};
    case MB_OKCANCEL: return {{IDOK, "OK", 'o'}, {IDCANCEL, "Cancel", 'c'}};
    case MB_ABORTRETRYIGNORE: return {{IDABORT, "Abort", 'a'}, {IDRETRY, "Retry", 'r'}, {IDIGNORE, "Ignore", 'i'}};
    case MB_YESNOCANCEL: return {{IDYES, "Yes", 'y'}, {IDNO, "No", 'n'}, {IDCANCEL, "Cancel", 'c'}};
    case MB_YESNO: return {{IDYES, "Yes", 'y'}, {IDNO, "No", 'n'}};
    case MB_RETRYCANCEL: return {{IDRETRY, "Retry", 'r'}, {IDCANCEL, "Cancel", 'c'}};
    default: return {};
  }
}

bool offers(const std::vector<Button>& buttons, INT answer) {
  for (const Button& b : buttons)
    if (b.id == answer) return true;
  return false;
}

std::string utf8(const std::u16string& s) { return utf16ToUtf8(s).value_or("?"); }

// Call with the host locked.
void readEnvironment(Host& h) {
  if (h.environmentRead) return;
  h.environmentRead = true;
  if (const char* r = std::getenv("QV_DIALOG_RECORD"); r && *r) h.recordPath = r;
  const char* a = std::getenv("QV_DIALOG_ANSWERS");
  if (!a) return;
  h.environment.emplace();
  std::string list = a;
  size_t start = 0;
  while (start < list.size()) {
    size_t comma = list.find(',', start);
    if (comma == std::string::npos) comma = list.size();
    h.environment->answers.push_back(std::atoi(list.substr(start, comma - start).c_str()));
    start = comma + 1;
  }
}

void record(const Host& h, const ShownBox& box) {
  if (h.recordPath.empty()) return;
  if (std::FILE* f = std::fopen(h.recordPath.c_str(), "a")) {
    std::fprintf(f, "%s\t%s\t%u\t%d\n", utf8(box.caption).c_str(), utf8(box.text).c_str(), box.type, box.answer);
    std::fclose(f);
  }
}

// A person at the terminal picks a button by its first letter.
INT askPerson(const ShownBox& box, const std::vector<Button>& buttons) {
  std::cerr << "\n[" << utf8(box.caption) << "]\n" << utf8(box.text) << "\n";
  for (const Button& b : buttons) std::cerr << "  (" << b.key << ") " << b.label;
  std::cerr << "\n> " << std::flush;
  std::string line;
  while (std::getline(std::cin, line)) {
    if (!line.empty())
      for (const Button& b : buttons)
        if (static_cast<char>(line[0] | 0x20) == b.key) return b.id;
    std::cerr << "> " << std::flush;
  }
  return 0;
}

bool personPresent() { return ::isatty(STDIN_FILENO) && ::isatty(STDERR_FILENO); }

}  // namespace

ScriptedAnswers::ScriptedAnswers(std::vector<INT> answers, std::function<void(const ShownBox&)> unexpected)
    : state_(std::make_shared<State>()) {
  state_->answers = std::move(answers);
  state_->unexpected = std::move(unexpected);
  std::lock_guard lock(host().mutex);
  host().scripts.push_back(state_);
}

ScriptedAnswers::~ScriptedAnswers() {
  std::lock_guard lock(host().mutex);
  auto& s = host().scripts;
  for (auto it = s.begin(); it != s.end(); ++it)
    if (*it == state_) {
      s.erase(it);
      break;
    }
}

std::vector<ShownBox> ScriptedAnswers::shown() const {
  std::lock_guard lock(host().mutex);
  return state_->shown;
}

size_t ScriptedAnswers::remaining() const {
  std::lock_guard lock(host().mutex);
  return state_->answers.size() - state_->next;
}

}  // namespace qv::platform::dialogs

INT MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  namespace dlg = qv::platform::dialogs;
  try {
    const std::vector<dlg::Button> buttons = dlg::buttonsOf(type);
    if (buttons.empty()) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    dlg::ShownBox box;
    box.text = text ? text : u"";
    box.caption = caption ? caption : u"Error";
    box.type = type;
    box.hadOwner = owner != nullptr;

    std::unique_lock lock(dlg::host().mutex);
    dlg::Host& h = dlg::host();
    dlg::readEnvironment(h);
    std::shared_ptr<dlg::ScriptedAnswers::State> script = h.scripts.empty() ? nullptr : h.scripts.back();
    dlg::ScriptedAnswers::State* answers = script ? script.get() : (h.environment ? &*h.environment : nullptr);
    if (answers) {
      const bool expected = answers->next < answers->answers.size() &&
                            dlg::offers(buttons, answers->answers[answers->next]);
      if (expected) box.answer = answers->answers[answers->next++];
      answers->shown.push_back(box);
      dlg::record(h, box);
      if (expected) return box.answer;
      auto handler = answers->unexpected;
      lock.unlock();
      if (handler) handler(box);
      SetLastError(ERROR_CANCELLED);
      return 0;
    }
    lock.unlock();
    if (!dlg::personPresent()) {
      std::fprintf(stderr, "message box with nobody to answer it: [%s] %s\n", dlg::utf8(box.caption).c_str(),
                   dlg::utf8(box.text).c_str());
      SetLastError(ERROR_CANCELLED);
      return 0;
    }
    box.answer = dlg::askPerson(box, buttons);
    lock.lock();
    dlg::record(h, box);
    if (!box.answer) SetLastError(ERROR_CANCELLED);
    return box.answer;
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
}
