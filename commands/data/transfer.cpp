#include "commands/data/transfer.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "gateway/errors.h"
#include "platform/cfs_library.h"

namespace tolvexan::data {

namespace {

// Shorter columns come from mxCreateDoubleMatrix even where the host copies
// them: asking the interpreter costs 5 to 10 microseconds a call, more than
// the copy saves below 256 KiB of doubles (measured break-even: 24576 to
// 32768 elements).
constexpr std::size_t kInterpreterColumnMin = 32768;

#if defined(TOLVEXAN_COLUMN_HOOK)
// Test builds only. The global `column_hook` chooses where columns come
// from: unset or empty as in the module; 'created' always
// mxCreateDoubleMatrix; 'interpreter' always the interpreter, at any
// length; a function handle answers in the interpreter's place, called
// with ('zeros', n, 1). The global `column_path` tells where the last
// column came from: 'created', 'interpreter' or 'fallback'.
enum class Hook { None, Created, Interpreter, Handle };

Hook hook(const mxArray **handle) {
    const mxArray *value = mexGetVariablePtr("global", "column_hook");
    if (value == nullptr || mxIsEmpty(value)) return Hook::None;
    if (mxIsClass(value, "function_handle")) {
        *handle = value;
        return Hook::Handle;
    }
    char mode[16] = "";
    if (mxIsChar(value)) mxGetString(value, mode, sizeof mode);
    if (std::strcmp(mode, "created") == 0) return Hook::Created;
    if (std::strcmp(mode, "interpreter") == 0) return Hook::Interpreter;
    return Hook::None;
}

void report(const char *path) { mexPutVariable("global", "column_path", mxCreateString(path)); }
#else
void report(const char *) {}
#endif

// An n x 1 real full double column made by the interpreter's
// builtin('zeros', n, 1), which a user's own zeros.m cannot replace; null
// when the call fails or answers anything else. The call traps its own
// errors, so a failure here never reaches the script.
mxArray *interpreterColumn(std::size_t n) {
    mxArray *args[4] = {mxCreateString("zeros"), mxCreateDoubleScalar(static_cast<double>(n)),
                        mxCreateDoubleScalar(1), nullptr};
    int argCount = 3;
    const char *function = "builtin";
#if defined(TOLVEXAN_COLUMN_HOOK)
    const mxArray *handle = nullptr;
    if (hook(&handle) == Hook::Handle) {
        args[3] = args[2];
        args[2] = args[1];
        args[1] = args[0];
        args[0] = mxDuplicateArray(handle);
        argCount = 4;
        function = "feval";
    }
#endif
    mxArray *column = nullptr;
    mxArray *failure = mexCallMATLABWithTrap(1, &column, argCount, args, function);
    for (int i = 0; i < argCount; ++i) mxDestroyArray(args[i]);
    const bool usable = failure == nullptr && column != nullptr && mxIsDouble(column) &&
                        !mxIsComplex(column) && !mxIsSparse(column) &&
                        mxGetNumberOfDimensions(column) == 2 && mxGetM(column) == n &&
                        mxGetN(column) == 1 && mxGetPr(column) != nullptr;
    if (failure) mxDestroyArray(failure);
    if (usable) return column;
    if (column) mxDestroyArray(column);
    return nullptr;
}

// The n x 1 real double column a read returns, its elements yet to be
// written. Where the host copies returned arrays, a long one comes from the
// interpreter, which saves the copy, a fill and half the peak memory.
mxArray *outputColumn(std::size_t n) {
    bool ask = kHostCopiesOutputs && n >= kInterpreterColumnMin;
#if defined(TOLVEXAN_COLUMN_HOOK)
    const mxArray *handle = nullptr;
    switch (hook(&handle)) {
    case Hook::Created: ask = false; break;
    case Hook::Interpreter:
    case Hook::Handle: ask = true; break;
    case Hook::None: break;
    }
#endif
    if (ask) {
        if (mxArray *column = interpreterColumn(n)) {
            report("interpreter");
            return column;
        }
    }
    report(ask ? "fallback" : "created");
    return mxCreateDoubleMatrix(n, 1, mxREAL);
}

}  // namespace

const char *failedPieceWarning(int32_t handle, int ordinal, int16_t code) {
    if (code == 0) code = cfs::lastFailure(handle, ordinal);
    return code == CFS_ERR_CHECKSUM ? kReadDamaged : kReadFailed;
}

void refuseCount(const char *command, const char *name, const SampleType &type) {
    raiseError(std::string(command) + ": " + name + " must be from 1 to " +
               std::to_string(maxElements(type)) + " for datatype " + std::to_string(type.code));
}

mxArray *newColumn(std::size_t n) { return outputColumn(n); }

ReadColumn newReadColumn(const SampleType &type, int32_t n) {
    mxArray *column = outputColumn(static_cast<std::size_t>(n));
    return {column, storedPlace(type, mxGetPr(column), static_cast<std::size_t>(n))};
}

void finishColumn(mxArray *outputs[], const SampleType &type, const ReadColumn &read, int32_t n) {
    widenInPlace(type, mxGetPr(read.column), static_cast<std::size_t>(n));
    outputs[0] = read.column;
}

}  // namespace tolvexan::data
