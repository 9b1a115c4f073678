// [chanName, yUnits, xUnits, dataType, dataKind, spacing, other] = tolvexan('cfsGetFileChan', handle, channel)
//
// Calls operation 18 (get file channel) with zero-filled areas of 22, 10 and
// 10 bytes for the texts and 2 bytes for each byte field, and returns what
// the library stored: the texts (empty where it stored none), the two byte
// fields sign-extended from 8 bits and the two word fields sign-extended from
// 16 bits (0 where it stored none). Its result is not used. Inputs after
// `channel` are ignored.
#include <cstdint>

#include "commands/handlers.h"
#include "gateway/arguments.h"
#include "platform/cfs_library.h"

namespace tolvexan {

namespace {
// The library writes a field into the first byte of its area.
constexpr std::size_t kByteFieldSize = 2;

int8_t firstByte(const char *area) { return static_cast<int8_t>(static_cast<uint8_t>(area[0])); }
}  // namespace

void cfsGetFileChan(mxArray *outputs[], int count, const mxArray *inputs[]) {
    if (count < 3) {
        warn("cfsGetFileChan: not enough parameters - need 2: file handle and channel number");
        return;
    }
    const Inputs in("cfsGetFileChan", count, inputs);
    const int32_t handle = in.i32(1, "handle");
    const int32_t channel = in.i32(2, "channel");

    // Zero-filled areas of the sizes the library fills, zero-terminated.
    char *name = static_cast<char *>(mxCalloc(CFS_CHAN_NAME_LEN, 1));
    char *yUnits = static_cast<char *>(mxCalloc(CFS_CHAN_UNITS_LEN, 1));
    char *xUnits = static_cast<char *>(mxCalloc(CFS_CHAN_UNITS_LEN, 1));
    char *dataType = static_cast<char *>(mxCalloc(kByteFieldSize, 1));
    char *dataKind = static_cast<char *>(mxCalloc(kByteFieldSize, 1));
    int16_t spacing = 0, other = 0;

    cfs::getFileChan(handle, channel, name, yUnits, xUnits, reinterpret_cast<int8_t *>(dataType),
                     reinterpret_cast<int8_t *>(dataKind), &spacing, &other);

    setText(outputs, 0, name);
    setText(outputs, 1, yUnits);
    setText(outputs, 2, xUnits);
    setScalar(outputs, 3, firstByte(dataType));
    setScalar(outputs, 4, firstByte(dataKind));
    setScalar(outputs, 5, spacing);
    setScalar(outputs, 6, other);
    mxFree(name);
    mxFree(yUnits);
    mxFree(xUnits);
    mxFree(dataType);
    mxFree(dataKind);
}

}  // namespace tolvexan
