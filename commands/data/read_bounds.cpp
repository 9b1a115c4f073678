#include "commands/data/read_bounds.h"

#include <string>

#include "gateway/errors.h"
#include "platform/cfs_library.h"

namespace tolvexan::data {

namespace {

bool large(int32_t count, const SampleType &type) {
    return int64_t{count} * type.size > kLargeTransferBytes;
}

// True when [first, first + length) lies inside [0, end).
bool inside(int64_t first, int64_t length, int64_t end) {
    return first >= 0 && first + length <= end;
}

}  // namespace

void checkChannelRun(const char *command, int32_t handle, int32_t channel, int32_t section,
                     int32_t firstEl, int32_t count, const SampleType &type) {
    if (!large(count, type)) return;
    // What the library leaves unwritten reads as no points at all.
    int32_t startOffset = 0, points = 0;
    float yScale = 0, yOffset = 0, xScale = 0, xOffset = 0;
    cfs::getDSChan(handle, channel, section, &startOffset, &points, &yScale, &yOffset, &xScale,
                   &xOffset);
    if (!inside(firstEl, count, points))
        raiseError(std::string(command) + ": firstEl and numEl pass the end of the channel's " +
                   std::to_string(points) + " points");
}

void checkSectionRun(const char *command, int32_t handle, int32_t section, int32_t startOffset,
                     int32_t count, const SampleType &type) {
    if (!large(count, type)) return;
    const int32_t size = cfs::getDSSize(handle, section);
    if (size < 0)
        raiseError(std::string(command) +
                   ": startOffset and points pass the end of the data section, whose size the "
                   "library does not give (result " +
                   std::to_string(size) + ")");
    if (!inside(startOffset, int64_t{count} * type.size, size))
        raiseError(std::string(command) +
                   ": startOffset and points pass the end of the data section's " +
                   std::to_string(size) + " bytes");
}

}  // namespace tolvexan::data
