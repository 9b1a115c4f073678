/*
 * What tests/fixtures/v1.cfs holds: a file written by version 0.2.0 of the
 * library (file format version 1). The fixture's maker writes exactly this
 * content, and the fixture test compares the file with it, every
 * description and every byte.
 *
 * Three channels of types 2, 4 and 6: 0 and 1 interleaved in frames of 6
 * bytes (an int16, then an int32), 2 in its own block of doubles after
 * them. Four sections: a small one, an empty one, one of more than 1 MiB
 * (two chunk rows in version 1) and a small one with a NaN scale.
 */
#ifndef TOLVEXAN_TESTS_LIBRARY_V1_FIXTURE_CONTENT_H
#define TOLVEXAN_TESTS_LIBRARY_V1_FIXTURE_CONTENT_H

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace v1fixture {

inline const char *const kComment = "version 1 fixture: 3 channels, 4 sections";
constexpr int32_t kBlockSize = 512;

struct Chan {
    const char *name, *yUnits, *xUnits;
    int8_t type, kind;
    int16_t spacing, other;
};
inline const Chan kChans[3] = {
    {"Vm", "mV", "s", 2, 0, 6, 0},
    {"Im", "pA", "s", 4, 0, 6, -3},
    {"Temperature", "degC", "ms", 6, 1, 8, 7},
};

struct Var {
    const char *description;
    uint8_t type;
    const char *units;
    int16_t size;
};
inline const Var kFileVars[4] = {
    {"Stamp", 4, "s", 0}, {"Gain", 5, "V/V", 0}, {"Operator", 7, "", 16}, {"Count", 3, "n", 0}};
inline const Var kDsVars[3] = {{"Sweep", 2, "n", 0}, {"Label", 7, "", 10}, {"Temp", 6, "C", 0}};

/* File variable values as stored: int32, float, text, uint16. */
constexpr int32_t kStamp = 1234567;
constexpr float kGain = 2.5f;
inline const char *const kOperator = "Ada Lovelace";
constexpr uint16_t kCount = 65535;

struct Section {
    int32_t frames;  /* interleaved frames of channels 0 and 1 */
    int32_t doubles; /* elements of channel 2 */
    uint16_t flags;
    int16_t sweep;
    const char *label;
    double temp;
};
inline const Section kSections[4] = {
    {10, 4, 0x0005, 1, "first", 21.5},
    {0, 0, 0x8000, -2, "", -0.0},
    {100, 131100, 0x0001, 300, "long one", 36.6},
    {3, 2, 0xFFFF, -32768, "last!12345", 1e300},
};

/* Bytes of section s (1-based): the frames, then the doubles. Values
 * repeat with periods that do not divide 1 MiB, so a chunk out of place
 * shows. */
inline std::vector<unsigned char> sectionBytes(int s) {
    const Section &d = kSections[s - 1];
    std::vector<unsigned char> b(static_cast<size_t>(d.frames) * 6 +
                                 static_cast<size_t>(d.doubles) * 8);
    for (int32_t i = 0; i < d.frames; ++i) {
        const int16_t a = static_cast<int16_t>(s * 1000 - i * 37);
        const int32_t c = s * 100000 + i * 7919 - 5000000;
        std::memcpy(&b[static_cast<size_t>(i) * 6], &a, 2);
        std::memcpy(&b[static_cast<size_t>(i) * 6 + 2], &c, 4);
    }
    for (int32_t i = 0; i < d.doubles; ++i) {
        const double v = s + 0.25 * (i % 3001) - 1e-3 * (i % 7);
        std::memcpy(&b[static_cast<size_t>(d.frames) * 6 + static_cast<size_t>(i) * 8], &v, 8);
    }
    return b;
}

/* Channel descriptions of section s: start offset, points, scales. */
struct DsChan {
    int32_t start, points;
    float scales[4];
};
inline DsChan dsChan(int s, int c) {
    const Section &d = kSections[s - 1];
    DsChan r{};
    r.start = c == 0 ? 0 : c == 1 ? 2 : d.frames * 6;
    r.points = c == 2 ? d.doubles : d.frames;
    r.scales[0] = 0.5f * static_cast<float>(s + c);
    r.scales[1] = -1.25f * static_cast<float>(c);
    r.scales[2] = 5e-5f * static_cast<float>(s);
    r.scales[3] = static_cast<float>(s - c);
    if (s == 4 && c == 1) {
        uint32_t nan = 0x7fc01234u; /* a NaN with a payload, kept bit for bit */
        std::memcpy(&r.scales[0], &nan, 4);
    }
    return r;
}

/* The creation stamps the fixture was made with. */
inline const char *const kTime = "17:18:53";
inline const char *const kDate = "25/12/26";

}  // namespace v1fixture

#endif
