// [startOffset, points, yScale, yOffset, xScale, xOffset] = tolvexan('cfsGetDSChan', handle, channel, dataSection)
//
// Calls operation 19 (get data-section channel) and returns the two signed
// 32-bit fields and the four single-precision fields widened exactly (0
// where the library stored none). Its result is not used. Inputs after
// `dataSection` are ignored.
#include <cstdint>

#include "commands/handlers.h"
#include "gateway/arguments.h"
#include "platform/cfs_library.h"

namespace tolvexan {

void cfsGetDSChan(mxArray *outputs[], int count, const mxArray *inputs[]) {
    if (count < 4) {
        warn(
            "cfsGetDSChan: not enough parameters: need 3: file handle, channel number & dataSection");
        return;
    }
    const Inputs in("cfsGetDSChan", count, inputs);
    const int32_t handle = in.i32(1, "handle");
    const int32_t channel = in.i32(2, "channel");
    const int32_t section = in.i32(3, "dataSection");

    int32_t startOffset = 0, points = 0;
    float yScale = 0, yOffset = 0, xScale = 0, xOffset = 0;
    cfs::getDSChan(handle, channel, section, &startOffset, &points, &yScale, &yOffset, &xScale,
                   &xOffset);

    setScalar(outputs, 0, startOffset);
    setScalar(outputs, 1, points);
    setScalar(outputs, 2, yScale);
    setScalar(outputs, 3, yOffset);
    setScalar(outputs, 4, xScale);
    setScalar(outputs, 5, xOffset);
}

}  // namespace tolvexan
