// The page factory: a configure-file section becomes a page of the class its
// name's prefix picks. The prefixes are tested in table order and may stand
// anywhere in the name (case ignored), so the first kind whose prefix occurs
// decides: "SELECT_TYPE.NORMAL.X" is a NORMAL. page.
#pragma once

#include <span>

class CSkinDlg;
class CWnd;

using PageMaker = CSkinDlg* (*)(CWnd* parent);

struct PageKind {
  const char* prefix;
  PageMaker make;
};

std::span<const PageKind> PageKinds();
// The kind the section's name picks; null for no prefix.
const PageKind* FindPageKind(const char* section);
// A new page for the section, not yet configured or created; null when the
// name has no prefix or its class does not exist.
CSkinDlg* CreateDialogBySection(const char* section, CWnd* parent);
