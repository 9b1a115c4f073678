// [r, handle, operation, error] = tolvexan('cfsFileError')
//
// Calls operation 25 (file error). Output 0 is its result; outputs 1 to 3
// are the three values it stores, each sign-extended (0 where it stores
// none). Inputs after the command name are ignored.
#include "commands/handlers.h"
#include "gateway/arguments.h"
#include "platform/cfs_library.h"

namespace tolvexan {

void cfsFileError(mxArray *outputs[], int count, const mxArray *inputs[]) {
    (void)count;
    (void)inputs;
    int16_t handle = 0, operation = 0, error = 0;
    const int16_t result = cfs::fileError(&handle, &operation, &error);
    setScalar(outputs, 0, result);
    setScalar(outputs, 1, handle);
    setScalar(outputs, 2, operation);
    setScalar(outputs, 3, error);
}

}  // namespace tolvexan
