// r = tolvexan('cfsClearDS', handle)
//
// Calls operation 6 (clear data section) and returns its result,
// sign-extended from 16 bits. Exactly one argument is accepted.
#include "commands/handlers.h"
#include "gateway/arguments.h"
#include "platform/cfs_library.h"

namespace tolvexan {

void cfsClearDS(mxArray *outputs[], int count, const mxArray *inputs[]) {
    if (count != 2) {
        warn("cfsClearDS: incorrect parameters: need filehandle");
        return;
    }
    const Inputs in("cfsClearDS", count, inputs);
    setScalar(outputs, 0, cfs::clearDS(in.i32(1, "handle")));
}

}  // namespace tolvexan
