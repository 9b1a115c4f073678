#include "commands/data/transfer.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "gateway/calls_under_way.h"
#include "gateway/errors.h"
#include "platform/cfs_library.h"

namespace tolvexan::data {

namespace {

// Transfer buffers up to this size are one block, kept from call to call
// and zero-filled again for each read. A buffer of this order allocated and
// freed on every call, beside the column freed after it, makes glibc give
// the heap back to the system and fault it in again each time (three brk
// calls a read); the kept block keeps what is freed below its trim
// threshold.
constexpr std::size_t kKeptBytes = std::size_t{16} << 20;

char *kept = nullptr;
std::size_t keptBytes = 0;

void releaseKept() {
    std::free(kept);
    kept = nullptr;
    keptBytes = 0;
}

// The kept block, with room for `bytes` bytes, or null. Only the outermost
// call takes it: a call made while another waits would write over the
// buffer that the waiting read still holds.
char *keptBlock(std::size_t bytes) {
    if (bytes > kKeptBytes || callsUnderWay() != 1) return nullptr;
    if (keptBytes < bytes) {
        static bool registered = false;
        if (!registered) registered = mexAtExit(releaseKept) == 0;
        releaseKept();
        kept = static_cast<char *>(std::malloc(bytes));
        if (kept == nullptr) return nullptr;
        keptBytes = bytes;
    }
    return kept;
}

// A larger buffer is new memory, which the system faults in page by page as
// the library fills it. Asked for before the first touch, 2 MiB pages need
// 512 times fewer faults (measured: a fifth of the time of a 50M-element
// int16 read). Hence mxMalloc and a zero fill of our own rather than mxCalloc,
// which would touch every page first. The host still reclaims the buffer
// after an error.
char *largeBuffer(std::size_t bytes) {
    char *buffer = static_cast<char *>(mxMalloc(bytes));
    if (buffer == nullptr) throw std::bad_alloc();
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    const std::uintptr_t huge = std::uintptr_t{2} << 20;
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(buffer);
    const std::uintptr_t first = (start + huge - 1) & ~(huge - 1);
    const std::uintptr_t end = (start + bytes) & ~(huge - 1);
    // Only advice: where it is refused the pages are small.
    if (end > first) (void)madvise(reinterpret_cast<void *>(first), end - first, MADV_HUGEPAGE);
#endif
    std::memset(buffer, 0, bytes);
    return buffer;
}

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

char *transferBuffer(int32_t bytes) {
    const std::size_t size = static_cast<std::size_t>(bytes);
    if (char *block = keptBlock(size)) {
        std::memset(block, 0, size);
        return block;
    }
    if (size > kKeptBytes) return largeBuffer(size);
    return static_cast<char *>(mxCalloc(size, 1));
}

mxArray *newColumn(std::size_t n) { return outputColumn(n); }

void readColumn(mxArray *outputs[], const SampleType &type, char *buffer, int32_t count) {
    mxArray *column = outputColumn(static_cast<std::size_t>(count));
    widen(type, buffer, mxGetPr(column), static_cast<std::size_t>(count));
    if (buffer != kept) mxFree(buffer);
    outputs[0] = column;
}

}  // namespace tolvexan::data
