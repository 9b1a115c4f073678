// tolvexan('cfsSetComment', handle, comment)
//
// Calls operation 10 (set comment).
#include "commands/handlers.h"
#include "gateway/arguments.h"
#include "platform/cfs_library.h"

namespace tolvexan {

void cfsSetComment(int count, const mxArray *inputs[]) {
    (void)count;
    (void)inputs;
}

}  // namespace tolvexan
