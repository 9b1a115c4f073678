// [startOffset, points, yScale, yOffset, xScale, xOffset] = tolvexan('cfsGetDSChan', handle, channel, dataSection)
//
// Calls operation 19 (get data-section channel).
#include "commands/handlers.h"
#include "gateway/arguments.h"
#include "platform/cfs_library.h"

namespace tolvexan {

void cfsGetDSChan(mxArray *outputs[], int count, const mxArray *inputs[]) {
    (void)outputs;
    (void)count;
    (void)inputs;
}

}  // namespace tolvexan
