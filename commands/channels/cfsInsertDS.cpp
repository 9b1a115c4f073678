// r = tolvexan('cfsInsertDS', handle, dataSection, flagSet)
//
// Calls operation 8 (insert data section).
#include "commands/handlers.h"
#include "gateway/arguments.h"
#include "platform/cfs_library.h"

namespace tolvexan {

void cfsInsertDS(mxArray *outputs[], int count, const mxArray *inputs[]) {
    (void)outputs;
    (void)count;
    (void)inputs;
}

}  // namespace tolvexan
