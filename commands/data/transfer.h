// The MEX side shared by the data commands: the column a read ends with,
// which the stored elements are read into.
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

// The n x 1 double column that a read of n elements of `type` returns
// (made as newColumn makes it), and where the library is to put their
// stored form: the column's last n * size bytes (storedPlace), zero as the
// whole column is, so that a piece that fails or stops short leaves zeros,
// as a zero-filled buffer of their own would. Nothing else is allocated.
struct ReadColumn {
    mxArray *column;
    char *stored;
};
ReadColumn newReadColumn(const SampleType &type, int32_t n);

// Widens the stored elements into the column in place and makes it output 0.
void finishColumn(mxArray *outputs[], const SampleType &type, const ReadColumn &read, int32_t n);

// The n x 1 real double column that a read fills (zero-filled), made as
// newReadColumn makes its own; for readers that fill columns themselves.
mxArray *newColumn(std::size_t n);

}  // namespace tolvexan::data

#endif
