// The system requirement check of a first installation (CSystemRequirement):
// free disk space, excluded systems and a usable USB connection, from the
// SYSTEM_REQUIREMENT section of the data file. A failed requirement is shown
// in a message box, or logged in a silent run, which has no windows.
#pragma once

#include <string>

#include "platform/types.h"

class CSystemRequirement {
 public:
  enum Requirement { kFreeSpace = 1, kSystem = 2, kUsb = 3 };

  // Reads the section at once; without it every check passes.
  CSystemRequirement();
  virtual ~CSystemRequirement() = default;

  bool Load();
  // True when every requirement holds; otherwise the first failing one's
  // message is shown and the result is false.
  bool Check(bool usbRequired);
  // False when the drive of `path` (none: the utility library's default)
  // reports less free space than FREE_SPACE; an unknown free space (0) passes.
  bool HasFreeSpace(const char* path = nullptr);
  bool CheckFreeSpace(const char* path, bool showMessage);
  void ShowMessage(int requirement);

  // The message text ShowMessage shows for the requirement.
  std::string MessageText(int requirement) const;
  // The data file's text for an unsupported system, or the built-in one when
  // the file has none: a box without text tells the person nothing.
  static std::string NotSupportedText();
  bool sectionPresent() const { return present_ != 0; }

 private:
  bool isSystemExcluded() const;

  BYTE present_ = 0;
  DWORD freeSpace_ = 0;
  std::string unsupported_;
  std::string notSupportedMessage_;
  std::string noSpaceMessage_;
  std::string noUsbMessage_;
};
