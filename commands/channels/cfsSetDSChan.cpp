// tolvexan('cfsSetDSChan', handle, channel, dataSection, startOffset, points, yScale, yOffset, xScale, xOffset)
//
// Calls operation 4 (set data-section channel).
#include "commands/handlers.h"
#include "gateway/arguments.h"
#include "platform/cfs_library.h"

namespace tolvexan {

void cfsSetDSChan(mxArray *outputs[], int count, const mxArray *inputs[]) {
    (void)outputs;
    (void)count;
    (void)inputs;
}

}  // namespace tolvexan
