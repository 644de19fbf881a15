// CMySetPrinterCtl: the grid of the printer settings page. One report-view
// row per printer record, each cell covered by a live child control (name
// edit, port list, default radio, share check box and share edit) that is
// laid out again whenever the list repaints. Names are checked as they are
// typed; GetRow reads a row back, refusing duplicate printer names and
// making share names unique.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/my_printer.h"
#include "framework/wnd.h"
#include "platform/commctrl.h"

class CSkinInfo;

// Child control ids: a kind's base plus the row; one id for every port list.
inline constexpr int kNameEditBase = 0x1000;
inline constexpr int kDefaultRadioBase = 0x2000;
inline constexpr int kShareCheckBase = 0x3000;
inline constexpr int kShareEditBase = 0x4000;
inline constexpr int kGridPortListId = 0xFFFF;
// Rows whose controls' commands the grid handles.
inline constexpr int kRoutedRows = 33;
inline constexpr int kShareNameChars = 8;
// Printer names: the 9x family's limit in the grid, and everyone else's.
inline constexpr int kNameCharsFamily9x = 31;
inline constexpr int kNameChars = 220;

// Characters a typed printer or share name loses, each with a warning. A
// double quote would end the name's quoted piece of the installer's
// arguments, so it goes as well.
inline constexpr const char kBadPrinterNameChars[] = "!,\\\"";
inline constexpr const char kBadShareNameChars[] = ",/\\\"";

// The Windows 95/98/Me family, whose printers the setup neither shares nor
// names beyond its shorter limits.
bool IsWindows9xFamily();

// Removes every character of `bad` from `name`; true when any was there.
bool StripCharacters(std::string& name, const char* bad);

class CMySetPrinterCtl : public CWnd {
 public:
  static constexpr int kNameColumn = 0;
  static constexpr int kPortColumn = 1;
  static constexpr int kDefaultColumn = 2;
  static constexpr int kShareColumn = 3;

  CMySetPrinterCtl();
  ~CMySetPrinterCtl() override;

  // Reads the local ports (no serial ports); the printer image list becomes
  // the list's small images when it loaded.
  BOOL Init(BOOL rightToLeft);
  BOOL SetColumns(const char* nameTitle, const char* portTitle, const char* defaultTitle, const char* shareTitle,
                  BOOL update);
  BOOL AddRow(const PRINTER_DATA& record);
  // 1 when the name was listed already (letter case aside), else 0 after
  // appending it.
  int AddPortName(const char* name);
  // False when the row is refused: two rows name the same printer, or the
  // name belongs to another printer of the system than `driverName`.
  bool GetRow(int row, const char* driverName, PRINTER_DATA* out);
  BOOL CheckShareAll();
  BOOL UncheckShareAll();
  BOOL DestroyRowControls();
  void SetPageSkin(CSkinInfo* skin) { pageSkin_ = skin; }

  int GetRowCount() const { return static_cast<int>(names_.size()); }
  const std::vector<std::string>& GetPortNames() const { return portNames_; }
  CWnd* NameEdit(int row) const { return at(names_, row); }
  CWnd* PortList(int row) const { return at(ports_, row); }
  CWnd* DefaultRadio(int row) const { return at(defaults_, row); }
  CWnd* ShareCheck(int row) const { return at(shareChecks_, row); }
  CWnd* ShareEdit(int row) const { return at(shareEdits_, row); }

  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnCustomDraw(NMHDR* header, LRESULT* result);
  HBRUSH OnCtlColor(HDC dc, CWnd* control, UINT ctlType);

  DECLARE_MESSAGE_MAP()

 private:
  using Controls = std::vector<std::unique_ptr<CWnd>>;
  static CWnd* at(const Controls& list, int row) {
    return row >= 0 && row < static_cast<int>(list.size()) ? list[static_cast<size_t>(row)].get() : nullptr;
  }

  struct Cells {
    RECT row, name, port, fallback, share;
  };
  bool cellsOf(int row, Cells& out) const;
  int iconWidth();
  RECT nameEditRect(const Cells& c, int rowHeight);
  void shareRects(const Cells& c, int rowHeight, RECT& check, RECT& edit) const;
  void layoutRows();
  void checkTypedName(CWnd* edit, const char* bad, const char* warningKey);
  std::string pageText(const char* key) const;
  std::unique_ptr<CWnd> makeChild(const char* className, DWORD style, const RECT& r, int id);

  Controls names_, ports_, defaults_, shareChecks_, shareEdits_;
  HIMAGELIST images_ = nullptr;
  BYTE imagesLoaded_ = 0;
  HFONT font_ = nullptr;
  int iconWidth_ = 0;
  int dropHeight_ = 0;
  BYTE rightToLeft_ = 0;
  std::vector<std::string> portNames_;
  CSkinInfo* pageSkin_ = nullptr;
  HBRUSH white_ = nullptr;
  bool checking_ = false;
};
