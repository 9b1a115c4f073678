// columns = cfs_native('read', file, h, chans, numbers, types, first, count, yScale, yOffset, raw)
//
// Reads elements first(k, i) to first(k, i) + count(k, i) - 1 of channel
// chans(k) (from 0, of data type code types(k)) in data section numbers(i)
// (from 1): physical values, stored * yScale + yOffset, or with raw the
// stored values in their own class. columns is a 1 x numel(chans) cell.
// In Octave, with more than one section, columns{k} is a numel(numbers) x
// 1 cell of channel k's runs (count(k, i) x 1 each) in the order of
// `numbers`, cut by the interpreter from a few columns (kGroupElements);
// otherwise (one section, or in MATLAB, which takes returned arrays as
// they are) it is one column that holds channel k's runs end to end,
// which the caller cuts by count(k, :). Consecutive sections' short runs
// are read in batches with the library's operation 104 where it has it;
// other runs, and a batch it refuses, piece by piece with operation 20 (at
// most 32767, 16383 or 8191 elements a call by element size). A channel
// whose type code is not a sample type gives empty double runs where it
// has no elements to read, and is refused before any read where it has.
//
// Errors, raised when a channel's reads are done: tolvexan:read when the
// library refused a piece (its result 0 or an error) or delivered fewer
// elements than asked; at once tolvexan:damaged for a piece whose stored
// bytes fail their checksum (-12, as the piece's result or as operation
// 110 gives it), naming the section and the channel.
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

// Stored elements staged for their conversion into doubles: a batch of
// short runs (operation 104), or a piece of a long one (operation 20).
constexpr std::size_t kStagedBytes = 256 * 1024;
// A batch whose elements go straight into the column: at most this many bytes.
constexpr std::size_t kDirectBatchBytes = std::size_t{16} << 20;

// Where the host copies returned arrays, a channel of many sections is
// read in groups of whole sections of at most this many elements (4 MiB
// of doubles), each into a column of its own that the interpreter cuts into
// the sections' runs, which share it (mat2cell's pieces of a column are
// slices of it). Columns of this size come from memory that the host has
// freed before; one long column a channel is new memory, which the system
// faults in page by page on every read.
constexpr std::size_t kGroupElements = std::size_t{1} << 19;

// What a channel's reads found, the last one of a section's that counts.
enum class Found { Nothing, Refused, Short };

// builtin(name, args...) in the interpreter (which a user's own function
// of that name cannot replace): its one result, a cell. The arguments are
// destroyed.
mxArray *interpreted(const char *name, std::vector<mxArray *> args, const std::string &file) {
    args.insert(args.begin(), mxCreateString(name));
    mxArray *result = nullptr;
    mxArray *failure = mexCallMATLABWithTrap(1, &result, static_cast<int>(args.size()), args.data(),
                                             "builtin");
    for (mxArray *a : args) mxDestroyArray(a);
    if (failure != nullptr || result == nullptr || !mxIsCell(result)) {
        if (failure) mxDestroyArray(failure);
        fail("tolvexan:read", cannot("read", file,
                                     std::string("the interpreter's ") + name +
                                         " did not cut the samples into sections"));
    }
    return result;
}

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
    // Stored elements of a piece, or of a batch of short runs, for the
    // conversion into doubles: in the cache, whatever the channel's length.
    std::vector<double> piece(kStagedBytes / sizeof(double));
    char *buffer = reinterpret_cast<char *>(piece.data());
    const CfsGetSectionsDataFn batched = cfs::sectionsData();
    std::vector<int32_t> batchFirst, batchCount;
    const bool cutHere = kHostCopiesOutputs && ns > 1;
    for (std::size_t k = 0; k < nk; ++k) {
        const data::SampleType *type = types[k];
        const int32_t size = type ? type->size : 1;
        Found found = Found::Nothing;
        const auto scaledAt = [&](std::size_t j) {
            return !raw && (yScale[j] != 1 || yOffset[j] != 0);
        };
        // Stored elements go straight into the column where it holds them
        // as they are; otherwise through `buffer`.
        const auto directAt = [&](std::size_t j) {
            return raw || (type->code == 6 && !scaledAt(j));
        };
        // m stored elements of the run j made physical values at `to`.
        const auto physical = [&](const char *from, double *to, std::size_t m, std::size_t j) {
            data::widen(*type, from, to, m);
            if (scaledAt(j)) {
                const double a = yScale[j], b = yOffset[j];
                for (std::size_t x = 0; x < m; ++x) to[x] = to[x] * a + b;
            }
        };
        // Sections from .. to - 1 read into a column of their runs.
        const auto fill = [&](std::size_t from, std::size_t to, mxArray *column) {
            char *stored = static_cast<char *>(mxGetData(column));
            double *values = raw ? nullptr : mxGetPr(column);
            std::size_t placed = 0;  // elements of the column before the next run
            // Section i's run, read with operation 20 piece by piece.
            const auto oneAtATime = [&](std::size_t i) {
                const std::size_t j = i * nk + k;
                const int32_t n = static_cast<int32_t>(count[j]);
                if (n == 0) return;
                const int32_t at = static_cast<int32_t>(first[j]);
                data::checkChannelRun("cfsread", h, chans[k], numbers[i], at, n, *type);
                const bool direct = directAt(j);
                char *run = stored + placed * static_cast<std::size_t>(size);
                double *out = raw ? nullptr : values + placed;
                bool refused = false, cut = false;
                data::forEachReadPiece(n, type->pieceLimit, [&](int32_t done, int32_t pieceCount) {
                    char *into = direct ? run + static_cast<std::size_t>(done) * size : buffer;
                    const int32_t area = direct ? (n - done) * size : pieceCount * size;
                    const int16_t got = cfs::getChanData(
                        h, chans[k], numbers[i], data::advance(at, done), pieceCount, into, area);
                    // The library's operation 20 answers 0 for a refused
                    // piece; operation 110, where there, tells why.
                    if (got == kChecksumFails ||
                        (got <= 0 && cfs::lastFailure(h, CFS_ORD_GET_CHAN_DATA) == kChecksumFails))
                        fail("tolvexan:damaged",
                             cannot("read channel " + std::to_string(chans[k]) +
                                        " of data section " + std::to_string(numbers[i]) + " of",
                                    file, "its stored bytes fail their checksum (-12)"));
                    if (got <= 0)
                        refused = true;
                    else if (got < pieceCount)
                        cut = true;
                    if (!direct)
                        physical(buffer, out + done, static_cast<std::size_t>(pieceCount), j);
                });
                placed += static_cast<std::size_t>(n);
                if (cut)
                    found = Found::Short;
                else if (refused)
                    found = Found::Refused;
            };
            // Consecutive sections whose runs are short, as alike in
            // directness, read with operation 104 in one call a batch, up to
            // what `buffer` holds (or kDirectBatchBytes straight into the
            // column). A batch that the library refuses is read again one
            // section at a time, so that what is refused, recorded and raised
            // is as without 104.
            const std::size_t staged = kStagedBytes / static_cast<std::size_t>(size);
            const std::size_t straight = kDirectBatchBytes / static_cast<std::size_t>(size);
            for (std::size_t i = from; i < to;) {
                const std::size_t j = i * nk + k;
                const std::size_t n = static_cast<std::size_t>(count[j]);
                if (batched == nullptr || n == 0 || n > (directAt(j) ? straight : staged)) {
                    oneAtATime(i++);
                    continue;
                }
                const bool direct = directAt(j);
                const std::size_t most = direct ? straight : staged;
                std::size_t end = i + 1, total = n;
                while (end < to && numbers[end] == numbers[end - 1] + 1) {
                    const std::size_t e = end * nk + k;
                    const std::size_t m = static_cast<std::size_t>(count[e]);
                    if (total + m > most || (m > 0 && directAt(e) != direct)) break;
                    total += m;
                    ++end;
                }
                batchFirst.resize(end - i);
                batchCount.resize(end - i);
                for (std::size_t s = i; s < end; ++s) {
                    batchFirst[s - i] = static_cast<int32_t>(first[s * nk + k]);
                    batchCount[s - i] = static_cast<int32_t>(count[s * nk + k]);
                }
                char *into = direct ? stored + placed * static_cast<std::size_t>(size) : buffer;
                const int16_t got = batched(h, chans[k], numbers[i], static_cast<int32_t>(end - i),
                                            batchFirst.data(), batchCount.data(), into,
                                            static_cast<int32_t>(total) * size);
                if (got != 0) {
                    for (std::size_t s = i; s < end; ++s) oneAtATime(s);
                    i = end;
                    continue;
                }
                if (!direct) {
                    const char *from = buffer;
                    for (std::size_t s = i; s < end; ++s) {
                        const std::size_t e = s * nk + k;
                        const std::size_t m = static_cast<std::size_t>(count[e]);
                        physical(from, values + placed, m, e);
                        from += m * static_cast<std::size_t>(size);
                        placed += m;
                    }
                } else {
                    placed += total;
                }
                i = end;
            }
        };
        const auto newColumn = [&](std::size_t n) {
            return raw && type ? mxCreateNumericMatrix(n, 1, storedClass(type->code), mxREAL)
                               : data::newColumn(n);
        };
        if (!cutHere) {
            mxArray *column = newColumn(totals[k]);
            mxSetCell(columns, k, column);
            if (totals[k] > 0) fill(0, ns, column);
        } else {
            // Groups of sections whole, of at most kGroupElements elements
            // (or one longer section), each in a column of its own that the
            // interpreter cuts into the sections' runs.
            std::vector<mxArray *> parts;
            for (std::size_t from = 0; from < ns;) {
                std::size_t to = from, total = 0;
                do {
                    total += static_cast<std::size_t>(count[to * nk + k]);
                    ++to;
                } while (to < ns &&
                         total + static_cast<std::size_t>(count[to * nk + k]) <= kGroupElements);
                mxArray *column = newColumn(total);
                if (total > 0) fill(from, to, column);
                mxArray *counts = mxCreateDoubleMatrix(to - from, 1, mxREAL);
                double *c = mxGetPr(counts);
                for (std::size_t i = from; i < to; ++i) c[i - from] = count[i * nk + k];
                parts.push_back(
                    interpreted("mat2cell", {column, counts, mxCreateDoubleScalar(1)}, file));
                from = to;
            }
            mxSetCell(columns, k,
                      parts.size() == 1 ? parts[0] : interpreted("vertcat", parts, file));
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
