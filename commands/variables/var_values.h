// How a variable's value is converted on its way to and from the library,
// by its data type code: the conversions of cfsSetVarVal and cfsGetVarVal,
// shared with the layer's native helper.
#ifndef TOLVEXAN_COMMANDS_VARIABLES_VAR_VALUES_H
#define TOLVEXAN_COMMANDS_VARIABLES_VAR_VALUES_H

#include <cstdint>

#include "gateway/arguments.h"
#include "platform/mex_api.h"

namespace tolvexan::vars {

// Calls operation 11 with input `position` of `in` converted by data type
// code varType: codes 2, 3, 4 truncated toward zero to a 32-bit integer
// (2 and 3 use its low 16 bits), code 5 rounded to the nearest single, code
// 6 as a double, code 7 a text cut to varSize bytes (empty when negative).
// Any other code raises "Wrong data type or vType not set".
void setValueAs(const Inputs &in, int position, int32_t handle, int32_t varNo, int32_t varKind,
                int32_t section, int varType, int16_t varSize);

// Output `slot` made from the value at the start of `area`, read as data
// type code varType (2 to 7): a number, or a text up to its first zero (the
// area holds one after the value), cut to varSize bytes at the last whole
// UTF-8 character when `cut` (empty when varSize is negative). The text may
// be shortened in the area itself.
void valueOut(mxArray *outputs[], int slot, char *area, int16_t varType, bool cut, int16_t varSize);

}  // namespace tolvexan::vars

#endif
