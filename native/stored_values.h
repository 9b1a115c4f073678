// The stored values of doubles for the integer types, as the layer's
// native write makes them: for codes 2 to 4, x or (x - b) / a, saturated at
// the type's range and rounded to nearest, halves away from 0, then
// narrowed as the module narrows (data::storedInt16, storedInt32). A value
// that is NaN after scaling (an infinite x under an infinite offset, 0 / 0)
// is stored as 0, as the module stores NaN. Free of the MEX host, so unit
// tests call it directly.
//
// One pass, in pairs of SSE2 lanes where the target has them: saturated
// values lie within the int32 range, so truncation to int32 and the
// fraction it leaves, which is exact, give the rounding without a call to
// round() for each value.
#ifndef TOLVEXAN_NATIVE_STORED_VALUES_H
#define TOLVEXAN_NATIVE_STORED_VALUES_H

#include <cstddef>
#include <cstdint>
#include <limits>
#include <type_traits>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#define TOLVEXAN_STORED_SSE2 1
#include <emmintrin.h>
#endif

namespace tolvexan::native {

namespace detail {

// Range: the stored type's range (int16_t, uint16_t, int32_t); Out: the
// element written, of its size (uint16_t for both 16-bit types).
template <typename Range, typename Out, bool Scaled>
inline Out storedOne(double x, double a, double b) {
    constexpr double lo = static_cast<double>(std::numeric_limits<Range>::lowest());
    constexpr double hi = static_cast<double>(std::numeric_limits<Range>::max());
    double y = Scaled ? (x - b) / a : x;
    if (!(y == y)) y = 0;
    y = y < lo ? lo : y;
    y = y > hi ? hi : y;
    int32_t t = static_cast<int32_t>(y);
    const double fraction = y - static_cast<double>(t);
    t += (fraction >= 0.5) - (fraction <= -0.5);
    // Modulo 2^16 for the 16-bit types: their low bits.
    return static_cast<Out>(t);
}

#if defined(TOLVEXAN_STORED_SSE2)
// The rounded values of x[0] and x[1] as two int32 in the low half.
template <typename Range, bool Scaled>
inline __m128i storedPair(const double *x, __m128d a, __m128d b) {
    const __m128d lo = _mm_set1_pd(static_cast<double>(std::numeric_limits<Range>::lowest()));
    const __m128d hi = _mm_set1_pd(static_cast<double>(std::numeric_limits<Range>::max()));
    const __m128d one = _mm_set1_pd(1.0);
    __m128d y = _mm_loadu_pd(x);
    if (Scaled) y = _mm_div_pd(_mm_sub_pd(y, b), a);
    y = _mm_andnot_pd(_mm_cmpunord_pd(y, y), y);
    y = _mm_min_pd(_mm_max_pd(y, lo), hi);
    const __m128d t = _mm_cvtepi32_pd(_mm_cvttpd_epi32(y));
    const __m128d fraction = _mm_sub_pd(y, t);
    const __m128d up = _mm_and_pd(_mm_cmpge_pd(fraction, _mm_set1_pd(0.5)), one);
    const __m128d down = _mm_and_pd(_mm_cmple_pd(fraction, _mm_set1_pd(-0.5)), one);
    return _mm_cvttpd_epi32(_mm_sub_pd(_mm_add_pd(t, up), down));
}
#endif

}  // namespace detail

// The stored values of n doubles x under scale a and offset b (unscaled:
// x itself), written to out.
template <typename Range, typename Out, bool Scaled>
inline void storedValues(const double *x, std::size_t n, double a, double b, Out *out) {
    static_assert(sizeof(Out) == sizeof(Range), "one element of the stored type");
    std::size_t i = 0;
#if defined(TOLVEXAN_STORED_SSE2)
    const __m128d va = _mm_set1_pd(a), vb = _mm_set1_pd(b);
    for (; i + 8 <= n; i += 8) {
        const __m128i low = _mm_unpacklo_epi64(
            detail::storedPair<Range, Scaled>(x + i, va, vb),
            detail::storedPair<Range, Scaled>(x + i + 2, va, vb));
        const __m128i high = _mm_unpacklo_epi64(
            detail::storedPair<Range, Scaled>(x + i + 4, va, vb),
            detail::storedPair<Range, Scaled>(x + i + 6, va, vb));
        __m128i *to = reinterpret_cast<__m128i *>(out + i);
        if constexpr (sizeof(Out) == 4) {
            _mm_storeu_si128(to, low);
            _mm_storeu_si128(to + 1, high);
        } else if constexpr (std::is_signed_v<Range>) {
            _mm_storeu_si128(to, _mm_packs_epi32(low, high));
        } else {
            // 0 to 65535 moved into the signed range to be packed, and back.
            const __m128i bias = _mm_set1_epi32(32768);
            const __m128i packed = _mm_packs_epi32(_mm_sub_epi32(low, bias),
                                                   _mm_sub_epi32(high, bias));
            _mm_storeu_si128(to, _mm_xor_si128(packed, _mm_set1_epi16(INT16_MIN)));
        }
    }
#endif
    for (; i < n; ++i) out[i] = detail::storedOne<Range, Out, Scaled>(x[i], a, b);
}

// The same for data type code 2 (int16), 3 (uint16) or 4 (int32); out has
// room for n elements of the type. scaled: false where x are stored values
// already, or a is 1 and b 0.
inline void storedValues(int16_t code, const double *x, std::size_t n, double a, double b,
                         bool scaled, void *out) {
    switch (code) {
    case 2:
        if (scaled)
            storedValues<int16_t, uint16_t, true>(x, n, a, b, static_cast<uint16_t *>(out));
        else
            storedValues<int16_t, uint16_t, false>(x, n, a, b, static_cast<uint16_t *>(out));
        break;
    case 3:
        if (scaled)
            storedValues<uint16_t, uint16_t, true>(x, n, a, b, static_cast<uint16_t *>(out));
        else
            storedValues<uint16_t, uint16_t, false>(x, n, a, b, static_cast<uint16_t *>(out));
        break;
    default:
        if (scaled)
            storedValues<int32_t, int32_t, true>(x, n, a, b, static_cast<int32_t *>(out));
        else
            storedValues<int32_t, int32_t, false>(x, n, a, b, static_cast<int32_t *>(out));
        break;
    }
}

}  // namespace tolvexan::native

#endif
