// The layer's native helper, cfs_native: what cfsinfo, cfsread and
// cfswrite do for every section of a file, done in one call each, through
// the module's binding to the library and the module's conversions.
//
//   [counts, file, channels] = cfs_native('describe', file, h)
//   [flags, bytes, values, table, code] = cfs_native('sections', file, h, numbers, chans, types, sizes)
//   columns = cfs_native('read', file, h, chans, numbers, types, first, count, yScale, yOffset, raw)
//   status = cfs_native('write', file, h, plan)
//   cfs_native('syncDirectory', file)
//   [version, checksums, structure, code] = cfs_native('checks', file, h)
//   id = cfs_native('lock', name); cfs_native('unlock', name, id)
//   cfs_native('removeDead', file)
//   [kind, lo, hi] = cfs_native('extremes', file, arrays)
//
// `file` names the file in messages; `h` is a handle that the layer opened
// with the module (both modules bind the same library). Errors are MATLAB
// errors with tolvexan:... identifiers that name the file; no C++
// exception leaves the helper.
#ifndef TOLVEXAN_NATIVE_NATIVE_H
#define TOLVEXAN_NATIVE_NATIVE_H

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "platform/mex_api.h"

namespace tolvexan::native {

// An error to raise once the helper's frames are gone: identifier and text.
struct NativeError : std::runtime_error {
    NativeError(const char *identifier, const std::string &message)
        : std::runtime_error(message), id(identifier) {}
    std::string id;
};

[[noreturn]] inline void fail(const char *id, const std::string &message) {
    throw NativeError(id, message);
}

// "cannot <doing> '<file>': <what>", the layer's form of every error.
std::string cannot(const std::string &doing, const std::string &file, const std::string &what);

// The inputs of one operation, checked before use. Input 0 is the
// operation's name, input 1 the file's name; a misfit is
// tolvexan:badArgument naming the operation, the argument and the file.
class Args {
public:
    Args(const char *operation, int count, const mxArray *inputs[]);

    const std::string &file() const { return file_; }
    const mxArray *at(int position) const { return inputs_[position]; }
    [[noreturn]] void refuse(const std::string &name, const std::string &expected) const;

    // A real, full double array of exactly rows x columns, its data.
    const double *matrix(int position, const char *name, std::size_t rows,
                         std::size_t columns) const;
    // A real full double row (1 x n, or empty): its data and length.
    const double *row(int position, const char *name, std::size_t *length) const;
    // An integral scalar within [lo, hi].
    int64_t integer(int position, const char *name, int64_t lo, int64_t hi) const;
    // A logical or real numeric scalar, as true or false.
    bool flag(int position, const char *name) const;
    // A cell of exactly rows x columns.
    const mxArray *cell(int position, const char *name, std::size_t rows,
                        std::size_t columns) const;
    // Element i of double data `values` as an integer within [lo, hi].
    int64_t element(const double *values, std::size_t i, const char *name, int64_t lo,
                    int64_t hi) const;

private:
    const char *operation_;
    int count_;
    const mxArray **inputs_;
    std::string file_;
};

// The operations. Each reads its inputs from `in` and sets its outputs.
void describe(const Args &in, int nlhs, mxArray *outputs[]);
void sections(const Args &in, int nlhs, mxArray *outputs[]);
void read(const Args &in, int nlhs, mxArray *outputs[]);
void write(const Args &in, int nlhs, mxArray *outputs[]);
void syncDirectory(const Args &in, int nlhs, mxArray *outputs[]);
void checks(const Args &in, int nlhs, mxArray *outputs[]);
void lock(const Args &in, int nlhs, mxArray *outputs[]);
void unlock(const Args &in, int nlhs, mxArray *outputs[]);
void removeDead(const Args &in, int nlhs, mxArray *outputs[]);
void extremes(const Args &in, int nlhs, mxArray *outputs[]);

// The class of the array that holds a channel's stored values, by its data
// type code (2 to 6): what a raw read gives and a write of stored values takes.
inline mxClassID storedClass(int16_t code) {
    switch (code) {
    case 2: return mxINT16_CLASS;
    case 3: return mxUINT16_CLASS;
    case 4: return mxINT32_CLASS;
    case 5: return mxSINGLE_CLASS;
    default: return mxDOUBLE_CLASS;
    }
}

}  // namespace tolvexan::native

#endif
