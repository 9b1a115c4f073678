// bench_host(action, ...): what the benchmark compares the module with.
//
//   x = bench_host('fill', n)     an n x 1 double column, created and filled,
//                                 no I/O: the host's own floor for a MEX
//                                 that returns n doubles
//   bench_host('sync', file)      fdatasync of a file written by fwrite
//   kib = bench_host('memory')    [peak resident, resident] of the process, KiB
//   bench_host('resetPeak')       start a new peak (clear_refs 5)
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "mex.h"

extern "C" void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
    (void)nlhs;
    char action[16] = "";
    if (nrhs < 1 || mxGetString(prhs[0], action, sizeof action) != 0)
        mexErrMsgTxt("bench_host: action expected");
    if (std::strcmp(action, "fill") == 0 && nrhs >= 2) {
        const double n = mxGetScalar(prhs[1]);
        plhs[0] = mxCreateDoubleMatrix(static_cast<mwSize>(n), 1, mxREAL);
        double *p = mxGetPr(plhs[0]);
        for (mwSize i = 0; i < static_cast<mwSize>(n); ++i) p[i] = static_cast<double>(i & 0x7FFF);
    } else if (std::strcmp(action, "sync") == 0 && nrhs >= 2) {
        char *name = mxArrayToString(prhs[1]);
        const int fd = open(name, O_RDONLY);
        mxFree(name);
        if (fd < 0 || fdatasync(fd) != 0) mexErrMsgTxt("bench_host: cannot sync");
        close(fd);
    } else if (std::strcmp(action, "memory") == 0) {
        long hwm = -1, rss = -1, v;
        if (FILE *f = std::fopen("/proc/self/status", "r")) {
            char line[256];
            while (std::fgets(line, sizeof line, f)) {
                if (std::sscanf(line, "VmHWM: %ld kB", &v) == 1) hwm = v;
                if (std::sscanf(line, "VmRSS: %ld kB", &v) == 1) rss = v;
            }
            std::fclose(f);
        }
        plhs[0] = mxCreateDoubleMatrix(1, 2, mxREAL);
        mxGetPr(plhs[0])[0] = static_cast<double>(hwm);
        mxGetPr(plhs[0])[1] = static_cast<double>(rss);
    } else if (std::strcmp(action, "resetPeak") == 0) {
        if (FILE *f = std::fopen("/proc/self/clear_refs", "w")) {
            std::fputs("5", f);
            std::fclose(f);
        }
    } else {
        mexErrMsgTxt("bench_host: unknown action");
    }
}
