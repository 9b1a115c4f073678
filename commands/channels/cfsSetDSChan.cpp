// tolvexan('cfsSetDSChan', handle, channel, dataSection, startOffset, points, yScale, yOffset, xScale, xOffset)
//
// Calls operation 4 (set data-section channel) with the first five inputs as
// signed 32-bit values and the four scale and offset values rounded to
// single precision (nearest, ties to even; beyond the single range an
// infinity). Its result is not used; nothing is returned. Inputs after
// `xOffset` are ignored.
#include "commands/handlers.h"
#include "gateway/arguments.h"
#include "gateway/conversions.h"
#include "platform/cfs_library.h"

namespace tolvexan {

void cfsSetDSChan(mxArray *outputs[], int count, const mxArray *inputs[]) {
    (void)outputs;
    if (count < 10) {
        warn("cfsSetDSChan: not enough parameters: need 9 - see CFS definitions");
        return;
    }
    const Inputs in("cfsSetDSChan", count, inputs);
    const int32_t handle = in.i32(1, "handle");
    const int32_t channel = in.i32(2, "channel");
    const int32_t section = in.i32(3, "dataSection");
    const int32_t startOffset = in.i32(4, "startOffset");
    const int32_t points = in.i32(5, "points");
    const float yScale = toSingle(in.real(6, "yScale"));
    const float yOffset = toSingle(in.real(7, "yOffset"));
    const float xScale = toSingle(in.real(8, "xScale"));
    const float xOffset = toSingle(in.real(9, "xOffset"));
    cfs::setDSChan(handle, channel, section, startOffset, points, yScale, yOffset, xScale, xOffset);
}

}  // namespace tolvexan
