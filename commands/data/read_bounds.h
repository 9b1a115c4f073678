// Large reads are checked against what the data holds before anything is
// allocated: a mistyped count (1e9 for 1e6) must not make the module fill
// gigabytes before the library refuses the range.
#ifndef TOLVEXAN_COMMANDS_DATA_READ_BOUNDS_H
#define TOLVEXAN_COMMANDS_DATA_READ_BOUNDS_H

#include <cstdint>

#include "commands/data/sample_types.h"

namespace tolvexan::data {

// A read whose transfer passes this many bytes first asks the library how
// much the data holds. Smaller reads go straight to the library.
inline constexpr int64_t kLargeTransferBytes = int64_t{64} << 20;

// For a large run of `count` elements from element firstEl of a channel:
// asks operation 19 for the channel's points in the section and raises
// "<command>: firstEl and numEl pass the end of the channel's N points"
// when elements firstEl to firstEl + count - 1 are not all among them.
void checkChannelRun(const char *command, int32_t handle, int32_t channel, int32_t section,
                     int32_t firstEl, int32_t count, const SampleType &type);

// For a large run of `count` elements from byte startOffset of a data
// section: asks operation 21 for the section's size and raises
// "<command>: startOffset and points pass the end of the data section's N
// bytes" when the run's bytes are not all inside it (or "... whose size
// the library does not give (result R)" when it answers an error).
void checkSectionRun(const char *command, int32_t handle, int32_t section, int32_t startOffset,
                     int32_t count, const SampleType &type);

}  // namespace tolvexan::data

#endif
