// value = tolvexan('cfsGetVarVal', handle, varNo, varKind, dSect, varType, varSize)
//
// Calls operation 17 (get variable value) and returns the value read as data
// type code varType (low 16 bits): a number for codes 2 to 6, a text for code
// 7, cut to varSize bytes when varSize is given, at the last whole UTF-8
// character (empty when it is negative). Any other code returns nothing, silently, and calls nothing.
// The result of the operation is not used.
//
// The receiving area holds the longest value any variable can have (a text
// of 32767 characters and its zero), whatever varType and varSize say, so a
// varType other than the stored one or a short varSize cannot make the
// library write past it. It starts zeroed: a value the library does not
// write reads as 0 or as an empty text.
#include <cstddef>

#include "commands/handlers.h"
#include "commands/variables/var_values.h"
#include "gateway/arguments.h"
#include "platform/cfs_library.h"

namespace tolvexan {

void cfsGetVarVal(mxArray *outputs[], int count, const mxArray *inputs[]) {
    if (count != 6 && count != 7) {
        warn(
            "cfsGetVarVal: five or 6 input parameters - filehandle, varNo, varKind, dSect, "
            "varType (varSize)- are needed!");
        return;
    }
    const Inputs in("cfsGetVarVal", count, inputs);
    const int32_t handle = in.i32(1, "handle");
    const int32_t varNo = in.i32(2, "varNo");
    const int32_t varKind = in.i32(3, "varKind");
    const int32_t section = in.i32(4, "dSect");
    const int16_t varType = in.i16(5, "varType");
    if (varType < 2 || varType > 7) return;
    // Without varSize a text comes back whole.
    const bool cut = varType == 7 && count == 7;
    const int16_t varSize = cut ? in.i16(6, "varSize") : 0;

    // One byte more than any value, which stays zero and ends every text.
    char *area = static_cast<char *>(mxCalloc(CFS_VAR_VALUE_AREA + 1, 1));
    cfs::getVarVal(handle, varNo, varKind, section, area);
    vars::valueOut(outputs, 0, area, varType, cut, varSize);
    mxFree(area);
}

}  // namespace tolvexan
