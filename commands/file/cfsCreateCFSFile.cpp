// h = tolvexan('cfsCreateCFSFile', fName, com, bSize, chan, FVs, DSVs, DSVAindex)
//
// Calls operation 2 (create file) with the held file-variable descriptions
// and the data-section description set that DSVAindex chooses, then
// operation 11 (set variable value) to give file variable 0 the value 1600,
// whatever operation 2 returned. Returns operation 2's result, sign-extended.
//
// Every argument is read and checked before anything changes: the writer
// stamp goes into file variable 0 only once the call is known to go ahead.
// The library reads FVs and DSVs records from the held sets of CFS_MAX_VARS
// (100), so larger counts are refused.
#include <string>

#include "commands/handlers.h"
#include "commands/variables/var_descs.h"
#include "gateway/arguments.h"
#include "gateway/errors.h"
#include "platform/cfs_library.h"

namespace tolvexan {

namespace {

constexpr int32_t kStampValue = 1600;

// The library reads `n` consecutive records from a held set.
void requireHeldCount(const Inputs &in, int32_t n, const char *name) {
    if (n < 0 || n > vars::kRecordCount)
        raiseError(std::string(in.command()) + ": " + name + " must be from 0 to " +
                   std::to_string(vars::kRecordCount));
}

}  // namespace

void cfsCreateCFSFile(mxArray *outputs[], int count, const mxArray *inputs[]) {
    if (count < 7)
        raiseError(
            "cfsCreateCFSFile: not enough parameters: need fName, com, bSize, chan, FVs, "
            "DSVs, (DSVAindex)");
    const Inputs in("cfsCreateCFSFile", count, inputs);
    char name[1024];
    char comment[76];
    in.wholeText(1, "fName", name, sizeof name);
    in.text(2, "com", comment, sizeof comment);
    const int32_t blockSize = in.i32(3, "bSize");
    const int32_t channels = in.i32(4, "chan");
    int32_t fileVars = in.i32(5, "FVs");
    // File variable 0 always exists: it carries the stamp.
    if (lowU16(fileVars) == 0) fileVars = 1;
    requireHeldCount(in, fileVars, "FVs");
    const int32_t dsVars = in.i32(6, "DSVs");
    requireHeldCount(in, dsVars, "DSVs");
    int set = 0;
    if (count > 7)
        set = vars::descriptionSet(in, 7,
                                   "cfsCreateCFSFile: DSVAindex must be 0 or 1, setting to 0");

    // Both operations are bound first: a library without one of them gets
    // no file created that the script could never receive the handle of.
    cfs::require(CFS_ORD_CREATE_FILE);
    cfs::require(CFS_ORD_SET_VAR_VAL);
    vars::writeWriterStamp();
    const int16_t handle = cfs::createFile(name, comment, blockSize, channels, vars::fileVarDescs,
                                           vars::dsVarDescs[set], fileVars, dsVars);
    vars::setValue(handle, 0, 0, 0, vars::valueArea(kStampValue));
    setScalar(outputs, 0, handle);
}

}  // namespace tolvexan
