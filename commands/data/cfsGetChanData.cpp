// data = tolvexan('cfsGetChanData', handle, channel, dSect, firstEl, numEl, datatype)
//
// Calls operation 20 (get channel data), in pieces; operation 12 (close file) on a refused data type.
#include "commands/handlers.h"
#include "gateway/arguments.h"
#include "platform/cfs_library.h"

namespace tolvexan {

void cfsGetChanData(mxArray *outputs[], int count, const mxArray *inputs[]) {
    (void)outputs;
    (void)count;
    (void)inputs;
}

}  // namespace tolvexan
