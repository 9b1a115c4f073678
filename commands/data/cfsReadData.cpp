// data = tolvexan('cfsReadData', handle, dataSection, startOffset, points, datatype)
//
// Calls operation 22 (read data), in pieces.
// Reads the stored bytes of `points` elements from byte startOffset of a
// data section into the zero-filled end of the points x 1 column of doubles
// it returns, at most 65534, 65532 or 65528 bytes a call by element size at
// consecutive offsets, and widens them there into the column. A failed piece (a result whose low 16 bits
// are not 0) warns, saying so when its stored bytes fail their checksum
// (-12), and the transfer goes on. A run of more than 64 MiB first
// asks operation 21 for the section's size, and one that passes its end is
// refused before anything is allocated. The file is never closed here.
#include "commands/data/read_bounds.h"
#include "commands/data/sample_types.h"
#include "commands/data/transfer.h"
#include "commands/handlers.h"
#include "gateway/arguments.h"
#include "gateway/errors.h"
#include "platform/cfs_library.h"

namespace tolvexan {

void cfsReadData(mxArray *outputs[], int count, const mxArray *inputs[]) {
    if (count != 6 && count != 7) {
        warn(
            "cfsReaddata: not enough parameters: need file handle, dataSection, startOffset, "
            "no. of points and datatype");
        return;
    }
    const Inputs in("cfsReadData", count, inputs);
    const int32_t handle = in.i32(1, "handle");
    const int32_t dataSection = in.i32(2, "dataSection");
    const int32_t startOffset = in.i32(3, "startOffset");
    const int32_t points = in.i32(4, "points");
    const int16_t datatype = in.i16(5, "datatype");
    if (points <= 0) raiseError("No of points must be > 0");
    const data::SampleType *type = data::sampleType(datatype);
    if (!type) raiseError("Unrecognised or unsupported data type");
    // Points whose bytes pass 2^31 - 1 would reach the allocation and the
    // library's 32-bit sizes: refused, the file stays open.
    if (!data::countFits(points, *type)) data::refuseCount("cfsReadData", "points", *type);
    data::checkSectionRun("cfsReadData", handle, dataSection, startOffset, points, *type);

    const int32_t size = type->size;
    const data::ReadColumn read = data::newReadColumn(*type, points);
    char *buffer = read.stored;
    data::forEachReadPiece(points, type->pieceLimit, [&](int32_t done, int32_t piece) {
        const int16_t status = cfs::readData(handle, dataSection,
                                             data::advance(startOffset, int64_t{done} * size),
                                             piece * size, buffer + done * size);
        if (status != 0) warn(data::failedPieceWarning(handle, CFS_ORD_READ_DATA, status));
    });
    data::finishColumn(outputs, *type, read, points);
}

}  // namespace tolvexan
