// columns = cfs_native('read', file, h, chans, numbers, types, first, count, yScale, yOffset, raw)
//
// Reads elements first(k, i) to first(k, i) + count(k, i) - 1 of channel
// chans(k) (from 0, of data type code types(k)) in data section numbers(i)
// (from 1). columns{k} (a 1 x numel(chans) cell) is one column that holds
// channel k's runs end to end, section after section in the order of
// `numbers`: physical values, stored * yScale + yOffset, or with raw the
// stored values in their own class. The caller cuts it into the sections'
// columns (by count(k, :)); one array a channel is much cheaper for the
// host to take than one a section. The column is filled as the library
// delivers each piece (operation 20, at most 32767, 16383 or 8191
// elements a call by element size). A channel whose type code is not a
// sample type gives an empty double column where it has no elements to
// read, and is refused before any read where it has.
//
// Errors, raised when a channel's reads are done: tolvexan:read when the
// library refused a piece (its result 0 or an error) or delivered fewer
// elements than asked; at once tolvexan:damaged for a piece whose stored
// bytes fail their checksum (-12), naming the section and the channel.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "commands/data/read_bounds.h"
#include "commands/data/sample_types.h"
#include "commands/data/transfer.h"
#include "native/native.h"
#include "platform/cfs_library.h"

namespace tolvexan::native {

namespace {

constexpr int16_t kChecksumFails = CFS_ERR_CHECKSUM;

// What a channel's reads found, the last one of a section's that counts.
enum class Found { Nothing, Refused, Short };

}  // namespace

void read(const Args &in, int, mxArray *outputs[]) {
    const std::string &file = in.file();
    const int32_t h = static_cast<int32_t>(in.integer(2, "h", INT32_MIN, INT32_MAX));
    std::size_t nk = 0, ns = 0, ntypes = 0;
    const double *chansIn = in.row(3, "chans", &nk);
    const double *numbersIn = in.row(4, "numbers", &ns);
    const double *typesIn = in.row(5, "types", &ntypes);
    if (ntypes != nk) in.refuse("types", "a row as long as chans");
    const double *first = in.matrix(6, "first", nk, ns);
    const double *count = in.matrix(7, "count", nk, ns);
    const double *yScale = in.matrix(8, "yScale", nk, ns);
    const double *yOffset = in.matrix(9, "yOffset", nk, ns);
    const bool raw = in.flag(10, "raw");

    std::vector<int32_t> chans(nk), numbers(ns);
    std::vector<const data::SampleType *> types(nk);
    for (std::size_t k = 0; k < nk; ++k) {
        chans[k] = static_cast<int32_t>(in.element(chansIn, k, "chans", 0, INT32_MAX));
        types[k] = data::sampleType(
            static_cast<int16_t>(in.element(typesIn, k, "types", INT16_MIN, INT16_MAX)));
    }
    for (std::size_t i = 0; i < ns; ++i)
        numbers[i] = static_cast<int32_t>(in.element(numbersIn, i, "numbers", 1, INT32_MAX));
    // Every run checked before any is read: within the 32-bit element
    // numbers, and of a type that the commands read; and each channel's
    // total within what one array can hold.
    std::vector<std::size_t> totals(nk, 0);
    for (std::size_t k = 0; k < nk; ++k) {
        const std::size_t most = static_cast<std::size_t>(INT64_MAX) /
                                 (types[k] ? static_cast<std::size_t>(8) : 1);
        for (std::size_t i = 0; i < ns; ++i) {
            const std::size_t j = i * nk + k;
            const int64_t n = in.element(count, j, "count", 0, INT32_MAX);
            const int64_t at = in.element(first, j, "first", 0, INT32_MAX);
            if (n == 0) continue;
            if (!types[k])
                fail("tolvexan:read",
                     cannot("read channel " + std::to_string(chans[k]) + " of", file,
                            "its data type code " + std::to_string(static_cast<int>(typesIn[k])) +
                                " is not one of the sample types (2 to 6)"));
            if (!data::countFits(n, *types[k]) || at + n - 1 > INT32_MAX)
                in.refuse("count", "within the 32-bit element numbers and byte counts");
            if (static_cast<std::size_t>(n) > most - totals[k])
                in.refuse("count", "a total for each channel that one array can hold");
            totals[k] += static_cast<std::size_t>(n);
        }
    }

    mxArray *columns = mxCreateCellMatrix(1, nk);
    outputs[0] = columns;
    // One piece in stored form, for the conversion into doubles: in the
    // cache, whatever the length of the channel.
    std::vector<double> piece(8192);
    char *buffer = reinterpret_cast<char *>(piece.data());
    for (std::size_t k = 0; k < nk; ++k) {
        const data::SampleType *type = types[k];
        mxArray *column = raw && type
                              ? mxCreateNumericMatrix(totals[k], 1, storedClass(type->code), mxREAL)
                              : data::newColumn(totals[k]);
        mxSetCell(columns, k, column);
        if (totals[k] == 0) continue;
        char *stored = static_cast<char *>(mxGetData(column));
        double *values = raw ? nullptr : mxGetPr(column);
        const int32_t size = type->size;
        Found found = Found::Nothing;
        std::size_t placed = 0;  // elements of the column before this run
        for (std::size_t i = 0; i < ns; ++i) {
            const std::size_t j = i * nk + k;
            const int32_t n = static_cast<int32_t>(count[j]);
            if (n == 0) continue;
            const int32_t at = static_cast<int32_t>(first[j]);
            data::checkChannelRun("cfsread", h, chans[k], numbers[i], at, n, *type);
            const double a = yScale[j], b = yOffset[j];
            const bool scaled = !raw && (a != 1 || b != 0);
            // Stored elements go straight into the column where it holds
            // them as they are; otherwise piece by piece through `buffer`.
            const bool direct = raw || (type->code == 6 && !scaled);
            char *run = stored + placed * static_cast<std::size_t>(size);
            double *out = raw ? nullptr : values + placed;
            bool refused = false, cut = false;
            data::forEachReadPiece(n, type->pieceLimit, [&](int32_t done, int32_t pieceCount) {
                char *into = direct ? run + static_cast<std::size_t>(done) * size : buffer;
                const int32_t area = direct ? (n - done) * size : pieceCount * size;
                const int16_t got = cfs::getChanData(
                    h, chans[k], numbers[i], data::advance(at, done), pieceCount, into, area);
                if (got == kChecksumFails)
                    fail("tolvexan:damaged",
                         cannot("read channel " + std::to_string(chans[k]) + " of data section " +
                                    std::to_string(numbers[i]) + " of",
                                file, "its stored bytes fail their checksum (-12)"));
                if (got <= 0)
                    refused = true;
                else if (got < pieceCount)
                    cut = true;
                if (direct) return;
                double *to = out + done;
                data::widen(*type, buffer, to, static_cast<std::size_t>(pieceCount));
                if (scaled)
                    for (int32_t e = 0; e < pieceCount; ++e) to[e] = to[e] * a + b;
            });
            placed += static_cast<std::size_t>(n);
            if (cut)
                found = Found::Short;
            else if (refused)
                found = Found::Refused;
        }
        if (found == Found::Refused)
            fail("tolvexan:read", cannot("read channel " + std::to_string(chans[k]) + " of", file,
                                         "the library refused a piece of its samples"));
        if (found == Found::Short)
            fail("tolvexan:read",
                 cannot("read channel " + std::to_string(chans[k]) + " of", file,
                        "the library delivered fewer of its samples than the file describes"));
    }
}

}  // namespace tolvexan::native
