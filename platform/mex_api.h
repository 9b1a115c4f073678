// The MEX host's C interface as the module uses it: mexFunction, array
// access and creation (mxGetPr, mxGetM, mxGetN, mxGetString, mxGetScalar,
// mxGetData, class queries, mxCreateDoubleMatrix, mxCreateString), memory
// (mxCalloc, mxFree), and reporting (mexErrMsgTxt, mexWarnMsgTxt, mexPrintf).
// Only documented MEX C API calls, so that MATLAB's mex builds the same
// sources as Octave's mkoctfile.
#ifndef TOLVEXAN_PLATFORM_MEX_API_H
#define TOLVEXAN_PLATFORM_MEX_API_H

#include "mex.h"

#endif
