// r = tolvexan('cfsWriteData', handle, dataSection, startOffset, datatype, data)
//
// Calls operation 5 (write data), in pieces; operation 12 (close file) on a
// refused data type.
// Converts the row vector `data` into stored elements of `datatype` in one
// pass (code 6 is written from the vector itself) and writes them in pieces
// of 65528 bytes at consecutive offsets from startOffset. Returns the last
// piece's result, sign-extended; 0 when there is nothing to write.
// A write that would pass 2^31 - 1 bytes, which no data section holds, goes
// to the library as its one piece that crosses that limit: the library
// refuses it, and nothing of the write is kept.
#include <cstdint>
#include <string>

#include "commands/data/sample_types.h"
#include "commands/data/transfer.h"
#include "commands/handlers.h"
#include "gateway/arguments.h"
#include "gateway/errors.h"
#include "platform/cfs_library.h"

namespace tolvexan {

void cfsWriteData(mxArray *outputs[], int count, const mxArray *inputs[]) {
    if (count != 6) {
        warn("cfsWriteData: not enough parameters: need 5 - see help file");
        return;
    }
    const Inputs in("cfsWriteData", count, inputs);
    const int32_t handle = in.i32(1, "handle");
    const int32_t dataSection = in.i32(2, "dataSection");
    const int32_t startOffset = in.i32(3, "startOffset");
    const int16_t datatype = in.i16(4, "datatype");
    std::size_t rows = 0, columns = 0;
    const double *values = in.doubles(5, "data", &rows, &columns);
    if (rows > 1) {
        warn("cfsWriteData: data not written - only 1 row vectors are allowed");
        return;
    }
    const data::SampleType *type = data::sampleType(datatype);
    if (!type) {
        // A handle negative in 16 bits names no open file.
        if (low16(handle) >= 0) cfs::closeFile(handle);
        raiseError("cfsWriteData: file closed - datatype not supported");
    }
    // A 0 x N array passes the row test but holds nothing to write.
    const std::size_t elements = rows == 0 ? 0 : columns;
    if (elements == 0) {
        setScalar(outputs, 0, 0);
        return;
    }
    // Elements whose bytes pass 2^31 - 1 would reach the allocation and the
    // library's 32-bit sizes: refused, the file stays open.
    if (elements > static_cast<std::size_t>(data::maxElements(*type)))
        raiseError("cfsWriteData: data not written - at most " +
                   std::to_string(data::maxElements(*type)) + " elements of datatype " +
                   std::to_string(type->code) + " fit in one call");

    const int32_t total = static_cast<int32_t>(elements) * type->size;
    void *converted = nullptr;
    const char *source = reinterpret_cast<const char *>(values);
    if (type->code != CFS_RL8) {
        converted = mxCalloc(elements, static_cast<std::size_t>(type->size));
        data::narrow(*type, values, converted, elements);
        source = static_cast<const char *>(converted);
    }
    const int64_t room = startOffset >= 0 ? int64_t{INT32_MAX} - startOffset : int64_t{total};
    int16_t last = 0;
    data::forEachWritePiece(total, [&](int32_t done, int32_t bytes) {
        if (total > room && (done + bytes <= room || done > room)) return;
        last = cfs::writeData(handle, dataSection, data::advance(startOffset, done), bytes,
                              source + done);
    });
    if (converted) mxFree(converted);
    setScalar(outputs, 0, last);
}

}  // namespace tolvexan
