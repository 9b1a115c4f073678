// value = tolvexan('cfsDSFlagValue', flagNumber)
//
// Calls operation 23 (flag value) with the low 16 bits of flagNumber as a
// signed value, unchecked, and returns its result zero-extended from 16 bits.
// Inputs after `flagNumber` are ignored.
#include "commands/handlers.h"
#include "gateway/arguments.h"
#include "gateway/errors.h"
#include "platform/cfs_library.h"

namespace tolvexan {

void cfsDSFlagValue(mxArray *outputs[], int count, const mxArray *inputs[]) {
    if (count < 2) raiseError("cfsDSFlagValue: not enough parameters: need flag value (0-15)");
    const Inputs in("cfsDSFlagValue", count, inputs);
    setScalar(outputs, 0, cfs::dsFlagValue(in.i16(1, "flagNumber")));
}

}  // namespace tolvexan
