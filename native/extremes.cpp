// [kind, lo, hi] = cfs_native('extremes', file, arrays)
//
// What cfswrite needs to know of many arrays at once (the sweeps it is
// given, or the channels' vectors of every section), without a call per
// array: for each element of cell `arrays`, its kind, and for real full
// double arrays their smallest and largest value. Each output is a double
// array of the size of `arrays`:
//   kind  1: a real full double array; 2: another real full numeric or
//         logical array; 0: anything else (complex, sparse, char, cell,
//         struct...). Shapes are the caller's to check: asking for an
//         element's dimensions costs Octave an allocation per element.
//   lo, hi  for kind 1, the smallest and largest element, NaN ignored as
//         min and max ignore it (infinities included; NaN where the array
//         holds no other value, or none at all); NaN for the other kinds
// `file` names the file in messages only.
#include <cmath>
#include <limits>

#include "native/native.h"

namespace tolvexan::native {

void extremes(const Args &in, int, mxArray *outputs[]) {
    const mxArray *arrays = in.at(2);
    if (!mxIsCell(arrays)) in.refuse("arrays", "a cell");
    const std::size_t n = mxGetNumberOfElements(arrays);
    const mwSize dims = mxGetNumberOfDimensions(arrays);
    const mwSize *size = mxGetDimensions(arrays);
    outputs[0] = mxCreateNumericArray(dims, size, mxDOUBLE_CLASS, mxREAL);
    outputs[1] = mxCreateNumericArray(dims, size, mxDOUBLE_CLASS, mxREAL);
    outputs[2] = mxCreateNumericArray(dims, size, mxDOUBLE_CLASS, mxREAL);
    double *kind = mxGetPr(outputs[0]);
    double *lo = mxGetPr(outputs[1]);
    double *hi = mxGetPr(outputs[2]);
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    for (std::size_t i = 0; i < n; ++i) {
        lo[i] = nan;
        hi[i] = nan;
        const mxArray *a = mxGetCell(arrays, i);
        if (!a || mxIsComplex(a) || mxIsSparse(a) || !(mxIsNumeric(a) || mxIsLogical(a))) continue;
        if (!mxIsDouble(a)) {
            kind[i] = 2;
            continue;
        }
        kind[i] = 1;
        const std::size_t m = mxGetNumberOfElements(a);
        if (m == 0) continue;
        const double *x = mxGetPr(a);
        std::size_t j = 0;
        while (j < m && std::isnan(x[j])) ++j;
        if (j == m) continue;
        double small = x[j], large = x[j];
        // NaN compares false both ways, so it changes neither.
        for (++j; j < m; ++j) {
            const double v = x[j];
            if (v < small) small = v;
            if (v > large) large = v;
        }
        lo[i] = small;
        hi[i] = large;
    }
}

}  // namespace tolvexan::native
