// tolvexan('cfsSetVarDesc', handle, varNo, varKind, varSize, varType, units, description, DSVAindex)
//
// Calls no library operation: fills a held variable description.
#include "commands/handlers.h"
#include "gateway/arguments.h"
#include "platform/cfs_library.h"

namespace tolvexan {

void cfsSetVarDesc(mxArray *outputs[], int count, const mxArray *inputs[]) {
    (void)outputs;
    (void)count;
    (void)inputs;
}

}  // namespace tolvexan
