// The in-memory model of a script file: sections in file order, each owning
// its key lines in file order. Names compare without regard to case.
#pragma once

#include <cstddef>

#include "platform/types.h"

inline constexpr size_t kSectionNameChars = 256;  // 255 and a NUL
inline constexpr size_t kKeyChars = 256;
inline constexpr size_t kValueChars = 4096;

struct LINE_LIST;

struct SECTION_LIST {
  DWORD kind;  // 1
  SECTION_LIST* prev;
  SECTION_LIST* next;
  LINE_LIST* firstLine;
  DWORD reserved;
  char name[kSectionNameChars];
};

struct LINE_LIST {
  DWORD kind;  // 0
  SECTION_LIST* section;
  LINE_LIST* prev;
  LINE_LIST* next;
  char value[kValueChars];  // empty for a line without "="
  char key[kKeyChars];
};

class CSectionList {
 public:
  CSectionList() = default;
  virtual ~CSectionList();
  CSectionList(const CSectionList&) = delete;
  CSectionList& operator=(const CSectionList&) = delete;

  // An existing section of the (trimmed) name is returned as it is; a new one
  // goes after `after` when that exists, else at the end. Null for an empty name.
  SECTION_LIST* AddSection(const char* name, const char* after = nullptr);
  LINE_LIST* AddLine(const char* section, const char* text, bool replace, const char* afterKey = nullptr);
  LINE_LIST* AddLine(SECTION_LIST* section, const char* text, bool replace, const char* afterKey = nullptr);
  // A null name gives the first section.
  SECTION_LIST* FindSection(const char* name) const;
  LINE_LIST* FindKey(const SECTION_LIST* section, const char* key, int index) const;
  LINE_LIST* FindKey(const SECTION_LIST* section, int index) const;
  // Copies at most size - 1 characters and a NUL; a size of 0 copies nothing.
  bool GetValue(const char* section, const char* key, char* buffer, DWORD size, int index) const;
  bool SetValue(const char* section, const char* key, const char* value, int index);
  bool DeleteSection(const char* name);
  bool DeleteLine(const char* section, const char* key);
  bool DeleteAllLines(const char* section);
  void DeleteSectionList(SECTION_LIST* first);
  void DeleteLineList(LINE_LIST* first);
  void Delete();
  void ClearAll() { Delete(); }
  static void ClearSectionList(SECTION_LIST* record);
  static void ClearLineList(LINE_LIST* record);
  // The section's keys, each NUL-terminated, in a zero-filled buffer. *size
  // becomes what all keys need; 14 (and an all-zero buffer) when one does not fit.
  DWORD GetAllKey(const char* section, char* buffer, DWORD* size, DWORD* count) const;
  void WriteSection(HANDLE file, const SECTION_LIST* section) const;
  DWORD SaveFile(HANDLE file) const;

  SECTION_LIST* head() const { return head_; }

 private:
  SECTION_LIST* head_ = nullptr;
};
