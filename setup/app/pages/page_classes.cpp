#include "page_classes.h"

#include "normal_dlg.h"
#include "select_type_dlg.h"

CSkinDlg* NewNormalDlg(CWnd* parent) { return new CNormalDlg(parent); }
CSkinDlg* NewSelectTypeDlg(CWnd* parent) { return new CSelectTypeDlg(parent); }
