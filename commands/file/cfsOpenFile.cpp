// h = tolvexan('cfsOpenFile', name, enableWrite, memoryTable)
//
// Calls operation 13 (open file) and returns the handle, or the library's
// error value, sign-extended from 16 bits.
#include "commands/handlers.h"
#include "gateway/arguments.h"
#include "gateway/errors.h"
#include "platform/cfs_library.h"

namespace tolvexan {

void cfsOpenFile(mxArray *outputs[], int count, const mxArray *inputs[]) {
    if (count != 4)
        raiseError("cfsOpenFile: incorrect parameters: need filename, enableWrite, memoryTable");
    const Inputs in("cfsOpenFile", count, inputs);
    char name[1024];
    in.wholeText(1, "fName", name, sizeof name);
    const int32_t enableWrite = in.i32(2, "enableWrite");
    const int32_t memoryTable = in.i32(3, "memoryTable");
    setScalar(outputs, 0, cfs::openFile(name, enableWrite, memoryTable));
}

}  // namespace tolvexan
