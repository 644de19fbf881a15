// The exports of one model's imaging core: the model and its formatter
// (linked by name) are bound here once; everything else is the static core.
#include "formatter/fc_functions.h"
#include "imaging/core_api.h"

namespace {

const qv::FormatterApi kFormatter{&FCStartDoc, &FCStartPage,   &FCOutputStrip,   &FCEndPage,
                                  &FCGetInkUsage, &FCEndDoc, &FCProductReturns};
const qv::imaging::CoreBinding kCore{&qv::model(qv::ModelId::QV_MODEL_ID), &kFormatter};

using Block = QV_IPC_BLOCK_TYPE;

}  // namespace

#define QV_EXPORT extern "C" __attribute__((visibility("default")))

QV_EXPORT BYTE IPCcreate_printer(Block* b) { return qv::imaging::IPCcreate_printer(kCore, b); }
QV_EXPORT void IPCdestroy_printer(Block* b) { qv::imaging::IPCdestroy_printer(kCore, b); }
QV_EXPORT BYTE IPCsend_rgb_image(Block* b) { return qv::imaging::IPCsend_rgb_image(kCore, b); }
QV_EXPORT BYTE IPCend_job(Block* b) { return qv::imaging::IPCend_job(kCore, b); }
QV_EXPORT BYTE IPCend_page(Block* b) { return qv::imaging::IPCend_page(kCore, b); }
QV_EXPORT BYTE IPCcreate_job(Block* b) { return qv::imaging::IPCcreate_job(kCore, b); }
QV_EXPORT BYTE IPCstart_page(Block* b) { return qv::imaging::IPCstart_page(kCore, b); }
QV_EXPORT BYTE IPCstart_cart_install(Block* b) { return qv::imaging::IPCstart_cart_install(kCore, b); }
QV_EXPORT BYTE IPCend_cart_install(Block* b) { return qv::imaging::IPCend_cart_install(kCore, b); }
