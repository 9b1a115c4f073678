// [chanName, yUnits, xUnits, dataType, dataKind, spacing, other] = tolvexan('cfsGetFileChan', handle, channel)
//
// Calls operation 18 (get file channel).
#include "commands/handlers.h"
#include "gateway/arguments.h"
#include "platform/cfs_library.h"

namespace tolvexan {

void cfsGetFileChan(mxArray *outputs[], int count, const mxArray *inputs[]) {
    (void)outputs;
    (void)count;
    (void)inputs;
}

}  // namespace tolvexan
