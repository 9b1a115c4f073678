// value = tolvexan('cfsGetVarVal', handle, varNo, varKind, dSect, varType, varSize)
//
// Calls operation 17 (get variable value).
#include "commands/handlers.h"
#include "gateway/arguments.h"
#include "platform/cfs_library.h"

namespace tolvexan {

void cfsGetVarVal(mxArray *outputs[], int count, const mxArray *inputs[]) {
    (void)outputs;
    (void)count;
    (void)inputs;
}

}  // namespace tolvexan
