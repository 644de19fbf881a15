// One configured object of a skinned dialog (OBJECT_DATA) and the reader of
// its object section: keys, colours, font and command, with BASE_ON
// inheritance. The control groups, the modal buttons and the pages share it.
#pragma once

#include <memory>
#include <string>

#include "engine/setup_globals.h"
#include "platform/gdi.h"

class CWnd;

inline constexpr COLORREF kDefaultTransparentColor = RGB(198, 195, 198);
// Sections inherit along their BASE_ON chain; a longer chain is taken for a
// cycle and the object for invalid (a cycle would otherwise recurse until
// the stack ran out).
inline constexpr int kMaxBaseOnChain = 16;
// A LOGFONT face name holds 31 characters and its NUL.
inline constexpr size_t kFaceNameChars = 31;

struct OBJECT_DATA {
  OBJECT_DATA();
  ~OBJECT_DATA();
  OBJECT_DATA(const OBJECT_DATA&) = delete;
  OBJECT_DATA& operator=(const OBJECT_DATA&) = delete;

  std::string section;
  std::string text;
  LONG x = 0;
  LONG y = 0;
  LONG cx = 0;
  LONG cy = 0;
  // Six 16 KB texts: kept on the heap with the record.
  std::unique_ptr<COMMAND_STRUCT> command;
  std::string tooltip;
  std::string script;
  BYTE coloursGiven = 0;
  BYTE transColorGiven = 0;
  BYTE backColorGiven = 0;
  COLORREF hoverColor = 0;
  COLORREF textColor = 0;
  COLORREF disabledColor = 0;
  COLORREF transColor = kDefaultTransparentColor;
  COLORREF backColor = 0;
  BYTE useBitmapIcon = 0;
  std::string onBitmap;
  std::string offBitmap;
  std::string clickedBitmap;
  BYTE fontGiven = 0;
  LOGFONTA font{};
  BYTE enabled = 1;
  BYTE shown = 1;
  std::string unsupportedOs;
  std::string dataSection;
  std::string aviFile;
  BYTE defaultButton = 0;
  std::string textFile;
  BYTE textCentred = 0;
  CWnd* window = nullptr;
};

// The record's defaults (the back colour is the button face of the system).
void ReadObjectColors(OBJECT_DATA& record);
// Reads the object section (and first its BASE_ON chain) of the configure
// file into the record; false when the section is empty or missing, its
// chain too long, or its run/open command names a missing file.
bool ReadObjectData(OBJECT_DATA& record, const char* section);
void ReadObjectProperties(OBJECT_DATA& record, const char* key, const char* section);
void ReadObjectFont(LOGFONTA& font, const char* fontSection);
bool IsObjectCommandValid(const COMMAND_STRUCT& command);
