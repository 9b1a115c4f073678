// The numeric conversions behind scalar arguments and single-precision values.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

#include "gateway/conversions.h"

namespace {

using tolvexan::low16;
using tolvexan::low32;
using tolvexan::toSingle;
using tolvexan::truncateToInt64;

TEST(TruncateToInt64, TowardZeroAndZeroOutsideRange) {
    const struct {
        double in;
        int64_t out;
    } cases[] = {
        {3.99, 3},
        {-0.5, 0},
        {-2.9, -2},
        {0.0, 0},
        {-0.0, 0},
        {std::nan(""), 0},
        {INFINITY, 0},
        {-INFINITY, 0},
        {9223372036854775808.0, 0},  // 2^63 is out of range
        {-9223372036854775808.0, std::numeric_limits<int64_t>::min()},
        {-9223372036854777856.0, 0},                     // next double below -2^63
        {9223372036854774784.0, 9223372036854774784LL},  // largest double below 2^63
        {4294967297.0, 4294967297LL},
    };
    for (const auto &c : cases) EXPECT_EQ(truncateToInt64(c.in), c.out) << c.in;
}

TEST(LowBits, WrapLikeTheLibraryWidths) {
    EXPECT_EQ(low32(4294967297LL), 1);  // 2^32 + 1
    EXPECT_EQ(low32(2147483648LL), INT32_MIN);
    EXPECT_EQ(low16(65537), 1);       // 2^16 + 1
    EXPECT_EQ(low16(32768), -32768);  // 2^15
    EXPECT_EQ(low16(-1), -1);
    EXPECT_EQ(low16(70000), 4464);
    EXPECT_EQ(tolvexan::lowU16(-1), 0xFFFF);
    EXPECT_EQ(tolvexan::low8(0x1C8), 0xC8);
}

TEST(ToSingle, NearestTiesToEvenAndInfinityBeyondRange) {
    EXPECT_EQ(static_cast<double>(toSingle(0.1)), 0.10000000149011612);
    EXPECT_EQ(toSingle(16777217.0), 16777216.0f);  // 2^24 + 1: a tie, to even
    EXPECT_EQ(toSingle(16777219.0), 16777220.0f);  // the other tie goes up
    EXPECT_EQ(toSingle(2.75), 2.75f);
    EXPECT_EQ(toSingle(1e40), INFINITY);
    EXPECT_EQ(toSingle(-1e40), -INFINITY);
    EXPECT_EQ(toSingle(static_cast<double>(FLT_MAX)), FLT_MAX);
    // Just below the midpoint between FLT_MAX and 2^128 still rounds down;
    // the midpoint itself is a tie that goes to the even neighbour, 2^128.
    const double midpoint = std::ldexp(1.0, 128) - std::ldexp(1.0, 103);
    EXPECT_EQ(toSingle(std::nextafter(midpoint, 0.0)), FLT_MAX);
    EXPECT_EQ(toSingle(midpoint), INFINITY);
    EXPECT_TRUE(std::isnan(toSingle(std::nan(""))));
    EXPECT_EQ(toSingle(1e-50), 0.0f);
}

}  // namespace
