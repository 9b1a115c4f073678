// The descriptions of many data sections at once: their sizes and flags,
// one channel's fields in each, one section variable's value in each.
//
// Through the library's operations 101, 102 and 103 (one call for a run of
// consecutive sections) where it exports them, else through the standard
// operations 24, 21, 19 and 17, one call a section, as the commands make
// them. Either way the results are those of the commands: fields that the
// library does not fill stay 0. A fast operation's error result is
// returned (the first one); the standard operations' results are not used,
// as in the commands, since the library records their refusals.
#ifndef TOLVEXAN_NATIVE_SECTION_TABLE_H
#define TOLVEXAN_NATIVE_SECTION_TABLE_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/cfs_abi.h"
#include "platform/mex_api.h"

namespace tolvexan::native {

// The address of an optional operation, or null when the library lacks it.
void *optionalOperation(int ordinal);

// The same as a function of the operation's type Fn (from platform/cfs_abi.h).
template <typename Fn>
Fn optional(int ordinal) {
    void *address = optionalOperation(ordinal);
    Fn fn = nullptr;
    static_assert(sizeof(Fn) == sizeof(void *), "code and data addresses differ in size");
    if (address) std::memcpy(&fn, &address, sizeof fn);
    return fn;
}

// Sections `numbers` (from 1): flags[i] and bytes[i] of numbers[i].
int16_t sectionsFlagsSizes(int32_t handle, const std::vector<int32_t> &numbers, double *flags,
                           double *bytes);

// One channel's fields in sections `numbers`: element i of each output at
// [i * stride]; outputs in the order of operation 19.
struct ChannelFields {
    double *startOffset, *points, *yScale, *yOffset, *xScale, *xOffset;
    std::size_t stride;
};
int16_t sectionsChannel(int32_t handle, int32_t channel, const std::vector<int32_t> &numbers,
                        const ChannelFields &out);

// Section variable varNo (from 0) of data type code `type` and size `size`
// in sections `numbers`: cell element i * stride + offset of `cells` set to
// its value, as cfsGetVarVal gives it (a text cut to the size). Nothing for
// a type other than 2 to 7.
int16_t sectionsVariable(int32_t handle, int32_t varNo, int16_t type, int16_t size,
                         const std::vector<int32_t> &numbers, mxArray *cells, std::size_t stride,
                         std::size_t offset);

}  // namespace tolvexan::native

#endif
