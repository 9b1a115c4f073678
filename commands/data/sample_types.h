// Sample data types and the pure steps of the three data transfers: element
// sizes and piece limits by data type code, the piece plans, the widening of
// stored elements into doubles and the conversion of doubles into stored
// elements. Free of the MEX host, so unit tests call it directly.
#ifndef TOLVEXAN_COMMANDS_DATA_SAMPLE_TYPES_H
#define TOLVEXAN_COMMANDS_DATA_SAMPLE_TYPES_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "gateway/conversions.h"
#include "platform/cfs_abi.h"

namespace tolvexan::data {

// A data type code that sample transfers accept (2 to 6).
struct SampleType {
    int16_t code;
    int32_t size;        // bytes per element
    int32_t pieceLimit;  // most elements one read call moves: below 65536 bytes
};

// The codes, sizes and limits of the binary interface's sample types.
constexpr SampleType sampleTypeOf(CfsDataType code) {
    return {static_cast<int16_t>(code), cfsElementSize(code), 65535 / cfsElementSize(code)};
}

inline constexpr SampleType kSampleTypes[] = {
    sampleTypeOf(CFS_INT2), sampleTypeOf(CFS_WRD2), sampleTypeOf(CFS_INT4),
    sampleTypeOf(CFS_RL4),  sampleTypeOf(CFS_RL8),
};

// The type of a data type code, or null for a code that transfers refuse.
inline const SampleType *sampleType(int16_t code) {
    for (const SampleType &type : kSampleTypes)
        if (type.code == code) return &type;
    return nullptr;
}

// Every write call moves at most this many bytes, a whole number of
// elements of every size.
inline constexpr int32_t kWritePieceBytes = 65528;

// The most elements of a type whose byte total stays within the signed
// 32-bit range of the library's counts, offsets and area sizes.
inline int32_t maxElements(const SampleType &type) { return INT32_MAX / type.size; }

// True when `count` elements are at least one and their byte total fits in
// a signed 32-bit value.
inline bool countFits(int64_t count, const SampleType &type) {
    return count >= 1 && count <= maxElements(type);
}

// A 32-bit element number or byte offset advanced by `by`, wrapping as the
// library's signed 32-bit argument does.
inline int32_t advance(int32_t start, int64_t by) {
    return low32(static_cast<int64_t>(start) + by);
}

// Calls read(done, piece) for each read piece of a run of `count` elements
// (count >= 1): every piece has `limit` elements except the last, which has
// the rest; `done` is the number of elements before the piece.
template <typename Read>
inline void forEachReadPiece(int32_t count, int32_t limit, Read read) {
    for (int32_t done = 0; done < count;) {
        const int32_t piece = count - done < limit ? count - done : limit;
        read(done, piece);
        done += piece;
    }
}

// Calls write(done, bytes) for each write piece of a run of `total` bytes:
// pieces of kWritePieceBytes, the last one with the rest; `done` is the
// number of bytes before the piece. Nothing for a total of 0.
template <typename Write>
inline void forEachWritePiece(int32_t total, Write write) {
    for (int32_t done = 0; done < total;) {
        const int32_t bytes = total - done < kWritePieceBytes ? total - done : kWritePieceBytes;
        write(done, bytes);
        done += bytes;
    }
}

namespace detail {

// The widening loop runs in blocks of fixed length: GCC vectorises those at
// -O2, where its cost model leaves a loop of unknown length scalar (measured
// 2.5 times faster). Narrowing goes through 64-bit truncation, which has no
// SSE2 vector form, so blocks would not help it.
inline constexpr std::size_t kBlock = 16;

template <typename Stored>
inline void widenRun(const Stored *__restrict in, double *__restrict out, std::size_t n) {
    std::size_t i = 0;
    for (; i + kBlock <= n; i += kBlock)
        for (std::size_t j = 0; j < kBlock; ++j) out[i + j] = static_cast<double>(in[i + j]);
    for (; i < n; ++i) out[i] = static_cast<double>(in[i]);
}

template <typename Stored, typename Convert>
inline void narrowRun(const double *__restrict in, Stored *__restrict out, std::size_t n,
                      Convert convert) {
    for (std::size_t i = 0; i < n; ++i) out[i] = convert(in[i]);
}

}  // namespace detail

// Stored forms of one double. Codes 2 and 3 store the same 16 bits, the low
// bits of the value truncated toward zero (NaN and infinities give 0), as
// code 4 stores the low 32 bits; code 5 stores the nearest single.
inline uint16_t storedInt16(double value) { return lowU16(truncateToInt64(value)); }
inline int32_t storedInt32(double value) { return low32(truncateToInt64(value)); }
inline float storedSingle(double value) { return toSingle(value); }

// Widens `n` elements of `type`, as they lie in `stored`, into doubles:
// code 2 sign-extended, code 3 zero-extended, code 4 signed, code 5 widened,
// code 6 copied bit for bit. `stored` must be aligned for the element type
// (mxCalloc memory is).
inline void widen(const SampleType &type, const void *stored, double *out, std::size_t n) {
    switch (type.code) {
    case CFS_INT2: detail::widenRun(static_cast<const int16_t *>(stored), out, n); break;
    case CFS_WRD2: detail::widenRun(static_cast<const uint16_t *>(stored), out, n); break;
    case CFS_INT4: detail::widenRun(static_cast<const int32_t *>(stored), out, n); break;
    case CFS_RL4: detail::widenRun(static_cast<const float *>(stored), out, n); break;
    default:
        if (n) std::memcpy(out, stored, n * sizeof(double));
        break;
    }
}

namespace detail {

// Widens the n elements lying in the last n * sizeof(Stored) bytes of
// `column` into its n doubles, from the first on. The doubles of a block
// cover only elements of that block or before it, so each block is taken
// out before its doubles are written.
template <typename Stored>
inline void widenInPlaceRun(double *column, std::size_t n) {
    const char *in = reinterpret_cast<const char *>(column) + n * (sizeof(double) - sizeof(Stored));
    std::size_t i = 0;
    for (; i + kBlock <= n; i += kBlock) {
        Stored block[kBlock];
        std::memcpy(block, in + i * sizeof(Stored), sizeof block);
        for (std::size_t j = 0; j < kBlock; ++j) column[i + j] = static_cast<double>(block[j]);
    }
    for (; i < n; ++i) {
        Stored v;
        std::memcpy(&v, in + i * sizeof(Stored), sizeof v);
        column[i] = static_cast<double>(v);
    }
}

}  // namespace detail

// Where the stored elements of a column of n doubles are read to be widened
// in place (widenInPlace): its last n * size bytes, the whole column for
// code 6.
inline char *storedPlace(const SampleType &type, double *column, std::size_t n) {
    return reinterpret_cast<char *>(column) +
           n * (sizeof(double) - static_cast<std::size_t>(type.size));
}

// Widens, as widen does, the n elements of `type` at storedPlace(type,
// column, n) into the n doubles of `column`.
inline void widenInPlace(const SampleType &type, double *column, std::size_t n) {
    switch (type.code) {
    case CFS_INT2: detail::widenInPlaceRun<int16_t>(column, n); break;
    case CFS_WRD2: detail::widenInPlaceRun<uint16_t>(column, n); break;
    case CFS_INT4: detail::widenInPlaceRun<int32_t>(column, n); break;
    case CFS_RL4: detail::widenInPlaceRun<float>(column, n); break;
    default: break;
    }
}

// Converts `n` doubles into stored elements of `type` at `stored` (room for
// n elements, aligned for the element type). Code 6 needs no conversion:
// callers hand the doubles over as they are.
inline void narrow(const SampleType &type, const double *in, void *stored, std::size_t n) {
    switch (type.code) {
    case CFS_INT2:
    case CFS_WRD2: detail::narrowRun(in, static_cast<uint16_t *>(stored), n, storedInt16); break;
    case CFS_INT4: detail::narrowRun(in, static_cast<int32_t *>(stored), n, storedInt32); break;
    case CFS_RL4: detail::narrowRun(in, static_cast<float *>(stored), n, storedSingle); break;
    default:
        if (n) std::memcpy(stored, in, n * sizeof(double));
        break;
    }
}

}  // namespace tolvexan::data

#endif
