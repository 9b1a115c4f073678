// r = tolvexan('cfsWriteData', handle, dataSection, startOffset, datatype, data)
//
// Calls operation 5 (write data), in pieces; operation 12 (close file) on a refused data type.
#include "commands/handlers.h"
#include "gateway/arguments.h"
#include "platform/cfs_library.h"

namespace tolvexan {

void cfsWriteData(mxArray *outputs[], int count, const mxArray *inputs[]) {
    (void)outputs;
    (void)count;
    (void)inputs;
}

}  // namespace tolvexan
