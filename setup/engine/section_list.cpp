// Sections and key lines of a script file as linked records.
#include "engine/section_list.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "platform/modules.h"
#include "platform/file_ops.h"
#include "platform/files.h"
#include "text_util.h"

namespace {

namespace text = qv::setup::text;

constexpr std::string_view kSectionTrimStart = " \t\"[";
constexpr std::string_view kSectionTrimEnd = " \t\"]";

std::string_view sectionName(const char* name) {
  std::string_view n(name);
  while (!n.empty() && kSectionTrimStart.find(n.front()) != std::string_view::npos) n.remove_prefix(1);
  while (!n.empty() && kSectionTrimEnd.find(n.back()) != std::string_view::npos) n.remove_suffix(1);
  return n;
}

bool keyMatches(const LINE_LIST* line, std::string_view key) {
  return text::equalsIgnoreCase(line->key, key);
}

void writeText(HANDLE file, const std::string& s) {
  DWORD written = 0;
  WriteFile(file, s.data(), static_cast<DWORD>(s.size()), &written, nullptr);
}

}  // namespace

CSectionList::~CSectionList() { Delete(); }

void CSectionList::ClearSectionList(SECTION_LIST* record) {
  std::memset(record, 0, sizeof *record);
  record->kind = 1;
}

void CSectionList::ClearLineList(LINE_LIST* record) { std::memset(record, 0, sizeof *record); }

SECTION_LIST* CSectionList::AddSection(const char* name, const char* after) {
  if (!name || !*name) return nullptr;
  const std::string_view trimmed = sectionName(name);
  if (trimmed.empty()) return nullptr;
  // Over-long names are cut to the record's room, so the same long header
  // always opens the same section.
  const std::string bounded(trimmed.substr(0, kSectionNameChars - 1));
  if (SECTION_LIST* existing = FindSection(bounded.c_str())) return existing;
  auto* s = new (std::nothrow) SECTION_LIST;
  if (!s) return nullptr;
  ClearSectionList(s);
  text::copyTruncated(s->name, sizeof s->name, bounded);
  SECTION_LIST* anchor = after ? FindSection(after) : nullptr;
  if (!anchor) {
    anchor = head_;
    while (anchor && anchor->next) anchor = anchor->next;
  }
  if (!anchor) {
    head_ = s;
    return s;
  }
  s->prev = anchor;
  s->next = anchor->next;
  if (anchor->next) anchor->next->prev = s;
  anchor->next = s;
  return s;
}

LINE_LIST* CSectionList::AddLine(const char* section, const char* lineText, bool replace, const char* afterKey) {
  if (!section || !*section || !lineText || !*lineText) return nullptr;
  SECTION_LIST* s = FindSection(section);
  if (!s) return nullptr;
  return AddLine(s, lineText, replace, afterKey);
}

LINE_LIST* CSectionList::AddLine(SECTION_LIST* section, const char* lineText, bool replace, const char* afterKey) {
  if (!section || !lineText || !*lineText) return nullptr;
  std::string_view all(lineText);
  std::string_view key = all;
  std::string_view value;
  if (const size_t eq = all.find('='); eq != std::string_view::npos) {
    key = text::trimBlanks(all.substr(0, eq));
    value = text::trimBlanks(all.substr(eq + 1));
  }
  key = key.substr(0, kKeyChars - 1);
  if (replace) {
    if (LINE_LIST* line = FindKey(section, std::string(key).c_str(), 0)) {
      text::copyTruncated(line->value, sizeof line->value, value);
      return line;
    }
  }
  auto* l = new (std::nothrow) LINE_LIST;
  if (!l) return nullptr;
  ClearLineList(l);
  l->section = section;
  text::copyTruncated(l->key, sizeof l->key, key);
  text::copyTruncated(l->value, sizeof l->value, value);
  LINE_LIST* anchor = nullptr;
  if (afterKey && *afterKey) anchor = FindKey(section, afterKey, 0);
  if (!anchor) {
    anchor = section->firstLine;
    while (anchor && anchor->next) anchor = anchor->next;
  }
  if (!anchor) {
    section->firstLine = l;
    return l;
  }
  l->prev = anchor;
  l->next = anchor->next;
  if (anchor->next) anchor->next->prev = l;
  anchor->next = l;
  return l;
}

SECTION_LIST* CSectionList::FindSection(const char* name) const {
  if (!name) return head_;
  const std::string_view wanted = sectionName(name).substr(0, kSectionNameChars - 1);
  for (SECTION_LIST* s = head_; s; s = s->next)
    if (text::equalsIgnoreCase(s->name, wanted)) return s;
  return nullptr;
}

LINE_LIST* CSectionList::FindKey(const SECTION_LIST* section, const char* key, int index) const {
  if (!section || !key || !*key || index < 0) return nullptr;
  const std::string_view wanted(key);
  for (LINE_LIST* l = section->firstLine; l; l = l->next)
    if (keyMatches(l, wanted) && index-- == 0) return l;
  return nullptr;
}

LINE_LIST* CSectionList::FindKey(const SECTION_LIST* section, int index) const {
  if (!section || index < 0) return nullptr;
  for (LINE_LIST* l = section->firstLine; l; l = l->next)
    if (index-- == 0) return l;
  return nullptr;
}

bool CSectionList::GetValue(const char* section, const char* key, char* buffer, DWORD size, int index) const {
  const SECTION_LIST* s = section ? FindSection(section) : nullptr;
  const LINE_LIST* l = FindKey(s, key, index);
  if (!l || !buffer) return false;
  text::copyTruncated(buffer, size, l->value);
  return true;
}

bool CSectionList::SetValue(const char* section, const char* key, const char* value, int index) {
  SECTION_LIST* s = FindSection(section);
  if (!s) s = AddSection(section);
  if (!s || !key || !*key) return true;
  const std::string_view v = value ? value : "";
  if (LINE_LIST* l = FindKey(s, key, index)) {
    text::copyTruncated(l->value, sizeof l->value, v);
    return true;
  }
  std::string line(key);
  if (!v.empty()) line.append(" = ").append(v);
  AddLine(s, line.c_str(), true);
  return true;
}

bool CSectionList::DeleteSection(const char* name) {
  if (!name || !*name) return false;
  SECTION_LIST* s = FindSection(name);
  if (!s) return false;
  if (s->prev) s->prev->next = s->next;
  else head_ = s->next;
  if (s->next) s->next->prev = s->prev;
  DeleteLineList(s->firstLine);
  delete s;
  return true;
}

bool CSectionList::DeleteLine(const char* section, const char* key) {
  SECTION_LIST* s = section ? FindSection(section) : nullptr;
  LINE_LIST* l = FindKey(s, key, 0);
  if (!l) return false;
  if (l->prev) l->prev->next = l->next;
  else s->firstLine = l->next;
  if (l->next) l->next->prev = l->prev;
  delete l;
  return true;
}

bool CSectionList::DeleteAllLines(const char* section) {
  SECTION_LIST* s = section ? FindSection(section) : nullptr;
  if (!s) return false;
  DeleteLineList(s->firstLine);
  return true;
}

void CSectionList::DeleteLineList(LINE_LIST* first) {
  if (!first) return;
  if (first->prev) first->prev->next = nullptr;
  else if (first->section && first->section->firstLine == first) first->section->firstLine = nullptr;
  while (first) {
    LINE_LIST* next = first->next;
    delete first;
    first = next;
  }
}

void CSectionList::DeleteSectionList(SECTION_LIST* first) {
  if (!first) return;
  if (first->prev) first->prev->next = nullptr;
  else if (head_ == first) head_ = nullptr;
  while (first) {
    SECTION_LIST* next = first->next;
    DeleteLineList(first->firstLine);
    delete first;
    first = next;
  }
}

void CSectionList::Delete() { DeleteSectionList(head_); }

DWORD CSectionList::GetAllKey(const char* section, char* buffer, DWORD* size, DWORD* count) const {
  if (!section || !buffer || !size) return ERROR_INVALID_PARAMETER;
  const SECTION_LIST* s = FindSection(section);
  if (!s) return ERROR_INVALID_DATA;
  const DWORD room = *size;
  std::memset(buffer, 0, room);
  uint64_t total = 0;
  DWORD copied = 0;
  bool overflow = false;
  for (const LINE_LIST* l = s->firstLine; l; l = l->next) {
    const size_t n = std::strlen(l->key) + 1;
    if (!overflow && total + n < room) {
      std::memcpy(buffer + total, l->key, n);
      ++copied;
    } else if (!overflow) {
      overflow = true;
      std::memset(buffer, 0, room);
      copied = 0;
    }
    total += n;
  }
  *size = static_cast<DWORD>(total);
  if (count) *count = copied;
  return overflow ? ERROR_OUTOFMEMORY : ERROR_SUCCESS;
}

void CSectionList::WriteSection(HANDLE file, const SECTION_LIST* section) const {
  if (!section) return;
  writeText(file, "[" + std::string(section->name) + "]\r\n");
  for (const LINE_LIST* l = section->firstLine; l; l = l->next) {
    std::string line(l->key);
    if (l->value[0]) line.append(" = ").append(l->value);
    writeText(file, line + "\r\n");
  }
  writeText(file, "\r\n");
}

DWORD CSectionList::SaveFile(HANDLE file) const {
  for (const SECTION_LIST* s = head_; s; s = s->next) WriteSection(file, s);
  return ERROR_SUCCESS;
}
