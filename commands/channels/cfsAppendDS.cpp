// r = tolvexan('cfsAppendDS', handle, lSize, flagSet)
//
// Calls operation 28 (append data section).
#include "commands/handlers.h"
#include "gateway/arguments.h"
#include "platform/cfs_library.h"

namespace tolvexan {

void cfsAppendDS(mxArray *outputs[], int count, const mxArray *inputs[]) {
    (void)outputs;
    (void)count;
    (void)inputs;
}

}  // namespace tolvexan
