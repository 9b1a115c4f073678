// tolvexan('cfsSetVarVal', handle, varNo, varKind, dataSection, value, DSVAindex)
//
// Calls operation 11 (set variable value).
#include "commands/handlers.h"
#include "gateway/arguments.h"
#include "platform/cfs_library.h"

namespace tolvexan {

void cfsSetVarVal(int count, const mxArray *inputs[]) {
    (void)count;
    (void)inputs;
}

}  // namespace tolvexan
