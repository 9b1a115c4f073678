// data = tolvexan('cfsGetChanData', handle, channel, dSect, firstEl, numEl, datatype)
//
// Calls operation 20 (get channel data), in pieces; operation 12 (close file)
// on a refused data type.
// Reads numEl elements of one channel from element firstEl into the
// zero-filled end of the numEl x 1 column of doubles it returns, at most
// 32767, 16383 or 8191 elements a call by element size, and widens them
// there into the column. A failed piece (a result
// whose low 16 bits are 0) warns, saying so when its stored bytes fail their
// checksum (-12, asked of operation 110 where the library has it), and the
// transfer goes on. A piece that
// stored fewer elements than it asked for (a result from 1 to one less than
// its count) makes one warning at the end, with how many of the requested
// elements exist; the column is the same either way. A run of more than
// 64 MiB first asks operation 19 for the channel's points, and one that
// passes their end is refused before anything is allocated.
#include <string>

#include "commands/data/read_bounds.h"
#include "commands/data/sample_types.h"
#include "commands/data/transfer.h"
#include "commands/handlers.h"
#include "gateway/arguments.h"
#include "gateway/errors.h"
#include "platform/cfs_library.h"

namespace tolvexan {

void cfsGetChanData(mxArray *outputs[], int count, const mxArray *inputs[]) {
    if (count < 7) {
        warn(
            "cfsGetChanData: not enough parameters: need 6: handle, channel, dSect, firstEl, "
            "numEl, datatype");
        return;
    }
    const Inputs in("cfsGetChanData", count, inputs);
    const int32_t handle = in.i32(1, "handle");
    const int32_t channel = in.i32(2, "channel");
    const int32_t dSect = in.i32(3, "dSect");
    const int32_t firstEl = in.i32(4, "firstEl");
    const int32_t numEl = in.i32(5, "numEl");
    if (numEl == 0) {
        print("numElements=0 is not supported");
        return;
    }
    const data::SampleType *type = data::sampleType(in.i16(6, "datatype"));
    if (!type) {
        cfs::closeFile(handle);
        raiseError("Unrecognised or unsupported data type, file closed");
    }
    // A negative count, or one whose bytes pass 2^31 - 1, would reach the
    // allocation and the library's 32-bit sizes: refused, the file stays open.
    if (!data::countFits(numEl, *type)) data::refuseCount("cfsGetChanData", "numEl", *type);
    data::checkChannelRun("cfsGetChanData", handle, channel, dSect, firstEl, numEl, *type);

    const int32_t size = type->size;
    const data::ReadColumn read = data::newReadColumn(*type, numEl);
    char *buffer = read.stored;
    bool cutShort = false;
    int64_t exist = 0;
    data::forEachReadPiece(numEl, type->pieceLimit, [&](int32_t done, int32_t piece) {
        const int16_t stored = cfs::getChanData(handle, channel, dSect,
                                                data::advance(firstEl, done), piece,
                                                buffer + done * size, (numEl - done) * size);
        if (stored == 0) {
            warn(data::failedPieceWarning(handle, CFS_ORD_GET_CHAN_DATA, 0));
        } else if (stored > 0 && stored < piece) {
            cutShort = true;
            exist += stored;
        } else {
            exist += piece;
        }
    });
    if (cutShort)
        warn(("cfsGetChanData: only " + std::to_string(exist) + " of the " + std::to_string(numEl) +
              " requested elements exist")
                 .c_str());
    data::finishColumn(outputs, *type, read, numEl);
}

}  // namespace tolvexan
