#include "my_edit.h"

#include <cstring>

#include "platform/files.h"
#include "platform/handles.h"
#include "platform/heap.h"
#include "skin_text.h"

CMyEdit::~CMyEdit() {
  if (font_) DeleteObject(font_);
}

BOOL CMyEdit::PreCreateWindow(CREATESTRUCTA& cs) {
  cs.dwExStyle |= WS_EX_CLIENTEDGE;
  return CWnd::PreCreateWindow(cs);
}

// Relative names are against the current directory: the medium's folder.
bool CMyEdit::readFile(std::string& text) const {
  HANDLE f = CreateFileA(fileName_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  std::string bytes;
  char chunk[4096];
  DWORD got = 0;
  bool ok = true;
  while ((ok = ReadFile(f, chunk, sizeof chunk, &got, nullptr) != 0) && got > 0) {
    if (bytes.size() + got > kMaxTextFileBytes) {
      ok = false;
      break;
    }
    bytes.append(chunk, got);
  }
  CloseHandle(f);
  if (!ok || bytes.empty()) return false;
  text = bytes.substr(0, std::strlen(bytes.c_str()));
  return true;
}

// The control frees the block it is handed with itself.
bool CMyEdit::LoadTextFile() {
  std::string text;
  if (!m_hWnd || !readFile(text)) return false;
  HLOCAL block = LocalAlloc(LMEM_MOVEABLE, text.size() + 1);
  if (!block) return false;
  char* p = static_cast<char*>(LocalLock(block));
  std::memcpy(p, text.c_str(), text.size() + 1);
  LocalUnlock(block);
  if (HLOCAL old = reinterpret_cast<HLOCAL>(SendMessage(EM_GETHANDLE))) LocalFree(old);
  SendMessage(EM_SETHANDLE, reinterpret_cast<WPARAM>(block));
  if (!font_) font_ = CreatePlainGuiFont();
  if (font_) SetFont(font_, FALSE);
  return true;
}
