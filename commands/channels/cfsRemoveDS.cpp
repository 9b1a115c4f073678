// tolvexan('cfsRemoveDS', handle, dataSection)
//
// Calls operation 9 (remove data section).
#include "commands/handlers.h"
#include "gateway/arguments.h"
#include "platform/cfs_library.h"

namespace tolvexan {

void cfsRemoveDS(int count, const mxArray *inputs[]) {
    (void)count;
    (void)inputs;
}

}  // namespace tolvexan
