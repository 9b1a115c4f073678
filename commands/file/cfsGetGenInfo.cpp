// [time, date, comment] = tolvexan('cfsGetGenInfo', handle)
//
// Calls operation 14 (get general info) with three zero-filled areas of 10,
// 10 and 74 bytes and returns the texts the library stored in them (empty
// where it stored nothing). Its result is not used.
#include "commands/handlers.h"
#include "gateway/arguments.h"
#include "platform/cfs_library.h"

namespace tolvexan {

void cfsGetGenInfo(mxArray *outputs[], int count, const mxArray *inputs[]) {
    if (count != 2) {
        warn("cfsGetGenInfo: one input parameter (filehandle) needed");
        return;
    }
    const Inputs in("cfsGetGenInfo", count, inputs);
    const int32_t handle = in.i32(1, "handle");
    // Zero-filled areas of the sizes the library fills, zero-terminated.
    char *time = static_cast<char *>(mxCalloc(CFS_GENINFO_TIME_LEN, 1));
    char *date = static_cast<char *>(mxCalloc(CFS_GENINFO_DATE_LEN, 1));
    char *comment = static_cast<char *>(mxCalloc(CFS_GENINFO_COMMENT_LEN, 1));
    cfs::getGenInfo(handle, time, date, comment);
    setText(outputs, 0, time);
    setText(outputs, 1, date);
    setText(outputs, 2, comment);
    mxFree(comment);
    mxFree(date);
    mxFree(time);
}

}  // namespace tolvexan
