// [varSize, varType, units, description] = tolvexan('cfsGetVarDesc', handle, varNo, varKind)
//
// Calls operation 16 (get variable description).
#include "commands/handlers.h"
#include "gateway/arguments.h"
#include "platform/cfs_library.h"

namespace tolvexan {

void cfsGetVarDesc(mxArray *outputs[], int count, const mxArray *inputs[]) {
    (void)outputs;
    (void)count;
    (void)inputs;
}

}  // namespace tolvexan
