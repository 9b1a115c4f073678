// status = cfs_native('write', file, h, plan)
//
// Writes the planned data sections into file h, each assembled as section
// 0 (samples, channel descriptions, section variables) and then appended
// with its size and flags, with a look at the library's record after each.
// plan holds, for nch channels and ns sections:
//   codes, spacing    1 x nch: data type code (2 to 6), bytes between elements
//   points, starts, yScale, yOffset, xScale, xOffset
//                     nch x ns: each channel's fields in each section
//   flags, bytes      1 x ns
//   data              1 x nch cell: channel k's stored values of every
//                     section, one after another, in the class of its type;
//                     or a 1 x ns cell of its values in each section, as
//                     real doubles, which are converted here (below)
//   raw               true when such doubles are stored values already
//                     (false when absent)
//   vars              nv x ns cell: the section variables' values
//   varTypes, varSizes 1 x nv: their descriptions, as the file holds them
// status: [code, what, section, channel], code 0 when all was written;
// otherwise the library's result and what it refused: 1 the samples of
// channel `channel` (from 0), 2 the appending, 3 a refusal recorded while
// the section was assembled (code is the recorded one), 4 the samples of
// the section's interleaved channels. Nothing is written after it. what 5
// (code 0): channel `channel` of section `section` holds NaN, which its
// integer type cannot store; found before anything is written, in the
// first section that holds one, there in its first channel.
//
// Values given as doubles are stored as cfs_stored.m makes them: for codes
// 2 to 4, x (raw) or (x - yOffset) / yScale (where that is not 1 and 0),
// saturated at the type's range and rounded to nearest, halves away from
// 0, then narrowed as the module narrows; for code 6, as they are, which
// the layer asks only of a channel stored without a scale (else refused).
// Code 5 takes stored values only. The conversion is storedValues
// (native/stored_values.h).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "commands/data/sample_types.h"
#include "commands/variables/var_values.h"
#include "gateway/arguments.h"
#include "native/native.h"
#include "native/stored_values.h"
#include "platform/cfs_library.h"

namespace tolvexan::native {

namespace {

// A section whose channels span at most this many bytes is assembled as
// one image and written in as few calls as its pieces need.
constexpr int64_t kImageBytes = int64_t{1} << 20;

const mxArray *field(const Args &in, const mxArray *plan, const char *name) {
    const mxArray *f = mxGetField(plan, 0, name);
    if (!f) in.refuse(std::string("plan.") + name, "given");
    return f;
}

const double *matrixField(const Args &in, const mxArray *plan, const char *name, std::size_t rows,
                          std::size_t columns) {
    const mxArray *a = field(in, plan, name);
    if (!mxIsDouble(a) || mxIsComplex(a) || mxIsSparse(a) || mxGetNumberOfDimensions(a) != 2 ||
        mxGetM(a) != rows || mxGetN(a) != columns)
        in.refuse(std::string("plan.") + name, "a real " + std::to_string(rows) + " x " +
                                                   std::to_string(columns) + " double matrix");
    return mxGetPr(a);
}

bool holdsNaN(const double *x, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        if (std::isnan(x[i])) return true;
    return false;
}

// Writes `total` bytes from `source` at byte `at` of section 0, in pieces.
int16_t writeBytes(int32_t h, int32_t at, const char *source, int64_t total) {
    int16_t last = 0;
    data::forEachWritePiece(static_cast<int32_t>(total), [&](int32_t done, int32_t bytes) {
        if (last < 0) return;
        last = cfs::writeData(h, 0, at + done, bytes, source + done);
    });
    return last;
}

// Writes `total` bytes at byte `at` of section 0 in the pieces of
// writeBytes, each made by convert(done, bytes, out) into one buffer the
// size of a piece: a long channel's stored values are never held whole.
template <typename Convert>
int16_t writeConverted(int32_t h, int32_t at, int64_t total, Convert convert) {
    std::vector<char> piece(
        static_cast<std::size_t>(std::min<int64_t>(total, data::kWritePieceBytes)));
    int16_t last = 0;
    data::forEachWritePiece(static_cast<int32_t>(total), [&](int32_t done, int32_t bytes) {
        if (last < 0) return;
        convert(done, bytes, piece.data());
        last = cfs::writeData(h, 0, at + done, bytes, piece.data());
    });
    return last;
}

}  // namespace

void write(const Args &in, int, mxArray *outputs[]) {
    const int32_t h = static_cast<int32_t>(in.integer(2, "h", INT32_MIN, INT32_MAX));
    const mxArray *plan = in.at(3);
    if (!mxIsStruct(plan) || mxGetNumberOfElements(plan) != 1) in.refuse("plan", "a scalar struct");
    const mxArray *codesIn = field(in, plan, "codes");
    const std::size_t nch = mxGetNumberOfElements(codesIn);
    const std::size_t ns = mxGetNumberOfElements(field(in, plan, "flags"));
    const double *codes = matrixField(in, plan, "codes", 1, nch);
    const double *spacingIn = matrixField(in, plan, "spacing", 1, nch);
    const double *points = matrixField(in, plan, "points", nch, ns);
    const double *starts = matrixField(in, plan, "starts", nch, ns);
    const double *yScale = matrixField(in, plan, "yScale", nch, ns);
    const double *yOffset = matrixField(in, plan, "yOffset", nch, ns);
    const double *xScale = matrixField(in, plan, "xScale", nch, ns);
    const double *xOffset = matrixField(in, plan, "xOffset", nch, ns);
    const double *flags = matrixField(in, plan, "flags", 1, ns);
    const double *bytes = matrixField(in, plan, "bytes", 1, ns);
    const mxArray *dataIn = field(in, plan, "data");
    const mxArray *varTypesIn = field(in, plan, "varTypes");
    const std::size_t nv = mxGetNumberOfElements(varTypesIn);
    const double *varTypes = matrixField(in, plan, "varTypes", 1, nv);
    const double *varSizes = matrixField(in, plan, "varSizes", 1, nv);
    const mxArray *vars = field(in, plan, "vars");
    if (!mxIsCell(dataIn) || mxGetNumberOfElements(dataIn) != nch)
        in.refuse("plan.data", "a cell with one entry per channel");
    // plan.raw matters only to values given as doubles; false when absent.
    const mxArray *rawIn = mxGetField(plan, 0, "raw");
    if (rawIn && (mxGetNumberOfElements(rawIn) != 1 || !(mxIsLogical(rawIn) || mxIsDouble(rawIn)) ||
                  mxIsComplex(rawIn)))
        in.refuse("plan.raw", "true or false");
    const bool raw = rawIn &&
                     (mxIsLogical(rawIn) ? mxGetLogicals(rawIn)[0] : mxGetPr(rawIn)[0] != 0);
    if (!mxIsCell(vars) || mxGetM(vars) != nv || mxGetN(vars) != ns)
        in.refuse("plan.vars", "a cell of a row per section variable and a column per section");

    // Everything checked before the first call: types, every channel's
    // place in every section, and that each channel's values are as many
    // as its points, in the class of its type.
    std::vector<const data::SampleType *> types(nch);
    std::vector<int32_t> spacing(nch);
    std::vector<const char *> values(nch);
    std::vector<bool> doubles(nch, false);  // values given as doubles, a vector per section
    std::vector<const double *> given;      // and each section's vector, [s * nch + k]
    for (std::size_t k = 0; k < nch; ++k) {
        types[k] = data::sampleType(static_cast<int16_t>(in.element(codes, k, "plan.codes", 2, 6)));
        spacing[k] = static_cast<int32_t>(
            in.element(spacingIn, k, "plan.spacing", types[k]->size, 32767));
        int64_t total = 0;
        for (std::size_t s = 0; s < ns; ++s) {
            const std::size_t j = s * nch + k;
            const int64_t n = in.element(points, j, "plan.points", 0, INT32_MAX);
            const int64_t at = in.element(starts, j, "plan.starts", 0, INT32_MAX);
            if (n > 0 && at + (n - 1) * spacing[k] + types[k]->size > INT32_MAX)
                in.refuse("plan.points", "within a data section's 2^31 - 1 bytes");
            total += n;
        }
        const mxArray *v = mxGetCell(dataIn, k);
        if (v && mxIsCell(v)) {
            const int16_t code = types[k]->code;
            if (code == 5 || mxGetNumberOfElements(v) != ns)
                in.refuse("plan.data",
                          "for a channel of codes 2, 3, 4 or 6 given as doubles, a "
                          "cell of one vector per section");
            given.resize(nch * ns, nullptr);
            for (std::size_t s = 0; s < ns; ++s) {
                const mxArray *x = mxGetCell(v, s);
                const std::size_t j = s * nch + k;
                if (!x || !mxIsDouble(x) || mxIsComplex(x) || mxIsSparse(x) ||
                    mxGetNumberOfElements(x) != static_cast<std::size_t>(points[j]))
                    in.refuse("plan.data", "real doubles, as many in each section as its points");
                if (code == 6 && !raw && (yScale[j] != 1 || yOffset[j] != 0))
                    in.refuse("plan.data", "stored values for a channel of code 6 with a scale");
                given[j] = mxGetPr(x);
            }
            doubles[k] = true;
            continue;
        }
        if (!v || mxGetClassID(v) != storedClass(types[k]->code) || mxIsComplex(v) ||
            mxIsSparse(v) || static_cast<int64_t>(mxGetNumberOfElements(v)) != total)
            in.refuse("plan.data", "each channel's stored values of every section, in its class");
        values[k] = static_cast<const char *>(mxGetData(v));
    }
    for (std::size_t s = 0; s < ns; ++s) {
        (void)in.element(flags, s, "plan.flags", 0, 65535);
        (void)in.element(bytes, s, "plan.bytes", 0, INT32_MAX);
    }
    for (std::size_t v = 0; v < nv; ++v) {
        (void)in.element(varTypes, v, "plan.varTypes", 2, 7);
        (void)in.element(varSizes, v, "plan.varSizes", INT16_MIN, INT16_MAX);
    }

    mxArray *status = mxCreateDoubleMatrix(1, 4, mxREAL);
    outputs[0] = status;
    double *st = mxGetPr(status);
    const auto stop = [&](int16_t code, int what, std::size_t s, int64_t channel) {
        st[0] = code;
        st[1] = what;
        st[2] = static_cast<double>(s + 1);
        st[3] = static_cast<double>(channel);
    };

    // NaN, which integer types cannot store, before anything is written.
    std::size_t nanSection = ns;
    for (std::size_t k = 0; k < nch; ++k) {
        if (!doubles[k] || types[k]->code == 6) continue;
        for (std::size_t s = 0; s < nanSection; ++s) {
            const std::size_t j = s * nch + k;
            if (holdsNaN(given[j], static_cast<std::size_t>(points[j]))) {
                nanSection = s;
                stop(0, 5, s, static_cast<int64_t>(k));
                break;
            }
        }
    }
    if (nanSection < ns) return;

    std::vector<int64_t> used(nch, 0);             // each channel's values before the section
    std::vector<const char *> from(nch, nullptr);  // each channel's stored values in the section
    std::vector<std::vector<char>> converted(nch);
    std::vector<char> image;
    for (std::size_t s = 0; s < ns; ++s) {
        const auto n = [&](std::size_t k) { return static_cast<int64_t>(points[s * nch + k]); };
        const auto start = [&](std::size_t k) { return static_cast<int64_t>(starts[s * nch + k]); };
        const auto end = [&](std::size_t k) {
            return start(k) + (n(k) - 1) * spacing[k] + types[k]->size;
        };
        const auto strided = [&](std::size_t k) { return spacing[k] > types[k]->size && n(k) > 1; };
        // Channels given as doubles are converted where their values are
        // needed: into the section's image, or piece by piece as they are
        // written.
        const auto scaled = [&](std::size_t k) {
            const std::size_t j = s * nch + k;
            return !raw && (yScale[j] != 1 || yOffset[j] != 0);
        };
        const auto convert = [&](std::size_t k, int64_t first, int64_t count, void *out) {
            const std::size_t j = s * nch + k;
            storedValues(types[k]->code, given[j] + first, static_cast<std::size_t>(count),
                         yScale[j], yOffset[j], scaled(k), out);
        };
        const auto converts = [&](std::size_t k) { return doubles[k] && types[k]->code != 6; };
        for (std::size_t k = 0; k < nch; ++k) {
            if (!doubles[k])
                from[k] = values[k] + used[k] * types[k]->size;
            else if (types[k]->code == 6)
                from[k] = reinterpret_cast<const char *>(given[s * nch + k]);
            else
                from[k] = nullptr;
        }
        const auto source = [&](std::size_t k) {
            if (!from[k]) {
                converted[k].resize(static_cast<std::size_t>(n(k) * types[k]->size));
                convert(k, 0, n(k), converted[k].data());
                from[k] = converted[k].data();
            }
            return from[k];
        };
        // Channel k's elements placed into the image of bytes from `lo`.
        const auto place = [&](std::size_t k, int64_t lo) {
            const int32_t size = types[k]->size;
            const char *elements = source(k);
            if (!strided(k)) {
                std::memcpy(image.data() + (start(k) - lo), elements, n(k) * size);
                return;
            }
            for (int64_t e = 0; e < n(k); ++e)
                std::memcpy(image.data() + (start(k) - lo) + e * spacing[k], elements + e * size,
                            size);
        };
        // The bytes the channels span: all of them, or the interleaved ones.
        const auto span = [&](bool onlyStrided, int64_t *lo, int64_t *hi) {
            *lo = INT64_MAX;
            *hi = 0;
            for (std::size_t k = 0; k < nch; ++k) {
                if (n(k) == 0 || (onlyStrided && !strided(k))) continue;
                *lo = std::min(*lo, start(k));
                *hi = std::max(*hi, end(k));
            }
            return *hi > *lo;
        };
        int64_t lo = 0, hi = 0;
        const bool anyStrided = span(true, &lo, &hi);
        const bool any = span(false, &lo, &hi);
        if (any && (hi - lo <= kImageBytes)) {
            // Interleaved channels first, so that the gaps between their
            // elements are written as zeros before any other channel.
            image.assign(static_cast<std::size_t>(hi - lo), '\0');
            for (std::size_t k = 0; k < nch; ++k)
                if (n(k) > 0 && strided(k)) place(k, lo);
            for (std::size_t k = 0; k < nch; ++k)
                if (n(k) > 0 && !strided(k)) place(k, lo);
            const int16_t r = writeBytes(h, static_cast<int32_t>(lo), image.data(), hi - lo);
            if (r < 0) return stop(r, anyStrided ? 4 : 1, s, anyStrided ? -1 : 0);
        } else if (any) {
            if (anyStrided && span(true, &lo, &hi)) {
                image.assign(static_cast<std::size_t>(hi - lo), '\0');
                for (std::size_t k = 0; k < nch; ++k)
                    if (n(k) > 0 && strided(k)) place(k, lo);
                const int16_t r = writeBytes(h, static_cast<int32_t>(lo), image.data(), hi - lo);
                if (r < 0) return stop(r, 4, s, -1);
            }
            for (std::size_t k = 0; k < nch; ++k) {
                if (n(k) == 0 || strided(k)) continue;
                const int16_t r = converts(k)
                                      ? writeConverted(h, static_cast<int32_t>(start(k)),
                                                       n(k) * types[k]->size,
                                                       [&](int32_t done, int32_t bytes, char *out) {
                                                           convert(k, done / types[k]->size,
                                                                   bytes / types[k]->size, out);
                                                       })
                                      : writeBytes(h, static_cast<int32_t>(start(k)), source(k),
                                                   n(k) * types[k]->size);
                if (r < 0) return stop(r, 1, s, static_cast<int64_t>(k));
            }
        }
        image.clear();
        for (std::size_t k = 0; k < nch; ++k) {
            const std::size_t j = s * nch + k;
            cfs::setDSChan(h, static_cast<int32_t>(k), 0, static_cast<int32_t>(start(k)),
                           static_cast<int32_t>(n(k)), toSingle(yScale[j]), toSingle(yOffset[j]),
                           toSingle(xScale[j]), toSingle(xOffset[j]));
            used[k] += n(k);
        }
        for (std::size_t v = 0; v < nv; ++v) {
            const mxArray *value[1] = {mxGetCell(vars, s * nv + v)};
            if (!value[0]) in.refuse("plan.vars", "a value for every section variable");
            const Inputs held("cfswrite", 1, value);
            vars::setValueAs(held, 0, h, static_cast<int32_t>(v), 1, 0,
                             static_cast<int>(varTypes[v]), static_cast<int16_t>(varSizes[v]));
        }
        const int16_t r = cfs::appendDS(h, static_cast<int32_t>(bytes[s]),
                                        static_cast<int32_t>(flags[s]));
        if (r < 0) return stop(r, 2, s, -1);
        int16_t handle = 0, operation = 0, error = 0;
        if (cfs::fileError(&handle, &operation, &error) != 0) return stop(error, 3, s, -1);
    }
}

}  // namespace tolvexan::native
