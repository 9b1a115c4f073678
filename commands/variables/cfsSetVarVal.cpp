// tolvexan('cfsSetVarVal', handle, varNo, varKind, dataSection, value, DSVAindex)
//
// Calls operation 11 (set variable value) with the value converted by the
// data type code held for the variable (file variable varNo when varKind's
// low 16 bits are 0, else data-section variable varNo of description set
// DSVAindex), not by anything the file says. The value lies at the start of
// a zero-filled area large enough for any variable, since the library reads
// it by the file's own description. Its result is not used; nothing is
// returned.
//
//   codes 2, 3, 4  value truncated toward zero to a 32-bit integer (codes 2
//                  and 3 use its low 16 bits, the area's first two bytes)
//   code 5         value rounded to the nearest single
//   code 6         value as a double
//   code 7         a character array, cut to the held varSize (an empty
//                  text when that is negative)
// Numbers take the first element of any real numeric array; an empty one is
// refused before the library is called.
#include <cstddef>

#include "commands/handlers.h"
#include "commands/variables/var_descs.h"
#include "commands/variables/var_values.h"
#include "gateway/arguments.h"
#include "gateway/errors.h"

namespace tolvexan {

void cfsSetVarVal(int count, const mxArray *inputs[]) {
    if (count < 6) {
        warn(
            "cfsSetVarVal: not enough parameters need handle,varNo,varKind,dataSection,value, "
            "(DSVAindex)");
        return;
    }
    const Inputs in("cfsSetVarVal", count, inputs);
    const int32_t handle = in.i32(1, "handle");
    const int32_t varNo = in.i32(2, "varNo");
    const int32_t varKind = in.i32(3, "varKind");
    const int32_t section = in.i32(4, "dataSection");
    // Checked whatever the kind, so a file variable can draw the warning too.
    int set = 0;
    if (count > 6)
        set = vars::descriptionSet(in, 6, "cfsSetVarVal: DSVAindex must be 0 or 1, setting to 0");
    const CfsVarDesc &record = vars::heldRecord("cfsSetVarVal", low16(varNo), varKind, set);

    vars::setValueAs(in, 5, handle, varNo, varKind, section, record.varType, record.varSize);
}

}  // namespace tolvexan
