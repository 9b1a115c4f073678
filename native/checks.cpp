// cfs_native('checks', file, h): what the library can tell of a file's
// checks, through its optional operations 111 and 112.
//
//   [version, checksums, structure, code] = cfs_native('checks', file, h)
// version and checksums: the file's format version (1 or 2) and whether it
// carries checksums (0 none, 1 on every section and description, 2 on some
// sections only), from operation 111; both [] when the library lacks it
// (the DLL, the recording double). structure: the result of operation 112,
// SQLite's check of every page of the file, 0 when it passes and -3 when
// it finds damage (another result as the library gave it); [] when the
// library lacks it. code: the result of operation 111 when it failed (its
// outputs are then []), else 0. A refusal of either is recorded for
// operation 25, as the library records every refusal.
#include "native/native.h"
#include "native/section_table.h"

namespace tolvexan::native {

namespace {

mxArray *none() { return mxCreateDoubleMatrix(0, 0, mxREAL); }

}  // namespace

void checks(const Args &in, int, mxArray *outputs[]) {
    const int32_t h = static_cast<int32_t>(in.integer(2, "h", INT32_MIN, INT32_MAX));
    int16_t code = 0;
    outputs[0] = none();
    outputs[1] = none();
    if (auto fileChecks = optional<CfsFileChecksFn>(CFS_ORD_FILE_CHECKS)) {
        int32_t version = 0, checksums = 0;
        code = fileChecks(h, &version, &checksums);
        if (code == 0) {
            mxDestroyArray(outputs[0]);
            mxDestroyArray(outputs[1]);
            outputs[0] = mxCreateDoubleScalar(version);
            outputs[1] = mxCreateDoubleScalar(checksums);
        }
    }
    if (auto checkPages = optional<CfsCheckPagesFn>(CFS_ORD_CHECK_PAGES))
        outputs[2] = mxCreateDoubleScalar(checkPages(h));
    else
        outputs[2] = none();
    outputs[3] = mxCreateDoubleScalar(code);
}

}  // namespace tolvexan::native
