/*
 * Fills the caller's arrays or cells with what the library tells about a list of sections. The
 * three section functions share one shape: they first ask for an optional operation, and if it is
 * there they cut the list into runs of consecutive numbers, read each run into temporary buffers
 * and spread these over the output. Otherwise they ask for one section at a time and return 0.
 * Output positions follow the place in the list, not the section number, so order and repeats are
 * kept.
 */
#include "native/section_table.h"

#include <algorithm>
#include <cstring>

#include "commands/variables/var_values.h"
#include "platform/cfs_binding.h"
#include "platform/cfs_library.h"

namespace tolvexan::native {

namespace {

// Calls run(at, first, count) for each run of consecutive section numbers:
// numbers[at] to numbers[at + count - 1] are first to first + count - 1.
template <typename Run>
void forEachRun(const std::vector<int32_t> &numbers, Run run) {
    // For {3, 4, 5, 9, 9} the calls are run(0, 3, 3), run(3, 9, 1) and run(4, 9, 1): a repeated or
    // lower number starts a new run. An empty list makes no call.
    for (std::size_t at = 0; at < numbers.size();) {
        std::size_t end = at + 1;
        while (end < numbers.size() && numbers[end] == numbers[end - 1] + 1) ++end;
        run(at, numbers[at], static_cast<int32_t>(end - at));
        at = end;
    }
}

// A later error does not replace the first, and results above 0 are not kept. The callers go on
// with the next run after an error.
void keepFirst(int16_t &code, int16_t result) {
    if (code == 0 && result < 0) code = result;
}

// At most this many bytes of variable values are asked for in one call.
constexpr std::size_t kValueBlockBytes = std::size_t{4} << 20;

}  // namespace

void *optionalOperation(int ordinal) {
    // The error text is dropped, since a null address is all that callers need to choose the
    // standard operations.
    char error[768];
    return platform::bindOrdinal(ordinal, error, sizeof error);
}

int16_t sectionsFlagsSizes(int32_t handle, const std::vector<int32_t> &numbers, double *flags,
                           double *bytes) {
    int16_t code = 0;
    if (auto fast = optional<CfsGetSectionsFn>(CFS_ORD_GET_SECTIONS)) {
        std::vector<int32_t> sizes;
        std::vector<uint16_t> words;
        forEachRun(numbers, [&](std::size_t at, int32_t first, int32_t count) {
            // The buffers are reused from run to run, so without this reset a refused call could
            // hand on the values of the run before.
            sizes.assign(count, 0);
            words.assign(count, 0);
            keepFirst(code, fast(handle, first, count, sizes.data(), words.data()));
            for (int32_t i = 0; i < count; ++i) {
                flags[at + i] = words[i];
                bytes[at + i] = sizes[i];
            }
        });
        return code;
    }
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        uint16_t word = 0;
        cfs::dsFlags(handle, numbers[i], 0, &word);
        flags[i] = word;
        bytes[i] = cfs::getDSSize(handle, numbers[i]);
    }
    return code;
}

int16_t sectionsChannel(int32_t handle, int32_t channel, const std::vector<int32_t> &numbers,
                        const ChannelFields &out) {
    int16_t code = 0;
    const std::size_t s = out.stride;
    if (auto fast = optional<CfsGetSectionsChanFn>(CFS_ORD_GET_SECTIONS_CHAN)) {
        std::vector<int32_t> starts, points;
        std::vector<float> scales;
        forEachRun(numbers, [&](std::size_t at, int32_t first, int32_t count) {
            starts.assign(count, 0);
            points.assign(count, 0);
            // Four floats a section, in the order they are read below: section i = 2 of the run
            // has scales[8] to scales[11].
            scales.assign(std::size_t{4} * count, 0.0f);
            keepFirst(code, fast(handle, channel, first, count, starts.data(), points.data(),
                                 scales.data()));
            for (int32_t i = 0; i < count; ++i) {
                // With at = 3, i = 1 and a stride of 2 this is element 8; the elements between
                // strides are left as they were.
                const std::size_t j = (at + i) * s;
                out.startOffset[j] = starts[i];
                out.points[j] = points[i];
                out.yScale[j] = scales[4 * i];
                out.yOffset[j] = scales[4 * i + 1];
                out.xScale[j] = scales[4 * i + 2];
                out.xOffset[j] = scales[4 * i + 3];
            }
        });
        return code;
    }
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        int32_t start = 0, points = 0;
        float yScale = 0, yOffset = 0, xScale = 0, xOffset = 0;
        cfs::getDSChan(handle, channel, numbers[i], &start, &points, &yScale, &yOffset, &xScale,
                       &xOffset);
        const std::size_t j = i * s;
        out.startOffset[j] = start;
        out.points[j] = points;
        out.yScale[j] = yScale;
        out.yOffset[j] = yOffset;
        out.xScale[j] = xScale;
        out.xOffset[j] = xOffset;
    }
    return code;
}

int16_t sectionsVariable(int32_t handle, int32_t varNo, int16_t type, int16_t size,
                         const std::vector<int32_t> &numbers, mxArray *cells, std::size_t stride,
                         std::size_t offset) {
    if (type < 2 || type > 7) return 0;
    // A size of -1 would otherwise give a slot width of 0, by which the block size is divided.
    const int16_t cutTo = size < 0 ? 0 : size;
    // Both paths decode through here, so their values come out alike. mxSetCell hands the new
    // array over to `cells`, so it is not freed here; it does not free an element that was there
    // before.
    const auto put = [&](std::size_t i, char *area) {
        mxArray *value[1] = {nullptr};
        vars::valueOut(value, 0, area, type, true, cutTo);
        mxSetCell(cells, i * stride + offset, value[0]);
    };
    int16_t code = 0;
    if (auto fast = optional<CfsGetSectionsVarFn>(CFS_ORD_GET_SECTIONS_VAR)) {
        // Each value in a slot of `width` bytes: a number's 8 at most, a
        // text's size and its zero; decoded from an area one byte longer,
        // which ends every text.
        const std::size_t width = type == 7 ? static_cast<std::size_t>(cutTo) + 1 : 8;
        // A text size of 32767 gives slots of 32768 bytes and blocks of 128 sections, so a run of
        // 300 is read as 128, 128 and 44.
        const std::size_t block = std::max<std::size_t>(1, kValueBlockBytes / width);
        std::vector<char> values;
        std::vector<char> area(width + 1);
        forEachRun(numbers, [&](std::size_t at, int32_t first, int32_t count) {
            for (int32_t done = 0; done < count;) {
                const int32_t piece = static_cast<int32_t>(
                    std::min<std::size_t>(block, static_cast<std::size_t>(count - done)));
                values.assign(width * piece, '\0');
                keepFirst(code, fast(handle, varNo, first + done, piece, values.data(),
                                     static_cast<int32_t>(width)));
                for (int32_t i = 0; i < piece; ++i) {
                    std::fill(area.begin(), area.end(), '\0');
                    // Slots lie end to end, so a text decoded in place could read on into the next
                    // slot.
                    std::memcpy(area.data(), values.data() + width * i, width);
                    area[width] = '\0';
                    // The place in the list is the run's start, plus the sections of earlier
                    // pieces, plus the place in this piece.
                    put(at + done + i, area.data());
                }
                done += piece;
            }
        });
        return code;
    }
    // One byte more than any value, which stays zero and ends every text.
    std::vector<char> area(CFS_VAR_VALUE_AREA + 1);
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        // Cleared for each section, or the end of a longer earlier text could show behind a
        // shorter one.
        std::fill(area.begin(), area.end(), '\0');
        cfs::getVarVal(handle, varNo, 1, numbers[i], area.data());
        put(i, area.data());
    }
    return code;
}

}  // namespace tolvexan::native
