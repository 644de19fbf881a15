// Placeholder exports until the job path lands.
#include "imaging/core_api.h"

namespace qv::imaging {

template <class B> static BYTE refuse(B*) { return 0; }

BYTE IPCcreate_printer(const CoreBinding&, IPC_Block* b) noexcept { return refuse(b); }
void IPCdestroy_printer(const CoreBinding&, IPC_Block*) noexcept {}
BYTE IPCsend_rgb_image(const CoreBinding&, IPC_Block* b) noexcept { return refuse(b); }
BYTE IPCend_job(const CoreBinding&, IPC_Block* b) noexcept { return refuse(b); }
BYTE IPCend_page(const CoreBinding&, IPC_Block* b) noexcept { return refuse(b); }
BYTE IPCcreate_job(const CoreBinding&, IPC_Block* b) noexcept { return refuse(b); }
BYTE IPCstart_page(const CoreBinding&, IPC_Block* b) noexcept { return refuse(b); }
BYTE IPCstart_cart_install(const CoreBinding&, IPC_Block* b) noexcept { return refuse(b); }
BYTE IPCend_cart_install(const CoreBinding&, IPC_Block* b) noexcept { return refuse(b); }
BYTE IPCcreate_printer(const CoreBinding&, IPC_Block_B* b) noexcept { return refuse(b); }
void IPCdestroy_printer(const CoreBinding&, IPC_Block_B*) noexcept {}
BYTE IPCsend_rgb_image(const CoreBinding&, IPC_Block_B* b) noexcept { return refuse(b); }
BYTE IPCend_job(const CoreBinding&, IPC_Block_B* b) noexcept { return refuse(b); }
BYTE IPCend_page(const CoreBinding&, IPC_Block_B* b) noexcept { return refuse(b); }
BYTE IPCcreate_job(const CoreBinding&, IPC_Block_B* b) noexcept { return refuse(b); }
BYTE IPCstart_page(const CoreBinding&, IPC_Block_B* b) noexcept { return refuse(b); }
BYTE IPCstart_cart_install(const CoreBinding&, IPC_Block_B* b) noexcept { return refuse(b); }
BYTE IPCend_cart_install(const CoreBinding&, IPC_Block_B* b) noexcept { return refuse(b); }

}  // namespace qv::imaging
