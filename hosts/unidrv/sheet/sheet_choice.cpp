#include "unidrv/sheet_choice.h"

#include <charconv>

#include "platform/machine/shown_word.h"

namespace qv::unidrv {

namespace {

struct Verb {
  std::string_view word;
  SheetChoice::Kind kind;
  size_t words;  // the verb included
};

constexpr Verb kVerbs[] = {
    {"select", SheetChoice::Kind::Select, 3}, {"check", SheetChoice::Kind::Check, 3},
    {"push", SheetChoice::Kind::Push, 2},     {"focus", SheetChoice::Kind::Focus, 2},
    {"apply", SheetChoice::Kind::Apply, 1},   {"revert", SheetChoice::Kind::Revert, 1},
};

constexpr long kHighestItem = 255;

const Verb* verbOf(std::string_view word) {
  for (const Verb& v : kVerbs)
    if (v.word == word) return &v;
  return nullptr;
}

std::optional<long> number(std::string_view word) {
  long v = 0;
  const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), v);
  if (ec != std::errc() || end != word.data() + word.size()) return std::nullopt;
  return v;
}

std::vector<std::string_view> wordsOf(std::string_view line) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    const size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

std::optional<SheetChoice> choiceOf(const std::vector<std::string_view>& w, std::string* error) {
  const Verb* verb = w.empty() ? nullptr : verbOf(w[0]);
  if (verb == nullptr) {
    *error = w.empty() ? "an empty choice" : "unknown choice \"" + platform::shownWord(w[0]) + "\"";
    return std::nullopt;
  }
  if (w.size() != verb->words) {
    *error = "\"" + std::string(verb->word) + "\" takes " + std::to_string(verb->words - 1) + " word(s) after it";
    return std::nullopt;
  }
  SheetChoice c;
  c.kind = verb->kind;
  if (verb->words == 1) return c;
  const auto id = number(w[1]);
  if (!id || *id < 1 || *id > kHighestItem) {
    *error = "\"" + platform::shownWord(w[1]) + "\" is not an item id (1 to 255)";
    return std::nullopt;
  }
  c.item = static_cast<BYTE>(*id);
  if (c.kind == SheetChoice::Kind::Check) {
    if (w[2] != "on" && w[2] != "off") {
      *error = "a check box is \"on\" or \"off\", not \"" + platform::shownWord(w[2]) + "\"";
      return std::nullopt;
    }
    c.value = w[2] == "on" ? 1 : 0;
  } else if (c.kind == SheetChoice::Kind::Select) {
    const auto value = number(w[2]);
    if (!value || *value < INT32_MIN || *value > INT32_MAX) {
      *error = "\"" + platform::shownWord(w[2]) + "\" is not a value number";
      return std::nullopt;
    }
    c.value = static_cast<LONG>(*value);
  }
  return c;
}

}  // namespace

std::optional<SheetChoice> parseSheetChoice(std::string_view line, std::string* error) {
  return choiceOf(wordsOf(line), error);
}

std::optional<std::vector<SheetChoice>> parseSheetChoices(const std::vector<std::string>& words,
                                                          std::string* error) {
  std::vector<SheetChoice> choices;
  for (size_t i = 0; i < words.size();) {
    const Verb* verb = verbOf(words[i]);
    if (verb == nullptr || i + verb->words > words.size()) {
      *error = "cannot read the choice starting at \"" + words[i] + "\"";
      return std::nullopt;
    }
    std::vector<std::string_view> w(words.begin() + static_cast<std::ptrdiff_t>(i),
                                    words.begin() + static_cast<std::ptrdiff_t>(i + verb->words));
    auto c = choiceOf(w, error);
    if (!c) return std::nullopt;
    choices.push_back(*c);
    i += verb->words;
  }
  return choices;
}

}  // namespace qv::unidrv
