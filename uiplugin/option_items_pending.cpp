#include "uiplugin/option_items.h"

namespace qv::ui {

// Until the option items are built the plug-in adds none and changes none
// of the framework's items.
HRESULT buildDocumentItems(const UiModule&, POEMCUIPPARAM params) {
  if (params && !params->pOEMOptItems) params->cOEMOptItems = 0;
  return S_OK;
}

HRESULT buildPrinterItem(const UiModule&, POEMCUIPPARAM params) {
  if (params && !params->pOEMOptItems) params->cOEMOptItems = 0;
  return S_OK;
}

}  // namespace qv::ui
