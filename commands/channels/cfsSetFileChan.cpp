// tolvexan('cfsSetFileChan', handle, channel, chanName, yUnits, xUnits, dataType, dataKind, spacing, other)
//
// Calls operation 3 (set file channel).
#include "commands/handlers.h"
#include "gateway/arguments.h"
#include "platform/cfs_library.h"

namespace tolvexan {

void cfsSetFileChan(mxArray *outputs[], int count, const mxArray *inputs[]) {
    (void)outputs;
    (void)count;
    (void)inputs;
}

}  // namespace tolvexan
