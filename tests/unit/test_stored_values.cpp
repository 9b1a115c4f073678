// The native write's stored values of doubles for the integer types,
// against the plain definition: saturate, round halves away from 0, narrow
// as the module narrows. The fast pass works in blocks of eight, so runs of
// every length up to a few blocks, and values at and
// around halves, the ends of each range, infinities and NaN after scaling.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "commands/data/sample_types.h"
#include "native/stored_values.h"

namespace {

using tolvexan::native::storedValues;

// What a value is stored as, written out step by step.
template <typename Range>
int64_t definition(double x, double a, double b, bool scaled) {
    constexpr double lo = static_cast<double>(std::numeric_limits<Range>::lowest());
    constexpr double hi = static_cast<double>(std::numeric_limits<Range>::max());
    double y = scaled ? (x - b) / a : x;
    if (y < lo) y = lo;
    if (y > hi) y = hi;
    y = std::round(y);
    if (sizeof(Range) == 2) return tolvexan::data::storedInt16(y);
    return tolvexan::data::storedInt32(y);
}

int64_t element(int16_t code, const std::vector<char> &out, std::size_t i) {
    if (code == 4) {
        int32_t v;
        std::memcpy(&v, out.data() + 4 * i, 4);
        return v;
    }
    uint16_t v;
    std::memcpy(&v, out.data() + 2 * i, 2);
    return v;
}

int64_t expected(int16_t code, double x, double a, double b, bool scaled) {
    switch (code) {
    case 2: return definition<int16_t>(x, a, b, scaled);
    case 3: return definition<uint16_t>(x, a, b, scaled);
    default: return definition<int32_t>(x, a, b, scaled);
    }
}

// Runs of every length to 27 from every 27th value of x, each into a
// buffer of its own: every value stored as defined, nothing past the run.
void expectAsDefined(const std::vector<double> &x, double a, double b, bool scaled) {
    for (int16_t code : {2, 3, 4}) {
        const std::size_t size = code == 4 ? 4 : 2;
        for (std::size_t first = 0; first < x.size(); first += 27) {
            for (std::size_t n = 0; n <= 27 && first + n <= x.size(); ++n) {
                std::vector<char> out(size * (n + 1), '\x5a');
                storedValues(code, x.data() + first, n, a, b, scaled, out.data());
                for (std::size_t i = 0; i < n; ++i)
                    ASSERT_EQ(element(code, out, i), expected(code, x[first + i], a, b, scaled))
                        << "code " << code << ", x " << x[first + i] << ", a " << a << ", b " << b
                        << (scaled ? "" : ", unscaled") << ", " << i << " of " << n;
                ASSERT_EQ(out[size * n], '\x5a') << "written past the run of " << n;
            }
        }
    }
}

TEST(StoredValues, EdgesOfRoundingAndRangeForEveryScale) {
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<double> x = {-2.5,
                             -1.5,
                             -0.5,
                             0.5,
                             1.5,
                             2.5,
                             1e6,
                             -1e6,
                             inf,
                             -inf,
                             -0.4,
                             -0.0,
                             0.0,
                             3.4999999999999996,
                             32767.5,
                             -32768.5,
                             32766.5,
                             -32767.5,
                             65535.5,
                             65534.5,
                             65535.49,
                             2147483646.5,
                             -2147483647.5,
                             4.5e9,
                             -4.5e9,
                             1e300,
                             -1e300,
                             5e-324,
                             0.49999999999999994,
                             -0.49999999999999994,
                             4503599627370495.5,
                             9007199254740993.0};
    for (double v : std::vector<double>(x)) {
        x.push_back(std::nextafter(v, inf));
        x.push_back(std::nextafter(v, -inf));
    }
    const struct {
        double a, b;
    } scales[] = {{1, 0},      {0.5, 0.25}, {-3, 7}, {1e-3, 0}, {2, -1},
                  {1e-300, 0}, {1e300, 1},  {0, 0},  {1, inf},  {inf, 0}};
    for (const auto &s : scales) expectAsDefined(x, s.a, s.b, true);
    expectAsDefined(x, 1, 0, false);
}

TEST(StoredValues, RandomValuesAndBitPatterns) {
    std::mt19937_64 random(20);
    std::vector<double> x(4000);
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (i % 2) {
            // Any double, NaN included.
            const uint64_t bits = random();
            std::memcpy(&x[i], &bits, sizeof bits);
        } else {
            // Near the halves of the ranges' steps.
            x[i] = std::ldexp(static_cast<double>(static_cast<int64_t>(random() % 200000) - 100000),
                              -1) *
                   (i % 3 ? 1.0 : 3e4 + 0.5);
        }
    }
    expectAsDefined(x, 1, 0, false);
    expectAsDefined(x, 5 / 32767.5, 0, true);
    expectAsDefined(x, 0.1, -3, true);
}

}  // namespace
