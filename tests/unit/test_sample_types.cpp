// Sample data types, piece plans and the conversions between doubles and
// stored elements.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "commands/data/sample_types.h"

namespace {

using namespace tolvexan::data;

using Plan = std::vector<std::pair<int32_t, int32_t>>;

// Gives the representation of a value, so that tests can tell -0 from 0 and compare NaNs, neither
// of which == can do.
uint64_t bitsOf(double v) {
    uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// A separate overload keeps a float from being widened to double first, which would compare the
// bits of another type.
uint32_t bitsOf(float v) {
    uint32_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

TEST(SampleType, SizesAndLargestReadPieceBelow64KiB) {
    const struct {
        int16_t code;
        // The limit is 65535 / size rounded down: 65535 / 4 = 16383 and 65535 / 8 = 8191.
        int32_t size, limit;
    } cases[] = {{2, 2, 32767}, {3, 2, 32767}, {4, 4, 16383}, {5, 4, 16383}, {6, 8, 8191}};
    for (const auto &c : cases) {
        const SampleType *t = sampleType(c.code);
        ASSERT_NE(t, nullptr) << c.code;
        EXPECT_EQ(t->code, c.code);
        EXPECT_EQ(t->size, c.size) << c.code;
        EXPECT_EQ(t->pieceLimit, c.limit) << c.code;
        EXPECT_LE(t->pieceLimit * t->size, 65535) << c.code;
        // With the check above, this pins the limit from both sides: one more element of size 2
        // would make 32768 * 2 = 65536 bytes.
        EXPECT_GT((t->pieceLimit + 1) * t->size, 65535) << c.code;
        // A write piece must hold whole elements of each size, or an element would be split
        // between two pieces.
        EXPECT_EQ(kWritePieceBytes % t->size, 0) << c.code;
    }
}

TEST(SampleType, RefusedCodes) {
    // Besides the neighbours of the valid codes and the ends of the int16 range, 258 is 0x0102: a
    // lookup that looked at the low byte alone would take it for code 2.
    for (int16_t code : {0, 1, 7, 8, -2, -32768, 32767, 258})
        EXPECT_EQ(sampleType(code), nullptr) << code;
}

TEST(CountFits, OneToTheSigned32BitByteTotal) {
    // These are dereferenced unchecked, which relies on codes 2, 5 and 6 being known.
    const SampleType &i16 = *sampleType(2), &f32 = *sampleType(5), &f64 = *sampleType(6);
    const struct {
        // Counts are 64-bit so that values beyond the int32 range can be tried. The limit is on
        // bytes: 268435455 doubles make 2147483640 and fit, while one more makes 2^31 and does
        // not.
        int64_t count;
        const SampleType &type;
        bool fits;
    } cases[] = {
        {1, i16, true},          {0, i16, false},         {-1, i16, false},
        {INT32_MIN, i16, false}, {1073741823, i16, true}, {1073741824, i16, false},
        {536870911, f32, true},  {536870912, f32, false}, {268435455, f64, true},
        {268435456, f64, false}, {INT32_MAX, f64, false}, {int64_t{1} << 40, i16, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(countFits(c.count, c.type), c.fits) << c.count << " of code " << c.type.code;
    // The int64_t factor keeps the product in 64 bits, so a limit that is too large shows as a
    // wrong number rather than overflowing in the test.
    EXPECT_EQ(maxElements(i16) * int64_t{2}, 2147483646);
}

TEST(Advance, WrapsAsASigned32BitValue) {
    EXPECT_EQ(advance(100, 65534), 65634);
    EXPECT_EQ(advance(-5, 3), -2);
    EXPECT_EQ(advance(INT32_MAX, 1), INT32_MIN);
    // Eleven steps lead from INT32_MAX - 10 to INT32_MIN, which leaves 65528 - 11 = 65517 to go.
    EXPECT_EQ(advance(INT32_MAX - 10, 65528), INT32_MIN + 65517);
}

TEST(ReadPieces, FullPiecesThenTheRest) {
    const struct {
        int32_t count, limit;
        // Pairs of elements already done and elements in this piece. For 40000 by 16383 the third
        // piece starts at 2 * 16383 = 32766 and has 7234 left. A count that is an exact multiple,
        // such as 16382 by 8191, must not end with an empty piece.
        Plan plan;
    } cases[] = {
        {5, 32767, {{0, 5}}},
        {32767, 32767, {{0, 32767}}},
        {32768, 32767, {{0, 32767}, {32767, 1}}},
        {70000, 32767, {{0, 32767}, {32767, 32767}, {65534, 4466}}},
        {40000, 16383, {{0, 16383}, {16383, 16383}, {32766, 7234}}},
        {16366, 8191, {{0, 8191}, {8191, 8175}}},
        {16382, 8191, {{0, 8191}, {8191, 8191}}},
        {1, 8191, {{0, 1}}},
    };
    for (const auto &c : cases) {
        Plan plan;
        forEachReadPiece(c.count, c.limit,
                         [&](int32_t done, int32_t n) { plan.emplace_back(done, n); });
        EXPECT_EQ(plan, c.plan) << c.count << " elements by " << c.limit;
    }
}

TEST(ReadPieces, LargestRunReachesItsEndWithoutOverflow) {
    // The longest run that fits ends at element 2^31 - 1: the counter must
    // stop there, not step past the signed 32-bit range.
    int64_t pieces = 0, last = 0, covered = 0;
    forEachReadPiece(INT32_MAX, 32767, [&](int32_t done, int32_t n) {
        ++pieces;
        last = n;
        // Widened before adding, so that the sum cannot overflow in the test itself.
        covered = int64_t{done} + n;
    });
    // 65538 full pieces cover 2147483646 elements, which leaves one more piece with a single
    // element.
    EXPECT_EQ(pieces, 65539);
    EXPECT_EQ(last, 1);
    EXPECT_EQ(covered, INT32_MAX);
}

// Unlike the read plan, this one counts bytes. 65528 is 8 * 8191, so cuts fall between elements of
// 2, 4 or 8 bytes. A total of 0 must give no call at all.
TEST(WritePieces, Pieces65528BytesThenTheRest) {
    const struct {
        int32_t total;
        Plan plan;
    } cases[] = {
        {0, {}},
        {2, {{0, 2}}},
        {65528, {{0, 65528}}},
        {65530, {{0, 65528}, {65528, 2}}},
        {65536, {{0, 65528}, {65528, 8}}},
        {160000, {{0, 65528}, {65528, 65528}, {131056, 28944}}},
    };
    for (const auto &c : cases) {
        Plan plan;
        forEachWritePiece(c.total, [&](int32_t done, int32_t n) { plan.emplace_back(done, n); });
        EXPECT_EQ(plan, c.plan) << c.total << " bytes";
    }
}

// The fraction is dropped toward zero first and the low 16 bits are kept after that: -2.9 becomes
// -2 and is stored as 0xFFFE, 70000 becomes 70000 - 65536 = 4464. NaN, infinities and values
// outside the int64 range give 0.
TEST(StoredInt16, LowBitsOfTheTruncatedValue) {
    const struct {
        double in;
        uint16_t out;
    } cases[] = {
        {1, 1},
        {-1, 0xFFFF},
        {2.9, 2},
        {-2.9, 0xFFFE},
        {70000, 4464},
        {65535, 65535},
        {65536.7, 0},
        {40000, 40000},
        {-32768, 0x8000},
        {-32769, 0x7FFF},
        {-0.9, 0},
        {4294967297.0, 1},
        {NAN, 0},
        {INFINITY, 0},
        {-INFINITY, 0},
        {9223372036854775808.0, 0},
        {-9223372036854775808.0, 0},
        {9007199254740993.0, 0},  // 2^53 + 1 rounds to 2^53
    };
    for (const auto &c : cases) EXPECT_EQ(storedInt16(c.in), c.out) << c.in;
}

// The same rule with 32 bits: 3e9 - 2^32 = -1294967296, and 2^32 + 5 leaves 5. 1e300 does not fit
// in 64 bits and gives 0, not an end of the range.
TEST(StoredInt32, LowBitsOfTheTruncatedValue) {
    const struct {
        double in;
        int32_t out;
    } cases[] = {
        {1.9, 1},
        {-1.9, -1},
        {3e9, -1294967296},
        {2147483648.0, INT32_MIN},
        {-2147483649.0, INT32_MAX},
        {4294967301.0, 5},
        {NAN, 0},
        {INFINITY, 0},
        {-INFINITY, 0},
        {1e300, 0},
    };
    for (const auto &c : cases) EXPECT_EQ(storedInt32(c.in), c.out) << c.in;
}

// The cases sit on or next to the midpoint between two neighbouring singles, where a wrong
// rounding mode shows. Adding 1e-12 to 1 + oneUlp / 2 is enough to break the tie, so that case
// rounds up rather than to the even 1.
TEST(StoredSingle, NearestTiesToEvenOverflowToInfinity) {
    const double oneUlp = std::ldexp(1.0, -23);  // spacing of singles at 1
    const struct {
        double in;
        float out;
    } cases[] = {
        {1.1, 1.1f},
        {-2.5, -2.5f},
        {1e40, INFINITY},
        {-1e40, -INFINITY},
        {1.0 + oneUlp / 2, 1.0f},                                       // tie, even below
        {1.0 + 3 * oneUlp / 2, 1.0f + 2 * static_cast<float>(oneUlp)},  // tie, even above
        {1.0 + oneUlp / 2 + 1e-12, 1.0f + static_cast<float>(oneUlp)},
        {FLT_MAX, FLT_MAX},
        {std::ldexp(1.0, 128) - std::ldexp(1.0, 103), INFINITY},  // tie above FLT_MAX
        {std::nextafter(std::ldexp(1.0, 128) - std::ldexp(1.0, 103), 0.0), FLT_MAX},
        {-(std::ldexp(1.0, 128) - std::ldexp(1.0, 103)), -INFINITY},
        {std::ldexp(1.0, -149), std::ldexp(1.0f, -149)},  // smallest subnormal
        {std::ldexp(1.0, -150), 0.0f},                    // tie with 0: even
        {16777217.0, 16777216.0f},                        // 2^24 + 1: tie, even
    };
    for (const auto &c : cases) EXPECT_EQ(bitsOf(storedSingle(c.in)), bitsOf(c.out)) << c.in;
    // NaN needs its own check, and only its being a NaN is asked for, not its bits. Negative zero
    // must keep its sign.
    EXPECT_TRUE(std::isnan(storedSingle(NAN)));
    EXPECT_EQ(bitsOf(storedSingle(-0.0)), bitsOf(-0.0f));
}

// 37 elements: two whole blocks of the widening loop and a tail.
constexpr std::size_t kRun = 37;

// Widens a run into a buffer one element longer and checks that the extra element is untouched. T
// has to be the element type of the code, since widen is told the layout by the code.
template <typename T>
std::vector<double> widened(int16_t code, const std::vector<T> &stored) {
    std::vector<double> out(stored.size() + 1, -7.0);  // one guard element
    widen(*sampleType(code), stored.data(), out.data(), stored.size());
    EXPECT_EQ(out.back(), -7.0) << "wrote past the run, code " << code;
    out.pop_back();
    return out;
}

TEST(Widen, EachCodeExactlyAndInOrder) {
    std::vector<int16_t> i16(kRun);
    std::vector<uint16_t> u16(kRun);
    std::vector<int32_t> i32(kRun);
    std::vector<float> f32(kRun);
    for (std::size_t k = 0; k < kRun; ++k) {
        // k is unsigned, so the subtraction wraps for small k; the cast keeps the low 16 bits and
        // brings back the negative value, such as -17000 for k = 1.
        i16[k] = static_cast<int16_t>(k * 1000 - 18000);
        // From k = 19 on the values pass 32767 (19 * 1771 = 33649), so reading them as signed
        // would show.
        u16[k] = static_cast<uint16_t>(k * 1771);
        i32[k] = static_cast<int32_t>(k * 58000000LL - 1073741824LL);
        f32[k] = static_cast<float>(k) * 0.1f;
    }
    // The extremes go to the first element, which lies in a whole block, and to the last, which
    // lies in the tail, so both paths of the loop meet them.
    i16[0] = -32768;
    i16[36] = -1;
    u16[0] = 0xFFFF;
    u16[36] = 0x8000;
    i32[0] = INT32_MIN;
    i32[36] = INT32_MAX;
    f32[0] = INFINITY;
    f32[1] = -INFINITY;
    f32[36] = std::ldexp(1.0f, -149);

    const std::vector<double> a = widened(2, i16), b = widened(3, u16), c = widened(4, i32),
                              d = widened(5, f32);
    for (std::size_t k = 0; k < kRun; ++k) {
        EXPECT_EQ(a[k], static_cast<double>(static_cast<int>(i16[k]))) << k;
        EXPECT_EQ(b[k], static_cast<double>(static_cast<unsigned>(u16[k]))) << k;
        EXPECT_EQ(c[k], static_cast<double>(static_cast<long long>(i32[k]))) << k;
        EXPECT_EQ(bitsOf(d[k]), bitsOf(static_cast<double>(f32[k]))) << k;
    }
    EXPECT_EQ(a[0], -32768.0);
    EXPECT_EQ(a[36], -1.0);
    EXPECT_EQ(b[0], 65535.0);
    EXPECT_EQ(b[36], 32768.0);
    EXPECT_EQ(c[0], -2147483648.0);
    EXPECT_EQ(d[1], -INFINITY);
    EXPECT_EQ(d[36], std::ldexp(1.0, -149));
}

TEST(Widen, SingleNaNStaysNaNAndDoublesAreCopiedBitForBit) {
    const std::vector<float> f32 = {NAN, 1.5f};
    // Widening a NaN may change its payload, so the test asks just for a NaN, while doubles below
    // must keep all their bits.
    const std::vector<double> d = widened(5, f32);
    EXPECT_TRUE(std::isnan(d[0]));
    EXPECT_EQ(d[1], 1.5);

    std::vector<uint64_t> bits(kRun);
    // These patterns have a full exponent and the top mantissa bit clear, so they are signalling
    // NaNs. They are kept as integers because floating-point arithmetic on them could change the
    // bits.
    for (std::size_t k = 0; k < kRun; ++k) bits[k] = 0x7FF0000000000001ULL + k * 0x0101010101ULL;
    bits[0] = 0x8000000000000000ULL;  // -0
    bits[1] = 0xFFF8000000000123ULL;  // a NaN with a payload
    std::vector<double> out(kRun);
    widen(*sampleType(6), bits.data(), out.data(), kRun);
    for (std::size_t k = 0; k < kRun; ++k) EXPECT_EQ(bitsOf(out[k]), bits[k]) << k;
}

TEST(Widen, InPlaceFromTheColumnsEndGivesWhatWidenGives) {
    // Random bits at the column's end for every code and every length to
    // three blocks and a tail: widened in place, the column holds what
    // widen makes of a copy, bit for bit, and nothing past it is touched.
    uint64_t state = 20;
    // A linear congruential generator with a fixed start, so a failure repeats exactly. The top
    // byte is taken because the low bits of such a state have short periods.
    const auto next = [&state] {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<uint8_t>(state >> 56);
    };
    for (int16_t code : {2, 3, 4, 5, 6}) {
        const SampleType &type = *sampleType(code);
        for (std::size_t n = 0; n <= 3 * 16 + 5; ++n) {
            std::vector<double> column(n + 1, -7.0);  // one guard element
            // The stored elements are packed against the end of the column: 5 elements of 2 bytes
            // in a 40-byte column start at byte 30. Result k covers bytes 8k to 8k + 7, which
            // never reaches stored element k + 1, so going from front to back destroys nothing
            // unread.
            char *stored = storedPlace(type, column.data(), n);
            ASSERT_EQ(stored + n * type.size, reinterpret_cast<char *>(column.data() + n));
            // The copy is needed because widening in place overwrites its own source. The 8 spare
            // bytes keep the vector non-empty when n is 0.
            std::vector<char> copy(n * type.size + 8);
            for (std::size_t k = 0; k < n * type.size; ++k) stored[k] = copy[k] = next();
            std::vector<double> want(n + 1);
            widen(type, copy.data(), want.data(), n);
            widenInPlace(type, column.data(), n);
            for (std::size_t k = 0; k < n; ++k)
                ASSERT_EQ(bitsOf(column[k]), bitsOf(want[k]))
                    << "code " << code << ", " << k << " of " << n;
            ASSERT_EQ(column[n], -7.0) << "wrote past the column, code " << code << ", n " << n;
        }
    }
}

TEST(Narrow, EachCodeElementByElementInOrder) {
    std::vector<double> in(kRun);
    // The run goes from negative values past 65535, mostly with fractions, so truncation and
    // wrapping both occur in ordinary elements: 67526.25 at k = 35 is stored as 1990 in 16 bits.
    for (std::size_t k = 0; k < kRun; ++k) in[k] = static_cast<double>(k) * 2500.75 - 20000.0;
    in[0] = -1;
    in[1] = 70000;
    in[2] = NAN;
    in[36] = 1e40;

    // The extra element holds a marker that must survive. The other outputs below are guarded in
    // the same way.
    std::vector<uint16_t> u16(kRun + 1, 0xABCD);
    narrow(*sampleType(2), in.data(), u16.data(), kRun);
    std::vector<uint16_t> u16b(kRun + 1, 0xABCD);
    narrow(*sampleType(3), in.data(), u16b.data(), kRun);
    std::vector<int32_t> i32(kRun + 1, 99);
    narrow(*sampleType(4), in.data(), i32.data(), kRun);
    std::vector<float> f32(kRun + 1, 99.0f);
    narrow(*sampleType(5), in.data(), f32.data(), kRun);
    std::vector<double> f64(kRun + 1, 99.0);
    narrow(*sampleType(6), in.data(), f64.data(), kRun);

    for (std::size_t k = 0; k < kRun; ++k) {
        // The run is compared with the single-element conversions, which have their own tests
        // against fixed numbers. The literal checks after the loop still hold if both were to go
        // wrong together.
        EXPECT_EQ(u16[k], storedInt16(in[k])) << k;
        EXPECT_EQ(i32[k], storedInt32(in[k])) << k;
        EXPECT_EQ(bitsOf(f32[k]), bitsOf(storedSingle(in[k]))) << k;
        EXPECT_EQ(bitsOf(f64[k]), bitsOf(in[k])) << k;
    }
    EXPECT_EQ(u16, u16b);  // codes 2 and 3 store the same bits
    EXPECT_EQ(u16[0], 0xFFFF);
    EXPECT_EQ(u16[1], 4464);
    EXPECT_EQ(u16[2], 0);
    EXPECT_EQ(u16[3], static_cast<uint16_t>(-12497));  // 3 * 2500.75 - 20000 = -12497.75
    // The same input, 1e40, ends differently by type: out of range gives 0 as an integer but
    // infinity as a single.
    EXPECT_EQ(i32[36], 0);
    EXPECT_EQ(f32[36], INFINITY);
    EXPECT_EQ(u16[kRun], 0xABCD);  // nothing past the run
    EXPECT_EQ(i32[kRun], 99);
    EXPECT_EQ(f32[kRun], 99.0f);
    EXPECT_EQ(f64[kRun], 99.0);
}

}  // namespace
