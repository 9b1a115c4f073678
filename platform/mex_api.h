// The MEX host's C interface as the module uses it: mexFunction, array
// access and creation (mxGetPr, mxGetM, mxGetN, mxGetString, mxGetScalar,
// mxGetData, class queries, mxCreateDoubleMatrix, mxCreateString), memory
// (mxCalloc, mxMalloc, mxFree), reporting (mexErrMsgTxt, mexWarnMsgTxt,
// mexPrintf), one call into the interpreter (mexCallMATLABWithTrap) and
// mexAtExit. Only documented MEX C API calls, so that MATLAB's mex builds
// the same sources as Octave's mkoctfile.
#ifndef TOLVEXAN_PLATFORM_MEX_API_H
#define TOLVEXAN_PLATFORM_MEX_API_H

#include "mex.h"

namespace tolvexan {

// Octave's host copies every numeric array a MEX function returns into a new
// array of its own, except one that the interpreter itself made and handed
// over through mexCallMATLAB, which it returns as it is. MATLAB hands every
// returned array over without a copy. (Octave's mex.h defines HAVE_OCTAVE.)
#if defined(HAVE_OCTAVE)
inline constexpr bool kHostCopiesOutputs = true;
#else
inline constexpr bool kHostCopiesOutputs = false;
#endif

}  // namespace tolvexan

#endif
