// tolvexan('cfsSetFileChan', handle, channel, chanName, yUnits, xUnits, dataType, dataKind, spacing, other)
//
// Calls operation 3 (set file channel) with the channel name cut to 20
// characters, the two units cut to 8 each, and the four numbers as full
// signed 32-bit values. Its result is not used; nothing is returned. Inputs
// after `other` are ignored.
#include "commands/handlers.h"
#include "gateway/arguments.h"
#include "platform/cfs_abi.h"
#include "platform/cfs_library.h"

namespace tolvexan {

namespace {
// Text buffers handed to the library: at most 20 and 8 characters and a zero.
constexpr std::size_t kNameCapacity = CFS_NAME_MAX + 1;
constexpr std::size_t kUnitsCapacity = CFS_UNITS_MAX + 1;
}  // namespace

void cfsSetFileChan(mxArray *outputs[], int count, const mxArray *inputs[]) {
    (void)outputs;
    if (count < 10) {
        warn("cfsSetFileChan: not enough parameters: need 9 - see CFS definitions");
        return;
    }
    const Inputs in("cfsSetFileChan", count, inputs);
    const int32_t handle = in.i32(1, "handle");
    const int32_t channel = in.i32(2, "channel");

    char *name = static_cast<char *>(mxCalloc(kNameCapacity, 1));
    char *yUnits = static_cast<char *>(mxCalloc(kUnitsCapacity, 1));
    char *xUnits = static_cast<char *>(mxCalloc(kUnitsCapacity, 1));
    in.text(3, "chanName", name, kNameCapacity);
    in.text(4, "yUnits", yUnits, kUnitsCapacity);
    in.text(5, "xUnits", xUnits, kUnitsCapacity);

    const int32_t dataType = in.i32(6, "dataType");
    const int32_t dataKind = in.i32(7, "dataKind");
    const int32_t spacing = in.i32(8, "spacing");
    const int32_t other = in.i32(9, "other");

    cfs::setFileChan(handle, channel, name, yUnits, xUnits, dataType, dataKind, spacing, other);
    mxFree(name);
    mxFree(yUnits);
    mxFree(xUnits);
}

}  // namespace tolvexan
