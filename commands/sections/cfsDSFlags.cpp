// flags = tolvexan('cfsDSFlags', handle, dSect, setit)
// flags = tolvexan('cfsDSFlags', handle, dSect, 1, flagSet)
//
// Calls operation 24 (data-section flags) with the address of a 16-bit flag
// word and returns the word after the call, zero-extended. When the low 16
// bits of setit are 1 the word starts as the low 16 bits of flagSet, which
// is then required; otherwise it starts at 0 and any fifth input is ignored.
// The operation's result is not used.
#include <cstdint>

#include "commands/handlers.h"
#include "gateway/arguments.h"
#include "gateway/errors.h"
#include "platform/cfs_library.h"

namespace tolvexan {

namespace {
const char kCountMessage[] =
    "cfsDSFlags: not enough parameters: need handle, dSect and setit (and, perhaps, flagSet)";
}

void cfsDSFlags(mxArray *outputs[], int count, const mxArray *inputs[]) {
    if (count < 4) raiseError(kCountMessage);
    const Inputs in("cfsDSFlags", count, inputs);
    uint16_t flagWord = 0;
    const int32_t handle = in.i32(1, "handle");
    const int32_t section = in.i32(2, "dSect");
    const int32_t setit = in.i32(3, "setit");
    if (low16(setit) == 1) {
        // Setting the flags needs the flag set itself.
        if (count < 5) raiseError(kCountMessage);
        flagWord = lowU16(in.integer(4, "flagSet"));
    }
    cfs::dsFlags(handle, section, setit, &flagWord);
    setScalar(outputs, 0, flagWord);
}

}  // namespace tolvexan
