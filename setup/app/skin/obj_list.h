// The control groups of a skinned dialog: one list of object records per
// kind of control, each creating its controls in the owner dialog and
// destroying them again.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "object_data.h"

class CWnd;

class CObjList {
 public:
  CObjList() = default;
  virtual ~CObjList();
  CObjList(const CObjList&) = delete;
  CObjList& operator=(const CObjList&) = delete;

  void SetOwner(CWnd* owner) { owner_ = owner; }
  // Reads the most specific variant of the object section into a new
  // record; false (nothing kept) when the object is not valid.
  virtual bool Load(const char* section);
  // Makes the control of every record; the base makes none.
  virtual bool Create() { return true; }
  // Destroys every control and record; the list is empty afterwards.
  virtual bool Destroy();

  CWnd* FindFocusObject() const;
  bool ToggleShow(const char* name);

  size_t size() const { return records_.size(); }
  const OBJECT_DATA& record(size_t i) const { return *records_[i]; }

 protected:
  CWnd* owner_ = nullptr;
  std::vector<std::unique_ptr<OBJECT_DATA>> records_;
};

class CLinkObjList : public CObjList {
 public:
  bool Create() override;
};
class CStaticObjList : public CObjList {
 public:
  bool Create() override;
};
class CButtonObjList : public CObjList {
 public:
  bool Create() override;
};
class CBitmapObjList : public CObjList {
 public:
  bool Create() override;
};
class CLangObjList : public CObjList {
 public:
  bool Create() override;
};
// A text file control needs both sides: an object without SIZE is dropped.
class CEditObjList : public CObjList {
 public:
  bool Load(const char* section) override;
  bool Create() override;
};
// Without AVI_FILE no window is made.
class CAviObjList : public CObjList {
 public:
  bool Create() override;
};
class CResultListObjList : public CObjList {
 public:
  bool Create() override;
};
