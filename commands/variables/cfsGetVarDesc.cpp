// [varSize, varType, units, description] = tolvexan('cfsGetVarDesc', handle, varNo, varKind)
//
// Calls operation 16 (get variable description) and returns the size
// (sign-extended from 16 bits), the data type code (sign-extended from 8
// bits) and the two texts it stored; 0 and empty texts where it stored
// nothing. Its result is not used. A wrong input count prints a line and
// returns nothing.
#include "commands/handlers.h"
#include "gateway/arguments.h"
#include "platform/cfs_library.h"

namespace tolvexan {

void cfsGetVarDesc(mxArray *outputs[], int count, const mxArray *inputs[]) {
    if (count != 4) {
        print("Three input parameters - filehandle, varNo, varKind - are needed!");
        return;
    }
    const Inputs in("cfsGetVarDesc", count, inputs);
    const int32_t handle = in.i32(1, "handle");
    const int32_t varNo = in.i32(2, "varNo");
    const int32_t varKind = in.i32(3, "varKind");
    // Zero-filled areas of the sizes the library fills, zero-terminated.
    uint8_t *type = static_cast<uint8_t *>(mxCalloc(2, 1));
    char *units = static_cast<char *>(mxCalloc(CFS_VARDESC_UNITS_LEN, 1));
    char *description = static_cast<char *>(mxCalloc(CFS_VARDESC_DESC_LEN, 1));
    int16_t size = 0;
    cfs::getVarDesc(handle, varNo, varKind, &size, type, units, description);
    setScalar(outputs, 0, size);
    setScalar(outputs, 1, static_cast<int8_t>(type[0]));
    setText(outputs, 2, units);
    setText(outputs, 3, description);
    mxFree(description);
    mxFree(units);
    mxFree(type);
}

}  // namespace tolvexan
