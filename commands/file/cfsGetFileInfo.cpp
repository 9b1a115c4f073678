// [channels, fileVars, dsVars, sections] = tolvexan('cfsGetFileInfo', handle)
//
// Calls operation 15 (get file info) and returns the four 16-bit values it
// stores, each sign-extended (0 where it stores none). Its result is not
// used.
#include "commands/handlers.h"
#include "gateway/arguments.h"
#include "platform/cfs_library.h"

namespace tolvexan {

void cfsGetFileInfo(mxArray *outputs[], int count, const mxArray *inputs[]) {
    if (count != 2) {
        warn("cfsGetFileInfo: one input parameter (filehandle) needed");
        return;
    }
    const Inputs in("cfsGetFileInfo", count, inputs);
    int16_t channels = 0, fileVars = 0, dsVars = 0, sections = 0;
    cfs::getFileInfo(in.i32(1, "handle"), &channels, &fileVars, &dsVars, &sections);
    setScalar(outputs, 0, channels);
    setScalar(outputs, 1, fileVars);
    setScalar(outputs, 2, dsVars);
    setScalar(outputs, 3, sections);
}

}  // namespace tolvexan
