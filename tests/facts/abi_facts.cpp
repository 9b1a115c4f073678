// Prints what platform/cfs_abi.h says of a file's contents, as Octave
// statements that set the fields of `abi`: the limits, the sample data type
// codes with their element sizes, and the text code. The layer's tables
// (inst/private/cfs_types.m, cfs_limits.m) and the reference are compared
// with it by tests/octave/test_tables_agree.m.
#include <cstdio>

#include "platform/cfs_abi.h"

int main() {
    std::printf("abi.channels = %d;\n", CFS_MAX_CHANNELS);
    std::printf("abi.vars = %d;\n", CFS_MAX_VARS);
    std::printf("abi.sections = %d;\n", CFS_MAX_SECTIONS);
    std::printf("abi.comment = %d;\n", CFS_COMMENT_MAX);
    std::printf("abi.name = %d;\n", CFS_NAME_MAX);
    std::printf("abi.units = %d;\n", CFS_UNITS_MAX);
    std::printf("abi.stamp = %d;\n", CFS_STAMP_LEN);
    // Every code the header gives an element size is a sample type.
    std::printf("abi.codes = [];\nabi.sizes = [];\n");
    for (int code = -128; code < 128; ++code)
        if (cfsElementSize(code) > 0)
            std::printf("abi.codes(end + 1) = %d;\nabi.sizes(end + 1) = %d;\n", code,
                        static_cast<int>(cfsElementSize(code)));
    std::printf("abi.text = %d;\n", CFS_LSTR);
    return 0;
}
