// The imaging core's exports, parameterised by model and formatter so that one
// static library serves every model: a deliverable binds both once and
// forwards its IPC* exports here; tests call these directly.
#pragma once

#include "formatter/fc_exports.h"
#include "imaging/ipc_block.h"
#include "models/model.h"

namespace qv::imaging {

struct CoreBinding {
  const ModelDescriptor* model;
  const FormatterApi* formatter;
};

// Family A record.
BYTE IPCcreate_printer(const CoreBinding& core, IPC_Block* block) noexcept;
void IPCdestroy_printer(const CoreBinding& core, IPC_Block* block) noexcept;
BYTE IPCsend_rgb_image(const CoreBinding& core, IPC_Block* block) noexcept;
BYTE IPCend_job(const CoreBinding& core, IPC_Block* block) noexcept;
BYTE IPCend_page(const CoreBinding& core, IPC_Block* block) noexcept;
BYTE IPCcreate_job(const CoreBinding& core, IPC_Block* block) noexcept;
BYTE IPCstart_page(const CoreBinding& core, IPC_Block* block) noexcept;
BYTE IPCstart_cart_install(const CoreBinding& core, IPC_Block* block) noexcept;
BYTE IPCend_cart_install(const CoreBinding& core, IPC_Block* block) noexcept;

// Family B record.
BYTE IPCcreate_printer(const CoreBinding& core, IPC_Block_B* block) noexcept;
void IPCdestroy_printer(const CoreBinding& core, IPC_Block_B* block) noexcept;
BYTE IPCsend_rgb_image(const CoreBinding& core, IPC_Block_B* block) noexcept;
BYTE IPCend_job(const CoreBinding& core, IPC_Block_B* block) noexcept;
BYTE IPCend_page(const CoreBinding& core, IPC_Block_B* block) noexcept;
BYTE IPCcreate_job(const CoreBinding& core, IPC_Block_B* block) noexcept;
BYTE IPCstart_page(const CoreBinding& core, IPC_Block_B* block) noexcept;
BYTE IPCstart_cart_install(const CoreBinding& core, IPC_Block_B* block) noexcept;
BYTE IPCend_cart_install(const CoreBinding& core, IPC_Block_B* block) noexcept;
// The formatter's product-return step for the block's printer: 0 without a
// printer (and no formatter call), else 1 whatever the formatter did.
BYTE IPCmark_frame(IPC_Block_B* block) noexcept;

}  // namespace qv::imaging
