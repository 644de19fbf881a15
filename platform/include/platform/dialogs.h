// Message boxes, shown through the dialog host: every box is recorded; a
// test answers it from a script (a box the script does not expect fails at
// once instead of waiting for a person), a person answers it on the terminal,
// and a process with neither gets the failure MessageBoxW reports.
//
// A process started by a test takes its script from the environment:
// QV_DIALOG_ANSWERS ("1,4": IDOK, then IDRETRY) and QV_DIALOG_RECORD (a file
// to which each box is appended as one line "caption<TAB>text<TAB>type<TAB>answer",
// UTF-8, type and answer in decimal).
//
// A box that no list of answers serves is a dialog of the dialog host
// (platform/dialog_host.h, id kMessageBoxId), answered by a dialog script
// or a person at the terminal.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/lasterror.h"
#include "platform/types.h"

constexpr UINT MB_OK = 0x00000000;
constexpr UINT MB_OKCANCEL = 0x00000001;
constexpr UINT MB_ABORTRETRYIGNORE = 0x00000002;
constexpr UINT MB_YESNOCANCEL = 0x00000003;
constexpr UINT MB_YESNO = 0x00000004;
constexpr UINT MB_RETRYCANCEL = 0x00000005;
constexpr UINT MB_TYPEMASK = 0x0000000F;
constexpr UINT MB_ICONHAND = 0x00000010;
constexpr UINT MB_ICONQUESTION = 0x00000020;
constexpr UINT MB_ICONEXCLAMATION = 0x00000030;
constexpr UINT MB_ICONASTERISK = 0x00000040;
constexpr UINT MB_ICONERROR = MB_ICONHAND;
constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;
constexpr UINT MB_ICONMASK = 0x000000F0;
constexpr UINT MB_DEFBUTTON2 = 0x00000100;
constexpr UINT MB_SYSTEMMODAL = 0x00001000;
constexpr UINT MB_TASKMODAL = 0x00002000;
constexpr UINT MB_SETFOREGROUND = 0x00010000;
constexpr UINT MB_TOPMOST = 0x00040000;
constexpr UINT MB_RTLREADING = 0x00100000;
constexpr UINT MB_RIGHT = 0x00080000;

constexpr INT IDOK = 1;
constexpr INT IDCANCEL = 2;
constexpr INT IDABORT = 3;
constexpr INT IDRETRY = 4;
constexpr INT IDIGNORE = 5;
constexpr INT IDYES = 6;
constexpr INT IDNO = 7;

// The button pressed, or 0 with a last error when no answer could be had:
// ERROR_INVALID_PARAMETER for an unknown button set, ERROR_CANCELLED when
// a script did not expect the box or nobody is there to answer.
INT MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);
// The same box for ANSI texts (code page 1252); recorded as MessageBoxW records.
INT MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

// A beep makes no sound: each is recorded (its type: MB_OK, MB_ICON*, or
// 0xFFFFFFFF for the simple beep) in the machine's journal of beeps, which
// tests read through platform/testing. TRUE.
BOOL MessageBeep(UINT type);

namespace qv::platform::dialogs {

struct ShownBox {
  std::u16string text;
  std::u16string caption;
  UINT type = 0;
  bool hadOwner = false;
  INT answer = 0;  // 0: no answer (unexpected, or nobody to ask)
};

// While an object lives, message boxes of this process are answered from
// its queue of answers, in order. A box beyond the queue, or whose answer is
// not one of its buttons, is unexpected: it gets 0 and the object's
// `unexpected` handler runs (tests pass one that records a failure).
class ScriptedAnswers {
 public:
  explicit ScriptedAnswers(std::vector<INT> answers, std::function<void(const ShownBox&)> unexpected = {});
  ~ScriptedAnswers();
  ScriptedAnswers(const ScriptedAnswers&) = delete;
  ScriptedAnswers& operator=(const ScriptedAnswers&) = delete;

  // Every box shown while the object lived, answered or not.
  std::vector<ShownBox> shown() const;
  // Answers not used yet.
  size_t remaining() const;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace qv::platform::dialogs
