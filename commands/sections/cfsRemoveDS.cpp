// tolvexan('cfsRemoveDS', handle, dataSection)
//
// Calls operation 9 (remove data section). Its result is not used; nothing
// is returned. Exactly two arguments are accepted.
#include "commands/handlers.h"
#include "gateway/arguments.h"
#include "platform/cfs_library.h"

namespace tolvexan {

void cfsRemoveDS(int count, const mxArray *inputs[]) {
    if (count != 3) {
        warn("cfsRemoveDS: incorrect parameters: need filehandle, dataSection");
        return;
    }
    const Inputs in("cfsRemoveDS", count, inputs);
    const int32_t handle = in.i32(1, "handle");
    const int32_t section = in.i32(2, "dataSection");
    cfs::removeDS(handle, section);
}

}  // namespace tolvexan
