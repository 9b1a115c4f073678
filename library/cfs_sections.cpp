/*
 * Operations 101-103: the sizes, flags, channel descriptions and variable
 * values of a run of sections in one call, as operations 21, 24, 19 and 17
 * give them one at a time.
 */
#include <algorithm>
#include <cstring>

#include "library/cfs_file.h"
#include "library/cfs_util.h"

namespace tolvexan::cfslib {

int16_t CfsFile::checkRange(int32_t first, int32_t count) const {
    if (count < 0) {
        return kErrBadArgument;
    }
    const int64_t last = int64_t{first} + count - 1;
    if (first < 1 || last > static_cast<int64_t>(sections_.size())) {
        return kErrBadSection;
    }
    return kOk;
}

bool CfsFile::sectionRecord(sqlite3_stmt *s, int at, SectionRec *rec) {
    int64_t id, size, flags;
    if (!intColumn(s, at, 1, kMaxSectionId - 1, &id) ||
        !intColumn(s, at + 1, 0, kMaxSectionBytes, &size) ||
        !intColumn(s, at + 2, 0, UINT16_MAX, &flags)) {
        return false;
    }
    *rec = SectionRec{id, size, static_cast<int32_t>(flags)};
    return true;
}

int16_t CfsFile::sections(int32_t first, int32_t count, int32_t *sizes, uint16_t *flags) {
    if (const int16_t r = checkRange(first, count); r != kOk) {
        return r;
    }
    /* The whole run's records and sums at once; the loop finds what that
     * left, in order, as one section at a time would. */
    runChecked(first, count);
    for (int32_t k = 0; k < count; ++k) {
        const SectionRec *s = section(first + k);
        if (s == nullptr) {
            return sectionFailure_;
        }
        /* As operations 21 and 24, which check the section's sums. */
        if (const int16_t r = sectionChecked(*s); r != kOk) {
            return r;
        }
        if (sizes != nullptr) {
            sizes[k] = static_cast<int32_t>(s->size);
        }
        if (flags != nullptr) {
            flags[k] = static_cast<uint16_t>(s->flags);
        }
    }
    return kOk;
}

int16_t CfsFile::sectionsChannel(int32_t channel, int32_t first, int32_t count,
                                 int32_t *startOffsets, int32_t *points, float *scales) {
    if (channel < 0 || channel >= static_cast<int32_t>(channels_.size())) {
        return kErrBadChannel;
    }
    if (const int16_t r = checkRange(first, count); r != kOk) {
        return r;
    }
    runChecked(first, count);
    /* A file opened to read does not change: what is read here serves the
     * reads of the channel's data that follow. */
    prefetchChannel_ = -1;
    if (lazy()) {
        prefetch_.resize(static_cast<size_t>(count));
    }
    for (int32_t k = 0; k < count; ++k) {
        int32_t start, n;
        float four[4];
        if (const int16_t r = sectionChannel(channel, first + k, &start, &n, four); r != kOk) {
            return r;
        }
        if (lazy()) {
            prefetch_[static_cast<size_t>(k)] = {start, n};
        }
        if (startOffsets != nullptr) {
            startOffsets[k] = start;
        }
        if (points != nullptr) {
            points[k] = n;
        }
        if (scales != nullptr) {
            std::memcpy(scales + 4 * static_cast<size_t>(k), four, sizeof four);
        }
    }
    if (lazy()) {
        prefetchChannel_ = channel;
        prefetchFirst_ = first;
    }
    return kOk;
}

int16_t CfsFile::sectionsVariable(int32_t varNo, int32_t first, int32_t count, void *values,
                                  int32_t stride) {
    if (varNo < 0 || varNo >= static_cast<int32_t>(dsVars_.size())) {
        return kErrBadVariable;
    }
    if (const int16_t r = checkRange(first, count); r != kOk) {
        return r;
    }
    const VarDescRec &v = dsVars_[static_cast<size_t>(varNo)];
    const int width = v.type == CFS_LSTR ? 1 : cfsElementSize(v.type);
    if (count > 0 && values != nullptr && stride < width) {
        return kErrBadArgument;
    }
    if (values == nullptr) {
        return kOk;
    }
    runChecked(first, count);
    /* Operation 17 writes up to the variable's size and a zero. */
    std::vector<unsigned char> one(static_cast<size_t>(v.type == CFS_LSTR ? v.size + 1 : width));
    for (int32_t k = 0; k < count; ++k) {
        if (const int16_t r = varValue(varNo, 1, first + k, one.data()); r != kOk) {
            return r;
        }
        unsigned char *to = static_cast<unsigned char *>(values) +
                            static_cast<size_t>(k) * static_cast<size_t>(stride);
        if (v.type == CFS_LSTR) {
            const size_t n = std::min(std::strlen(reinterpret_cast<const char *>(one.data())),
                                      static_cast<size_t>(stride) - 1);
            std::memcpy(to, one.data(), n);
            to[n] = 0;
        } else {
            std::memcpy(to, one.data(), static_cast<size_t>(width));
        }
    }
    return kOk;
}

}  // namespace tolvexan::cfslib
