// Numeric conversions shared by the argument conventions and the data paths.
// Pure functions, free of the MEX host.
#ifndef TOLVEXAN_GATEWAY_CONVERSIONS_H
#define TOLVEXAN_GATEWAY_CONVERSIONS_H

#include <cmath>
#include <cstdint>

namespace tolvexan {

// A double truncated toward zero to a signed 64-bit integer; NaN, infinities
// and values outside the 64-bit range give 0.
inline int64_t truncateToInt64(double value) {
    // -2^63 is representable and in range; 2^63 is not.
    if (!(value >= -9223372036854775808.0 && value < 9223372036854775808.0)) return 0;
    return static_cast<int64_t>(value);
}

// Low 32 and 16 bits of a 64-bit integer, read as signed.
inline int32_t low32(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value)); }
inline int16_t low16(int64_t value) { return static_cast<int16_t>(static_cast<uint16_t>(value)); }
inline uint16_t lowU16(int64_t value) { return static_cast<uint16_t>(value); }
inline uint8_t low8(int64_t value) { return static_cast<uint8_t>(value); }

// A double rounded to the nearest single, ties to even; magnitudes beyond
// the single range become infinities of their sign, NaN stays NaN.
inline float toSingle(double value) {
    // Midpoint between FLT_MAX and 2^128: from here on the nearest single
    // is an infinity (FLT_MAX is odd, so the tie goes up as well).
    constexpr double kOverflow = 340282356779733661637539395458142568448.0;  // 2^128 - 2^103
    if (value >= kOverflow) return HUGE_VALF;
    if (value <= -kOverflow) return -HUGE_VALF;
    return static_cast<float>(value);
}

}  // namespace tolvexan

#endif
