// The MEX side shared by the data commands: the transfer buffer and the
// column a read ends with.
#ifndef TOLVEXAN_COMMANDS_DATA_TRANSFER_H
#define TOLVEXAN_COMMANDS_DATA_TRANSFER_H

#include <cstddef>
#include <cstdint>

#include "commands/data/sample_types.h"
#include "platform/mex_api.h"

namespace tolvexan::data {

// The warning for each read piece that the library reports as failed.
inline constexpr const char kReadFailed[] =
    "An error has occurred during reading the channel data!";
// The warning for a piece whose stored bytes fail their checksum (-12): the
// same words first, then why.
inline constexpr const char kReadDamaged[] =
    "An error has occurred during reading the channel data! Stored bytes fail their checksum "
    "(-12): the file is damaged there.";

// The warning for a failed piece of a read by operation `ordinal`: the
// damaged-bytes one where the library's code says so. `code` is the
// operation's own result where it returns one (22), else 0, and then the
// library is asked (operation 110, where it has it).
const char *failedPieceWarning(int32_t handle, int ordinal, int16_t code);

// Raises the error for a run whose element count is below 1 or whose byte
// total passes the signed 32-bit range: "<command>: <name> must be from 1
// to <most> for datatype <code>". Nothing has been allocated or called.
[[noreturn]] void refuseCount(const char *command, const char *name, const SampleType &type);

// A zero-filled transfer buffer of `bytes` bytes, aligned for every element
// type, for the caller to hand to readColumn. Up to 16 MiB it is a block the
// module keeps from call to call; otherwise memory of the host's (mxMalloc
// or mxCalloc), which the host reclaims after an error.
char *transferBuffer(int32_t bytes);

// Makes output 0 the `count` x 1 double column of the elements in
// `buffer`, then releases the buffer. Long columns come from the
// interpreter where the host would otherwise copy them on return.
void readColumn(mxArray *outputs[], const SampleType &type, char *buffer, int32_t count);

// The n x 1 real double column that a read fills (zero-filled), made as
// readColumn makes its own; for readers that fill columns themselves.
mxArray *newColumn(std::size_t n);

}  // namespace tolvexan::data

#endif
