// data = tolvexan('cfsReadData', handle, dataSection, startOffset, points, datatype)
//
// Calls operation 22 (read data), in pieces.
#include "commands/handlers.h"
#include "gateway/arguments.h"
#include "platform/cfs_library.h"

namespace tolvexan {

void cfsReadData(mxArray *outputs[], int count, const mxArray *inputs[]) {
    (void)outputs;
    (void)count;
    (void)inputs;
}

}  // namespace tolvexan
