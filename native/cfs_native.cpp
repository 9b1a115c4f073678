// cfs_native(operation, file, ...): the layer's native helper (native.h).
//
// Finds the operation by name, checks its input count and hands the call
// over. Every C++ exception stops here and leaves as a MATLAB error with a
// tolvexan:... identifier once the operation's frames are gone.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "gateway/arguments.h"
#include "native/native.h"
#include "platform/cfs_library.h"

namespace tolvexan::native {

namespace {

// One row of the dispatch table. dispatch takes the counts from here, so a run function finds its
// input count already checked and has to fill as many entries of its output array as outputs says.
struct Operation {
    const char *name;
    int inputs;         // the operation's name and the file's included
    int outputs;        // the most it makes
    // This word goes into the error text and also picks the identifier: "read" gives
    // tolvexan:read, any other word tolvexan:write.
    const char *doing;  // for errors raised by the module's code it reuses
    void (*run)(const Args &, int, mxArray *[]);
};

// Sizes the output array in dispatch, so it must be no less than the largest outputs value in the
// table below; sections reaches it with 5.
constexpr int kMostOutputs = 5;

// Each inputs value must be at least 2, because the Args constructor reads the file name at index
// 1 without looking at the count.
const Operation kOperations[] = {
    {"describe", 3, 3, "read", describe},
    {"sections", 7, 5, "read", sections},
    {"read", 11, 1, "read", read},
    {"write", 4, 1, "write", write},
    {"syncDirectory", 2, 0, "write", syncDirectory},
    {"checks", 3, 4, "read", checks},
    {"lock", 2, 1, "write", lock},
    {"unlock", 3, 0, "write", unlock},
    {"removeDead", 2, 0, "read", removeDead},
    {"extremes", 3, 3, "write", extremes},
};

// The extra element leaves room for the terminating zero. The result ends at the first zero in the
// buffer.
std::string textOf(const mxArray *text) {
    std::vector<char> buffer(mxGetNumberOfElements(text) + 1, '\0');
    copyText(text, buffer.data(), buffer.size());
    return std::string(buffer.data());
}

}  // namespace

// For example, "read", "a.cfs" and "no such section" give: cannot read 'a.cfs': no such section.
std::string cannot(const std::string &doing, const std::string &file, const std::string &what) {
    return "cannot " + doing + " '" + file + "': " + what;
}

Args::Args(const char *operation, int count, const mxArray *inputs[])
    : operation_(operation), count_(count), inputs_(inputs) {
    // An empty char array passes this test, as only more than one row is refused.
    const mxArray *name = inputs[1];
    if (!mxIsChar(name) || mxGetNumberOfDimensions(name) != 2 || mxGetM(name) > 1)
        fail("tolvexan:badArgument",
             std::string("cfs_native('") + operation + "'): the file name must be a character row");
    file_ = textOf(name);
}

// The checks below go straight on to use the value after calling this, so it must not return to
// them.
void Args::refuse(const std::string &name, const std::string &expected) const {
    fail("tolvexan:badArgument",
         cannot("work on", file_,
                std::string("cfs_native('") + operation_ + "'): " + name + " must be " + expected));
}

// Positions count from the start of the MATLAB call: 0 is the operation, 1 the file, 2 the first
// argument after them. The result points into MATLAB's own array, column by column, and must not
// be written to or freed.
const double *Args::matrix(int position, const char *name, std::size_t rows,
                           std::size_t columns) const {
    const mxArray *a = inputs_[position];
    if (!mxIsDouble(a) || mxIsComplex(a) || mxIsSparse(a) || mxGetNumberOfDimensions(a) != 2 ||
        mxGetM(a) != rows || mxGetN(a) != columns)
        refuse(name, "a real " + std::to_string(rows) + " x " + std::to_string(columns) +
                         " double matrix");
    return mxGetPr(a);
}

const double *Args::row(int position, const char *name, std::size_t *length) const {
    const mxArray *a = inputs_[position];
    const std::size_t n = mxGetNumberOfElements(a);
    // An empty matrix of any two-dimensional shape, such as 0 x 0, counts as an empty row; the
    // caller then gets length 0 and must not read through the pointer.
    if (!mxIsDouble(a) || mxIsComplex(a) || mxIsSparse(a) || mxGetNumberOfDimensions(a) != 2 ||
        (n > 0 && mxGetM(a) != 1))
        refuse(name, "a real double row");
    *length = n;
    return mxGetPr(a);
}

int64_t Args::element(const double *values, std::size_t i, const char *name, int64_t lo,
                      int64_t hi) const {
    const double v = values[i];
    // The range test is written as a negated "inside", so that NaN, for which every comparison is
    // false, is refused too. With lo 1 and hi 10, 2.5 passes the range but differs from its floor,
    // 2, and is refused.
    if (!(v >= static_cast<double>(lo) && v <= static_cast<double>(hi)) || v != std::floor(v))
        refuse(name, "integers from " + std::to_string(lo) + " to " + std::to_string(hi));
    return static_cast<int64_t>(v);
}

int64_t Args::integer(int position, const char *name, int64_t lo, int64_t hi) const {
    return element(matrix(position, name, 1, 1), 0, name, lo, hi);
}

bool Args::flag(int position, const char *name) const {
    const mxArray *a = inputs_[position];
    if (mxGetNumberOfElements(a) != 1 || mxIsComplex(a) || !(mxIsLogical(a) || mxIsDouble(a)))
        refuse(name, "true or false");
    // A double counts as true for anything but zero.
    return mxIsLogical(a) ? mxGetLogicals(a)[0] : mxGetPr(a)[0] != 0;
}

const mxArray *Args::cell(int position, const char *name, std::size_t rows,
                          std::size_t columns) const {
    const mxArray *a = inputs_[position];
    // Only the cell's shape is checked; what its elements hold is left to the caller.
    if (!mxIsCell(a) || mxGetNumberOfDimensions(a) != 2 || mxGetM(a) != rows ||
        mxGetN(a) != columns)
        refuse(name, "a " + std::to_string(rows) + " x " + std::to_string(columns) + " cell");
    return a;
}

namespace {

void dispatch(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[], const char **doing) {
    char name[32] = "";
    // A first argument that is not text, or has 32 characters or more, leaves name empty. That
    // matches no operation, so the call ends at the list of known names.
    if (nrhs >= 1 && mxIsChar(prhs[0]) && mxGetNumberOfElements(prhs[0]) < sizeof name)
        copyText(prhs[0], name, sizeof name);
    for (const Operation &op : kOperations) {
        if (std::strcmp(op.name, name) != 0) continue;
        // The count in the message leaves out the operation's name: read has 11 inputs and reports
        // 10 arguments.
        if (nrhs != op.inputs)
            fail("tolvexan:badArgument", std::string("cfs_native('") + op.name + "') takes " +
                                             std::to_string(op.inputs - 1) + " arguments");
        // One requested output is let through even for an operation that makes none.
        if (nlhs > op.outputs && nlhs > 1)
            fail("tolvexan:badArgument", std::string("cfs_native('") + op.name + "') gives " +
                                             std::to_string(op.outputs) + " outputs");
        const Args in(op.name, nrhs, prhs);
        *doing = op.doing;
        try {
            // Every output is made; those not asked for are let go.
            mxArray *made[kMostOutputs] = {};
            op.run(in, op.outputs, made);
            // MATLAB passes 0 when the result is not assigned, yet the first output may still be
            // set and becomes ans. With sections and nlhs 2, the first two arrays are handed over
            // and the other three destroyed.
            const int given = nlhs < 1 ? 1 : nlhs;
            for (int i = 0; i < op.outputs; ++i) {
                if (i < given)
                    plhs[i] = made[i];
                else if (made[i])
                    mxDestroyArray(made[i]);
            }
        } catch (const cfs::BindingError &e) {
            fail(*doing == std::string("read") ? "tolvexan:read" : "tolvexan:write",
                 cannot(*doing, in.file(), e.what()));
        } catch (const NativeError &) {
            // Passed on as it is, to keep the identifier it was raised with.
            throw;
        } catch (const std::bad_alloc &) {
            // Passed on ahead of the general handler below, which would turn it into a read or
            // write error; mexFunction reports it as tolvexan:outOfMemory.
            throw;
        } catch (const std::exception &e) {
            // The module's own checks, reused here, raise plain texts.
            fail(*doing == std::string("read") ? "tolvexan:read" : "tolvexan:write",
                 cannot(*doing, in.file(), e.what()));
        }
        return;
    }
    std::string known;
    for (const Operation &op : kOperations)
        known += (known.empty() ? "" : ", ") + std::string(op.name);
    fail("tolvexan:badArgument", "the first argument must be one of " + known);
}

}  // namespace

}  // namespace tolvexan::native

extern "C" void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
    // Static, so that the texts outlive the operation's frames.
    static char id[64];
    static char message[4096];
    bool failed = true;
    const char *doing = "work on";
    try {
        tolvexan::native::dispatch(nlhs, plhs, nrhs, prhs, &doing);
        failed = false;
    } catch (const tolvexan::native::NativeError &e) {
        std::snprintf(id, sizeof id, "%s", e.id.c_str());
        std::snprintf(message, sizeof message, "%s", e.what());
    } catch (const std::bad_alloc &) {
        std::snprintf(id, sizeof id, "tolvexan:outOfMemory");
        std::snprintf(message, sizeof message, "out of memory");
    } catch (const std::exception &e) {
        std::snprintf(id, sizeof id, "tolvexan:native");
        std::snprintf(message, sizeof message, "%s", e.what());
    } catch (...) {
        std::snprintf(id, sizeof id, "tolvexan:native");
        std::snprintf(message, sizeof message, "unexpected failure inside cfs_native");
    }
    // mexErrMsgIdAndTxt does not return and may skip destructors, so it is called only after the
    // try block and its handlers have ended. The "%s" keeps a percent sign in a file name from
    // being read as a format.
    if (failed) mexErrMsgIdAndTxt(id, "%s", message);
}
