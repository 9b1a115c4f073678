// flags = tolvexan('cfsDSFlags', handle, dSect, setit, flagSet)
//
// Calls operation 24 (data-section flags).
#include "commands/handlers.h"
#include "gateway/arguments.h"
#include "platform/cfs_library.h"

namespace tolvexan {

void cfsDSFlags(mxArray *outputs[], int count, const mxArray *inputs[]) {
    (void)outputs;
    (void)count;
    (void)inputs;
}

}  // namespace tolvexan
